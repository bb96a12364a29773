// The probabilistic settings as part of the document: the dialog's cells and how they read
// back (faults named by their cell), the settings read and written with the section (a
// refused or hand-edited file left alone), and their changes as undo steps.
#include <gtest/gtest.h>

#include <string>

#include "analysis/results.h"
#include "edit/edit_document.h"
#include "edit/probability_settings_rules.h"
#include "model/sdw_file.h"
#include "test_support.h"

using namespace keltora;

namespace {

SectionSettings exampleSettings()
{
    const SettingsReadResult r = readSectionSettings(test::examplesDir() / "embankment.kel.json");
    EXPECT_FALSE(r.error.has_value());
    return r.settings;
}

struct Cells : ::testing::Test {
    SlopeModel model;
    ProbabilitySettings settings = exampleSettings().probability;
    Cells()
    {
        const ReadResult r = readDataFile(model, test::examplesDir() / "embankment.SDW");
        EXPECT_EQ(r.status, 0);
    }
    // The cells after one edit, read back: the fault's table, row, column and text.
    CellFault faultAfter(const std::function<void(ProbabilityCells&)>& edit)
    {
        ProbabilityCells c = probabilityCells(model, settings);
        edit(c);
        const CellsRead r = readProbabilityCells(model, c);
        EXPECT_FALSE(r.settings.has_value());
        return r.fault.value_or(CellFault{-1, -1, -1, "no fault"});
    }
};

TEST_F(Cells, RoundTripAndEdits)
{
    // The settings shown and read back unchanged are the same settings.
    ProbabilityCells c = probabilityCells(model, settings);
    ASSERT_EQ(c.variables.size(), 3u);
    EXPECT_EQ(c.variables[1][kVarName], "C0");
    EXPECT_EQ(c.variables[1][kVarDistribution], "1"); // lognormal
    EXPECT_EQ(c.variables[2][kVarMode], "25");
    ASSERT_FALSE(c.blockNumbers.empty());
    EXPECT_EQ(c.blocks[0][static_cast<int>(BlockParameter::FrictionAngle)], "phi");
    CellsRead r = readProbabilityCells(model, c);
    ASSERT_TRUE(r.settings) << r.fault->text;
    EXPECT_TRUE(sameProbabilitySettings(*r.settings, settings));

    // A new variable on the seismic coefficient, an empty row skipped, Latin hypercube.
    c.variables.push_back({"kh", "2", "", "", "0.1", "", "0.2", "", ""});
    c.variables.push_back({});
    c.loads[0] = " kh ";
    c.sampling = 1;
    c.samples = "500";
    r = readProbabilityCells(model, c);
    ASSERT_TRUE(r.settings) << r.fault->text;
    EXPECT_FALSE(sameProbabilitySettings(*r.settings, settings));
    EXPECT_EQ(r.settings->variables.size(), 4u);
    EXPECT_EQ(r.settings->section.seismicCoefficient, "kh");
    EXPECT_EQ(r.settings->sampling, Sampling::LatinHypercube);
    EXPECT_EQ(r.settings->samples, 500);
}

TEST_F(Cells, FaultsAreNamedAtTheirCell)
{
    CellFault f = faultAfter([](ProbabilityCells& c) { c.variables[1][kVarMean] = "1O"; });
    EXPECT_EQ(f.table, 0);
    EXPECT_EQ(f.row, 1);
    EXPECT_EQ(f.column, kVarMean);
    EXPECT_NE(f.text.find("数値として読めません"), std::string::npos) << f.text;

    f = faultAfter([](ProbabilityCells& c) { c.variables[1][kVarMean] = "-3"; }); // lognormal
    EXPECT_EQ(f.table, 0);
    EXPECT_EQ(f.row, 1);
    EXPECT_NE(f.text.find("正の値"), std::string::npos) << f.text;

    f = faultAfter([](ProbabilityCells& c) { c.variables[2][kVarMax] = ""; });
    EXPECT_EQ(f.row, 2);
    EXPECT_EQ(f.column, kVarMax);

    f = faultAfter([](ProbabilityCells& c) { c.variables[2][kVarName] = "C0"; });
    EXPECT_EQ(f.row, 2);
    EXPECT_NE(f.text.find("二度"), std::string::npos) << f.text;

    f = faultAfter([](ProbabilityCells& c) { c.blocks[0][3] = "c0"; });
    EXPECT_EQ(f.table, 1);
    EXPECT_EQ(f.column, 3);
    EXPECT_NE(f.text.find("変数の表にありません"), std::string::npos);

    f = faultAfter([](ProbabilityCells& c) { c.blocks[0][kBlockCorrelationColumn] = "1.5"; });
    EXPECT_EQ(f.table, 1);
    EXPECT_EQ(f.column, kBlockCorrelationColumn);

    // Sand-pile values only where the block has sand piles.
    f = faultAfter([](ProbabilityCells& c) {
        c.blocks[0][static_cast<int>(BlockParameter::PileUnitWeight)] = "gamma_t";
    });
    EXPECT_EQ(f.table, 1);
    EXPECT_EQ(f.row, 0);
    EXPECT_NE(f.text.find("砂杭"), std::string::npos) << f.text;

    f = faultAfter([](ProbabilityCells& c) { c.loads[7] = "H"; });
    EXPECT_EQ(f.table, 2);
    EXPECT_EQ(f.row, 7);

    f = faultAfter([](ProbabilityCells& c) { c.samples = "0"; });
    EXPECT_EQ(f.table, 3);
    f = faultAfter([](ProbabilityCells& c) { c.threshold = "2"; });
    EXPECT_EQ(f.table, 3);
    EXPECT_NE(f.text.find("threshold"), std::string::npos) << f.text;

    // Nothing random is nothing to run.
    f = faultAfter([](ProbabilityCells& c) {
        c.variables.clear();
        for (auto& row : c.blocks)
            row = {};
    });
    EXPECT_NE(f.text.find("確率変数が一つもありません"), std::string::npos) << f.text;
}

// A copy of the embankment with its settings in a folder of its own.
struct Folder {
    test::TempDir dir;
    std::filesystem::path section = dir / "bank.SDW";
    std::filesystem::path settings = dir / "bank.kel.json";
    Folder(bool withSettings = true)
    {
        test::writeBytes(section, test::readBytes(test::examplesDir() / "embankment.SDW"));
        if (withSettings)
            test::writeBytes(settings,
                             test::readBytes(test::examplesDir() / "embankment.kel.json"));
    }
};

TEST(SettingsWithTheSection, ReadWrittenWhenChangedAndCarriedToANewName)
{
    Folder f;
    EditDocument doc(f.dir.path());
    ASSERT_EQ(doc.document().open(f.section).status, 0);
    doc.replaced();
    EXPECT_TRUE(doc.settings().probability.present);
    EXPECT_EQ(doc.settings().probability.variables.size(), 3u);

    // A hand edit of the file while the section is open is not overwritten by a save of
    // the section alone.
    const std::string handEdited =
        test::readBytes(f.settings) + std::string(" "); // still valid JSON
    test::writeBytes(f.settings, handEdited);
    doc.document().model().modified = 1;
    ASSERT_TRUE(doc.document().save().ok);
    EXPECT_EQ(test::readBytes(f.settings), handEdited);

    // Settings changed in the window are written with the section.
    SectionSettings changed = doc.settings();
    changed.probability.samples = 777;
    doc.applySettings("確率解析の設定", changed);
    EXPECT_EQ(doc.modified(), 1);
    ASSERT_TRUE(doc.document().save().ok);
    EXPECT_EQ(readSectionSettings(f.settings).settings.probability.samples, 777);

    // Save as: the settings go with the section to its new name.
    ASSERT_TRUE(doc.document().saveAs(f.dir / "copy.SDW").ok);
    const SettingsReadResult copy = readSectionSettings(f.dir / "copy.kel.json");
    ASSERT_TRUE(copy.found);
    EXPECT_EQ(copy.settings.probability.samples, 777);
}

TEST(SettingsWithTheSection, ARefusedFileIsKeptAndNamed)
{
    Folder f;
    const std::string damaged = "{\"format\": \"keltora-section-settings\", \"version\": 1,\n"
                                "\"probability\": {\"samples\": -5}}\n";
    test::writeBytes(f.settings, damaged);
    EditDocument doc(f.dir.path());
    ASSERT_EQ(doc.document().open(f.section).status, 0);
    ASSERT_TRUE(doc.document().settingsError().has_value());
    EXPECT_NE(doc.document().settingsError()->text.find(":2:"), std::string::npos)
        << doc.document().settingsError()->text;
    EXPECT_FALSE(doc.settings().probability.present);
    // Neither a save nor a save as replaces it with the defaults standing in for it.
    doc.document().model().modified = 1;
    ASSERT_TRUE(doc.document().save().ok);
    ASSERT_TRUE(doc.document().saveAs(f.dir / "other.SDW").ok);
    EXPECT_EQ(test::readBytes(f.settings), damaged);
    EXPECT_FALSE(std::filesystem::exists(f.dir / "other.kel.json"));
}

TEST(SettingsWithTheSection, AFailedSettingsWriteIsAWarningOfTheSave)
{
    Folder f(false);
    EditDocument doc(f.dir.path());
    ASSERT_EQ(doc.document().open(f.section).status, 0);
    SectionSettings s = exampleSettings();
    doc.applySettings("確率解析の設定", s);
    std::filesystem::create_directory(f.settings); // a folder where the file would go
    const WriteResult w = doc.document().save();
    EXPECT_TRUE(w.ok);
    ASSERT_EQ(w.warnings.size(), 1u);
    EXPECT_NE(w.warnings[0].text.find("断面は保存しましたが"), std::string::npos);
    EXPECT_TRUE(doc.document().settingsChanged()); // still to be written
}

TEST(SettingsWithTheSection, UndoAndRedoOfTheSettingsKeepTheResults)
{
    Folder f;
    EditDocument doc(f.dir.path());
    ASSERT_EQ(doc.document().open(f.section).status, 0);
    doc.replaced();
    doc.saved();
    auto results = std::make_shared<CalculationResults>();
    results->validFlag = kResultsValid;
    doc.setResults(results);

    const SectionSettings before = doc.settings();
    SectionSettings after = before;
    after.probability.seed = 99;
    doc.applySettings("確率解析の設定", after);
    EXPECT_EQ(doc.undoText(), "確率解析の設定");
    EXPECT_EQ(doc.validResults(), results.get()); // F does not depend on the settings

    ASSERT_TRUE(doc.undo().has_value());
    EXPECT_EQ(doc.settings().probability.seed, before.probability.seed);
    EXPECT_EQ(doc.modified(), 0); // back at the saved position
    EXPECT_EQ(doc.validResults(), results.get());
    ASSERT_TRUE(doc.redo().has_value());
    EXPECT_EQ(doc.settings().probability.seed, 99u);
    EXPECT_EQ(doc.modified(), 1);

    // A model step after it undoes on its own, the settings untouched.
    Change c;
    c.undoText = "題名";
    c.write = [](SlopeModel& m) {
        m.title = "x";
        return true;
    };
    ASSERT_TRUE(doc.apply(c));
    ASSERT_TRUE(doc.undo().has_value());
    EXPECT_EQ(doc.settings().probability.seed, 99u);
    EXPECT_NE(doc.model().title, "x");
}

} // namespace
