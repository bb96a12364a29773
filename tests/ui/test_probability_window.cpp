// The probability window: a run on its worker thread to the end and one stopped part-way,
// a section without settings, and the menu command that opens it for the open section.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <cstdlib>

#include "model/section_settings.h"
#include "ui/probability_window.h"
#include "ui_test_support.h"

namespace keltora {
namespace {

using test::WindowFixture;
namespace fs = std::filesystem;

bool waitUntilIdle(ui::ProbabilityWindow& w, int ms = 60000)
{
    return QTest::qWaitFor([&] { return !w.isRunning(); }, ms);
}

TEST(ProbabilityWindow, RunsToTheEndAndStopsWhenAsked)
{
    WindowFixture f;
    const fs::path sdw = f.copyExample("embankment.SDW", "e.SDW");
    fs::copy_file(test::examplesDir() / "embankment.kel.json", f.start / "e.kel.json");
    ui::MainWindow& main = *f.window;
    ASSERT_TRUE(main.openFile(QString::fromStdString(sdw.string())));

    // The menu command opens the window and starts the run of the settings beside the file.
    main.action(QStringLiteral("ProbRun"))->trigger();
    auto* w = main.findChild<ui::ProbabilityWindow*>();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(waitUntilIdle(*w));
    QTest::qWait(100); // the timer hands the result over
    ASSERT_TRUE(w->result());
    EXPECT_TRUE(w->result()->completed);
    EXPECT_EQ(w->result()->stats.evaluated, 10000);
    const QString text = w->findChild<QLabel*>("ProbabilitySummary")->text();
    EXPECT_TRUE(text.contains("P(F < Fa)")) << text.toStdString();
    // The plots paint from the result; KELTORA_SCREENSHOT_DIR keeps a picture to look at.
    w->resize(1100, 800);
    const QPixmap picture = w->grab();
    EXPECT_FALSE(picture.isNull());
    if (const char* dir = std::getenv("KELTORA_SCREENSHOT_DIR"))
        picture.save(QString::fromLocal8Bit(dir) + QStringLiteral("/probability-window.png"));

    // The report as a PDF: two pages, the inputs and statistics, then the plots.
    const fs::path pdf = f.start / "prob.pdf";
    QString error;
    ASSERT_TRUE(w->savePdf(QString::fromStdString(pdf.string()), &error)) << error.toStdString();
    const std::string bytes = test::readBytes(pdf);
    EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
    EXPECT_NE(bytes.find("/Count 2"), std::string::npos);
    EXPECT_FALSE(w->savePdf(QString::fromStdString((f.start / "no" / "x.pdf").string())));
    if (const char* dir = std::getenv("KELTORA_SCREENSHOT_DIR"))
        fs::copy_file(pdf, fs::path(dir) / "probability-report.pdf",
                      fs::copy_options::overwrite_existing);

    // A run far too long to finish, stopped: a partial result, said so. (The window runs the
    // document's settings, as the settings dialog leaves them.)
    SectionSettings s = readSectionSettings(f.start / "e.kel.json").settings;
    s.probability.samples = 1000000000;
    w->setSettings(s.probability);
    ASSERT_TRUE(w->start());
    QTest::qWait(300);
    w->requestAbort();
    ASSERT_TRUE(waitUntilIdle(*w));
    QTest::qWait(100);
    ASSERT_TRUE(w->result());
    EXPECT_FALSE(w->result()->completed);
    EXPECT_LT(w->result()->stats.evaluated, 1000000000);
    EXPECT_TRUE(w->findChild<QLabel*>("ProbabilitySummary")->text().contains("中断"));
}

TEST(ProbabilityWindow, SectionWithoutSettingsSaysHowToMakeThem)
{
    test::guiApp();
    test::TempDir dir;
    SlopeModel model;
    resetModel(model);
    ui::ProbabilityWindow w(model, dir / "none.SDW");
    EXPECT_FALSE(w.start());
    EXPECT_FALSE(w.isRunning());
    EXPECT_TRUE(w.findChild<QLabel*>("ProbabilitySummary")->text().contains("--init"));
    // A damaged file names its line.
    test::writeBytes(dir / "none.kel.json", "{\n\"format\": 3\n}");
    EXPECT_FALSE(w.start());
    EXPECT_TRUE(w.findChild<QLabel*>("ProbabilitySummary")->text().contains(":2:"));
}

} // namespace
} // namespace keltora
