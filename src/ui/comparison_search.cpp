// The comparison search command: method dialog, run, outcome, drawing and result table.
#include "ui/comparison_search.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "edit/view_transform.h"
#include "ui/calculation_commands.h"
#include "ui/dialog_support.h"
#include "ui/main_window.h"
#include "ui/result_table_dialog.h"
#include "ui/section_document.h"

namespace keltora::ui {
namespace {

// The critical circle of the comparison search: a colour the figure does not use for its
// own critical circle, dashed, so the two never read as one.
const QColor kCircleColour(255, 128, 0);
constexpr int kArcSegments = 96;

int safetyDecimals(const SlopeModel& model)
{
    return std::clamp(model.draw.decimals[kDecSafetyFactor], 0, 15);
}

QPointF px(const ViewTransform& view, Point2 p)
{
    const PixelPoint q = view.worldToScreen(p);
    return QPointF(q.x, q.y);
}

} // namespace

ComparisonMethodDialog::ComparisonMethodDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ComparisonMethodDialog"));
    setWindowTitle(tr("比較手法で円弧探索"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(label(tr("計算方法"), this));
    box_ = named(new QComboBox(this), QStringLiteral("MethodBox"));
    for (ComparisonMethod m : kComparisonMethods)
        box_->addItem(qs(std::string(comparisonName(m))), static_cast<int>(m));
    row->addWidget(box_, 1);
    layout->addLayout(row);
    layout->addWidget(note(tr("※　断面の円弧探索の設定（格子、細分化、拡張）のまま、選んだ方法で"
                              "探索します。断面の計算結果、判定、計算ファイルは変わりません。"),
                           this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = confirmButton(this);
    QPushButton* cancel = cancelButton(this);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(420, sizeHint().height());
}

ComparisonMethod ComparisonMethodDialog::method() const
{
    return static_cast<ComparisonMethod>(box_->currentData().toInt());
}

void ComparisonMethodDialog::setMethod(ComparisonMethod method)
{
    box_->setCurrentIndex(std::max(0, box_->findData(static_cast<int>(method))));
}

ComparisonSearchCommand::ComparisonSearchCommand(MainWindow& window, CalculationCommands& commands)
    : QObject(&window), window_(window), commands_(commands)
{
    auto* search = new QAction(tr("比較手法で円弧探索(&M)..."), &window);
    search->setObjectName(QStringLiteral("HikakuSearch"));
    auto* table = new QAction(tr("比較手法の探索結果の表示(&V)"), &window);
    table->setObjectName(QStringLiteral("HikakuKekka"));
    table->setEnabled(false);
    if (QMenu* menu = window.menu(QStringLiteral("CalcMenu"))) {
        // After "手法別の安全率(&H)".
        QAction* before = nullptr;
        const QList<QAction*> items = menu->actions();
        for (int i = 0; i + 1 < items.size(); ++i)
            if (items[i]->objectName() == QLatin1String("Hikaku")) before = items[i + 1];
        menu->insertActions(before, {search, table});
    }
    connect(search, &QAction::triggered, this, &ComparisonSearchCommand::run);
    connect(table, &QAction::triggered, this, &ComparisonSearchCommand::showResultTable);
    connect(&commands_, &CalculationCommands::comparisonSearchFinished, this,
            [this](const CalculationRun& run) { onFinished(run, false); });
    connect(&window_.sectionDocument(), &SectionDocument::changed, this,
            &ComparisonSearchCommand::sectionChanged);
    window_.view().addResultOverlay(
        [this](QPainter& p, const ViewTransform& t) { paint(p, t); });
}

void ComparisonSearchCommand::run()
{
    if (auto refused = comparisonSearchRefusal(window_.sectionDocument().model())) {
        window_.showMessage({*refused, "メッセージ"});
        return;
    }
    ComparisonMethodDialog dialog(&window_);
    dialog.setMethod(lastMethod_);
    if (dialog.exec() != QDialog::Accepted) return;
    lastMethod_ = dialog.method();
    start(lastMethod_);
}

bool ComparisonSearchCommand::start(ComparisonMethod method)
{
    if (comparisonSearchRefusal(window_.sectionDocument().model()) ||
        commands_.isCalculating())
        return false;
    keeper_.started(method);
    refresh();
    if (commands_.runComparisonSearch(method)) return true;
    keeper_.finished(-1, nullptr, 3);
    refresh();
    return false;
}

void ComparisonSearchCommand::runNow(ComparisonMethod method)
{
    if (comparisonSearchRefusal(window_.sectionDocument().model())) return;
    keeper_.started(method);
    onFinished(comparisonSearchRun(window_.sectionDocument().model(), method, nullptr), true);
}

void ComparisonSearchCommand::onFinished(const CalculationRun& run, bool quiet)
{
    const Message summary = keeper_.finished(run.outcome.status, run.results,
                                             safetyDecimals(window_.sectionDocument().model()));
    refresh();
    MessageList messages = run.outcome.messages;
    messages.push_back(summary);
    for (const Message& m : messages) {
        if (quiet)
            std::fprintf(stderr, "[%s] %s\n", m.caption.c_str(), m.text.c_str());
        else
            window_.showMessage(m);
    }
    emit finished();
}

void ComparisonSearchCommand::sectionChanged()
{
    // Only a kept result goes; a search that is running has its own copy of the section
    // (and the window takes no input meanwhile).
    if (!keeper_.current()) return;
    keeper_.sectionChanged();
    refresh();
}

void ComparisonSearchCommand::refresh()
{
    const ComparisonSearchResult* r = keeper_.current();
    commands_.resultTable().setComparisonResults(
        r ? r->results : nullptr, r ? qs(std::string(comparisonName(r->method))) : QString());
    if (QAction* table = window_.action(QStringLiteral("HikakuKekka")))
        if (!commands_.isCalculating()) table->setEnabled(r != nullptr);
    window_.view().update();
}

void ComparisonSearchCommand::showResultTable()
{
    if (!keeper_.current()) return;
    commands_.showResultTable(true);
}

void ComparisonSearchCommand::paint(QPainter& p, const ViewTransform& view) const
{
    const ComparisonSearchResult* r = keeper_.current();
    if (!r || !r->hasCritical) return;
    const SlipResult& c = r->critical;
    p.setRenderHint(QPainter::Antialiasing, true);
    const std::vector<Point2> arc = slipSurfaceArc(c, kArcSegments);
    QPolygonF line;
    for (const Point2& q : arc)
        line << px(view, q);
    const QPointF centre = px(view, {c.cx, c.cy});
    // Radii to the ends, thin; the surface itself dashed and wide.
    p.setPen(QPen(kCircleColour, 1, Qt::DotLine));
    p.drawLine(centre, line.front());
    p.drawLine(centre, line.back());
    QPen surface(kCircleColour, 2.5, Qt::DashLine);
    surface.setDashPattern({6, 3});
    p.setPen(surface);
    p.drawPolyline(line);
    p.setPen(QPen(kCircleColour, 2));
    p.drawLine(centre + QPointF(-5, -5), centre + QPointF(5, 5));
    p.drawLine(centre + QPointF(-5, 5), centre + QPointF(5, -5));
    // The label above the centre.
    paintPlateLabel(p, qs(comparisonCircleLabel(*r)), kCircleColour, centre + QPointF(0, -8), true);
}

} // namespace keltora::ui
