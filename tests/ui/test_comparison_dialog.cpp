// The calculation menu's comparison of the methods: after a calculation the table of every
// method on the critical circle, before one the reason why there is none.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <cstdlib>

#include "ui/calculation_commands.h"
#include "ui/comparison_dialog.h"
#include "ui_test_support.h"

namespace keltora {
namespace {

using test::WindowFixture;

// Triggers the command and reads the dialog it opens; KELTORA_SCREENSHOT_DIR keeps a
// picture of it.
struct Shown {
    QString heading;
    int rows = -1;
    std::vector<std::vector<QString>> cells;
};

Shown triggerComparison(ui::MainWindow& w, const char* picture)
{
    Shown s;
    QTimer::singleShot(0, &w, [&] {
        auto* d = qobject_cast<ui::ComparisonDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        s.heading = d->heading()->text();
        s.rows = d->grid()->rowCount();
        for (int r = 0; r < s.rows; ++r) {
            s.cells.emplace_back();
            for (int c = 0; c < d->grid()->columnCount(); ++c)
                s.cells.back().push_back(d->grid()->item(r, c)->text());
        }
        if (const char* dir = std::getenv("KELTORA_SCREENSHOT_DIR"))
            d->grab().save(QString::fromUtf8(dir) + "/" + QString::fromLatin1(picture));
        d->findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    w.action(QStringLiteral("Hikaku"))->trigger();
    return s;
}

TEST(ComparisonDialog, EveryMethodOnTheCriticalCircle)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    QAction* command = w.action(QStringLiteral("Hikaku"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QString::fromUtf8("手法別の安全率(&H)"));

    const auto path = f.copyExample("verification/fredlund_krahn.SDW", "section.SDW");
    ASSERT_TRUE(w.openFile(QString::fromStdString(path.string())));
    const Shown before = triggerComparison(w, "comparison_no_results.png");
    EXPECT_EQ(before.rows, 0);
    EXPECT_TRUE(before.heading.startsWith(QString::fromUtf8("計算結果がありません"))) << before.heading.toStdString();

    auto* calc = w.findChild<ui::CalculationCommands*>();
    ASSERT_NE(calc, nullptr);
    QSignalSpy done(calc, &ui::CalculationCommands::calculationFinished);
    w.action(QStringLiteral("CalRun"))->trigger();
    ASSERT_TRUE(done.wait(60000));
    ASSERT_TRUE(w.sectionDocument().hasValidResults());

    // Fredlund & Krahn's circle (docs/verification.md): the specified 1.927 and 2.270 beside
    // Spencer's 2.071 and the textbook Bishop's 2.075.
    const Shown s = triggerComparison(w, "comparison_dialog.png");
    ASSERT_EQ(s.rows, 9);
    EXPECT_TRUE(s.heading.contains(QStringLiteral("(120.000, 90.000)"))) << s.heading.toStdString();
    EXPECT_EQ(s.cells[0][0], QString::fromUtf8("修正フェレニウス法"));
    EXPECT_EQ(s.cells[0][1], QStringLiteral("1.927"));
    EXPECT_EQ(s.cells[0][4], QString::fromUtf8("規定の方法"));
    EXPECT_EQ(s.cells[1][1], QStringLiteral("2.270"));
    EXPECT_EQ(s.cells[3][0], QString::fromUtf8("スペンサー法"));
    EXPECT_EQ(s.cells[3][1], QStringLiteral("2.071"));
    EXPECT_EQ(s.cells[3][2], QStringLiteral("0.2577"));
    EXPECT_EQ(s.cells[3][4], QString::fromUtf8("収束"));
    EXPECT_EQ(s.cells[8][1], QStringLiteral("2.075"));
    EXPECT_EQ(s.cells[6][2], QStringLiteral("-")); // Janbu has no lambda
    EXPECT_EQ(w.sectionDocument().model().calcState, kResultsValid) << "the comparison changes nothing";
}

} // namespace
} // namespace keltora
