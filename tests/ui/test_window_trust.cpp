// The window gives no verdict the command line would refuse: a document read with lost
// data is calculated only when the user says so, and the verdict, the result table and the
// report say it; a file changed behind the window is not overwritten without asking; a
// work folder held by another run is not used.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <chrono>

#include "analysis/calculation.h"
#include "analysis/results.h"
#include "model/text_encoding.h"
#include "model/work_lock.h"
#include "ui/calculation_commands.h"
#include "ui/result_table_dialog.h"
#include "ui_test_support.h"

namespace keltora {
namespace {

using test::WindowFixture;
using ui::Answer;
namespace fs = std::filesystem;

QString qs(const fs::path& p)
{
    return QString::fromStdString(p.string());
}

ui::CalculationCommands& commandsOf(ui::MainWindow& w)
{
    auto* c = w.findChild<ui::CalculationCommands*>();
    EXPECT_NE(c, nullptr);
    return *c;
}

// quay_backfill cut after its block data (the data-end line is missing).
fs::path cutAfterBlocks(const WindowFixture& f)
{
    std::string bytes = test::readBytes(test::examplesDir() / "quay_backfill.SDW");
    const std::string end = utf8ToCp932("$   データエンド");
    bytes.resize(bytes.find(end));
    test::writeBytes(f.start / "cut.SDW", bytes);
    return f.start / "cut.SDW";
}

TEST(WindowTrust, ADocumentWithLostDataIsCalculatedOnlyWithConsent)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    ASSERT_TRUE(w.openFile(qs(cutAfterBlocks(f))));
    ASSERT_FALSE(w.lostDataLines().isEmpty());
    ui::CalculationCommands& calc = commandsOf(w);

    // No: nothing runs.
    f.asker.answers = {Answer::No};
    w.action(QStringLiteral("CalRun"))->trigger();
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_TRUE(f.asker.questions[0].contains(
        QStringLiteral("ファイルの読み込みでデータが失われています。このまま計算しますか？")));
    EXPECT_TRUE(f.asker.questions[0].contains(QStringLiteral("行目")));
    EXPECT_FALSE(calc.isCalculating());
    EXPECT_FALSE(fs::exists(f.start / "answer1.dmp"));

    // Yes: the run goes on, and says so in the verdict, the table and the report.
    f.asker.answers = {Answer::Yes};
    QSignalSpy done(&calc, &ui::CalculationCommands::calculationFinished);
    w.action(QStringLiteral("CalRun"))->trigger();
    ASSERT_TRUE(done.wait(60000));
    ASSERT_FALSE(f.asker.told.empty());
    EXPECT_NE(f.asker.told.back().text.find(kLostDataRunNote), std::string::npos)
        << f.asker.told.back().text;
    const CalculationResults* r = w.sectionDocument().results();
    ASSERT_NE(r, nullptr);
    ASSERT_FALSE(r->warnings.empty());
    EXPECT_EQ(r->warnings.front(), kLostDataRunNote);
    calc.resultTable().setResults(w.sectionDocument().document().results());
    auto* note = calc.resultTable().findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(QString::fromUtf8(kLostDataRunNote)));

    // Once saved under a name of the user's choosing, the document is what its file holds.
    f.asker.files = {qs(f.start / "mended.SDW")};
    ASSERT_TRUE(w.saveAs());
    EXPECT_TRUE(w.lostDataLines().isEmpty());
}

TEST(WindowTrust, AFileChangedBehindTheWindowIsNotOverwrittenWithoutAsking)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    const fs::path file = f.copyExample("embankment.SDW", "e.SDW");
    ASSERT_TRUE(w.openFile(qs(file)));
    const std::string theirs = test::readBytes(file) + "\r\n";
    test::writeBytes(file, theirs);
    w.sectionDocument().adjust([](SlopeModel& m) {
        m.modified = 1;
        return true;
    });
    f.asker.answers = {Answer::No};
    EXPECT_FALSE(w.save());
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_TRUE(f.asker.questions[0].contains(
        QStringLiteral("ファイルが他のプログラムで変更されています。上書きしますか？")));
    EXPECT_EQ(test::readBytes(file), theirs);
    f.asker.answers = {Answer::Yes};
    EXPECT_TRUE(w.save());
    EXPECT_NE(test::readBytes(file), theirs);
    // Saved by us: the next save asks nothing.
    w.sectionDocument().adjust([](SlopeModel& m) {
        m.modified = 1;
        return true;
    });
    EXPECT_TRUE(w.save());
    EXPECT_EQ(f.asker.questions.size(), 2u);
}

TEST(WindowTrust, AWorkFolderHeldByAnotherRunIsNotUsed)
{
    WindowFixture f;
    ui::MainWindow& w = *f.window;
    ASSERT_TRUE(w.openFile(qs(f.copyExample("embankment.SDW", "e.SDW"))));
    WorkLockRequest other;
    other.folder = f.start.path();
    other.holder = "keltora report";
    WorkLockResult held = lockWorkFolder(other);
    ASSERT_TRUE(held.lock.held());
    w.action(QStringLiteral("CalRun"))->trigger();
    EXPECT_FALSE(commandsOf(w).isCalculating());
    ASSERT_FALSE(f.asker.told.empty());
    EXPECT_NE(f.asker.told.back().text.find("keltora report"), std::string::npos)
        << f.asker.told.back().text;
    EXPECT_FALSE(fs::exists(f.start / "answer1.dmp"));
    held.lock.release();
    QSignalSpy done(&commandsOf(w), &ui::CalculationCommands::calculationFinished);
    w.action(QStringLiteral("CalRun"))->trigger();
    ASSERT_TRUE(done.wait(60000));
    EXPECT_TRUE(fs::exists(f.start / "answer1.dmp"));
}

} // namespace
} // namespace keltora
