// The edit document: every change, undo and redo of the model with its flags and results.
#include "edit/edit_document.h"

#include "analysis/calculation.h"
#include "analysis/results.h"

namespace keltora {

Change replaceModelChange(std::string undoText, SlopeModel model)
{
    auto replacement = std::make_shared<const SlopeModel>(std::move(model));
    Change c;
    c.kind = ChangeKind::Results;
    c.undoText = std::move(undoText);
    c.write = [replacement](SlopeModel& m) {
        m = *replacement;
        return true;
    };
    c.leavesMode = true;
    return c;
}

EditDocument::EditDocument(std::filesystem::path startDirectory)
    : document_(std::move(startDirectory))
{
}

EditDocument::~EditDocument() = default;

const CalculationResults* EditDocument::validResults() const
{
    return resultsState() == kResultsValid ? document_.results().get() : nullptr;
}

bool EditDocument::apply(const Change& change)
{
    if (!change.write) return false;
    SlopeModel& m = document_.model();
    // Display settings are no document data: their changes are not undo steps.
    std::unique_ptr<SlopeModel> before;
    if (change.kind != ChangeKind::Display) before = std::make_unique<SlopeModel>(m);
    const int32_t modified = m.modified, state = m.calcState;
    if (!change.write(m)) return false;
    // The flags are the document's, whatever the change wrote into them: the kind decides.
    m.modified = change.kind == ChangeKind::Display ? modified : 1;
    m.calcState = change.kind == ChangeKind::Results ? kResultsNone : state;
    if (before) undo_.push(change.undoText, change.kind, *before, m);
    afterChange({.undoState = before != nullptr, .leavesMode = change.leavesMode});
    return true;
}

void EditDocument::applySettings(const std::string& undoText, SectionSettings settings)
{
    const SectionSettings before = document_.settings();
    document_.setSettings(std::move(settings));
    document_.model().modified = 1;
    undo_.pushSettings(undoText, before, document_.settings());
    afterChange({.undoState = true});
}

std::optional<ChangeKind> EditDocument::undo()
{
    const SectionSettings* settings = nullptr;
    const auto kind = undo_.undo(document_.model(), &settings);
    if (settings) document_.setSettings(*settings);
    return restored(kind);
}

std::optional<ChangeKind> EditDocument::redo()
{
    const SectionSettings* settings = nullptr;
    const auto kind = undo_.redo(document_.model(), &settings);
    if (settings) document_.setSettings(*settings);
    return restored(kind);
}

std::optional<ChangeKind> EditDocument::restored(std::optional<ChangeKind> kind)
{
    if (!kind) return kind;
    // The step's flags again, as its change applied them; back at the saved position the
    // document is as saved.
    SlopeModel& m = document_.model();
    m.modified = undo_.atSaved() ? undo_.savedModified() : 1;
    if (*kind == ChangeKind::Results) m.calcState = kResultsNone;
    afterChange({.undoState = true});
    return kind;
}

void EditDocument::setResults(std::shared_ptr<CalculationResults> results)
{
    document_.model().calcState = results ? results->validFlag : kResultsNone;
    document_.setResults(std::move(results));
    ++revision_;
    if (listener_) listener_({.results = true});
}

void EditDocument::finishCalculation(const CalcOutcome& outcome,
                                     std::shared_ptr<CalculationResults> results)
{
    // The stamp from the run; the flag follows the results the run handed back.
    applyCalculation(outcome, document_.model());
    setResults(std::move(results));
}

void EditDocument::replaced()
{
    // A new or opened document starts its own history.
    undo_.clear();
    undo_.markSaved(modified());
    afterChange({.undoState = true});
}

void EditDocument::saved()
{
    undo_.markSaved(modified());
    if (listener_) listener_({.changed = false, .undoState = true});
}

void EditDocument::markModified()
{
    document_.model().modified = 1;
}

bool EditDocument::adjust(const std::function<bool(SlopeModel&)>& write)
{
    if (!write || !write(document_.model())) return false;
    ++revision_;
    return true;
}

void EditDocument::afterChange(const Notice& notice)
{
    if (resultsState() != kResultsValid) document_.setResults(nullptr);
    ++revision_;
    if (listener_) listener_(notice);
}

} // namespace keltora
