// The one Qt document object of the main window: a thin object around the edit document
// (which owns the model, its results, the undo steps and the flags) that tells the views.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>
#include <memory>

#include "edit/edit_document.h"

namespace keltora::ui {

class SectionDocument : public QObject {
    Q_OBJECT
  public:
    explicit SectionDocument(std::filesystem::path startDirectory, QObject* parent = nullptr);
    ~SectionDocument() override;

    // Every change goes through the edit document; its notices become the signals here.
    EditDocument& edit() { return edit_; }
    const EditDocument& edit() const { return edit_; }

    // Open, save and reset go through the main window's commands, which call notifyReplaced
    // or markSaved after.
    Document& document() { return edit_.document(); }
    const Document& document() const { return edit_.document(); }
    const SlopeModel& model() const { return edit_.model(); }
    const CalculationResults* results() const { return edit_.results(); }
    bool hasValidResults() const { return edit_.hasValidResults(); }

    // The one way to change the model (see EditDocument::apply).
    bool apply(const Change& change) { return edit_.apply(change); }
    void setResults(std::shared_ptr<CalculationResults> results);
    bool adjust(const std::function<bool(SlopeModel&)>& write) { return edit_.adjust(write); }

    // Tells the views that the document was replaced or reset by a command (open, new):
    // a new history, caches dropped, a redraw.
    void notifyReplaced() { edit_.replaced(); }

    quint64 revision() const { return edit_.revision(); }

    bool canUndo() const { return edit_.canUndo(); }
    bool canRedo() const { return edit_.canRedo(); }
    void undo() { edit_.undo(); }
    void redo() { edit_.redo(); }
    void markSaved() { edit_.saved(); } // the undo position that counts as unmodified

  signals:
    void changed(); // model or results changed: figure caches drop, the view redraws
    void undoStateChanged();
    // A change rewrote the terrain from outside the mouse modes: the mode goes back to 0.
    void modeLeft();

  private:
    EditDocument edit_;
};

} // namespace keltora::ui
