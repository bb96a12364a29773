// Recovery copies: written into the state folder and restored with the original's name as
// unsaved work; only the copies of runs that have ended are offered; removed on request;
// a folder that cannot be made is reported, never thrown.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "edit/recovery.h"
#include "model/sdw_file.h"
#include "test_support.h"

using namespace keltora;
namespace fs = std::filesystem;

TEST(Recovery, WrittenFoundRestoredAndRemoved)
{
    test::TempDir dir;
    const fs::path state = dir / "state" / "keltora";
    auto model = std::make_unique<SlopeModel>();
    ASSERT_EQ(readDataFile(*model, test::examplesDir() / "embankment.SDW").status, 0);
    model->conditions.seismicCoefficient = 0.123;
    model->modified = 1;

    RecoveryStore crashed(state, 4242);
    ASSERT_FALSE(crashed.write(*model, "/data/岸壁/embankment.SDW"));
    EXPECT_TRUE(crashed.hasCopy());
    EXPECT_EQ(crashed.sectionPath().parent_path(), state);
    // The section is in the specified format: CP932 with CR LF.
    const std::string bytes = test::readBytes(crashed.sectionPath());
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);

    // Another run sees it only when 4242 no longer runs; its own copy never counts.
    RecoveryStore next(state, 777);
    ASSERT_FALSE(next.write(*model, ""));
    EXPECT_TRUE(next.leftBehind([](long) { return true; }).empty());
    const auto found = next.leftBehind([](long pid) { return pid == 777; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, 4242);
    EXPECT_EQ(found[0].originalPath, "/data/岸壁/embankment.SDW");
    EXPECT_EQ(found[0].dataName, "embankment");

    auto restored = std::make_unique<SlopeModel>();
    resetModel(*restored);
    ASSERT_EQ(restoreRecovery(found[0], *restored), 0);
    EXPECT_DOUBLE_EQ(restored->conditions.seismicCoefficient, 0.123);
    EXPECT_EQ(restored->pointCount, model->pointCount);
    EXPECT_EQ(restored->dataName, "embankment");
    EXPECT_EQ(restored->modified, 1) << "restored work is unsaved";
    EXPECT_EQ(restored->calcState, 0);

    discardRecovery(found[0]);
    EXPECT_FALSE(crashed.hasCopy());
    EXPECT_TRUE(next.leftBehind([](long) { return false; }).empty());
    next.remove();
    EXPECT_FALSE(next.hasCopy());
    EXPECT_TRUE(fs::is_empty(state));
}

TEST(Recovery, DamagedOrForeignFilesAndAnUnwritableFolder)
{
    test::TempDir dir;
    const fs::path state = dir / "state";
    fs::create_directories(state);
    // Names that are not ours, and a copy without its note (restored untitled).
    test::writeBytes(state / "recovery-abc.SDW", "x");
    test::writeBytes(state / "other.SDW", "x");
    test::writeBytes(state / "recovery-99.SDW", "not a section\r\n");
    RecoveryStore store(state, 1);
    const auto found = store.leftBehind([](long) { return false; });
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, 99);
    EXPECT_EQ(found[0].dataName, "");
    auto model = std::make_unique<SlopeModel>();
    resetModel(*model);
    model->title = "kept";
    EXPECT_NE(restoreRecovery(found[0], *model), 0);
    EXPECT_EQ(model->title, "kept") << "a copy that does not read leaves the model alone";

    // A state folder that cannot be made: a message, nothing thrown.
    test::writeBytes(dir / "file", "x");
    RecoveryStore blocked(dir / "file" / "sub", 5);
    EXPECT_TRUE(blocked.write(*model, "").has_value());
    EXPECT_FALSE(blocked.hasCopy());

    EXPECT_TRUE(processAlive(static_cast<long>(getpid())));
    EXPECT_FALSE(processAlive(0));
}
