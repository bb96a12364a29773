// The probabilistic settings dialog in the main window: the settings read with the section
// shown in its tables, a bad cell refused and named, a confirmed change stored as one undo
// step and written with the section, and the probability window running on them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <cstdlib>

#include "model/section_settings.h"
#include "ui/probability_settings_dialog.h"
#include "ui/section_document.h"
#include "test_support.h"
#include "ui_test_support.h"

namespace keltora {
namespace {

using test::WindowFixture;

ui::ProbabilitySettingsDialog* dialogOf(QDialog& d)
{
    return qobject_cast<ui::ProbabilitySettingsDialog*>(&d);
}

TEST(ProbabilitySettingsDialog, ShowsRefusesStoresAndUndoes)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    QAction* command = w.action(QStringLiteral("ProbSet"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QString::fromUtf8("確率解析の設定(&S)..."));

    const auto section = f.copyExample("embankment.SDW", "bank.SDW");
    test::writeBytes(section.parent_path() / "bank.kel.json",
                     test::readBytes(test::examplesDir() / "embankment.kel.json"));
    ASSERT_TRUE(w.openFile(QString::fromStdString(section.string())));
    ui::SectionDocument& doc = w.sectionDocument();
    ASSERT_TRUE(doc.edit().settings().probability.present);

    // Shown: three variables with their pickers, the block row naming them.
    QString form = test::openWith(w, "ProbSet", [&](QDialog& d) {
        auto* dialog = dialogOf(d);
        ASSERT_NE(dialog, nullptr);
        auto* vars = d.findChild<QTableWidget*>(QStringLiteral("VariableTable"));
        ASSERT_EQ(vars->rowCount(), 3);
        EXPECT_EQ(vars->item(1, kVarName)->text(), QStringLiteral("C0"));
        auto* picker = qobject_cast<QComboBox*>(vars->cellWidget(1, kVarDistribution));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->currentText(), QString::fromUtf8("対数正規分布"));
        auto* blocks = d.findChild<QTableWidget*>(QStringLiteral("BlockTable"));
        EXPECT_EQ(blocks->item(0, static_cast<int>(BlockParameter::FrictionAngle))->text(),
                  QStringLiteral("phi"));
        if (const char* dir = std::getenv("KELTORA_SCREENSHOT_DIR"))
            d.grab().save(QString::fromUtf8(dir) + "/probability_settings.png");

        // A bad value: refused, named, its cell selected; the dialog stays open.
        vars->item(1, kVarMean)->setText(QStringLiteral("-3"));
        d.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.findChild<QLabel*>(QStringLiteral("FaultLabel"))
                        ->text()
                        .contains(QString::fromUtf8("正の値")));
        EXPECT_EQ(vars->currentRow(), 1);
        EXPECT_FALSE(doc.canUndo());

        // Fixed, and the samples changed: stored.
        vars->item(1, kVarMean)->setText(QStringLiteral("12"));
        d.findChild<QLineEdit*>(QStringLiteral("Samples"))->setText(QStringLiteral("300"));
        d.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    EXPECT_EQ(form, QStringLiteral("ProbabilitySettingsDialog"));
    EXPECT_EQ(doc.edit().settings().probability.samples, 300);
    EXPECT_DOUBLE_EQ(doc.edit().settings().probability.variables[1].mean, 12.0);
    EXPECT_EQ(doc.edit().modified(), 1);
    ASSERT_TRUE(doc.canUndo());
    EXPECT_EQ(doc.edit().undoText(), "確率解析の設定");

    // An unchanged confirmation stores nothing.
    test::openWith(w, "ProbSet", [](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("Button1"))->click();
    });
    doc.undo();
    EXPECT_EQ(doc.edit().settings().probability.samples, 10000);
    EXPECT_FALSE(doc.canUndo());
    doc.redo();

    // Saved with the section, as one document.
    w.action(QStringLiteral("Save"))->trigger();
    EXPECT_EQ(readSectionSettings(section.parent_path() / "bank.kel.json")
                  .settings.probability.samples,
              300);
}

} // namespace
} // namespace keltora
