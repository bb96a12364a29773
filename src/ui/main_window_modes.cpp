// The mouse edit modes of the main window: points, lines, blocks, constructions, label
// placements, the section checks and undo. Wired here so that merges stay apart.
#include <QAction>
#include <QKeySequence>
#include <QPainter>
#include <QRegularExpression>
#include <QToolBar>

#include "edit/check_reports.h"
#include "edit/edit_session.h"
#include "edit/undo_stack.h"
#include "geometry/section_checks.h"
#include "ui/circle_check.h"
#include "ui/edit_mode_wiring.h"
#include "ui/live_preview_runner.h"
#include "ui/main_window.h"

namespace keltora::ui {

namespace {

struct ModeCommand {
    const char* name;
    int mode;
};

// The menu commands and the modes they enter.
const ModeCommand kModeCommands[] = {
    {"PAdd", kModePointAdd},
    {"PMove", kModePointMove},
    {"PDel", kModePointDelete},
    {"LAddK", 501},
    {"LAddC", 502},
    {"LAddS", 503},
    {"LAddB", 504},
    {"LAddL", kModeArcPointSmall},
    {"LAddG", kModeArcPointLarge},
    {"LDelK", 601},
    {"LDelC", 602},
    {"LDelS", 603},
    {"LDelB", 604},
    {"LDelL", 605},
    {"LDelG", 606},
    {"BAdd", kModeBlockAdd},
    {"BMove", kModeBlockMove},
    {"BDel", kModeBlockDelete},
    {"BCopy", kModeBlockCopy},
    {"BEdit", kModeBlockEdit},
    {"Waku", kModeFrame},
    {"Name", kModeTitle},
    {"LDraw", kModeDrawFlagOn},
    {"LNotDraw", kModeDrawFlagOff},
    {"DJTate", kModeSoilVertical},
    {"DJYoko", kModeSoilHorizontal},
    {"Anzen", kModeSafetyLabel},
    {"Circ", kModeExtraCircle},
    {"KAdd", kModeIntersectionAdd},
    {"KMove", kModeIntersectionMove},
    {"SAdd", kModeFootAdd},
    {"SMove", kModeFootMove},
    {"HAdd", kModeHorizontalAdd},
    {"HMove", kModeHorizontalMove},
    {"VAdd", kModeVerticalAdd},
    {"VMove", kModeVerticalMove},
    {"Tanten", kModeEndPoint},
    {"Gousei", kModeMerge},
    {"Bunkatu", kModeSplit},
    {"PLine", kModeParallel},
};

} // namespace

void MainWindow::wireEditModes()
{
    auto* modes = new EditModeWiring(*this);
    modes->setObjectName(QStringLiteral("EditModes"));
    modes->setDialogOpener(defaultModeDialogs(*this));

    // The factor of safety while editing, with the point being moved where it is dragged.
    auto* live = new LivePreviewRunner(*this);
    live->setObjectName(QStringLiteral("LivePreviewRunner"));
    live->setModelSource([modes] { return modes->previewModel(); });
    livePreview_ = live;
    connect(document_, &SectionDocument::changed, live, [live] { live->schedule(); });
    connect(modes, &EditModeWiring::pendingEditChanged, live, [live] { live->schedule(); });
    connect(live, &LivePreviewRunner::updated, view_, [this] { view_->update(); });
    view_->setOverlay([modes, live](QPainter& p, const ViewTransform& t) {
        live->paint(p, t);
        modes->paint(p, t);
    });
    // Dragging a point in the point move mode moves it as the clicks do.
    connect(view_, &SectionView::leftDragged, modes, [modes](Point2 w, QPoint) {
        if (modes->controller().mode() == kModePointMoveTo) modes->leftClick(w);
    });
    connect(view_, &SectionView::leftClicked, modes,
            [modes](Point2 w, QPoint) { modes->leftClick(w); });
    connect(view_, &SectionView::rightClicked, modes,
            [modes](Point2 w, QPoint) { modes->rightClick(w); });
    connect(view_, &SectionView::mouseMoved, modes,
            [modes](Point2 w, QPoint) { modes->mouseMove(w); });
    connect(document_, &SectionDocument::changed, modes, [modes] { modes->clearCheck(); });
    connect(this, &MainWindow::editingReset, modes, [modes] { modes->resetMode(); });
    // Loads, imports and the table editors rewrite the terrain behind the modes.
    connect(document_, &SectionDocument::modeLeft, modes, [modes] { modes->resetMode(); });
    // After an area command the guide line shows the edit mode's step again.
    connect(this, &MainWindow::areaCommandEnded, modes, [modes] { modes->sync(); });

    for (const ModeCommand& c : kModeCommands)
        mine(c.name, [modes, mode = c.mode] { modes->enterMode(mode); });

    // Snapping of the placing clicks: a toggle on the tool bar, off at start.
    auto* snap = new QAction(tr("スナップ"), this);
    snap->setObjectName(QStringLiteral("Snap"));
    snap->setCheckable(true);
    snap->setToolTip(tr("スナップ(点・表示中のグリッドに合わせる)"));
    connect(snap, &QAction::toggled, modes, [modes](bool on) { modes->setSnapping(on); });
    panel1_->addAction(snap);
    for (int k = 0; k < 6; ++k)
        mine(QStringLiteral("K%1").arg(k + 1).toLatin1().constData(),
             [modes, k] { modes->enterMode(kModeSurchargeFirst + k); });
    const char* styles = "ULB";
    for (int g = 0; g < 3; ++g)
        for (int s = 0; s < 3; ++s)
            mine(QStringLiteral("G%1%2")
                     .arg(g + 1)
                     .arg(QChar::fromLatin1(styles[s]))
                     .toLatin1()
                     .constData(),
                 [modes, g, s] { modes->enterMode(kModeForceFirst + 3 * g + s); });
    for (int r = 0; r < kMaxPassiveRows; ++r)
        mine(QStringLiteral("Y%1").arg(r + 1, 2, 10, QLatin1Char('0')).toLatin1().constData(),
             [modes, r] { modes->enterMode(kModePassiveFirst + r); });
    mine("BitBtnXY", [modes] { modes->xyButton(); });
    action(QStringLiteral("BitBtnXY"))->setVisible(false);

    // The section checks draw over the view until the next change.
    mine("Kessen", [this, modes] {
        modes->enterMode(kModeNone);
        modes->showCheck(showConnections(document_->model(), 1.0 / view_->transform().scale()));
    });
    mine("BlkCheck", [this, modes] {
        modes->enterMode(kModeNone);
        modes->showCheck(showOpenBoundaries(document_->model()));
        setGuideText(QString::fromStdString(blockCheckReport(document_->model())));
    });

    // Undo and redo: snapshots of the model; the picks of the current mode start again.
    mine("Undo", [this, modes] {
        document_->undo();
        modes->modelReplaced();
    });
    mine("Redo", [this, modes] {
        document_->redo();
        modes->modelReplaced();
    });
    QAction* undo = action(QStringLiteral("Undo"));
    QAction* redo = action(QStringLiteral("Redo"));
    undo->setShortcut(QKeySequence::Undo);
    redo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The items name the step they undo or redo ("元に戻す: 点の移動").
    auto followUndo = [this, undo, redo] {
        undo->setEnabled(document_->canUndo());
        redo->setEnabled(document_->canRedo());
        undo->setText(QString::fromStdString(
            namedStepMenuText(tr("元に戻す").toStdString(), document_->edit().undoText(), 'U')));
        redo->setText(QString::fromStdString(
            namedStepMenuText(tr("やり直し").toStdString(), document_->edit().redoText(), 'R')));
    };
    connect(document_, &SectionDocument::undoStateChanged, this, followUndo);
    followUndo();
    // Tool bar buttons after "上書き保存".
    QAction* before = nullptr;
    const QList<QAction*> tools = panel1_->actions();
    for (int i = 0; i + 1 < tools.size(); ++i)
        if (tools[i]->objectName() == QLatin1String("Tool_Save")) before = tools[i + 1];
    for (auto [target, text, name] :
         {std::tuple{undo, "元に戻す", "Tool_Undo"}, std::tuple{redo, "やり直し", "Tool_Redo"}}) {
        auto* tool = new QAction(QString::fromUtf8(text), this);
        tool->setObjectName(QString::fromLatin1(name));
        tool->setToolTip(tool->text());
        tool->setEnabled(target->isEnabled());
        // The hint names the step as the menu item does (without its accelerator).
        connect(target, &QAction::changed, tool, [tool, target] {
            tool->setEnabled(target->isEnabled());
            tool->setToolTip(QString(target->text()).remove(QRegularExpression(
                QStringLiteral("\\(&[A-Z]\\)$"))).replace(QStringLiteral("&&"), QStringLiteral("&")));
        });
        connect(tool, &QAction::triggered, target, &QAction::trigger);
        panel1_->insertAction(before, tool);
    }
    // The circle check mode: its own mouse handling beside the edit modes (which it leaves);
    // made last, so that every command is there to end it.
    new CircleCheckCommand(*this, modes);
}

} // namespace keltora::ui
