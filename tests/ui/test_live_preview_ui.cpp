// The factor of safety while editing in the main window: the panel shows the search's
// value for the section as edited, a superseded run is dropped, the document's results,
// flags and files are never touched, the display menu switches it off (remembered), and a
// point dragged in the point move mode is previewed where it is.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "analysis/calculation.h"
#include "model/c_format.h"
#include "ui/edit_mode_wiring.h"
#include "ui/live_preview_runner.h"
#include "ui_test_support.h"

namespace keltora {
namespace {

using test::WindowFixture;
namespace fs = std::filesystem;

// Waits until no preview runs (at most 60 s).
bool settle(ui::LivePreviewRunner& live)
{
    for (int i = 0; i < 6000 && live.running(); ++i)
        QTest::qWait(10);
    QCoreApplication::processEvents();
    return !live.running();
}

double officialF(const SlopeModel& model)
{
    test::TempDir work;
    CalcOptions options;
    options.workDir = work.path();
    options.threads = 1;
    const CalculationRun run = calculate(model, options);
    return run.results->hasCritical ? run.results->critical.f : kNoSafetyFactor;
}

TEST(LivePreviewUi, ShowsTheSearchValueAndNeverTouchesTheDocument)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    ui::LivePreviewRunner& live = w.livePreview();
    ASSERT_TRUE(live.enabled()) << "on by default";
    ASSERT_TRUE(w.openFile(QString::fromStdString(f.copyExample("embankment.SDW", "e.SDW").string())));
    ASSERT_TRUE(settle(live));
    auto* panel = w.findChild<QLabel*>("PreviewPanel");
    ASSERT_NE(panel, nullptr);
    const double f0 = officialF(w.sectionDocument().model());
    EXPECT_EQ(panel->text().toStdString(), cformat("試算 Fs = %1.3f", f0));

    // An edit of the conditions: two changes in a row, the first run is superseded.
    const int started = live.runsStarted();
    const int superseded = live.runsSuperseded();
    for (double kh : {0.05, 0.15})
        w.sectionDocument().apply({ChangeKind::Results, "kh", [kh](SlopeModel& m) {
                                       m.conditions.seismicCoefficient = kh;
                                       return true;
                                   }});
    EXPECT_TRUE(panel->text().endsWith("（計算中…）")) << panel->text().toStdString();
    ASSERT_TRUE(settle(live));
    EXPECT_EQ(live.runsSuperseded(), superseded + 1);
    EXPECT_EQ(live.runsStarted(), started + 2);
    const double f1 = officialF(w.sectionDocument().model());
    EXPECT_LT(f1, f0);
    EXPECT_EQ(panel->text().toStdString(), cformat("試算 Fs = %1.3f", f1));
    // Nothing of the official calculation: no results, no flag, no file.
    EXPECT_FALSE(w.sectionDocument().hasValidResults());
    EXPECT_EQ(w.sectionDocument().model().calcState, 0);
    EXPECT_FALSE(w.action("Kekka")->isEnabled());
    for (const auto& e : fs::directory_iterator(f.start.path())) {
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find(".DMP"), std::string::npos) << name;
        EXPECT_EQ(name.find(".dmp"), std::string::npos) << name;
        EXPECT_EQ(name.find("test_dmp"), std::string::npos) << name;
    }

    // A section that cannot be calculated says why.
    w.sectionDocument().apply({ChangeKind::Results, "grid", [](SlopeModel& m) {
                                   m.activeCircle().centreX.step = 0.0;
                                   return true;
                               }});
    ASSERT_TRUE(settle(live));
    EXPECT_TRUE(panel->text().startsWith("試算できません：")) << panel->text().toStdString();

    // Off in the display menu: no panel, no run; remembered in the program's settings file.
    QAction* toggle = w.findChild<QAction*>("LivePreview");
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    EXPECT_FALSE(live.enabled());
    EXPECT_FALSE(panel->isVisible());
    const int before = live.runsStarted();
    w.sectionDocument().apply({ChangeKind::Results, "kh", [](SlopeModel& m) {
                                   m.conditions.seismicCoefficient = 0.1;
                                   return true;
                               }});
    EXPECT_EQ(live.runsStarted(), before);
    EXPECT_EQ(QSettings(ui::LivePreviewRunner::settingsFile(), QSettings::IniFormat)
                  .value("display/livePreview")
                  .toBool(),
              false);
    EXPECT_TRUE(ui::LivePreviewRunner::settingsFile().startsWith(
        QString::fromStdString(f.start.path().string())));
    w.close();
}

TEST(LivePreviewUi, TheSwitchIsRememberedAndADraggedPointIsPreviewed)
{
    WindowFixture f(false);
    {
        const fs::path config = f.start.path() / "config" / "keltora";
        fs::create_directories(config);
        test::writeBytes(config / "keltora-gui.ini", "[display]\nlivePreview=false\n");
    }
    f.create();
    EXPECT_FALSE(f.window->livePreview().enabled());
    f.window->findChild<QAction*>("LivePreview")->trigger();
    ui::MainWindow& w = *f.window;
    ui::LivePreviewRunner& live = w.livePreview();
    ASSERT_TRUE(live.enabled());
    ASSERT_TRUE(w.openFile(QString::fromStdString(f.copyExample("embankment.SDW", "e.SDW").string())));
    ASSERT_TRUE(settle(live));
    ASSERT_TRUE(live.last() && live.last()->f);
    const double f0 = *live.last()->f;

    // Drag the highest point of the slope up by a few metres in the point move mode.
    const SlopeModel& m = w.sectionDocument().model();
    int top = -1;
    for (int i = 0; i < m.pointCount; ++i)
        if (m.points[static_cast<size_t>(i)].number >= 0 &&
            (top < 0 || m.points[static_cast<size_t>(i)].y > m.points[static_cast<size_t>(top)].y))
            top = i;
    ASSERT_GE(top, 0);
    const Point2 from{m.points[static_cast<size_t>(top)].x, m.points[static_cast<size_t>(top)].y};
    const ViewTransform& v = w.view().transform();
    auto pixel = [&v](double x, double y) {
        const PixelPoint p = v.worldToScreen(x, y);
        return QPoint(p.x, p.y);
    };
    w.action("PMove")->trigger();
    const int started = live.runsStarted();
    QTest::mousePress(&w.view(), Qt::LeftButton, {}, pixel(from.x, from.y));
    for (int k = 1; k <= 4; ++k)
        QTest::mouseMove(&w.view(), pixel(from.x, from.y + k));
    QTest::mouseRelease(&w.view(), Qt::LeftButton, {}, pixel(from.x, from.y + 4));
    EXPECT_GT(live.runsStarted(), started) << "the drag is previewed as it goes";
    // The model is not changed until the move is confirmed.
    EXPECT_EQ(m.points[static_cast<size_t>(top)].y, from.y);
    const auto moved = w.findChild<ui::EditModeWiring*>("EditModes")->previewModel();
    EXPECT_NEAR(moved->points[static_cast<size_t>(top)].y, from.y + 4, 2.0 / v.scale());
    ASSERT_TRUE(settle(live));
    ASSERT_TRUE(live.last() && live.last()->f);
    EXPECT_NE(*live.last()->f, f0);
    EXPECT_EQ(*live.last()->f, officialF(*moved));
}

} // namespace
} // namespace keltora
