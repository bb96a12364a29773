// The circle check mode in the window: mouse, live evaluation, drawing and result panel.
#include "ui/circle_check.h"

#include <QAction>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "analysis/bishop.h"
#include "analysis/circle_search.h"
#include "analysis/comparison_run.h"
#include "analysis/slice_table.h"
#include "edit/comparison_search_rules.h"
#include "edit/edit_session.h"
#include "edit/view_transform.h"
#include "model/c_format.h"
#include "ui/comparison_dialog.h"
#include "ui/edit_mode_wiring.h"
#include "ui/main_window.h"
#include "ui/section_document.h"

namespace keltora::ui {
namespace {

// One colour is used for the outline, the governing arc and the label.
const QColor kCircleColour(0, 255, 255);

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

int safetyDecimals(const SlopeModel& model)
{
    // Clamped for cformat's "%.*f" precision. For example, a stored 20 gives 15 and -1 gives 0.
    return std::clamp(model.draw.decimals[kDecSafetyFactor], 0, 15);
}

// Commands that leave the mode untouched: the view commands.
bool keepsTheMode(const QString& name)
{
    // Includes CircCheck itself, so triggering it again calls enter() instead of leaving the mode.
    static const char* const names[] = {"AllShow", "ZoomIn", "ZoomOut", "AreaEnlarge", "AreaShrink",
                                        "HelpDisp", "About", "CircCheck"};
    return std::any_of(std::begin(names), std::end(names),
                       [&name](const char* n) { return name == QLatin1String(n); });
}

} // namespace

// A tool window with a summary label over a vertical splitter holding the record text, the slice
// table and an embedded comparison dialog.
CircleCheckPanel::CircleCheckPanel(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CircleCheckPanel"));
    setWindowTitle(tr("円弧を指定して計算"));
    setWindowFlag(Qt::Tool);
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("CircleSummary"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(summary_);
    auto* split = new QSplitter(Qt::Vertical, this);
    record_ = new QPlainTextEdit(split);
    record_->setObjectName(QStringLiteral("CircleRecord"));
    record_->setReadOnly(true);
    record_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    record_->setLineWrapMode(QPlainTextEdit::NoWrap);
    slices_ = new QTableWidget(split);
    slices_->setObjectName(QStringLiteral("CircleSlices"));
    // The column count must match the nine values in the cells array in setCircle.
    slices_->setColumnCount(9);
    slices_->setHorizontalHeaderLabels({tr("x (m)"), tr("幅 b (m)"), tr("重量 W (kN/m)"),
                                        tr("底面角 α (°)"), tr("底面長 l (m)"),
                                        tr("c (kN/m²)"), tr("φ (°)"), tr("抵抗 (kN·m/m)"),
                                        tr("滑動 (kN·m/m)")});
    slices_->verticalHeader()->setVisible(false);
    slices_->verticalHeader()->setDefaultSectionSize(20);
    slices_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The comparison dialog is shown as a plain child widget. Its own close button is hidden so
    // the panel's close button is the only one.
    comparison_ = new ComparisonDialog(split);
    comparison_->setWindowFlags(Qt::Widget);
    if (auto* close = comparison_->findChild<QPushButton*>(QStringLiteral("Button1")))
        close->hide();
    layout->addWidget(split, 1);
    auto* close = new QPushButton(tr("閉じる"), this);
    close->setObjectName(QStringLiteral("Button1"));
    // Close only hides the panel; it is kept and refilled for each fixed circle.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    layout->addWidget(close, 0, Qt::AlignRight);
    resize(820, 640);
}

void CircleCheckPanel::setCircle(const SlopeModel& model, const TrialCircle& t, int decimals)
{
    QString head = tr("中心 (%1, %2)　半径 %3 m　土塊 %4 個")
                       .arg(t.cx, 0, 'f', 3)
                       .arg(t.cy, 0, 'f', 3)
                       .arg(t.rr, 0, 'f', 3)
                       .arg(t.masses.size());
    std::string record;
    // The record formatter is chosen by the circle's bishop flag.
    const DumpRecordFormatter format = t.bishop ? formatBishopRecord : formatDumpRecord;
    // The table is cleared before either branch, so a circle without a governing mass shows an
    // empty table.
    slices_->setRowCount(0);
    // A negative governing index means no mass gave a safety factor. The record then stays an
    // empty string.
    if (t.governing < 0) {
        head += QStringLiteral("\n") + tr("この円弧には安全率の得られる土塊がありません。");
        comparison_->setReason(tr("比較する土塊がありません。"));
    } else {
        // The governing index is 0-based into masses and is shown as governing + 1.
        const TrialMass& g = t.masses[static_cast<std::size_t>(t.governing)];
        const SlipResult& r = g.mass.record;
        // Fs uses the section's safety-factor decimals; both moments always use 3 decimals.
        head += QStringLiteral("\n") +
                tr("安全率 Fs = %1　抵抗モーメント Mr = %2 kN·m/m　滑動モーメント Md = %3 kN·m/m")
                    .arg(qs(cformat("%.*f", decimals, r.f)))
                    .arg(r.mr, 0, 'f', 3)
                    .arg(r.md, 0, 'f', 3);
        // The range is printed ex first, then sx. An extra note is appended when the mass is not
        // stored.
        head += QStringLiteral("\n") + tr("土塊 x = %1 ～ %2 m（土塊 %3、断面の計算方法による）%4")
                                           .arg(r.ex, 0, 'f', 3)
                                           .arg(r.sx, 0, 'f', 3)
                                           .arg(t.governing + 1)
                                           .arg(g.stored ? QString()
                                                         : tr("　※最大安全率を超えるため探索では記録されません"));
        record = format(r);
        // Slice rows are computed from the model and the governing record; each row gives nine
        // values to fixed 3-decimal cells.
        const SliceTable table = criticalSliceTable(model, r);
        int row = 0;
        for (const SliceRow& s : table.rows) {
            slices_->insertRow(row);
            const double cells[] = {s.x,          s.width,    s.weight,    s.baseAngle, s.baseLength,
                                    s.cohesion,   s.friction, s.resisting, s.driving};
            for (int c = 0; c < 9; ++c) {
                auto* item = new QTableWidgetItem(QString::number(cells[c], 'f', 3));
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                slices_->setItem(row, c, item);
            }
            ++row;
        }
        slices_->resizeColumnsToContents();
        // The comparison is run on the same circle, with the mass range given as the pair {sx,
        // ex}.
        comparison_->setTable(compareOnCircle(model, t.cx, t.cy, t.rr, std::pair{r.sx, r.ex}));
        // The table's own heading names a critical circle; this one is the user's.
        comparison_->heading()->setText(tr("指定した円弧の手法別の安全率（土塊 x = %1 ～ %2 m）")
                                            .arg(r.ex, 0, 'f', 3)
                                            .arg(r.sx, 0, 'f', 3));
    }
    // Set after both branches, so the summary and record always replace the previous circle's.
    summary_->setText(head);
    record_->setPlainText(qs(record));
}

CircleCheckCommand::CircleCheckCommand(MainWindow& window, EditModeWiring* modes)
    : QObject(&window), window_(window), modes_(modes)
{
    auto* action = new QAction(tr("円弧を指定して計算(&K)"), &window);
    action->setObjectName(QStringLiteral("CircCheck"));
    // Inserts the action directly after HikakuKekka in CalcMenu. If that item is missing or last,
    // `before` stays null and Qt appends the action at the end.
    if (QMenu* menu = window.menu(QStringLiteral("CalcMenu"))) {
        QAction* before = nullptr;
        const QList<QAction*> items = menu->actions();
        // The bound i + 1 < size keeps items[i + 1] in range.
        for (int i = 0; i + 1 < items.size(); ++i)
            if (items[i]->objectName() == QLatin1String("HikakuKekka")) before = items[i + 1];
        menu->insertAction(before, action);
    }
    connect(action, &QAction::triggered, this, &CircleCheckCommand::enter);
    // Any other command (an edit mode, a file command, a calculation) ends the mode.
    for (QAction* a : window.findChildren<QAction*>())
        if (!a->objectName().isEmpty() && !keepsTheMode(a->objectName()))
            connect(a, &QAction::triggered, this, [this] {
                if (mode_.on()) leave();
            });
    // The view reports world coordinates; the screen point is ignored.
    connect(&window.view(), &SectionView::leftClicked, this,
            [this](Point2 w, QPoint) { leftClick(w); });
    connect(&window.view(), &SectionView::rightClicked, this, [this](Point2, QPoint) { rightClick(); });
    connect(&window.view(), &SectionView::mouseMoved, this,
            [this](Point2 w, QPoint) { mouseMove(w); });
    connect(&window, &MainWindow::editingReset, this, [this] {
        if (mode_.on()) leave();
    });
    // While the mode is on, every document change re-evaluates the circle, and evaluator()
    // rebuilds itself when the revision differs.
    connect(&window.sectionDocument(), &SectionDocument::changed, this, [this] {
        if (mode_.on()) evaluateLive();
    });
    // Escape is enabled only while the mode is on (see sync) and acts like a right click.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, &CircleCheckCommand::rightClick);
    panel_ = new CircleCheckPanel(&window);
    // The overlay paints the circle each time the view repaints.
    window.view().addResultOverlay([this](QPainter& p, const ViewTransform& t) { paint(p, t); });
}

void CircleCheckCommand::enter()
{
    // The mode is refused for models rejected by the evaluator, and the user is told so.
    if (auto refused = TrialCircleEvaluator::refusal(window_.sectionDocument().model())) {
        window_.showMessage({"この断面の計算方法は直線すべりです。円弧を指定した計算は円弧すべりの"
                             "断面でのみ行えます。",
                             "メッセージ"});
        return;
    }
    // modes_ may be null. When set, any edit mode is switched off before this mode starts.
    if (modes_) modes_->enterMode(kModeNone);
    mode_.enter();
    live_.reset();
    sync();
}

void CircleCheckCommand::leave()
{
    mode_.leave();
    live_.reset();
    sync();
}

const TrialCircleEvaluator* CircleCheckCommand::evaluator()
{
    const SectionDocument& doc = window_.sectionDocument();
    if (TrialCircleEvaluator::refusal(doc.model())) return nullptr;
    // The evaluator is cached and rebuilt only when the document revision changes.
    if (!evaluator_ || builtFor_ != doc.revision()) {
        // The old evaluator was built on *polygons_, so it is dropped before that table is
        // replaced.
        evaluator_.reset();
        polygons_ = std::make_unique<PolygonTable>(buildPolygonTable(doc.model()));
        evaluator_ = std::make_unique<TrialCircleEvaluator>(doc.model(), *polygons_);
        builtFor_ = doc.revision();
    }
    return evaluator_.get();
}

void CircleCheckCommand::evaluateLive()
{
    const std::optional<CircleCheckMode::Circle> c = mode_.circle();
    // With no circle, or a refused model, the evaluation is cleared. The view is repainted either
    // way.
    const TrialCircleEvaluator* e = c ? evaluator() : nullptr;
    if (e)
        live_ = e->evaluate(c->cx, c->cy, c->rr);
    else
        live_.reset();
    window_.view().update();
}

void CircleCheckCommand::leftClick(Point2 p)
{
    if (!mode_.on()) return;
    // leftClick returns true when the click fixes the circle. The circle is evaluated before the
    // panel is filled, and the panel is filled only when an evaluation exists.
    const bool fixed = mode_.leftClick(p);
    evaluateLive();
    if (fixed && live_) {
        const SlopeModel& model = window_.sectionDocument().model();
        panel_->setCircle(model, *live_, safetyDecimals(model));
        panel_->show();
        panel_->raise();
    }
    sync();
}

void CircleCheckCommand::rightClick()
{
    if (!mode_.on()) return;
    // Cancelling drops the evaluation as well. Escape reaches this function too.
    mode_.cancel();
    live_.reset();
    sync();
}

void CircleCheckCommand::mouseMove(Point2 p)
{
    // Re-evaluates only when the mode reports that the mouse changed the circle.
    if (mode_.on() && mode_.mouseMove(p)) evaluateLive();
}

void CircleCheckCommand::sync()
{
    // Keeps the Escape shortcut and the guide text in step with the mode on every state change.
    escape_->setEnabled(mode_.on());
    window_.setGuideText(mode_.on() ? qs(mode_.guideText()) : QString());
    window_.view().update();
}

void CircleCheckCommand::paint(QPainter& p, const ViewTransform& view) const
{
    const std::optional<CircleCheckMode::Circle> c = mode_.circle();
    if (!c) return;
    p.setRenderHint(QPainter::Antialiasing, true);
    const PixelPoint centre = view.worldToScreen(c->cx, c->cy);
    // The pixel radius is the screen distance to the point rr to the right of the centre, and abs
    // copes with a flipped axis. For example, a centre at x 100 and an edge at x 160 give 60.
    const PixelPoint edge = view.worldToScreen(c->cx + c->rr, c->cy);
    const double radius = std::abs(edge.x - centre.x);
    const QPointF o(centre.x, centre.y);
    // The outline is drawn at width 2 once the circle is fixed and at width 1 while it is being
    // placed.
    p.setPen(QPen(kCircleColour, mode_.step() == CircleCheckMode::Step::Fixed ? 2.0 : 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(o, radius, radius);
    // A 10-pixel cross marks the centre.
    p.drawLine(o + QPointF(-5, 0), o + QPointF(5, 0));
    p.drawLine(o + QPointF(0, -5), o + QPointF(0, 5));
    if (live_ && live_->governing >= 0) {
        // The governing mass's surface drawn heavy.
        const SlipResult& r = live_->masses[static_cast<std::size_t>(live_->governing)].mass.record;
        QPolygonF arc;
        // The governing mass's slip surface is drawn as a 64-point polyline at width 3.
        for (const Point2& q : slipSurfaceArc(r, 64)) {
            const PixelPoint s = view.worldToScreen(q);
            arc << QPointF(s.x, s.y);
        }
        p.setPen(QPen(kCircleColour, 3.0));
        p.drawPolyline(arc);
    }
    // The label needs an evaluation and is drawn offset (10, 8) from the centre.
    if (!live_) return;
    const SlopeModel& model = window_.sectionDocument().model();
    paintPlateLabel(p, qs(circleCheckLiveText(*live_, safetyDecimals(model))), kCircleColour,
                    o + QPointF(10, 8), false);
}

} // namespace keltora::ui
