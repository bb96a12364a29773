// Undo and redo by snapshots of the section model. Each step keeps the model before and
// after one confirmed change and the change's kind; undo and redo restore them and keep
// what is not document data (file name, flags, calculation stamp, display settings). A step
// of the settings beside the section keeps those settings instead. The edit document
// applies the kind's flags.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "edit/change.h"
#include "model/model.h"
#include "model/section_settings.h"

namespace keltora {

class UndoStack {
  public:
    static constexpr std::size_t kDefaultLimit = 128;
    explicit UndoStack(std::size_t limit = kDefaultLimit);

    // Records a confirmed change (drops the steps that could be redone). When the stack is
    // full the oldest step is forgotten.
    void push(const std::string& text, ChangeKind kind, const SlopeModel& before,
              const SlopeModel& after);

    // Records a change of the settings beside the section (the model is not touched).
    void pushSettings(const std::string& text, const SectionSettings& before,
                      const SectionSettings& after);

    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < steps_.size(); }
    std::string undoText() const;
    std::string redoText() const;
    std::size_t size() const { return steps_.size(); }

    // Restores the model before the last step (after the next one). Returns the step's
    // kind, nothing when there was nothing to do. For a step of the settings, `settings`
    // (when given) gets the settings to restore and the model is left alone; else null.
    std::optional<ChangeKind> undo(SlopeModel& model, const SectionSettings** settings = nullptr);
    std::optional<ChangeKind> redo(SlopeModel& model, const SectionSettings** settings = nullptr);

    // The current position counts as saved (after a load or a save): `modified` is the
    // value the document has there (0, or -1 for an untouched new document).
    void markSaved(int modified = 0);
    bool atSaved() const { return savedIndex_ == static_cast<long>(index_); }
    int savedModified() const { return savedModified_; }
    void clear();

  private:
    struct Step {
        std::string text;
        ChangeKind kind;
        std::shared_ptr<const SlopeModel> before, after; // null in a step of the settings
        std::shared_ptr<const SectionSettings> settingsBefore, settingsAfter;
    };
    void pushStep(Step step);

    std::size_t limit_;
    std::vector<Step> steps_;
    std::size_t index_ = 0; // steps_[0, index_) are done
    long savedIndex_ = 0;   // -1 when the saved position was forgotten or undone away
    int savedModified_ = -1;
};

// The menu text of undo or redo naming its step: "元に戻す: 点の移動(&U)" for the verb
// "元に戻す", the step "点の移動" and the accelerator 'U'; the verb alone when there is no
// step. An '&' of the step's name is shown, not taken as an accelerator.
std::string namedStepMenuText(const std::string& verb, const std::string& step, char accelerator);

// Copies a snapshot into the model, keeping the fields that are not document data: the
// data file name, the modified and calculation flags, the calculation stamp and the
// display settings.
void restoreSnapshot(SlopeModel& model, const SlopeModel& snapshot);

} // namespace keltora
