// The circle check mode in the main window: clicks and moves on the view, the live factor,
// the fixed circle's panel with the same numbers as `keltora circle` and the comparison
// methods on it, right click and Escape, and nothing of the section touched.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include "model/c_format.h"
#include "ui/circle_check.h"
#include "ui/comparison_dialog.h"
#include "ui/section_document.h"
#include "ui_test_support.h"

namespace keltora {
namespace {

using test::WindowFixture;
namespace fs = std::filesystem;

QPoint pixelOf(ui::MainWindow& w, double x, double y)
{
    const PixelPoint p = w.view().transform().worldToScreen(x, y);
    return QPoint(p.x, p.y);
}

TEST(CircleCheckWindow, ClickCentreMoveClickGivesTheNumbersOfKeltoraCircle)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    const fs::path path = f.copyExample("verification/fredlund_krahn.SDW", "section.SDW");
    ASSERT_TRUE(w.openFile(QString::fromStdString(path.string())));
    const int modified = w.sectionDocument().model().modified;
    const int state = w.sectionDocument().model().calcState;
    auto* check = w.findChild<ui::CircleCheckCommand*>();
    ASSERT_NE(check, nullptr);

    w.action(QStringLiteral("CircCheck"))->trigger();
    ASSERT_EQ(check->mode().step(), CircleCheckMode::Step::Centre);
    EXPECT_TRUE(w.guideText().contains(QString::fromUtf8("中心をクリック")));

    ui::SectionView& view = w.view();
    QTest::mouseClick(&view, Qt::LeftButton, {}, pixelOf(w, 120, 90));
    ASSERT_EQ(check->mode().step(), CircleCheckMode::Step::Radius);
    // The circle follows the mouse with its factor of safety.
    QTest::mouseMove(&view, pixelOf(w, 120, 20));
    ASSERT_TRUE(check->live());
    const double firstRadius = check->live()->rr;
    EXPECT_GE(check->live()->governing, 0);
    QTest::mouseMove(&view, pixelOf(w, 120, 10));
    ASSERT_TRUE(check->live());
    EXPECT_GT(check->live()->rr, firstRadius);
    EXPECT_FALSE(check->panel().isVisible()) << "nothing is fixed yet";

    QTest::mouseClick(&view, Qt::LeftButton, {}, pixelOf(w, 120, 10));
    ASSERT_EQ(check->mode().step(), CircleCheckMode::Step::Fixed);
    ASSERT_TRUE(check->mode().circle());
    const CircleCheckMode::Circle c = *check->mode().circle();
    ASSERT_TRUE(check->panel().isVisible());

    // The same circle by the command line: the window's record is one of its masses, and
    // the factor shown is that record's.
    std::string out;
    ASSERT_EQ(test::runCommand(test::cliPath().string() + " circle " + path.string() +
                                   cformat(" --centre %.17g,%.17g --radius %.17g", c.cx, c.cy, c.rr),
                               &out),
              0)
        << out;
    const std::string record = check->panel().record()->toPlainText().toStdString();
    ASSERT_FALSE(record.empty());
    EXPECT_NE(out.find(record), std::string::npos) << record << "\n----\n" << out;
    const TrialCircle& t = *check->live();
    const SlipResult& r = t.masses[static_cast<std::size_t>(t.governing)].mass.record;
    const QString summary = check->panel().summary()->text();
    EXPECT_TRUE(summary.contains(QString::fromStdString(cformat("Fs = %.3f", r.f)))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromStdString(cformat("Mr = %.3f", r.mr))));
    EXPECT_TRUE(summary.contains(QString::fromStdString(cformat("Md = %.3f", r.md))));
    EXPECT_GT(check->panel().slices()->rowCount(), 5);
    // The comparison methods on the circle: the specified rows and the six others.
    EXPECT_EQ(check->panel().comparison()->grid()->rowCount(), 9);

    // Right click drops the circle; Escape then ends the mode.
    QTest::mouseClick(&view, Qt::RightButton, {}, pixelOf(w, 0, 0));
    EXPECT_EQ(check->mode().step(), CircleCheckMode::Step::Centre);
    EXPECT_FALSE(check->live());
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_EQ(check->mode().step(), CircleCheckMode::Step::Off);

    EXPECT_EQ(w.sectionDocument().model().modified, modified);
    EXPECT_EQ(w.sectionDocument().model().calcState, state);
}

TEST(CircleCheckWindow, AnotherCommandEndsTheModeAndAStraightSlipIsRefused)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    const fs::path path = f.copyExample("quay_backfill.SDW", "section.SDW");
    ASSERT_TRUE(w.openFile(QString::fromStdString(path.string())));
    auto* check = w.findChild<ui::CircleCheckCommand*>();
    w.action(QStringLiteral("CircCheck"))->trigger();
    ASSERT_TRUE(check->mode().on());
    w.action(QStringLiteral("ZoomIn"))->trigger();
    EXPECT_TRUE(check->mode().on()) << "view commands keep the mode";
    w.action(QStringLiteral("PAdd"))->trigger();
    EXPECT_FALSE(check->mode().on()) << "an edit mode ends it";

    const fs::path line = f.copyExample("wedge_line.SDW", "line.SDW");
    ASSERT_TRUE(w.openFile(QString::fromStdString(line.string())));
    w.action(QStringLiteral("CircCheck"))->trigger();
    EXPECT_FALSE(check->mode().on());
    ASSERT_FALSE(f.asker.told.empty());
    EXPECT_NE(f.asker.told.back().text.find("直線すべり"), std::string::npos);
}

} // namespace
} // namespace keltora
