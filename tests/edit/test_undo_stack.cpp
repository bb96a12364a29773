// Undo and redo by snapshots through the edit document: a mixed sequence of mouse edits, a
// dialog and an import is undone and redone to the byte-identical saved text of every
// earlier state; the saved position makes the document unmodified; results are discarded
// as the edit did.
#include <gtest/gtest.h>

#include "edit/edit_document.h"
#include "edit_harness.h"
#include "model/sdw_file.h"
#include "test_support.h"

using namespace keltora;
using keltora::test::EditBench;

namespace {

std::string text(const SlopeModel& m)
{
    return formatDataFile(m, "undo");
}

// A change through the edit document, as the window makes it.
void edit(EditBench& b, const std::string& name, ChangeKind kind,
          const std::function<void(SlopeModel&)>& change)
{
    b.doc.apply({kind, name, [change](SlopeModel& m) {
                     change(m);
                     return true;
                 }});
}

} // namespace

TEST(UndoStack, MixedSequenceRestoresEveryStateByteForByte)
{
    EditBench b;
    const auto demo = std::make_unique<SlopeModel>();
    ASSERT_EQ(readDataFile(*demo, keltora::test::examplesDir() / "embankment.SDW").status, 0);
    *b.model = *demo;
    b.doc.saved();

    std::vector<std::string> states{text(*b.model)};
    // Two points added with the mouse, far from the section, and a line between them.
    b.enter(kModePointAdd);
    b.host.answers = {true, true};
    b.left(-1123.25, 77.5);
    states.push_back(text(*b.model));
    b.left(-1140, 60);
    states.push_back(text(*b.model));
    b.enter(kModeLineAddFirst);
    b.left(-1123.25, 77.5);
    b.left(-1140, 60);
    states.push_back(text(*b.model));
    b.right();
    // A confirmed dialog (the conditions).
    edit(b, "計算条件", ChangeKind::Results, [](SlopeModel& m) {
        m.conditions.seismicCoefficient = 0.15;
        m.title = "地震時";
    });
    states.push_back(text(*b.model));
    // A figure placement.
    b.enter(kModeTitle);
    b.left(1, 2);
    states.push_back(text(*b.model));
    // A terrain import replacing points and lines.
    edit(b, "地形の読み込み", ChangeKind::Results, [](SlopeModel& m) {
        for (auto& p : m.points)
            p = TerrainPoint{};
        for (auto& l : m.lines)
            l = TerrainLine{};
        m.pointCount = m.lineCount = 0;
        addPoint(m, 0, 0);
        addPoint(m, 5, 5);
        addLine(m, kBoundaryLine, 0, 1);
    });
    states.push_back(text(*b.model));
    ASSERT_EQ(b.doc.undoStack().size(), states.size() - 1);
    EXPECT_EQ(b.doc.undoText(), "地形の読み込み");
    EXPECT_EQ(b.doc.redoText(), "");

    // Undo everything, checking each state on the way, then redo it all.
    for (size_t i = states.size() - 1; i-- > 0;) {
        b.doc.undo();
        EXPECT_EQ(text(*b.model), states[i]) << "undo to state " << i;
    }
    EXPECT_FALSE(b.doc.canUndo());
    EXPECT_EQ(b.model->modified, 0); // back at the saved state
    for (size_t i = 1; i < states.size(); ++i) {
        b.doc.redo();
        EXPECT_EQ(text(*b.model), states[i]) << "redo to state " << i;
        EXPECT_EQ(b.model->modified, 1);
    }
    EXPECT_FALSE(b.doc.canRedo());
}

TEST(UndoStack, SavedPositionResultsAndDocumentState)
{
    EditBench b;
    b.doc.saved(); // a new, untouched document (modified -1)
    edit(b, "a", ChangeKind::Results, [](SlopeModel& m) { addPoint(m, 1, 1); });
    edit(b, "b", ChangeKind::Figure, [](SlopeModel& m) { m.draw.titlePos = {3, 3}; });
    EXPECT_EQ(b.model->modified, 1);
    b.model->modified = 0;
    b.doc.saved(); // saved here
    b.model->dataName = "saved";
    b.model->calcState = 1; // a calculation after the save
    b.model->display.showGrid = 0;

    // Undoing a figure change keeps the results, undoing a terrain change drops them.
    EXPECT_EQ(b.doc.undo(), ChangeKind::Figure);
    EXPECT_EQ(b.model->modified, 1);
    EXPECT_EQ(b.model->calcState, 1);
    EXPECT_EQ(b.doc.undo(), ChangeKind::Results);
    EXPECT_EQ(b.model->calcState, 0);
    EXPECT_EQ(b.model->pointCount, 0);
    EXPECT_EQ(b.model->modified, 1); // the saved file has the point
    // The file name and the display switches are not part of the steps.
    EXPECT_EQ(b.model->dataName, "saved");
    EXPECT_EQ(b.model->display.showGrid, 0);
    b.doc.redo();
    b.doc.redo();
    EXPECT_EQ(b.model->modified, 0); // back at the saved position

    // A new change after undoing drops the redo steps; the saved position is gone then.
    b.doc.undo();
    edit(b, "c", ChangeKind::Results, [](SlopeModel& m) { addPoint(m, 9, 9); });
    EXPECT_FALSE(b.doc.canRedo());
    b.doc.undo();
    EXPECT_EQ(b.model->modified, 1);
    b.doc.undo();
    b.doc.undo(); // nothing left: no effect
    EXPECT_EQ(b.model->modified, 1);
}

TEST(UndoStack, KeepsAtLeastAHundredSteps)
{
    EditBench b;
    for (int i = 0; i < 150; ++i)
        edit(b, "p", ChangeKind::Results, [i](SlopeModel& m) { addPoint(m, i, 0); });
    int undone = 0;
    while (b.doc.canUndo()) {
        b.doc.undo();
        ++undone;
    }
    EXPECT_GE(undone, 100);
    EXPECT_EQ(b.model->pointCount, 150 - undone);
}

// The undo and redo menu items name the step they undo or redo; every mouse edit and
// dialog names its own.
TEST(UndoStack, MenuTextsNameTheStep)
{
    EXPECT_EQ(namedStepMenuText("元に戻す", "点の移動", 'U'), "元に戻す: 点の移動(&U)");
    EXPECT_EQ(namedStepMenuText("やり直し", "", 'R'), "やり直し(&R)");
    EXPECT_EQ(namedStepMenuText("元に戻す", "A&B", 'U'), "元に戻す: A&&B(&U)");

    EditBench b;
    b.enter(kModePointAdd);
    b.host.answers = {true};
    b.left(3, 4);
    EXPECT_EQ(b.doc.undoText(), "点の追加");
    b.enter(kModePointMove);
    b.left(3, 4);
    b.left(6, 8);
    b.host.answers = {true};
    b.right(); // the move is confirmed
    EXPECT_EQ(b.doc.undoText(), "点の移動");
    b.doc.undo();
    EXPECT_EQ(b.doc.undoText(), "点の追加");
    EXPECT_EQ(b.doc.redoText(), "点の移動");
}
