// The calculation commands in the main window: a calculation on the worker thread
// completed and aborted (results, flag, stamp and messages in the document, the commands
// locked meanwhile), the result table with its remembered size, the figure and the report.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>

#include "analysis/results.h"
#include "model/c_format.h"
#include "ui/calculation_commands.h"
#include "ui/message_window.h"
#include "ui/result_table_dialog.h"
#include "ui/section_document.h"
#include "ui/table_grid.h"
#include "ui_test_support.h"

namespace keltora {
namespace {

using test::openWith;
using test::WindowFixture;
namespace fs = std::filesystem;

// Drives the main window's calculation commands end to end. Each test builds a WindowFixture,
// opens a copied example with openExample, finds the CalculationCommands child with commandsOf,
// then triggers named actions and waits on calculationFinished or the launcher's finished signal
// through a QSignalSpy, which spins the event loop meanwhile. Checks made right after a trigger
// see the running, locked state, and checks after the wait see the finished one. Message boxes are
// read back from the fixture's asker, whose told and warned lists hold each box's text and
// caption.
ui::CalculationCommands& commandsOf(ui::MainWindow& w)
{
    auto* c = w.findChild<ui::CalculationCommands*>();
    // EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions returning
    // void.
    EXPECT_NE(c, nullptr);
    return *c;
}

// Opens an example in the window's start directory.
void openExample(WindowFixture& f, const char* example)
{
    // The copy is named section.SDW in the fixture's start directory, whatever the example's own
    // name.
    const fs::path path = f.copyExample(example, "section.SDW");
    // An ASSERT failure here leaves only this helper; the calling test records the failure and
    // keeps running.
    ASSERT_TRUE(f.window->openFile(QString::fromStdString(path.string())));
}

TEST(MainWindowCalc, CalculationCompletesOnTheWorkerThread)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    openExample(f, "quay_backfill.SDW");
    ui::CalculationCommands& calc = commandsOf(w);
    QAction* run = w.action(QStringLiteral("CalRun"));
    ASSERT_TRUE(run->isEnabled());
    EXPECT_TRUE(run->statusTip().isEmpty());

    // The spy is attached before the trigger so that an emission arriving early is not missed.
    QSignalSpy done(&calc, &ui::CalculationCommands::calculationFinished);
    run->trigger();
    // Running: the message window is up and modal, commands that change the model are
    // locked, the view commands are not; the document has no results meanwhile.
    ASSERT_TRUE(calc.isCalculating());
    EXPECT_TRUE(calc.messageWindow().isVisible());
    // Either form of modality is accepted, the modal flag or a window modality other than
    // NonModal.
    EXPECT_TRUE(calc.messageWindow().isModal() ||
                calc.messageWindow().windowModality() != Qt::NonModal);
    // Kekka is the result table, PlotDraw the figure and ReportPrint the report; all of them are
    // locked alongside the file commands while the worker runs.
    for (const char* name :
         {"CalRun", "Save", "SaveAs", "Open", "New_Data", "Kekka", "PlotDraw", "ReportPrint"})
        EXPECT_FALSE(w.action(QString::fromLatin1(name))->isEnabled()) << name;
    // A view command stays usable while the calculation runs.
    EXPECT_TRUE(w.action(QStringLiteral("ZoomIn"))->isEnabled());
    // The document's results are dropped as soon as a run starts, not when it ends.
    EXPECT_FALSE(w.sectionDocument().hasValidResults());

    // Up to 60 seconds for the worker to finish; the wait processes events so the finish is
    // delivered on this thread.
    ASSERT_TRUE(done.wait(60000));
    EXPECT_FALSE(calc.isCalculating());
    EXPECT_FALSE(calc.messageWindow().isVisible());
    const SlopeModel& m = w.sectionDocument().model();
    EXPECT_EQ(m.calcState, kResultsValid);
    EXPECT_TRUE(w.sectionDocument().hasValidResults());
    // Only element 1 of the stamp is checked, and only for being nonzero.
    EXPECT_GT(m.calcDate[1], 0) << "the date is stamped";
    ASSERT_TRUE(w.sectionDocument().results()->hasCritical);
    // The verdict in its own box with its caption.
    ASSERT_FALSE(f.asker.told.empty());
    EXPECT_EQ(f.asker.told.back().caption, "終わり");
    // rfind with start 0 returns 0 only when the text begins with the prefix, so this is a
    // starts-with test.
    EXPECT_EQ(f.asker.told.back().text.rfind("計算：正常終了しました。判定(", 0), 0u)
        << f.asker.told.back().text;
    EXPECT_TRUE(fs::exists(f.start / "answer1.dmp")) << "dumps go into the start directory";
    for (const char* name : {"CalRun", "Save", "Open", "Kekka", "PlotDraw", "ReportPrint"})
        EXPECT_TRUE(w.action(QString::fromLatin1(name))->isEnabled()) << name;
    // The message window showed the search.
    EXPECT_TRUE(calc.messageWindow().line(1).startsWith(QString::fromUtf8("計算次数=")));
    // The view holds the drawing frame and the critical centre.
    const ViewTransform& v = w.view().transform();
    // With nullopt the drawing frame is taken from the model alone; both its corners and the
    // critical circle's centre must map inside the image, within [0, width) and [0, height).
    const ViewExtent frame = resultExtent(m, std::nullopt);
    const auto& critical = w.sectionDocument().results()->critical;
    for (Point2 p : {Point2{frame.xmin, frame.ymin}, Point2{frame.xmax, frame.ymax},
                     Point2{critical.cx, critical.cy}}) {
        const PixelPoint q = v.worldToScreen(p);
        EXPECT_TRUE(q.x >= 0 && q.x < v.imageWidth() && q.y >= 0 && q.y < v.imageHeight())
            << p.x << ", " << p.y;
    }
}

TEST(MainWindowCalc, AbortedCalculationLeavesNoResult)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    openExample(f, "quay_backfill.SDW");
    ui::CalculationCommands& calc = commandsOf(w);
    QSignalSpy done(&calc, &ui::CalculationCommands::calculationFinished);
    w.action(QStringLiteral("CalRun"))->trigger();
    ASSERT_TRUE(calc.isCalculating());
    // The stop button ends the run early, and calculationFinished is still emitted.
    calc.messageWindow().stopControl()->click();
    ASSERT_TRUE(done.wait(60000));
    EXPECT_EQ(w.sectionDocument().model().calcState, kResultsAborted);
    EXPECT_FALSE(w.sectionDocument().hasValidResults());
    ASSERT_FALSE(f.asker.told.empty());
    EXPECT_EQ(f.asker.told.back().text, "計算：計算結果が得られませんでした。\n");
    EXPECT_EQ(f.asker.told.back().caption, "メッセージ");
    // An aborted run leaves the result table locked but the calculation itself available again.
    EXPECT_FALSE(w.action(QStringLiteral("Kekka"))->isEnabled());
    EXPECT_TRUE(w.action(QStringLiteral("CalRun"))->isEnabled());
}

TEST(MainWindowCalc, ResultTableOpensWithTheRememberedSize)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    openExample(f, "quay_backfill.SDW");
    ui::CalculationCommands& calc = commandsOf(w);
    QSignalSpy done(&calc, &ui::CalculationCommands::calculationFinished);
    w.action(QStringLiteral("CalRun"))->trigger();
    ASSERT_TRUE(done.wait(60000));

    // Set before the dialog opens so that the opening reads 720 x 510.
    w.settings().rememberWindowSize(ui::ResultTableDialog::kWindowSizeEntry, QSize(720, 510));
    ui::ResultTableDialog& table = calc.resultTable();
    // The -1 starting values show whether the timer's lambda ever ran.
    int tabs = -1, rows = -1;
    QSize shown;
    // Triggering Kekka blocks inside the dialog until it closes, so the checks are queued with a
    // zero timer and run once the dialog's loop starts; clicking Button1 closes it and lets the
    // trigger return.
    QTimer::singleShot(0, &table, [&] {
        tabs = table.tabBar()->count();
        rows = table.grid()->rowCount();
        shown = table.size();
        table.resize(700, 480); // remembered for the next opening
        table.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    w.action(QStringLiteral("Kekka"))->trigger();
    EXPECT_GE(tabs, 1);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(shown, QSize(720, 510));
    // The size at closing, 700 x 480, replaces the remembered 720 x 510.
    EXPECT_EQ(w.settings().windowSize(ui::ResultTableDialog::kWindowSizeEntry), QSize(700, 480));
    EXPECT_EQ(w.sectionDocument().model().calcState, kResultsValid) << "the viewer changes nothing";
}

// Undo and redo after a calculation: the results belong to the model the calculation saw,
// never to the one undo or redo brings back (a dialog's change and a table editor's alike).
TEST(MainWindowCalc, UndoAndRedoAfterACalculationLeaveNoStaleResults)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    openExample(f, "quay_backfill.SDW");
    ui::CalculationCommands& calc = commandsOf(w);
    const ui::SectionDocument& doc = w.sectionDocument();
    // ASSERT inside the lambda returns from the lambda only, so a failed calculation is reported
    // but the test keeps going.
    auto calculate = [&] {
        QSignalSpy done(&calc, &ui::CalculationCommands::calculationFinished);
        w.action(QStringLiteral("CalRun"))->trigger();
        ASSERT_TRUE(done.wait(60000));
        ASSERT_TRUE(doc.hasValidResults());
    };
    // "No results" is checked four ways: the model's state, the document's flag, a null results
    // pointer and a locked result table.
    auto expectNoResults = [&](const char* when) {
        EXPECT_NE(doc.model().calcState, kResultsValid) << when;
        EXPECT_FALSE(doc.hasValidResults()) << when;
        EXPECT_EQ(doc.results(), nullptr) << when;
        EXPECT_FALSE(w.action(QStringLiteral("Kekka"))->isEnabled()) << when;
    };
    QAction* undo = w.action(QStringLiteral("Undo"));
    QAction* redo = w.action(QStringLiteral("Redo"));

    // The point table moves the last point by a centimetre.
    const int last = doc.model().pointCount - 1;
    const double x = doc.model().points[static_cast<size_t>(last)].x;
    openWith(w, "XYEdit", [&](QDialog& d) {
        auto* grid = d.findChild<ui::TableGrid*>();
        ASSERT_NE(grid, nullptr);
        // Column 0 holds x; for x = 12.3 the cell becomes "12.3100".
        grid->setCell(last, 0, cformat("%.4f", x + 0.01));
        d.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    ASSERT_NEAR(doc.model().points[static_cast<size_t>(last)].x, x + 0.01, 1e-9);
    // The conditions: seismic coefficient 0.1 -> 0.25.
    ASSERT_DOUBLE_EQ(doc.model().conditions.seismicCoefficient, 0.1);
    openWith(w, "CalSet", [](QDialog& d) {
        d.findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("0.25"));
        d.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    ASSERT_DOUBLE_EQ(doc.model().conditions.seismicCoefficient, 0.25);
    // The items name the step (the dialog's title) and the tool button's hint follows.
    EXPECT_EQ(undo->text(), "元に戻す: 計算条件設定(&U)");
    EXPECT_EQ(redo->text(), "やり直し(&R)");
    // The tool button's hint repeats the undo text without the mnemonic.
    EXPECT_EQ(w.findChild<QAction*>("Tool_Undo")->toolTip(), "元に戻す: 計算条件設定");

    // A fresh calculation before each undo or redo makes sure that step starts from valid results.
    calculate();
    undo->trigger();
    EXPECT_DOUBLE_EQ(doc.model().conditions.seismicCoefficient, 0.1);
    expectNoResults("dialog change undone");
    // After one undo the undo item names the earlier point table step and redo names the undone
    // conditions.
    EXPECT_EQ(undo->text(), "元に戻す: 座標値編集画面(&U)");
    EXPECT_EQ(redo->text(), "やり直し: 計算条件設定(&R)");
    calculate();
    redo->trigger();
    EXPECT_DOUBLE_EQ(doc.model().conditions.seismicCoefficient, 0.25);
    expectNoResults("dialog change redone");

    // Two undos in turn, each after its own calculation, bring the point table change to the top
    // of the stack.
    calculate();
    undo->trigger(); // the conditions
    calculate();
    undo->trigger(); // the point table
    EXPECT_NEAR(doc.model().points[static_cast<size_t>(last)].x, x, 1e-9);
    expectNoResults("table change undone");
    calculate();
    redo->trigger();
    EXPECT_NEAR(doc.model().points[static_cast<size_t>(last)].x, x + 0.01, 1e-9);
    expectNoResults("table change redone");
}

TEST(MainWindowCalc, FigureAndReportIntoTheStartDirectory)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    openExample(f, "quay_backfill.SDW");
    ui::CalculationCommands& calc = commandsOf(w);
    QSignalSpy done(&calc, &ui::CalculationCommands::calculationFinished);
    w.action(QStringLiteral("CalRun"))->trigger();
    ASSERT_TRUE(done.wait(60000));
    // The count of told messages before the launches, compared at the end.
    const std::size_t toldBefore = f.asker.told.size();

    // The plotter is replaced by a 0.3 s sleep so the launch lasts long enough for the locked
    // state to be seen; the last argument overwrites any value already set.
    setenv("KELTORA_PLOTTER", "sleep 0.3", 1);
    setenv("KELTORA_REPORT_VIEWER", "true", 1);
    QSignalSpy launched(&calc.launcher(), &ui::ExternalLauncher::finished);
    w.action(QStringLiteral("PlotDraw"))->trigger();
    // One helper program at a time; the window goes on meanwhile.
    EXPECT_FALSE(w.action(QStringLiteral("PlotDraw"))->isEnabled());
    EXPECT_FALSE(w.action(QStringLiteral("ReportPrint"))->isEnabled());
    // Only the helper commands are locked while a helper runs; the calculation stays available.
    EXPECT_TRUE(w.action(QStringLiteral("CalRun"))->isEnabled());
    ASSERT_TRUE(launched.wait(10000));
    EXPECT_TRUE(fs::exists(f.start / "SBPLOT01.VOV"));
    EXPECT_TRUE(fs::exists(f.start / "DirPath2.inf"));
    // Report printing is unlocked again once the plotter has finished.
    EXPECT_TRUE(w.action(QStringLiteral("ReportPrint"))->isEnabled());

    w.action(QStringLiteral("ReportPrint"))->trigger();
    ASSERT_TRUE(launched.wait(10000));
    // After a calculation the report is the result file SB_ANS10.PDT.
    EXPECT_TRUE(fs::exists(f.start / "SB_ANS10.PDT"));
    EXPECT_TRUE(fs::exists(f.start / "DirPath.inf"));
    EXPECT_EQ(f.asker.told.size(), toldBefore) << "nothing to tell";
    unsetenv("KELTORA_PLOTTER");
    unsetenv("KELTORA_REPORT_VIEWER");
}

// The report and the figure can be made without results (the check list alone, the
// section without a result), and the manual says so rather than "only after a calculation".
TEST(MainWindowCalc, FigureAndReportWithoutResultsAsTheManualSays)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    openExample(f, "quay_backfill.SDW");
    ASSERT_FALSE(w.sectionDocument().hasValidResults());
    EXPECT_TRUE(w.action(QStringLiteral("PlotDraw"))->isEnabled());
    EXPECT_TRUE(w.action(QStringLiteral("ReportPrint"))->isEnabled());
    EXPECT_FALSE(w.action(QStringLiteral("Kekka"))->isEnabled());
    ui::CalculationCommands& calc = commandsOf(w);
    setenv("KELTORA_REPORT_VIEWER", "true", 1);
    QSignalSpy launched(&calc.launcher(), &ui::ExternalLauncher::finished);
    w.action(QStringLiteral("ReportPrint"))->trigger();
    ASSERT_TRUE(launched.wait(10000));
    unsetenv("KELTORA_REPORT_VIEWER");
    // Without results the report is the check list SB_CHECK.PDT alone, and no result file is
    // written.
    EXPECT_TRUE(fs::exists(f.start / "SB_CHECK.PDT"));
    EXPECT_FALSE(fs::exists(f.start / "SB_ANS10.PDT"));

    // The manual is read from the source tree, so the test checks the shipped documentation text.
    const std::string manual =
        test::readBytes(fs::path(KELTORA_SOURCE_DIR) / "docs" / "manual" / "index.html");
    for (const char* command : {"計算書の印刷", "計算対象図の作図"}) {
        // The description cell is found by the exact markup of its menu cell.
        const std::string row = std::string("<td class=\"menu\">") + command + "</td><td>";
        const std::size_t at = manual.find(row);
        ASSERT_NE(at, std::string::npos) << command;
        // The cell runs from the end of the match to the next "</td>"; with the match at 100, a
        // 30-byte pattern and "</td>" at 150, that is 20 bytes from 130.
        const std::string cell = manual.substr(at + row.size(), manual.find("</td>", at + row.size()) - at - row.size());
        EXPECT_EQ(cell.find("計算後のみ"), std::string::npos) << command << ": " << cell;
        EXPECT_NE(cell.find("計算前は"), std::string::npos) << command << ": " << cell;
    }
    EXPECT_EQ(manual.find("どちらも計算結果が有効なとき"), std::string::npos);
}

// An OUT verdict is shown with the warning icon; an OK verdict is a plain notice.
TEST(MainWindowCalc, AnOutVerdictIsAWarning)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    openExample(f, "quay_backfill.SDW");
    ui::CalculationCommands& calc = commandsOf(w);
    auto calculate = [&] {
        QSignalSpy done(&calc, &ui::CalculationCommands::calculationFinished);
        w.action(QStringLiteral("CalRun"))->trigger();
        ASSERT_TRUE(done.wait(60000));
    };
    // The change goes through apply like any edit; an allowable factor of 0.5 lets the verdict be
    // OK.
    w.sectionDocument().apply({ChangeKind::Results, "Fa", [](SlopeModel& m) {
                                   m.conditions.allowableSafetyFactor = 0.5;
                                   return true;
                               }});
    calculate();
    ASSERT_FALSE(f.asker.told.empty());
    EXPECT_NE(f.asker.told.back().text.find(") OK"), std::string::npos);
    // An OK verdict goes only to the plain notice list, never to the warnings.
    EXPECT_TRUE(f.asker.warned.empty());
    w.sectionDocument().apply({ChangeKind::Results, "Fa", [](SlopeModel& m) {
                                   // An allowable factor of 50 makes the same section's verdict
                                   // OUT.
                                   m.conditions.allowableSafetyFactor = 50.0;
                                   return true;
                               }});
    calculate();
    // Exactly one warning, from the second calculation alone.
    ASSERT_EQ(f.asker.warned.size(), 1u);
    EXPECT_NE(f.asker.warned[0].text.find(") OUT"), std::string::npos);
    EXPECT_EQ(f.asker.warned[0].caption, "終わり");
    // The warning is also the last told message, so every verdict appears in told.
    EXPECT_EQ(f.asker.told.back().text, f.asker.warned[0].text);
}

} // namespace
} // namespace keltora
