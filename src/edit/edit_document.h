// The document as the editors change it: the core Document (model, results, path), the undo
// stack and the document flags, and the one value every editor hands it, a Change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "edit/change.h"
#include "edit/undo_stack.h"
#include "model/document.h"

namespace keltora {

struct CalcOutcome;
struct CalculationResults;

class EditDocument {
  public:
    // What the document tells whoever shows it after a change, undo or redo.
    struct Notice {
        bool changed = true;     // the model or the results changed: views redraw
        bool undoState = false;  // the undo / redo steps changed
        bool leavesMode = false; // the mouse mode goes back to 0
        bool results = false;    // a calculation's results replaced the document's
    };
    using Listener = std::function<void(const Notice&)>;

    explicit EditDocument(std::filesystem::path startDirectory = std::filesystem::current_path());
    ~EditDocument();

    // Open, save and reset are the file commands' (they call replaced() or saved() after).
    Document& document() { return document_; }
    const Document& document() const { return document_; }
    const SlopeModel& model() const { return document_.model(); }
    // The results of the last calculation, null when there are none.
    const CalculationResults* results() const { return document_.results().get(); }
    // The results while they are valid for the model, else null.
    const CalculationResults* validResults() const;
    bool hasValidResults() const { return validResults() != nullptr; }

    // -1 new and untouched, 0 loaded or saved, 1 changed.
    int modified() const { return document_.model().modified; }
    // The results-valid flag: 0 none, 1 valid, -1 aborted.
    int resultsState() const { return document_.model().calcState; }

    // The one way to change the model: writes it, then applies the kind's flags (results
    // dropped for Results), records an undo step named by the change with the model as it
    // was before (not for Display) and tells the listener once. True when it stored.
    bool apply(const Change& change);

    // The settings beside the section (the probabilistic analysis): replaced as one undo
    // step named undoText; the document counts as changed, the results stay valid.
    const SectionSettings& settings() const { return document_.settings(); }
    void applySettings(const std::string& undoText, SectionSettings settings);

    // Undo / redo: restore a snapshot and apply the step's kind exactly as the change did.
    // Return the kind of the step, nothing when there was none.
    bool canUndo() const { return undo_.canUndo(); }
    bool canRedo() const { return undo_.canRedo(); }
    std::string undoText() const { return undo_.undoText(); }
    std::string redoText() const { return undo_.redoText(); }
    std::optional<ChangeKind> undo();
    std::optional<ChangeKind> redo();
    const UndoStack& undoStack() const { return undo_; }

    // The results of a calculation replace the document's; the flag follows their
    // results-valid flag (null: no results, flag 0). Not an undo step.
    void setResults(std::shared_ptr<CalculationResults> results);
    // A finished calculation: flag, date and time, then its results.
    void finishCalculation(const CalcOutcome& outcome, std::shared_ptr<CalculationResults> results);

    // After a file command replaced the document (new, open): it starts its own history.
    void replaced();
    // After a save (or a load): the undo position that counts as unmodified.
    void saved();
    // What was read differs from the file: the document counts as changed, no undo step.
    void markModified();

    // Adjustments the display rules make on their own while the window draws (automatic
    // display presets, label modes of hidden placement items): no flags, no undo step, no
    // notice. Returns what `write` returned.
    bool adjust(const std::function<bool(SlopeModel&)>& write);

    // Counts every change, so that views can cache what they derive from the model.
    std::uint64_t revision() const { return revision_; }

    void setListener(Listener listener) { listener_ = std::move(listener); }

  private:
    std::optional<ChangeKind> restored(std::optional<ChangeKind> kind);
    void afterChange(const Notice& notice);

    Document document_;
    UndoStack undo_;
    std::uint64_t revision_ = 0;
    Listener listener_;
};

} // namespace keltora
