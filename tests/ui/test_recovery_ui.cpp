// Recovery after a crash: a copy left by a process that was killed is offered at the next
// start and restored as unsaved work under its file's name; copies are written before a
// calculation and while unsaved, never beside the user's file, and a save or a normal close
// removes them.
#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "model/sdw_file.h"
#include "ui/recovery_keeper.h"
#include "ui_test_support.h"

namespace keltora {
namespace {

using test::WindowFixture;
using ui::Answer;
namespace fs = std::filesystem;

// A process that writes a recovery copy of `model` and is then killed: the pid it had.
long killedWriter(const fs::path& folder, const SlopeModel& model, const fs::path& original)
{
    const pid_t child = fork();
    if (child == 0) {
        RecoveryStore store(folder, static_cast<long>(getpid()));
        (void)store.write(model, original);
        raise(SIGKILL);
        _exit(0); // not reached
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return static_cast<long>(child);
}

TEST(RecoveryUi, ACopyLeftByAKilledProcessIsOfferedAndRestored)
{
    WindowFixture f(false);
    const fs::path file = f.copyExample("embankment.SDW", "work.SDW");
    auto edited = std::make_unique<SlopeModel>();
    ASSERT_EQ(readDataFile(*edited, file).status, 0);
    edited->conditions.seismicCoefficient = 0.175;
    const fs::path state = f.start.path() / "state" / "keltora";
    const long pid = killedWriter(state, *edited, file);
    ASSERT_TRUE(fs::exists(state / ("recovery-" + std::to_string(pid) + ".SDW")));

    f.create();
    ui::MainWindow& w = *f.window;
    EXPECT_EQ(ui::RecoveryKeeper::defaultFolder(), state);
    f.asker.answers = {Answer::Yes};
    EXPECT_TRUE(w.recovery().offerLeftBehind());
    ASSERT_EQ(f.asker.questions.size(), 1u);
    EXPECT_TRUE(f.asker.questions[0].startsWith(
        "前回異常終了した時の編集内容があります。復元しますか？"));
    const SlopeModel& m = w.sectionDocument().model();
    EXPECT_DOUBLE_EQ(m.conditions.seismicCoefficient, 0.175);
    EXPECT_EQ(m.modified, 1) << "restored work is unsaved";
    EXPECT_EQ(m.dataName, "work");
    EXPECT_EQ(w.windowTitle(), "KELTORAシステム for Windows (work)");
    // The killed run's copy is gone; this run keeps its own for the unsaved work.
    EXPECT_FALSE(fs::exists(state / ("recovery-" + std::to_string(pid) + ".SDW")));
    EXPECT_TRUE(w.recovery().store().hasCopy());
    EXPECT_EQ(w.recovery().store().folder(), state);
    // The user's file is untouched until the user saves; then the copy goes.
    auto onDisk = std::make_unique<SlopeModel>();
    ASSERT_EQ(readDataFile(*onDisk, file).status, 0);
    EXPECT_NE(onDisk->conditions.seismicCoefficient, 0.175);
    // Undo goes back to the file as it is on disk.
    EXPECT_TRUE(w.action("Undo")->isEnabled());
    EXPECT_TRUE(w.save());
    EXPECT_FALSE(w.recovery().store().hasCopy());
    ASSERT_EQ(readDataFile(*onDisk, file).status, 0);
    EXPECT_DOUBLE_EQ(onDisk->conditions.seismicCoefficient, 0.175);
    // Nothing was written beside the user's file.
    for (const auto& e : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(e.path().filename().string().rfind("recovery-", 0), std::string::npos);
}

TEST(RecoveryUi, DeclinedCopiesAreRemovedAndCopiesFollowTheWork)
{
    WindowFixture f(false);
    auto model = std::make_unique<SlopeModel>();
    resetModel(*model);
    addPoint(*model, 1.0, 2.0);
    const fs::path state = f.start.path() / "state" / "keltora";
    const long pid = killedWriter(state, *model, "");
    f.create();
    ui::MainWindow& w = *f.window;
    f.asker.answers = {Answer::No};
    EXPECT_FALSE(w.recovery().offerLeftBehind());
    EXPECT_FALSE(fs::exists(state / ("recovery-" + std::to_string(pid) + ".SDW")));
    EXPECT_EQ(w.sectionDocument().model().pointCount, 0);
    // Nothing to keep for an untouched document.
    EXPECT_FALSE(w.recovery().writeIfUnsaved());
    EXPECT_FALSE(w.recovery().store().hasCopy());
    EXPECT_EQ(w.recovery().timer().interval(), ui::RecoveryKeeper::kIntervalMs);
    EXPECT_TRUE(w.recovery().timer().isActive());
    // An edit: the timer's copy (its work run here at once) holds it.
    w.sectionDocument().apply({ChangeKind::Results, "pt", [](SlopeModel& mm) {
                                   addPoint(mm, 3.0, 4.0);
                                   return true;
                               }});
    EXPECT_TRUE(w.recovery().writeIfUnsaved());
    EXPECT_TRUE(w.recovery().store().hasCopy());
    // A normal close (the changes discarded) removes it.
    f.asker.answers = {Answer::No};
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.recovery().store().hasCopy());
}

} // namespace
} // namespace keltora
