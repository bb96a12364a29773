// The factor of safety while editing, in the main window: after every change of the
// section the search runs on a worker thread on a copy of the model (a run still going is
// told to stop and its result dropped), and the status panel shows "試算 Fs = …" with the
// preview's critical surface dashed over the view. It never touches the document's
// results or flags and writes no file. Switched in the display menu, remembered in the
// program's own settings file; on by default.
#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "edit/live_preview.h"

class QAction;
class QLabel;
class QPainter;

namespace keltora {
class ViewTransform;
}

namespace keltora::ui {

class MainWindow;

class LivePreviewRunner : public QObject {
    Q_OBJECT
  public:
    explicit LivePreviewRunner(MainWindow& window);
    ~LivePreviewRunner() override;

    // The program's own settings file (not the specified KORVAN.ini): the switch lives
    // there. $XDG_CONFIG_HOME/keltora/keltora-gui.ini, or the application's config folder.
    static QString settingsFile();

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // The model to preview (the document's, with an edit in progress such as a point being
    // dragged); the window's document when not set.
    void setModelSource(std::function<std::unique_ptr<SlopeModel>()> source);
    // The section changed: a new run (the current one, if any, is superseded).
    void schedule();

    bool running() const { return worker_.joinable(); }
    const std::optional<PreviewResult>& last() const { return last_; }
    QString panelText() const;
    // Runs started and runs that ended superseded (tests).
    int runsStarted() const { return started_; }
    int runsSuperseded() const { return superseded_; }

    // The dashed critical surface over the view.
    void paint(QPainter& painter, const ViewTransform& view) const;

  signals:
    void updated(); // a result arrived or the state changed

  private:
    void start();
    void finished(std::shared_ptr<PreviewResult> result);
    void show();

    MainWindow& window_;
    QLabel* panel_ = nullptr;
    QAction* toggle_ = nullptr;
    bool enabled_ = true;
    std::function<std::unique_ptr<SlopeModel>()> source_;
    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool pending_ = false;
    std::optional<PreviewResult> last_;
    int started_ = 0, superseded_ = 0;
};

} // namespace keltora::ui
