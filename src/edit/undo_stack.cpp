// Snapshot undo of the section model.
#include "edit/undo_stack.h"

namespace keltora {

void restoreSnapshot(SlopeModel& model, const SlopeModel& snapshot)
{
    // The fields that are not document data are saved before the whole assignment and then put
    // back afterwards.
    std::string dataName = std::move(model.dataName);
    const int32_t modified = model.modified, calcState = model.calcState;
    const auto calcDate = model.calcDate, calcTime = model.calcTime;
    const DisplaySettings display = model.display;
    model = snapshot;
    model.dataName = std::move(dataName);
    model.modified = modified;
    model.calcState = calcState;
    model.calcDate = calcDate;
    model.calcTime = calcTime;
    model.display = display;
}

// A limit of 0 becomes 1.
UndoStack::UndoStack(std::size_t limit) : limit_(limit < 1 ? 1 : limit) {}

void UndoStack::push(const std::string& text, ChangeKind kind, const SlopeModel& before,
                     const SlopeModel& after)
{
    pushStep({text, kind, std::make_shared<const SlopeModel>(before),
              std::make_shared<const SlopeModel>(after), nullptr, nullptr});
}

void UndoStack::pushSettings(const std::string& text, const SectionSettings& before,
                             const SectionSettings& after)
{
    pushStep({text, ChangeKind::Figure, nullptr, nullptr,
              std::make_shared<const SectionSettings>(before),
              std::make_shared<const SectionSettings>(after)});
}

void UndoStack::pushStep(Step step)
{
    // Steps that could be redone are dropped.
    steps_.resize(index_);
    // If the saved position was among the dropped steps, it can no longer be reached.
    if (savedIndex_ > static_cast<long>(index_)) savedIndex_ = -1; // redone away for good
    steps_.push_back(std::move(step));
    ++index_;
    // Dropping the oldest step shifts every index by one. For example, savedIndex_ 2 becomes 1,
    // and savedIndex_ 0 becomes -1, since that position is gone.
    if (steps_.size() > limit_) {
        steps_.erase(steps_.begin());
        --index_;
        savedIndex_ = savedIndex_ > 0 ? savedIndex_ - 1 : -1;
    }
}

std::string UndoStack::undoText() const
{
    // steps_[index_ - 1] is the last step done.
    return canUndo() ? steps_[index_ - 1].text : std::string();
}

std::string UndoStack::redoText() const
{
    return canRedo() ? steps_[index_].text : std::string();
}

std::string namedStepMenuText(const std::string& verb, const std::string& step, char accelerator)
{
    std::string text = verb;
    if (!step.empty()) {
        text += ": ";
        for (char c : step) {
            text += c;
            // An '&' is doubled, so "A&B" becomes "A&&B".
            if (c == '&') text += '&';
        }
    }
    return text + "(&" + accelerator + ")";
}

std::optional<ChangeKind> UndoStack::undo(SlopeModel& model, const SectionSettings** settings)
{
    if (!canUndo()) return std::nullopt;
    // index_ is decremented first because the step to undo is steps_[index_ - 1].
    --index_;
    const Step& s = steps_[index_];
    // A settings step has a null before, so the model is left alone. The settings pointer is null
    // for a model step.
    if (s.before) restoreSnapshot(model, *s.before);
    if (settings) *settings = s.settingsBefore.get();
    return s.kind;
}

std::optional<ChangeKind> UndoStack::redo(SlopeModel& model, const SectionSettings** settings)
{
    if (!canRedo()) return std::nullopt;
    // The step is read at index_ before the increment.
    const Step& s = steps_[index_];
    ++index_;
    if (s.after) restoreSnapshot(model, *s.after);
    if (settings) *settings = s.settingsAfter.get();
    return s.kind;
}

void UndoStack::markSaved(int modified)
{
    savedIndex_ = static_cast<long>(index_);
    savedModified_ = modified;
}

void UndoStack::clear()
{
    steps_.clear();
    index_ = 0;
    // The empty stack becomes the saved position, and savedModified_ is kept.
    savedIndex_ = 0;
}

} // namespace keltora
