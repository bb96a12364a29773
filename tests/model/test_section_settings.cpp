// The settings file beside a section (NAME.kel.json): what it holds survives a write and a
// read, a damaged file is refused with the line of the fault, keys of later versions are kept.
#include <gtest/gtest.h>

#include "model/section_settings.h"
#include "test_support.h"

using namespace keltora;
namespace kt = keltora::test;

namespace {

const char* const kGood = R"({
  "format": "keltora-section-settings",
  "version": 1,
  "probability": {
    "samples": 500,
    "sampling": "latin-hypercube",
    "seed": 42,
    "mode": "critical-surface",
    "threshold": 0.01,
    "variables": [
      {"name": "gamma", "distribution": "normal", "mean": 18, "sd": 0.9, "lower": 15},
      {"name": "c", "distribution": "lognormal", "mean": 10, "sd": 3},
      {"name": "phi", "distribution": "triangular", "min": 20, "mode": 25, "max": 28},
      {"name": "kh", "distribution": "uniform", "min": 0, "max": 0.2, "upper": 0.15}
    ],
    "blocks": [
      {"block": 0, "unitWeight": "gamma", "C0": "c", "phi": "phi", "c0PhiCorrelation": -0.4},
      {"block": 2, "unitWeight": "gamma"}
    ],
    "section": {
      "seismicCoefficient": "kh",
      "surcharges": [{"strip": 2, "q1": "c", "q2": "c"}],
      "forces": [{"force": 3, "H": "gamma"}]
    }
  },
  "comparisonMethod": {"name": "spencer", "tolerance": 1e-4}
}
)";

SettingsReadResult parse(const std::string& text)
{
    return parseSectionSettings(text, "case.kel.json");
}

// The line an error names, or 0 when the text was accepted.
int refusedAt(const std::string& text)
{
    const SettingsReadResult r = parse(text);
    return r.error ? r.line : 0;
}

TEST(SectionSettings, ReadsEveryFieldAndWritesItBack)
{
    const SettingsReadResult r = parse(kGood);
    ASSERT_FALSE(r.error) << r.error->text;
    const ProbabilitySettings& p = r.settings.probability;
    EXPECT_TRUE(p.present);
    EXPECT_EQ(p.samples, 500);
    EXPECT_EQ(p.sampling, Sampling::LatinHypercube);
    EXPECT_EQ(p.seed, 42u);
    EXPECT_EQ(p.mode, ProbabilityMode::CriticalSurface);
    EXPECT_DOUBLE_EQ(p.threshold, 0.01);
    ASSERT_EQ(p.variables.size(), 4u);
    EXPECT_EQ(p.variables[0].distribution, Distribution::Normal);
    EXPECT_EQ(p.variables[0].lower, 15.0);
    EXPECT_FALSE(p.variables[0].upper);
    EXPECT_EQ(p.variables[2].distribution, Distribution::Triangular);
    EXPECT_DOUBLE_EQ(p.variables[2].mode, 25.0);
    EXPECT_EQ(p.variables[3].upper, 0.15);
    ASSERT_EQ(p.blocks.size(), 2u);
    EXPECT_EQ(p.blocks[0].variables.at(BlockParameter::BaseCohesion), "c");
    EXPECT_DOUBLE_EQ(p.blocks[0].c0PhiCorrelation, -0.4);
    EXPECT_EQ(p.blocks[1].block, 2);
    EXPECT_EQ(p.section.seismicCoefficient, "kh");
    EXPECT_EQ(p.section.surchargeQ1[1], "c");
    EXPECT_EQ(p.section.surchargeQ2[1], "c");
    EXPECT_EQ(p.section.forceH[2], "gamma");
    // A later capability's key is kept as it was.
    ASSERT_EQ(r.settings.otherKeys.count("comparisonMethod"), 1u);

    // Written and read again: the same settings, and the same bytes a second time.
    const std::string once = formatSectionSettings(r.settings);
    const SettingsReadResult again = parse(once);
    ASSERT_FALSE(again.error) << again.error->text << "\n" << once;
    EXPECT_EQ(formatSectionSettings(again.settings), once);
    EXPECT_NE(once.find("\"comparisonMethod\""), std::string::npos);
    EXPECT_NE(once.find("\"tolerance\": 0.0001"), std::string::npos);
    EXPECT_EQ(again.settings.probability.variables[1].sd, 3.0);
    EXPECT_EQ(again.settings.probability.blocks[0].c0PhiCorrelation, -0.4);
}

TEST(SectionSettings, FileBesideTheSectionAndSafeWrite)
{
    EXPECT_EQ(sectionSettingsPath("/data/slope.SDW"), "/data/slope.kel.json");
    EXPECT_EQ(sectionSettingsPath("case.sdw"), "case.kel.json");

    kt::TempDir dir;
    const SettingsReadResult none = readSectionSettings(dir / "missing.kel.json");
    EXPECT_FALSE(none.found);
    EXPECT_FALSE(none.error);
    EXPECT_FALSE(none.settings.probability.present);

    SectionSettings s = parse(kGood).settings;
    ASSERT_FALSE(writeSectionSettings(dir / "a.kel.json", s));
    const SettingsReadResult back = readSectionSettings(dir / "a.kel.json");
    EXPECT_TRUE(back.found);
    ASSERT_FALSE(back.error);
    EXPECT_EQ(back.settings.probability.variables.size(), 4u);
    // A write into a folder that does not exist fails with a message.
    EXPECT_TRUE(writeSectionSettings(dir / "no" / "b.kel.json", s));
}

TEST(SectionSettings, DamagedFilesAreRefusedWithTheirLine)
{
    // Syntax: a missing comma on line 3.
    EXPECT_EQ(refusedAt("{\n  \"format\": \"keltora-section-settings\"\n  \"version\": 1\n}"), 3);
    // Cut short.
    EXPECT_GT(refusedAt(std::string(kGood).substr(0, 300)), 0);
    EXPECT_EQ(refusedAt(""), 1);

    auto replaced = [](const std::string& from, const std::string& to) {
        std::string s = kGood;
        const std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return s.replace(at, from.size(), to);
    };
    // Meaning: each refusal names the line of the value at fault.
    EXPECT_EQ(refusedAt(replaced("\"version\": 1", "\"version\": 2")), 3);
    EXPECT_EQ(refusedAt(replaced("\"samples\": 500", "\"samples\": 0")), 5);
    EXPECT_EQ(refusedAt(replaced("\"samples\": 500", "\"samples\": 2.5")), 5);
    EXPECT_EQ(refusedAt(replaced("latin-hypercube", "latin")), 6);
    EXPECT_EQ(refusedAt(replaced("\"seed\": 42", "\"seed\": -1")), 7);
    EXPECT_EQ(refusedAt(replaced("critical-surface", "surface")), 8);
    EXPECT_EQ(refusedAt(replaced("\"threshold\": 0.01", "\"threshold\": 2")), 9);
    EXPECT_EQ(refusedAt(replaced("\"sd\": 0.9", "\"sd\": -0.9")), 11);
    EXPECT_EQ(refusedAt(replaced("\"sd\": 0.9", "\"stdev\": 0.9")), 11);
    EXPECT_EQ(refusedAt(replaced("\"mean\": 10", "\"mean\": -10")), 12);
    EXPECT_EQ(refusedAt(replaced("\"distribution\": \"lognormal\"", "\"distribution\": \"beta\"")),
              12);
    EXPECT_EQ(refusedAt(replaced("\"mode\": 25", "\"mode\": 30")), 13);
    EXPECT_EQ(refusedAt(replaced("\"upper\": 0.15", "\"upper\": -1")), 14);
    EXPECT_EQ(refusedAt(replaced("{\"name\": \"c\"", "{\"name\": \"gamma\"")), 12);
    EXPECT_EQ(refusedAt(replaced("\"C0\": \"c\"", "\"C0\": \"cohesion\"")), 17);
    EXPECT_EQ(refusedAt(replaced("\"c0PhiCorrelation\": -0.4", "\"c0PhiCorrelation\": 1")), 17);
    EXPECT_EQ(refusedAt(replaced("\"block\": 2", "\"block\": 0")), 18);
    EXPECT_EQ(refusedAt(replaced("\"block\": 2", "\"block\": 300")), 18);
    EXPECT_EQ(refusedAt(replaced("\"unitWeight\": \"gamma\"}", "\"gamma\": \"gamma\"}")), 18);
    EXPECT_EQ(refusedAt(replaced("\"strip\": 2", "\"strip\": 4")), 22);
    EXPECT_EQ(refusedAt(replaced("\"H\": \"gamma\"", "\"V\": \"gamma\"")), 23);
    EXPECT_EQ(refusedAt(replaced("\"format\": \"keltora-section-settings\"", "\"format\": \"x\"")),
              2);
    // The message names the file and the line.
    const SettingsReadResult r = parse(replaced("\"samples\": 500", "\"samples\": \"many\""));
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->text.rfind("case.kel.json:5: ", 0), 0u) << r.error->text;
    EXPECT_FALSE(r.settings.probability.present); // nothing half-read is handed out
}

TEST(SectionSettings, OneCorrelationPerVariable)
{
    const std::string text = R"({"format": "keltora-section-settings", "version": 1,
"probability": {"variables": [
 {"name": "c", "distribution": "normal", "mean": 10, "sd": 1},
 {"name": "p", "distribution": "normal", "mean": 30, "sd": 2},
 {"name": "q", "distribution": "normal", "mean": 30, "sd": 2}],
 "blocks": [{"block": 0, "C0": "c", "phi": "p", "c0PhiCorrelation": 0.5},
            {"block": 1, "C0": "c", "phi": "p", "c0PhiCorrelation": 0.5},
            {"block": 2, "C0": "c", "phi": "q", "c0PhiCorrelation": 0.5}]}})";
    // The same pair twice with the same coefficient is one correlation; c with q too is not.
    EXPECT_EQ(refusedAt(text), 8);
    std::string same = text;
    same.replace(same.find("\"phi\": \"q\""), 10, "\"phi\": \"p\"");
    EXPECT_EQ(refusedAt(same), 0);
    // A correlation without both variables.
    EXPECT_EQ(refusedAt(R"({"format": "keltora-section-settings", "version": 1,
"probability": {"variables": [{"name": "c", "distribution": "normal", "mean": 10, "sd": 1}],
 "blocks": [{"block": 0, "C0": "c", "c0PhiCorrelation": 0.5}]}})"),
              3);
}

} // namespace

// The non-circular search settings beside the probabilistic ones: read, written back in the
// same form, refused with their line, and a file without them (an older file) still reads.
TEST(SectionSettings, NoncircularSearchSettings)
{
    const std::string text = R"({
  "format": "keltora-section-settings",
  "version": 1,
  "noncircular": {
    "method": "janbu-corrected",
    "vertices": 16,
    "seed": 7,
    "trials": 10000,
    "windows": [{"x1": 10, "y1": 2, "x2": 30, "y2": 2.5}, {"x1": 35, "y1": 0, "x2": 36, "y2": 1}],
    "entry": [0, 8],
    "exit": [40, 52.5]
  },
  "later": [1, 2]
}
)";
    const SettingsReadResult r = parse(text);
    ASSERT_FALSE(r.error) << r.error->text;
    const NoncircularSettings& n = r.settings.noncircular;
    EXPECT_TRUE(n.present);
    EXPECT_FALSE(r.settings.probability.present);
    EXPECT_EQ(n.method, "janbu-corrected");
    EXPECT_EQ(n.vertices, 16);
    EXPECT_EQ(n.seed, 7u);
    EXPECT_EQ(n.trials, 10000);
    ASSERT_EQ(n.windows.size(), 2u);
    EXPECT_EQ(n.windows[0].x2, 30);
    EXPECT_EQ(n.windows[0].y2, 2.5);
    ASSERT_TRUE(n.entry && n.exit);
    EXPECT_EQ((*n.exit)[1], 52.5);
    EXPECT_EQ(r.settings.otherKeys.at("later"), "[1,2]");
    const std::string written = formatSectionSettings(r.settings);
    const SettingsReadResult again = parse(written);
    ASSERT_FALSE(again.error);
    EXPECT_EQ(formatSectionSettings(again.settings), written);
    EXPECT_EQ(again.settings.noncircular.windows.size(), 2u);

    // The probabilistic file of before, without the key: no non-circular settings.
    const SettingsReadResult old = parse(kGood);
    ASSERT_FALSE(old.error);
    EXPECT_FALSE(old.settings.noncircular.present);
    EXPECT_EQ(formatSectionSettings(old.settings).find("noncircular"), std::string::npos);

    auto refused = [&](const std::string& from, const std::string& to) {
        std::string s = text;
        const std::size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return refusedAt(s.replace(at, from.size(), to));
    };
    EXPECT_EQ(refused("janbu-corrected", "janbu"), 5);
    EXPECT_EQ(refused("\"vertices\": 16", "\"vertices\": 3"), 6);
    EXPECT_EQ(refused("\"trials\": 10000", "\"trials\": 0"), 8);
    EXPECT_EQ(refused("\"x2\": 30,", "\"w\": 30,"), 9);
    EXPECT_EQ(refused("[0, 8]", "[0]"), 10);
    EXPECT_EQ(refused("\"exit\"", "\"exits\""), 11);
}
