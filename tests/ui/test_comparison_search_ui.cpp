// The search by a comparison method from the main window: asked for and run on the
// calculation worker, aborted, never touching the section's results, flags or files, its
// critical circle drawn over the section and its own tables in the result table until the
// section or its results change.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <map>

#include "analysis/result_table.h"
#include "ui/calculation_commands.h"
#include "ui/comparison_search.h"
#include "ui/message_window.h"
#include "ui/result_table_dialog.h"
#include "ui/safety_map_view.h"
#include "ui/section_document.h"
#include "ui_test_support.h"

namespace keltora {
namespace {

using test::openWith;
using test::WindowFixture;
namespace fs = std::filesystem;

// Every file of the folder with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[e.path().string()] = test::readBytes(e.path());
    return out;
}

// Pixels of the comparison circle's colour (orange, antialiased edges allowed).
int orangePixels(ui::MainWindow& w)
{
    const QImage image = w.view().grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 220 && c.green() > 100 && c.green() < 160 && c.blue() < 60) ++n;
        }
    return n;
}

struct SearchWindow {
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    ui::CalculationCommands* calc = nullptr;
    ui::ComparisonSearchCommand* search = nullptr;

    // quay_backfill, with a small first grid when `small` (the full search for an abort).
    explicit SearchWindow(bool small = true)
    {
        const fs::path path = f.copyExample("quay_backfill.SDW", "section.SDW");
        EXPECT_TRUE(w.openFile(QString::fromStdString(path.string())));
        calc = w.findChild<ui::CalculationCommands*>();
        search = w.findChild<ui::ComparisonSearchCommand*>();
        if (!small) return;
        w.sectionDocument().adjust([](SlopeModel& m) {
            CircleSearchSettings& s = m.activeCircle();
            const double x = (s.centreX.min + s.centreX.max) / 2, y = (s.centreY.min + s.centreY.max) / 2;
            s.centreX = {std::floor(x) - 2.0, std::floor(x) + 2.0, 1.0};
            s.centreY = {std::floor(y) - 2.0, std::floor(y) + 2.0, 1.0};
            s.finestGrid = 2;
            return true;
        });
    }

    // Runs the search by `method` through the menu command and its dialog.
    void runFromMenu(ComparisonMethod method)
    {
        QSignalSpy done(search, &ui::ComparisonSearchCommand::finished);
        const QString form = openWith(w, "HikakuSearch", [method](QDialog& d) {
            auto* box = d.findChild<QComboBox*>(QStringLiteral("MethodBox"));
            ASSERT_NE(box, nullptr);
            ASSERT_EQ(box->count(), 6);
            box->setCurrentIndex(box->findText(QString::fromUtf8(comparisonName(method).data())));
            d.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        });
        EXPECT_EQ(form, QStringLiteral("ComparisonMethodDialog"));
        ASSERT_TRUE(calc->isCalculating()) << "the search runs on the worker";
        EXPECT_TRUE(calc->messageWindow().isVisible());
        EXPECT_FALSE(w.action(QStringLiteral("CalRun"))->isEnabled());
        ASSERT_TRUE(done.wait(120000));
    }
};

TEST(ComparisonSearchWindow, SearchFromTheMenuDrawsItsCircleAndLeavesTheSectionAlone)
{
    SearchWindow s;
    ui::MainWindow& w = s.w;
    const SlopeModel& m = w.sectionDocument().model();
    const int modified = m.modified, state = m.calcState;
    const quint64 revision = w.sectionDocument().revision();
    const auto files = filesIn(s.f.start.path());
    EXPECT_FALSE(w.action(QStringLiteral("HikakuKekka"))->isEnabled());
    EXPECT_EQ(orangePixels(w), 0);

    s.runFromMenu(ComparisonMethod::Janbu);
    const ComparisonSearchResult* r = s.search->keeper().current();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->method, ComparisonMethod::Janbu);
    ASSERT_TRUE(r->hasCritical);
    EXPECT_LT(r->critical.f, kNoSafetyFactor);
    // Nothing of the section moved: flags, results, revision, files.
    EXPECT_EQ(m.modified, modified);
    EXPECT_EQ(m.calcState, state);
    EXPECT_FALSE(w.sectionDocument().hasValidResults());
    EXPECT_EQ(w.sectionDocument().revision(), revision);
    EXPECT_EQ(filesIn(s.f.start.path()), files) << "no dump, report or plot file";
    EXPECT_FALSE(w.action(QStringLiteral("Kekka"))->isEnabled()) << "the section has no results";
    ASSERT_FALSE(s.f.asker.told.empty());
    EXPECT_EQ(s.f.asker.told.back().caption, "終わり");
    EXPECT_NE(s.f.asker.told.back().text.find(std::string(comparisonName(ComparisonMethod::Janbu))),
              std::string::npos);
    EXPECT_NE(s.f.asker.told.back().text.find("最小安全率 Fs = "), std::string::npos);
    EXPECT_TRUE(w.action(QStringLiteral("CalRun"))->isEnabled());
    // The circle is drawn.
    EXPECT_GT(orangePixels(w), 100);

    // Its own tables: the result table shows the comparison search alone.
    ASSERT_TRUE(w.action(QStringLiteral("HikakuKekka"))->isEnabled());
    bool comparison = false, selectorShown = false, mapShown = false;
    int sources = -1, rows = -1;
    double minimum = 0;
    openWith(w, "HikakuKekka", [&](QDialog& d) {
        auto& table = static_cast<ui::ResultTableDialog&>(d);
        comparison = table.showingComparison();
        selectorShown = !table.sourceBox()->isHidden();
        sources = table.sourceBox()->count();
        rows = table.grid()->rowCount();
        mapShown = !table.mapView()->map().empty();
        minimum = table.table().minimum;
    });
    EXPECT_TRUE(comparison);
    EXPECT_TRUE(selectorShown);
    EXPECT_EQ(sources, 1);
    EXPECT_GT(rows, 0);
    EXPECT_TRUE(mapShown);
    const ResultTable first = buildResultTable(*r->results, resultTableLevels(*r->results).front());
    EXPECT_EQ(minimum, first.minimum);
}

TEST(ComparisonSearchWindow, BesideTheSectionsOwnResultsUntilTheyChange)
{
    SearchWindow s;
    ui::MainWindow& w = s.w;
    QSignalSpy calcDone(s.calc, &ui::CalculationCommands::calculationFinished);
    w.action(QStringLiteral("CalRun"))->trigger();
    ASSERT_TRUE(calcDone.wait(120000));
    ASSERT_TRUE(w.sectionDocument().hasValidResults());
    const CalculationResults* own = w.sectionDocument().results();
    const auto files = filesIn(s.f.start.path());
    const int modified = w.sectionDocument().model().modified;

    s.runFromMenu(ComparisonMethod::Spencer);
    ASSERT_NE(s.search->keeper().current(), nullptr);
    EXPECT_EQ(w.sectionDocument().results(), own) << "the section's results stay";
    EXPECT_EQ(w.sectionDocument().model().calcState, kResultsValid);
    EXPECT_EQ(w.sectionDocument().model().modified, modified);
    EXPECT_EQ(filesIn(s.f.start.path()), files) << "the dumps of the section stay as written";

    // The result table opens on the section's own results and switches to the search.
    std::vector<double> minima;
    std::vector<bool> shown;
    int sources = -1;
    openWith(w, "Kekka", [&](QDialog& d) {
        auto& table = static_cast<ui::ResultTableDialog&>(d);
        sources = table.sourceBox()->count();
        shown.push_back(table.showingComparison());
        minima.push_back(table.table().minimum);
        table.sourceBox()->setCurrentIndex(1);
        shown.push_back(table.showingComparison());
        minima.push_back(table.table().minimum);
        table.sourceBox()->setCurrentIndex(0);
        shown.push_back(table.showingComparison());
    });
    EXPECT_EQ(sources, 2);
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_FALSE(shown[0]);
    EXPECT_TRUE(shown[1]);
    EXPECT_FALSE(shown[2]);
    const CalculationResults& theirs = *s.search->keeper().current()->results;
    EXPECT_EQ(minima[0], buildResultTable(*own, 1).minimum);
    EXPECT_EQ(minima[1], buildResultTable(theirs, resultTableLevels(theirs).front()).minimum);

    // A new calculation of the section's own lets the comparison go, circle and table.
    w.action(QStringLiteral("CalRun"))->trigger();
    ASSERT_TRUE(calcDone.wait(120000));
    EXPECT_EQ(s.search->keeper().current(), nullptr);
    EXPECT_FALSE(w.action(QStringLiteral("HikakuKekka"))->isEnabled());
    EXPECT_EQ(orangePixels(w), 0);

    // So does an edit of the section.
    s.runFromMenu(ComparisonMethod::BishopTextbook);
    ASSERT_NE(s.search->keeper().current(), nullptr);
    ASSERT_GT(orangePixels(w), 0);
    Change edit;
    edit.kind = ChangeKind::Results;
    edit.undoText = "test";
    edit.write = [](SlopeModel& m) {
        m.conditions.allowableSafetyFactor += 0.1;
        return true;
    };
    ASSERT_TRUE(w.sectionDocument().apply(edit));
    EXPECT_EQ(s.search->keeper().current(), nullptr);
    EXPECT_EQ(orangePixels(w), 0);
}

TEST(ComparisonSearchWindow, AbortedSearchKeepsNothing)
{
    SearchWindow s(false);
    ui::MainWindow& w = s.w;
    const auto files = filesIn(s.f.start.path());
    QSignalSpy done(s.search, &ui::ComparisonSearchCommand::finished);
    ASSERT_TRUE(s.search->start(ComparisonMethod::MpHalfSine));
    ASSERT_TRUE(s.calc->isCalculating());
    s.calc->messageWindow().stopControl()->click();
    ASSERT_TRUE(done.wait(120000));
    EXPECT_EQ(s.search->keeper().current(), nullptr);
    ASSERT_FALSE(s.f.asker.told.empty());
    EXPECT_NE(s.f.asker.told.back().text.find("中断しました"), std::string::npos)
        << s.f.asker.told.back().text;
    EXPECT_EQ(w.sectionDocument().model().calcState, kResultsNone);
    EXPECT_EQ(filesIn(s.f.start.path()), files);
    EXPECT_TRUE(w.action(QStringLiteral("CalRun"))->isEnabled());
    EXPECT_FALSE(w.action(QStringLiteral("HikakuKekka"))->isEnabled());
}

TEST(ComparisonSearchWindow, AStraightSlipSectionIsRefusedWithTheReason)
{
    WindowFixture f;
    const fs::path path = f.copyExample("wedge_line.SDW", "section.SDW");
    ASSERT_TRUE(f.window->openFile(QString::fromStdString(path.string())));
    const QString form = openWith(*f.window, "HikakuSearch", [](QDialog&) {});
    EXPECT_TRUE(form.isEmpty()) << "no method is asked for";
    ASSERT_FALSE(f.asker.told.empty());
    EXPECT_NE(f.asker.told.back().text.find("直線すべり"), std::string::npos);
    EXPECT_FALSE(f.window->findChild<ui::CalculationCommands*>()->isCalculating());
}

} // namespace
} // namespace keltora
