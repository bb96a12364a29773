// `keltora prob`: the bundled examples' settings, the samples file the same on one and two
// threads, damaged and missing settings, the exit code against the threshold, Ctrl+C.
#include <gtest/gtest.h>

#include <string>

#include "model/section_settings.h"
#include "test_support.h"

using namespace keltora;
namespace kt = keltora::test;
namespace fs = std::filesystem;

namespace {

std::string quoted(const fs::path& p)
{
    return "'" + p.string() + "'";
}

int prob(const std::string& args, std::string* out, const fs::path& cwd = ".")
{
    return kt::runCommand(
        "cd " + quoted(cwd) + " && " + quoted(kt::cliPath()) + " prob " + args + " 2>&1", out);
}

// The example section and its settings copied into a scratch folder.
fs::path copyExample(const kt::TempDir& dir, const std::string& stem)
{
    fs::copy_file(kt::examplesDir() / (stem + ".SDW"), dir / (stem + ".SDW"));
    fs::copy_file(kt::examplesDir() / (stem + ".kel.json"), dir / (stem + ".kel.json"));
    return dir / (stem + ".SDW");
}

TEST(CliProb, SameSamplesOnOneAndTwoThreads)
{
    kt::TempDir dir;
    const fs::path sdw = copyExample(dir, "yamagami_ueta");
    std::string out1, out2;
    const std::string common = quoted(sdw) + " --samples 6 --quiet --no-sensitivity --csv ";
    const int code1 =
        prob(common + quoted(dir / "one.csv") + " --threads 1 --json", &out1, dir.path());
    const int code2 =
        prob(common + quoted(dir / "two.csv") + " --threads 2 --json", &out2, dir.path());
    ASSERT_NE(code1, 2) << out1;
    EXPECT_EQ(code1, code2);
    const std::string one = kt::readBytes(dir / "one.csv");
    EXPECT_EQ(one, kt::readBytes(dir / "two.csv"));
    // A header and six rows, CR LF; the fresh search's circle in every row.
    EXPECT_EQ(one.rfind("\xEF\xBB\xBFsample,gamma_t,C0,phi,F,x,y,radius\r\n", 0), 0u) << one;
    std::size_t rows = 0;
    for (char c : one)
        rows += c == '\n';
    EXPECT_EQ(rows, 7u);
    // The JSON results match apart from the file name.
    EXPECT_NE(out1.find("\"with_factor\": 6"), std::string::npos) << out1;
    EXPECT_NE(out1.find("\"mechanisms\": ["), std::string::npos);
    EXPECT_NE(out1.find("\"histogram\": {"), std::string::npos);
    EXPECT_EQ(out1.substr(out1.find("\"completed\"")), out2.substr(out2.find("\"completed\"")));
    // No dump files: the samples' searches write nothing.
    EXPECT_FALSE(fs::exists(dir / "answer1.dmp"));
}

TEST(CliProb, TextReportAndThreshold)
{
    kt::TempDir dir;
    const fs::path sdw = copyExample(dir, "embankment");
    std::string out;
    // Critical-surface samples (the example's mode), a threshold nothing can exceed.
    EXPECT_EQ(prob(quoted(sdw) + " --samples 400 --quiet --threshold 1", &out), 0) << out;
    for (const char* text :
         {"critical surface", "P(F < 1)", "P(F < Fa)", "beta:", "sensitivity", "verdict:"})
        EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
    // The same run against a threshold of zero fails when any sample falls below Fa.
    const int code =
        prob(quoted(sdw) + " --samples 400 --quiet --threshold 0 --mode surface", &out);
    if (out.find("P(F < Fa) = 0.000000") == std::string::npos)
        EXPECT_EQ(code, 1) << out;
    else
        EXPECT_EQ(code, 0) << out;
    // Option errors.
    EXPECT_EQ(prob(quoted(sdw) + " --mode all", &out), 2);
    EXPECT_NE(out.find("--mode"), std::string::npos);
    EXPECT_EQ(prob(quoted(sdw) + " --threshold 2", &out), 2);
    EXPECT_EQ(prob(quoted(sdw) + " --seed -3", &out), 2);
}

TEST(CliProb, SettingsMissingOrDamaged)
{
    kt::TempDir dir;
    const fs::path sdw = copyExample(dir, "embankment");
    std::string out;
    fs::remove(dir / "embankment.kel.json");
    EXPECT_EQ(prob(quoted(sdw) + " --quiet", &out), 2);
    EXPECT_NE(out.find("embankment.kel.json"), std::string::npos) << out;

    kt::writeBytes(dir / "embankment.kel.json",
                   "{\n  \"format\": \"keltora-section-settings\",\n  \"version\": 1,\n"
                   "  \"probability\": {\"samples\": -5}\n}\n");
    EXPECT_EQ(prob(quoted(sdw) + " --quiet", &out), 2);
    EXPECT_NE(out.find("embankment.kel.json:4:"), std::string::npos) << out;

    // --settings names another file; a block the section does not have is refused.
    kt::writeBytes(dir / "other.json",
                   R"({"format": "keltora-section-settings", "version": 1, "probability": {
 "variables": [{"name": "c", "distribution": "normal", "mean": 10, "sd": 1}],
 "blocks": [{"block": 7, "C0": "c"}]}})");
    EXPECT_EQ(prob(quoted(sdw) + " --quiet --settings " + quoted(dir / "other.json"), &out), 2);
    EXPECT_NE(out.find("7"), std::string::npos) << out;
    // A samples file may not replace the section.
    EXPECT_EQ(prob(quoted(sdw) + " --quiet --csv " + quoted(sdw), &out), 2);
    EXPECT_TRUE(fs::exists(sdw));
}

TEST(CliProb, InitWritesAFirstSettingsFileOnce)
{
    kt::TempDir dir;
    fs::copy_file(kt::examplesDir() / "embankment.SDW", dir / "e.SDW");
    std::string out;
    EXPECT_EQ(prob(quoted(dir / "e.SDW") + " --init", &out), 0) << out;
    const SettingsReadResult r = readSectionSettings(dir / "e.kel.json");
    ASSERT_TRUE(r.found);
    ASSERT_FALSE(r.error) << r.error->text;
    ASSERT_EQ(r.settings.probability.variables.size(), 3u);
    EXPECT_EQ(r.settings.probability.variables[1].name, "block0_C0");
    EXPECT_EQ(r.settings.probability.variables[1].mean, 10.0);
    // It runs as written, and a second --init leaves it alone.
    EXPECT_NE(prob(quoted(dir / "e.SDW") + " --samples 20 --mode surface --quiet", &out), 2) << out;
    const std::string before = kt::readBytes(dir / "e.kel.json");
    EXPECT_EQ(prob(quoted(dir / "e.SDW") + " --init", &out), 2);
    EXPECT_EQ(kt::readBytes(dir / "e.kel.json"), before);
}

TEST(CliProb, CtrlCReportsWhatWasComputed)
{
    kt::TempDir dir;
    const fs::path sdw = copyExample(dir, "embankment");
    std::string out;
    const int code = kt::runCommand(
        "timeout --preserve-status -s INT 2 " + quoted(kt::cliPath()) + " prob " + quoted(sdw) +
            " --samples 1000000000 --quiet --csv " + quoted(dir / "part.csv") + " 2>&1",
        &out);
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(out.find("interrupted"), std::string::npos) << out;
    EXPECT_NE(out.find("partial"), std::string::npos) << out;
    // The samples computed before the stop are in the file.
    EXPECT_GT(kt::readBytes(dir / "part.csv").size(), 100u);
}

} // namespace
