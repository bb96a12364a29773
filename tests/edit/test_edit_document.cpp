// The edit document: every kind of change (mouse edit, dialog, table editor, import, load)
// undone and redone after a calculation leaves the results-valid flag and the results as
// the change itself did; loads, imports and table editors leave the mouse mode with its
// picks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/results.h"
#include "edit/calc_conditions_rules.h"
#include "edit/display_settings_rules.h"
#include "edit/draw_settings_rules.h"
#include "edit/dxf_import_rules.h"
#include "edit/edit_document.h"
#include "edit/line_table_rules.h"
#include "edit/point_table_rules.h"
#include "edit_harness.h"
#include "model/sdw_file.h"
#include "model/sheet_pile_import.h"
#include "test_support.h"

using namespace keltora;
using keltora::test::EditBench;

namespace {

// A calculation as far as the document is concerned: valid results replace the old ones.
std::shared_ptr<CalculationResults> calculate(EditDocument& doc)
{
    auto results = std::make_shared<CalculationResults>();
    results->validFlag = kResultsValid;
    doc.setResults(results);
    return results;
}

// After undoing or redoing a step of `kind` that followed a calculation: a step that
// touched the results leaves none; any other keeps the calculation's results.
void expectResultsAfter(const EditDocument& doc, ChangeKind kind,
                        const std::shared_ptr<CalculationResults>& calculated, const char* what)
{
    if (kind == ChangeKind::Results) {
        EXPECT_EQ(doc.resultsState(), kResultsNone) << what;
        EXPECT_EQ(doc.validResults(), nullptr) << what;
        EXPECT_EQ(doc.results(), nullptr) << what;
    } else {
        EXPECT_EQ(doc.resultsState(), kResultsValid) << what;
        EXPECT_EQ(doc.validResults(), calculated.get()) << what;
    }
}

struct Section : EditBench {
    Section()
    {
        const ReadResult r = readDataFile(*model, test::examplesDir() / "embankment.SDW");
        EXPECT_EQ(r.status, 0);
        doc.replaced();
    }

    // Applies `change`, calculates, then undoes and redoes it, each followed by a
    // calculation, checking the flags and results against the kind the step reports.
    void roundTrip(const Change& change, ChangeKind expected, const char* what)
    {
        SCOPED_TRACE(what);
        ASSERT_TRUE(doc.apply(change));
        const std::string after = formatDataFile(*model, "x");
        auto results = calculate(doc);
        const std::optional<ChangeKind> undone = doc.undo();
        ASSERT_TRUE(undone.has_value());
        EXPECT_EQ(*undone, expected);
        expectResultsAfter(doc, expected, results, "undo");
        results = calculate(doc);
        EXPECT_EQ(doc.redo(), expected);
        EXPECT_EQ(formatDataFile(*model, "x"), after);
        expectResultsAfter(doc, expected, results, "redo");
    }
};

Change ruleChangeOf(const SlopeModel& model, const char* title,
                    const std::function<DialogOutcome(SlopeModel&)>& rule)
{
    DialogOutcome outcome;
    Change c = ruleChange(model, title, rule, outcome);
    EXPECT_TRUE(outcome.accepted) << title;
    return c;
}

} // namespace

TEST(EditDocument, UndoAndRedoOfEveryKindOfChangeAfterACalculation)
{
    Section s;
    const std::string dxfBytes =
        "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLINE\r\n10\r\n0\r\n20\r\n0\r\n11\r\n"
        "10\r\n21\r\n-2\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";

    // Mouse edits: a point (results), the title's place (figure).
    s.enter(kModePointAdd);
    s.host.answers = {true};
    EditOutcome pointAdd = s.edit.leftClick(*s.model, nullptr, {-500, 500});
    ASSERT_TRUE(pointAdd.change);
    s.roundTrip(pointAdd.change, ChangeKind::Results, "mouse: point added");
    s.enter(kModeTitle);
    EditOutcome title = s.edit.leftClick(*s.model, nullptr, {1, 2});
    ASSERT_TRUE(title.change);
    s.roundTrip(title.change, ChangeKind::Figure, "mouse: title placed");

    // Dialogs: a result-affecting condition, a figure-only condition, the drawing
    // settings, the display settings (no undo step: nothing to undo).
    CalcConditionsFields k = calcConditionsFields(*s.model);
    k.seismicCoefficient = "0.2345";
    s.roundTrip(ruleChangeOf(*s.model, "計算条件",
                             [&](SlopeModel& m) { return applyCalcConditions(m, k); }),
                ChangeKind::Results, "dialog: seismic coefficient");
    CalcConditionsFields t = calcConditionsFields(*s.model);
    t.title = "地震時の検討";
    s.roundTrip(ruleChangeOf(*s.model, "計算条件",
                             [&](SlopeModel& m) { return applyCalcConditions(m, t); }),
                ChangeKind::Figure, "dialog: title");
    DrawSettingsFields d = drawSettingsFields(*s.model);
    d.decimals[0] = d.decimals[0] == "3" ? "2" : "3";
    s.roundTrip(
        ruleChangeOf(*s.model, "作図条件", [&](SlopeModel& m) { return applyDrawSettings(m, d); }),
        ChangeKind::Figure, "dialog: drawing settings");
    {
        auto results = calculate(s.doc);
        DisplaySettingsFields v = displaySettingsFields(*s.model);
        v.autoSwitch = !v.autoSwitch;
        Change c = ruleChangeOf(*s.model, "表示設定",
                                [&](SlopeModel& m) { return applyDisplaySettings(m, v); });
        c.kind = ChangeKind::Display;
        const std::string undoText = s.doc.undoText();
        ASSERT_TRUE(s.doc.apply(c));
        EXPECT_EQ(s.doc.undoText(), undoText) << "display settings are no undo step";
        EXPECT_EQ(s.doc.validResults(), results.get());
    }

    // The table editors.
    std::vector<PointRow> points = pointTableRows(*s.model);
    points[0].x = showTableCoordinate(s.model->points[0].x + 0.5);
    Change pointTable = ruleChangeOf(*s.model, "座標値編集画面",
                                     [&](SlopeModel& m) { return applyPointTable(m, points); });
    pointTable.leavesMode = true;
    s.roundTrip(pointTable, ChangeKind::Results, "point table");
    std::vector<LineRow> lines = lineTableRows(*s.model);
    lines[static_cast<size_t>(s.model->lineCount)] = {"1", "0",
                                                      std::to_string(s.model->pointCount - 1)};
    Change lineTable = ruleChangeOf(*s.model, "線分編集画面",
                                    [&](SlopeModel& m) { return applyLineTable(m, lines); });
    lineTable.leavesMode = true;
    s.roundTrip(lineTable, ChangeKind::Results, "line table");

    // The imports and a partial load: the whole model replaced.
    const DxfReadResult dxf = parseDxf(dxfBytes, "SITE.DXF");
    ASSERT_EQ(dxf.status, 0);
    s.roundTrip(ruleChangeOf(*s.model, "DXF",
                             [&](SlopeModel& m) {
                                 return applyDxfImport(m, dxf.drawing,
                                                       dxfDialogFields(dxf.drawing, "SITE.DXF"));
                             }),
                ChangeKind::Results, "DXF import");
    SlopeModel piled = *s.model;
    ASSERT_EQ(parseSheetPile(piled, "2.5\r\n-12.0\r\n150.0\r\n3.0\r\n0.0,0.0\r\n-6.0,30.0\r\n",
                             "PILE.DAT")
                  .status,
              0);
    s.roundTrip(replaceModelChange("矢板諸元インポート", piled), ChangeKind::Results,
                "sheet pile import");
    SlopeModel loaded = *s.model;
    ASSERT_EQ(readTerrain(loaded, test::examplesDir() / "quay_backfill.SDW").status, 0);
    s.roundTrip(replaceModelChange("地形読み込み", loaded), ChangeKind::Results, "terrain load");
}

TEST(EditDocument, ARuleThatTouchesTheResultsIsAResultsStepWhateverTheFlagsWere)
{
    // The results were already invalid when the conditions changed: undoing the change
    // after a calculation still drops the results the changed conditions gave.
    Section s;
    ASSERT_EQ(s.doc.resultsState(), kResultsNone);
    CalcConditionsFields k = calcConditionsFields(*s.model);
    k.seismicCoefficient = "0.3";
    ASSERT_TRUE(s.doc.apply(ruleChangeOf(
        *s.model, "計算条件", [&](SlopeModel& m) { return applyCalcConditions(m, k); })));
    calculate(s.doc);
    s.doc.undo();
    EXPECT_EQ(s.doc.resultsState(), kResultsNone);
    EXPECT_EQ(s.doc.validResults(), nullptr);

    // A refused or unchanged confirmation is no change at all.
    DialogOutcome outcome;
    const CalcConditionsFields same = calcConditionsFields(*s.model);
    const Change none = ruleChange(
        *s.model, "計算条件", [&](SlopeModel& m) { return applyCalcConditions(m, same); }, outcome);
    EXPECT_FALSE(none);
    EXPECT_FALSE(s.doc.apply(none));
    EXPECT_TRUE(s.doc.canRedo()) << "nothing was recorded over the redo step";
}

TEST(EditDocument, LoadsImportsAndTableEditorsLeaveTheMouseMode)
{
    // End-point change: line 0-1 picked near point 1, then point 2; a table editor
    // then clears the picked line before the confirmation.
    EditBench b;
    b.point(0, 0);
    b.point(10, 0);
    b.point(5, 5);
    b.point(20, 20);
    b.line(0, 1);
    b.line(2, 3);
    b.enter(kModeEndPoint);
    b.left(8, 0);
    b.left(5, 4);
    ASSERT_NE(b.edit.mode(), kModeNone);
    std::vector<LineRow> rows = lineTableRows(*b.model);
    rows[0] = {"", "", ""};
    Change table = ruleChangeOf(*b.model, "線分編集画面",
                                [&](SlopeModel& m) { return applyLineTable(m, rows); });
    table.leavesMode = true;
    ASSERT_TRUE(b.doc.apply(table));
    EXPECT_EQ(b.edit.mode(), kModeNone);
    const std::vector<std::string> lines = b.lines();
    b.right(); // confirms nothing: no question, no line
    EXPECT_TRUE(b.host.questions.empty());
    EXPECT_EQ(b.lines(), lines);

    // A load replaces the model: the same.
    b.enter(kModeEndPoint);
    b.left(19, 19);
    b.left(0, 0);
    SlopeModel other = *b.model;
    addPoint(other, 30, 30);
    ASSERT_TRUE(b.doc.apply(replaceModelChange("地形読み込み", other)));
    EXPECT_EQ(b.edit.mode(), kModeNone);

    // A mouse edit keeps its mode; so does a dialog's change that is no table editor.
    b.enter(kModePointAdd);
    b.host.answers = {true};
    b.left(40, 40);
    EXPECT_EQ(b.edit.mode(), kModePointAdd);
    CalcConditionsFields k = calcConditionsFields(*b.model);
    k.seismicCoefficient = "0.2";
    ASSERT_TRUE(b.doc.apply(ruleChangeOf(
        *b.model, "計算条件", [&](SlopeModel& m) { return applyCalcConditions(m, k); })));
    EXPECT_EQ(b.edit.mode(), kModePointAdd);
}
