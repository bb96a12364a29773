// The calculation commands of the main window: the calculation on the worker thread with
// the message window, the result table, the figure and the report. One object per main
// window, created by its wireCalculation().
#pragma once

#include <QObject>
#include <QPointer>
#include <vector>

#include "analysis/comparison_methods.h"
#include "model/work_lock.h"
#include "ui/calculation_worker.h"
#include "ui/external_launch.h"

class QAction;

namespace keltora::ui {

class MainWindow;
class MessageWindow;
class ResultTableDialog;

// The section's circle search by a comparison method as a run: status 0, -1 refused or -2
// aborted, its tables with the critical circle in results, its messages.
CalculationRun comparisonSearchRun(const SlopeModel& model, ComparisonMethod method,
                                   CalculationObserver* observer);

class CalculationCommands : public QObject {
    Q_OBJECT
  public:
    explicit CalculationCommands(MainWindow& window);
    ~CalculationCommands() override;

    // "安定検討計算(&A)": starts the calculation of the document's model on the worker
    // thread. Nothing happens while one is running.
    void runCalculation();
    // The section's circle search by a comparison method, on the same worker, message window
    // and abort; it writes no file and leaves the document, its results and flags alone.
    // False when a run is going on already.
    bool runComparisonSearch(ComparisonMethod method);
    // "計算結果の表示(&D)": the result table, modal; `comparison`: showing the tables of the
    // comparison search it holds (ResultTableDialog::setComparisonResults) first.
    void showResultTable(bool comparison = false);
    // "計算対象図の作図(&D)" and "計算書の印刷(&P)": files into the start directory, then
    // the plotter or the report viewer, waited for on a thread.
    void drawFigure();
    void printReport();
    // "計算対象図をDXFで保存(&X)...": the same composed figure as the plotter's, written
    // as a DXF drawing under a name the user chooses. False when cancelled or not written
    // (the reason is shown).
    bool saveFigureDxf();

    bool isCalculating() const { return worker_->isRunning(); }
    CalculationWorker& worker() { return *worker_; }
    MessageWindow& messageWindow() { return *messageWindow_; }
    ResultTableDialog& resultTable() { return *resultTable_; }
    ExternalLauncher& launcher() { return *launcher_; }

  signals:
    // The run has been applied to the document and its messages shown.
    void calculationFinished();
    // A comparison search ended (completed, aborted or refused): its status in
    // run.outcome.status (0, -1 refused, -2 aborted), its tables and critical circle in
    // run.results, its own messages in run.outcome.messages (not yet shown).
    void comparisonSearchFinished(const keltora::CalculationRun& run);

  private:
    void onProgress(const CalculationProgress& progress);
    void onFinished(const CalculationRun& run);
    void onLaunchFinished(ExternalLauncher::Job job, const LaunchOutcome& outcome);
    void setBusy(bool busy);
    void updateLaunchCommands();
    // Takes the start directory for a run (what: the command's words); false, after telling
    // the user who holds it, when another run (another window, a command line) has it.
    bool holdWorkFolder(WorkFolderLock& lock, const char* what);

    MainWindow& window_;
    CalculationWorker* worker_ = nullptr;
    MessageWindow* messageWindow_ = nullptr;
    ResultTableDialog* resultTable_ = nullptr;
    ExternalLauncher* launcher_ = nullptr;
    std::vector<QPointer<QAction>> disabled_; // what setBusy(true) disabled
    // The start directory held for the calculation, and for a figure or report job.
    WorkFolderLock calcLock_;
    WorkFolderLock launchLock_;
    // The run goes on with a section that read with lost data (the user said yes).
    bool lostDataRun_ = false;
    // The worker runs a comparison search, not the section's own calculation.
    bool comparisonRun_ = false;
    // Lost lines listed in the question; the rest are counted.
    static constexpr int kListedLostLines = 15;
};

} // namespace keltora::ui
