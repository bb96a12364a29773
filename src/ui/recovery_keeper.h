// The main window's recovery copies: written every few minutes while the document has
// unsaved changes and before every calculation, removed on save and normal close, and at
// start the copies of a run that crashed or was killed are offered for restoring.
#pragma once

#include <QObject>
#include <QString>

#include <filesystem>

#include "edit/recovery.h"

class QTimer;

namespace keltora::ui {

class MainWindow;

class RecoveryKeeper : public QObject {
    Q_OBJECT
  public:
    static constexpr int kIntervalMs = 3 * 60 * 1000;

    explicit RecoveryKeeper(MainWindow& window);
    // A normal end of the window (also when it is destroyed without closing) removes the copy.
    ~RecoveryKeeper() override;

    // The user's state folder: $XDG_STATE_HOME/keltora when set, else the application's
    // local data folder; never the folder of the user's files.
    static std::filesystem::path defaultFolder();

    // Writes the copy now when the document has unsaved changes (and it changed since the
    // last copy); true when a copy is on disk afterwards.
    bool writeIfUnsaved();
    // The document was saved or discarded: no copy is needed any more.
    void remove();
    // Offers the copies of ended runs (the newest first, one question each); a copy the
    // user declines is removed. True when one was restored.
    bool offerLeftBehind();

    const RecoveryStore& store() const { return store_; }
    QTimer& timer() { return *timer_; }

  private:
    MainWindow& window_;
    RecoveryStore store_;
    QTimer* timer_ = nullptr;
    quint64 writtenRevision_ = ~quint64{0};
};

} // namespace keltora::ui
