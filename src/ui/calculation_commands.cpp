// The calculation commands of the main window and their hand-over to the document.
#include "ui/calculation_commands.h"

#include <QAction>
#include <algorithm>
#include <cstring>

#include "analysis/comparison_run.h"
#include "geometry/block_polygons.h"
#include "output/dxf_writer.h"
#include "output/figure_results.h"
#include "ui/main_window.h"
#include "ui/message_window.h"
#include "ui/recovery_keeper.h"
#include "ui/result_table_dialog.h"

namespace keltora::ui {
namespace {

// Commands that only look at the section stay usable while the calculation runs.
bool staysUsable(const QString& name)
{
    // Action object names that setBusy(true) leaves enabled. They are compared exactly, case
    // included, against QAction::objectName().
    static const char* const names[] = {"AllShow",    "ZoomIn",   "ZoomOut", "AreaEnlarge",
                                        "AreaShrink", "HelpDisp", "About"};
    // True when any listed name equals `name`. An empty name matches none of them, and setBusy
    // skips unnamed actions before calling this anyway.
    return std::any_of(std::begin(names), std::end(names),
                       [&name](const char* n) { return name == QLatin1String(n); });
}

} // namespace

// The main window is the QObject parent, so this object and the children created below are
// destroyed with the window's object tree.
CalculationCommands::CalculationCommands(MainWindow& window) : QObject(&window), window_(window)
{
    // The worker is parented to this object. Its destructor sets the abort flag and joins a
    // running thread, so a calculation in progress ends before the commands go away.
    worker_ = new CalculationWorker(this);
    messageWindow_ = new MessageWindow(&window);
    // The model must not change while it is calculated: the main window takes no input
    // until the run has ended (it keeps repainting).
    messageWindow_->setWindowModality(Qt::WindowModal);
    resultTable_ = new ResultTableDialog(&window);
    launcher_ = new ExternalLauncher(this);

    // Progress arrives at most every kProgressIntervalMs, pulled by the worker's timer. The
    // finished run is delivered on the GUI thread.
    connect(worker_, &CalculationWorker::progressChanged, this, &CalculationCommands::onProgress);
    connect(worker_, &CalculationWorker::finished, this, &CalculationCommands::onFinished);
    // The abort button only sets the worker's atomic flag. The run still ends through finished, so
    // the clean-up in onFinished always runs.
    connect(messageWindow_, &MessageWindow::abortClicked, worker_,
            &CalculationWorker::requestAbort);
    // Each resize of the result table is stored, so showResultTable can reopen it at the same
    // size.
    connect(resultTable_, &ResultTableDialog::sizeChanged, this, [this](QSize size) {
        window_.settings().rememberWindowSize(ResultTableDialog::kWindowSizeEntry, size);
    });
    // Whenever the launcher becomes busy or free, PlotDraw and ReportPrint are enabled or disabled
    // to match.
    connect(launcher_, &ExternalLauncher::busyChanged, this,
            &CalculationCommands::updateLaunchCommands);
    connect(launcher_, &ExternalLauncher::finished, this, &CalculationCommands::onLaunchFinished);
}

CalculationCommands::~CalculationCommands() = default;

// Wraps a comparison search as a CalculationRun. The search fills the shared results object by
// reference. The critical circle is copied in only when the search found one, and the status and
// messages are moved into the outcome.
CalculationRun comparisonSearchRun(const SlopeModel& model, ComparisonMethod method,
                                   CalculationObserver* observer)
{
    CalculationRun run;
    auto results = std::make_shared<CalculationResults>();
    ComparisonSearch search = runComparisonSearch(model, method, 0, *results, observer);
    results->hasCritical = search.hasCritical;
    if (search.hasCritical) results->critical = search.critical;
    run.outcome.status = search.status;
    run.outcome.messages = std::move(search.messages);
    run.results = std::move(results);
    return run;
}

void CalculationCommands::runCalculation()
{
    // Guards against re-entry: a second request while the worker runs does nothing.
    if (worker_->isRunning()) return;
    // A section that did not read as written gives a verdict only when the user says so.
    const QStringList& lost = window_.lostDataLines();
    // Set before the question is asked, because onFinished reads it to mark the results. If the
    // user declines, no run starts, and the next call sets the flag again.
    lostDataRun_ = !lost.isEmpty();
    // The question lists at most kListedLostLines lines. For example, with 20 lost lines the first
    // 15 are listed, followed by a count of the remaining 5.
    if (lostDataRun_ &&
        window_.asker().askDefaultNo(
            tr("確認"),
            tr("ファイルの読み込みでデータが失われています。このまま計算しますか？") +
                QStringLiteral("\n\n") + lost.mid(0, kListedLostLines).join(QLatin1Char('\n')) +
                (lost.size() > kListedLostLines
                     ? QStringLiteral("\n") + tr("ほか %1 件").arg(lost.size() - kListedLostLines)
                     : QString())) != Answer::Yes)
        return;
    // The lock is tried without waiting. On failure holdWorkFolder has already told the user why.
    if (!holdWorkFolder(calcLock_, "安定検討計算")) return;
    // A calculation is where a crash would hurt most: the unsaved work is kept first.
    window_.recovery().writeIfUnsaved();
    SectionDocument& doc = window_.sectionDocument();
    CalcOptions options;
    options.workDir = window_.startDirectory();
    // The run starts from "no results", as the view shows while it runs.
    doc.setResults(nullptr);
    setBusy(true);
    messageWindow_->begin();
    comparisonRun_ = false;
    // If the worker refuses to start, the setup is undone: the window is hidden, the actions are
    // restored and the folder lock is released.
    if (!worker_->start(doc.model(), options)) {
        messageWindow_->hide();
        setBusy(false);
        calcLock_.release();
    }
}

bool CalculationCommands::runComparisonSearch(ComparisonMethod method)
{
    if (worker_->isRunning()) return false;
    // No dump, report or plot file is written: the work folder is not taken.
    auto job = [method](const SlopeModel& model, CalculationObserver& observer) {
        return comparisonSearchRun(model, method, &observer);
    };
    setBusy(true);
    messageWindow_->begin();
    // Set before start, so onFinished routes the run to comparisonSearchFinished instead of the
    // document. onFinished is a queued call and cannot arrive before start returns.
    comparisonRun_ = true;
    // There is no lock to release here; the flag is reset so a later ordinary run is not taken for
    // a comparison.
    if (!worker_->start(window_.sectionDocument().model(), job)) {
        messageWindow_->hide();
        setBusy(false);
        comparisonRun_ = false;
        return false;
    }
    return true;
}

// On success the lock is moved into the caller's member and stays held until that member is
// released.
bool CalculationCommands::holdWorkFolder(WorkFolderLock& lock, const char* what)
{
    WorkLockRequest request;
    request.folder = window_.startDirectory();
    request.holder = std::string("keltora-gui ") + what;
    request.wait = false;
    WorkLockResult r = lockWorkFolder(request);
    if (r.lock.held()) {
        lock = std::move(r.lock);
        return true;
    }
    // The error message names the holder when the folder is busy. Otherwise it gives the lock's
    // own error text.
    const QString folder = QString::fromStdString(window_.startDirectory().string());
    window_.showMessage(
        {(r.busy
              ? tr("作業フォルダ %1 は %2 が使用中です。終わってからもう一度実行してください。")
                    .arg(folder, QString::fromStdString(r.heldBy))
              : tr("作業フォルダ %1 を使えません。%2").arg(folder, QString::fromStdString(r.error)))
             .toStdString(),
         "error"});
    return false;
}

void CalculationCommands::onProgress(const CalculationProgress& p)
{
    // Message window lines are numbered from 1, so array index i goes to line i+1.
    for (int i = 0; i < MessageWindow::kLines; ++i)
        messageWindow_->setLine(i + 1, p.lines[static_cast<std::size_t>(i)]);
    messageWindow_->setProgress(p.done, p.total);
    messageWindow_->setRunProgress(p.grid, p.grids, p.done, p.total);
}

void CalculationCommands::onFinished(const CalculationRun& finished)
{
    // A comparison run leaves the document alone and holds no folder lock. Its messages go to the
    // listener unshown.
    if (comparisonRun_) {
        comparisonRun_ = false;
        messageWindow_->hide();
        setBusy(false);
        emit comparisonSearchFinished(finished);
        return;
    }
    // Copying the run shares the results pointer with the worker's run.
    CalculationRun run = finished;
    // The results are duplicated before marking, so the note lands only in the copy the document
    // keeps and the run already emitted is left unchanged.
    if (lostDataRun_ && run.results) {
        // The results are the worker's; the note goes into a copy the document keeps.
        run.results = std::make_shared<CalculationResults>(*run.results);
        markLostDataRun(run.outcome, *run.results);
    }
    messageWindow_->hide();
    SectionDocument& doc = window_.sectionDocument();
    // Flag, date and time, then the results, which tell the views once.
    doc.edit().finishCalculation(run.outcome, run.results);
    // The folder lock is released only after the document has been updated.
    calcLock_.release();
    setBusy(false);
    // The result is seen whole: the drawing frame and the critical centre in the window.
    if (doc.hasValidResults()) window_.fitResults();
    // The verdict is the last message; an OUT verdict is a warning, not a notice.
    const std::size_t count = run.outcome.messages.size();
    // Only the last message is escalated, and only for an Out verdict. For example, with 3
    // messages the one at i == 2 goes to warn() and the first two to showMessage().
    for (std::size_t i = 0; i < count; ++i) {
        const Message& m = run.outcome.messages[i];
        if (i + 1 == count && run.outcome.verdict == Verdict::Out)
            window_.asker().warn(m);
        else
            window_.showMessage(m);
    }
    // Emitted after the document has been updated and every message shown.
    emit calculationFinished();
}

void CalculationCommands::setBusy(bool busy)
{
    if (busy) {
        // Records only the actions this call disabled. Unnamed actions and actions that were
        // already disabled are not touched, so restoring does not enable them.
        disabled_.clear();
        for (QAction* a : window_.findChildren<QAction*>()) {
            if (a->objectName().isEmpty() || staysUsable(a->objectName()) || !a->isEnabled())
                continue;
            a->setEnabled(false);
            disabled_.emplace_back(a);
        }
    } else {
        // QPointer skips actions that were deleted while the run was going on.
        for (const QPointer<QAction>& a : disabled_)
            if (a) a->setEnabled(true);
        disabled_.clear();
        // After the restore, the launch commands are set again from the launcher's state, since a
        // job may still be running.
        updateLaunchCommands();
    }
}

void CalculationCommands::updateLaunchCommands()
{
    // While a calculation runs, these actions stay as setBusy left them.
    if (worker_->isRunning()) return;
    const bool free = !launcher_->isBusy();
    // Both commands share launchLock_, so both are disabled while either job runs.
    for (const char* name : {"PlotDraw", "ReportPrint"})
        if (QAction* a = window_.action(QString::fromLatin1(name))) a->setEnabled(free);
}

void CalculationCommands::showResultTable(bool comparison)
{
    const SectionDocument& doc = window_.sectionDocument();
    // Restores the size saved by the sizeChanged connection in the constructor.
    resultTable_->resize(window_.settings().windowSize(ResultTableDialog::kWindowSizeEntry));
    const int method = doc.model().conditions.method;
    // The flag is false for the two line methods and true for every other method.
    resultTable_->setMapContext(doc.model().conditions.allowableSafetyFactor,
                                method != kMethodLineByAngle && method != kMethodLineBySegments);
    // The table gets null when the document has no valid results.
    resultTable_->setResults(doc.hasValidResults() ? doc.document().results() : nullptr);
    if (comparison) resultTable_->selectSource(true);
    resultTable_->exec();
}

void CalculationCommands::drawFigure()
{
    const SectionDocument& doc = window_.sectionDocument();
    // The busy check comes first, so no lock is attempted while a job runs. The lock stays held
    // until onLaunchFinished.
    if (launcher_->isBusy() || !holdWorkFolder(launchLock_, "計算対象図の作図")) return;
    // If the plot job does not start, the lock is released at once.
    if (!launcher_->startPlot(doc.model(), doc.hasValidResults() ? doc.results() : nullptr,
                              window_.startDirectory()))
        launchLock_.release();
}

// Runs synchronously on the GUI thread. It takes no folder lock and does not use the launcher.
bool CalculationCommands::saveFigureDxf()
{
    const SectionDocument& doc = window_.sectionDocument();
    // The same composition as the plotter's, from the document as it is now.
    const SlopeModel& model = doc.model();
    // The polygon table is a local that outlives the composeFigure call that reads it through a
    // pointer.
    const PolygonTable polygons = buildPolygonTable(model);
    const CalculationResults* results = doc.hasValidResults() ? doc.results() : nullptr;
    const Figure figure = composeFigure(
        model, results ? figureResultsFrom(model, *results) : FigureResults{}, &polygons);
    const QString chosen = window_.asker().saveFileName(
        tr("計算対象図をDXFで保存する"), window_.settings().dataDirectory(),
        tr("DXFファイル(*.dxf *.DXF)"), QStringLiteral("dxf"));
    // An empty file name means the user cancelled.
    if (chosen.isEmpty()) return false;
    // writeDxfFile returns a message only on failure; the message is shown and false is returned.
    if (auto m = writeDxfFile(figure, std::filesystem::path(chosen.toStdString()))) {
        window_.showMessage(*m);
        return false;
    }
    return true;
}

void CalculationCommands::printReport()
{
    const SectionDocument& doc = window_.sectionDocument();
    if (launcher_->isBusy() || !holdWorkFolder(launchLock_, "計算書の印刷")) return;
    // Same pattern as drawFigure, with the document's data path also passed to the report.
    if (!launcher_->startReport(doc.model(),
                                doc.hasValidResults() ? doc.document().results() : nullptr,
                                doc.document().dataPath(), window_.startDirectory()))
        launchLock_.release();
}

void CalculationCommands::onLaunchFinished(ExternalLauncher::Job job, const LaunchOutcome& outcome)
{
    // The lock is released first, so either command can be used again as soon as the messages are
    // shown.
    launchLock_.release();
    for (const Message& m : outcome.messages)
        window_.showMessage(m);
    // A non-empty note means the external program could not be started. The job decides which
    // program the message names.
    if (!outcome.note.isEmpty()) {
        const char* what = job == ExternalLauncher::Job::Plot ? "作図プログラム" : "計算書ビューア";
        window_.showMessage(
            {std::string(what) + "を起動できませんでした。\n" + outcome.note.toStdString(),
             "メッセージ"});
    }
}

} // namespace keltora::ui
