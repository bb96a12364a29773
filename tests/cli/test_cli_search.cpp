// The command line of the non-circular search: the text and JSON results with the settings
// beside the section, the options that override them, a settings file of another name, the
// refusals with their exit codes, and the same surfaces on one and on two threads.
#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

using namespace keltora;
namespace fs = std::filesystem;

namespace {

int runCli(const std::string& args, std::string* out)
{
    return test::runCommand(test::cliPath().string() + " " + args, out);
}

std::string weakPlane()
{
    return (test::examplesDir() / "verification" / "weak_plane.SDW").string();
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(CliSearch, TextAndJsonWithTheSettingsBesideTheSection)
{
    std::string out;
    ASSERT_EQ(runCli("search " + weakPlane() + " --surface noncircular --quiet", &out), 0) << out;
    EXPECT_TRUE(has(out, "非円形すべり面の探索  スペンサー法")) << out;
    EXPECT_TRUE(has(out, "ブロック探索    試行 3000")) << out;
    EXPECT_TRUE(has(out, "臨界すべり面    F = 1.248")) << out;
    EXPECT_TRUE(has(out, "低い順のすべり機構")) << out;

    std::string one, two;
    const std::string json = "search " + weakPlane() +
                             " --surface noncircular --method janbu-corrected --json --threads ";
    ASSERT_EQ(runCli(json + "1", &one), 0) << one;
    ASSERT_EQ(runCli(json + "2", &two), 0) << two;
    EXPECT_EQ(one, two); // every number, to the last printed digit
    EXPECT_TRUE(has(one, "\"method\": \"janbu-corrected\"")) << one;
    EXPECT_TRUE(has(one, "\"trials\": 3000")) << one;
    EXPECT_TRUE(has(one, "\"mechanisms\": [")) << one;
    EXPECT_TRUE(has(one, "\"origin\": \"block-optimised\"")) << one;

    // Options override the file: fewer trials, another seed, fewer vertices.
    ASSERT_EQ(runCli("search " + weakPlane() +
                         " --surface noncircular --json --trials 50 --seed 9 --vertices 6",
                     &out),
              0)
        << out;
    EXPECT_TRUE(has(out, "\"trials\": 50")) << out;
    EXPECT_TRUE(has(out, "\"seed\": 9")) << out;
    EXPECT_TRUE(has(out, "\"vertices\": 6")) << out;
}

TEST(CliSearch, RefusalsAndOtherSettingsFiles)
{
    std::string out;
    EXPECT_EQ(runCli("search " + weakPlane(), &out), 2);
    EXPECT_TRUE(has(out, "--surface noncircular is needed")) << out;
    EXPECT_EQ(runCli("search " + weakPlane() + " --surface circular", &out), 2);
    EXPECT_EQ(runCli("search " + weakPlane() + " --surface noncircular --method janbu", &out), 2);
    EXPECT_TRUE(has(out, "--method takes spencer")) << out;
    EXPECT_EQ(runCli("search " + weakPlane() + " --surface noncircular --vertices 2", &out), 2);
    EXPECT_EQ(runCli("search " + weakPlane() + " --surface noncircular --seed -3", &out), 2);

    test::TempDir dir;
    // A damaged settings file is refused with its line.
    test::writeBytes(dir / "bad.kel.json",
                     "{\n  \"format\": \"keltora-section-settings\",\n  \"version\": 1,\n"
                     "  \"noncircular\": {\"vertices\": 100}\n}\n");
    EXPECT_EQ(runCli("search " + weakPlane() + " --surface noncircular --settings " +
                         (dir / "bad.kel.json").string(),
                     &out),
              2);
    EXPECT_TRUE(has(out, "bad.kel.json:4:")) << out;
    // Without windows only the optimisation from the critical circle runs.
    test::writeBytes(dir / "plain.kel.json",
                     "{\n  \"format\": \"keltora-section-settings\",\n  \"version\": 1\n}\n");
    ASSERT_EQ(runCli("search " + weakPlane() + " --surface noncircular --json --settings " +
                         (dir / "plain.kel.json").string(),
                     &out),
              0)
        << out;
    EXPECT_TRUE(has(out, "\"trials\": 0")) << out;
    EXPECT_FALSE(has(out, "\"origin\": \"block")) << out;
}
