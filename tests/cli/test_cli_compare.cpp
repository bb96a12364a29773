// The command line of the comparison methods: compare as a table and as JSON, the search by
// a comparison method, and the verification pack with its exit codes; none of them writes
// the files of the section's own calculation.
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

std::string verification(const char* name)
{
    return (test::examplesDir() / "verification" / name).string();
}

bool has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// Fredlund & Krahn's circle: every method with its factor or its reason, in both forms.
TEST(CliCompare, TableAndJsonOnAGivenCircle)
{
    std::string out;
    const std::string fk = verification("fredlund_krahn.SDW");
    ASSERT_EQ(runCli("compare " + fk + " --centre 120,90 --radius 80", &out), 0) << out;
    EXPECT_TRUE(has(out, "fellenius        1.927")) << out;
    EXPECT_TRUE(has(out, "bishop           2.270")) << out;
    EXPECT_TRUE(has(out, "spencer          2.071")) << out;
    EXPECT_TRUE(has(out, "bishop-textbook  2.075")) << out;
    EXPECT_TRUE(has(out, "スペンサー法: 収束")) << out;

    ASSERT_EQ(runCli("compare " + fk + " --centre 120,90 --radius 80 --json", &out), 0) << out;
    EXPECT_TRUE(has(out, "{\"method\": \"mp-halfsine\"")) << out;
    EXPECT_TRUE(has(out, "\"F\": 2.071, \"F_exact\": 2.071")) << out;
    EXPECT_TRUE(has(out, "\"status\": \"ok\"")) << out;

    // Taylor's phi = 0 slope on a circle that leaves the crest at 70 degrees: Spencer has no
    // admissible interslice inclination there, and says so instead of giving a number.
    ASSERT_EQ(runCli("compare " + verification("taylor_60.SDW") + " --centre 0,15 --radius 15 --json",
                     &out),
              0)
        << out;
    EXPECT_TRUE(has(out, "{\"method\": \"spencer\", \"name\": \"スペンサー法\", \"specified\": false, "
                         "\"F\": null"))
        << out;
    EXPECT_TRUE(has(out, "\"status\": \"no-solution\", \"reason\": \"釣り合いを満たす解がありません\""))
        << out;

    EXPECT_EQ(runCli("compare " + fk + " --centre 120,90", &out), 2);
    EXPECT_TRUE(has(out, "--centre X,Y and --radius R go together")) << out;
    // compare and circle read the circle alike: compare's is optional, circle's is not.
    EXPECT_EQ(runCli("compare " + fk + " --radius 80", &out), 2);
    EXPECT_TRUE(has(out, "--centre X,Y and --radius R go together")) << out;
    EXPECT_EQ(runCli("compare " + fk + " --centre 120,90 --radius -1", &out), 2);
    EXPECT_TRUE(has(out, "--radius must be greater than 0")) << out;
    EXPECT_EQ(runCli("circle " + fk + " --centre 120,90", &out), 2);
    EXPECT_TRUE(has(out, "--radius R is needed")) << out;
    EXPECT_EQ(runCli("circle " + fk + " --radius 80", &out), 2);
    EXPECT_TRUE(has(out, "--centre X,Y is needed")) << out;
    EXPECT_EQ(runCli("circle " + fk + " --centre 120,x --radius 80", &out), 2);
    EXPECT_TRUE(has(out, "--centre expects X,Y")) << out;
}

// Without a circle the section's own search finds it; with --method calc searches by a
// comparison method. Neither leaves a file in the folder it runs in.
TEST(CliCompare, CriticalCircleAndSearchWriteNothing)
{
    test::TempDir dir;
    const fs::path section = dir / "acads_1a.SDW";
    fs::copy_file(verification("acads_1a.SDW"), section);
    std::string out;
    const std::string cd = "cd " + dir.path().string() + " && ";
    ASSERT_EQ(test::runCommand(cd + test::cliPath().string() + " compare acads_1a.SDW", &out), 0)
        << out;
    // The section's method is the ordinary one: its critical circle and F.
    EXPECT_TRUE(has(out, "circle centre (32.500, 47.500) R = 22.500")) << out;
    EXPECT_TRUE(has(out, "fellenius        0.944")) << out;

    EXPECT_EQ(test::runCommand(cd + test::cliPath().string() +
                                   " calc acads_1a.SDW --method spencer --quiet --threads 2",
                               &out),
              1)
        << out;
    EXPECT_TRUE(has(out, "method: spencer")) << out;
    EXPECT_TRUE(has(out, "critical circle: F = 0.984  centre (30.000, 52.500)  R = 27.500")) << out;
    EXPECT_TRUE(has(out, "OUT (0.984 < 1.000)")) << out;
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1); // the section alone: no dump, no scratch file

    EXPECT_EQ(runCli("calc " + section.string() + " --method nosuch", &out), 2);
    EXPECT_TRUE(has(out, "--method takes spencer")) << out;
    EXPECT_EQ(runCli("calc " + section.string() + " " + section.string() + " --method janbu", &out),
              2);
}

// A check whose referee the program does not meet fails with exit 1, and a pack line that is
// not a check stops the pack with exit 2. (The bundled pack itself runs as the CTest test
// verification_pack.)
TEST(CliCompare, VerificationPackExitCodes)
{
    std::string out;
    test::TempDir dir;
    fs::copy_file(verification("fredlund_krahn.SDW"), dir / "fk.SDW");
    test::writeBytes(dir / "verify.txt",
                     "# two checks\nfk.SDW | spencer | circle 120,90,80 | 2.073 | 1.0 | F&K\n"
                     "fk.SDW | janbu | circle 120,90,80 | 2.073 | 1.0 | not Janbu's value\n");
    EXPECT_EQ(runCli("verify --dir " + dir.path().string(), &out), 1) << out;
    EXPECT_TRUE(has(out, "PASS  fk.SDW")) << out;
    EXPECT_TRUE(has(out, "FAIL  fk.SDW               janbu")) << out;
    EXPECT_TRUE(has(out, "2 checks: 1 passed, 1 failed")) << out;

    test::writeBytes(dir / "verify.txt", "fk.SDW | spencer | circle 120,90 | 2.073 | 1.0 | F&K\n");
    EXPECT_EQ(runCli("verify --dir " + dir.path().string(), &out), 2) << out;
    EXPECT_TRUE(has(out, "verify.txt:1: not a check")) << out;
}
