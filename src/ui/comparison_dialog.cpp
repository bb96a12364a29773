// The comparison dialog: one row per method with its factor of safety, lambda, iterations
// and status or reason.
#include "ui/comparison_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "output/comparison_table.h"
#include "ui/section_document.h"

namespace keltora::ui {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

} // namespace

ComparisonDialog::ComparisonDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ComparisonDialog"));
    setWindowTitle(tr("手法別の安全率"));
    auto* layout = new QVBoxLayout(this);
    heading_ = new QLabel(this);
    heading_->setObjectName(QStringLiteral("ComparisonHeading"));
    heading_->setWordWrap(true);
    layout->addWidget(heading_);
    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("ComparisonTable"));
    grid_->setColumnCount(5);
    grid_->setHorizontalHeaderLabels(
        {tr("手法"), tr("安全率 Ｆ"), tr("λ"), tr("反復"), tr("状態")});
    grid_->verticalHeader()->setVisible(false);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid_);
    auto* note = new QLabel(
        tr("規定の方法のほかに、同じ円弧・同じ分割片で比較のための方法を計算した値です。"
           "判定には規定の方法の値を用います。"),
        this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(tr("閉じる"), QDialogButtonBox::AcceptRole);
    close->setObjectName(QStringLiteral("Button1"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(760, 420);
}

void ComparisonDialog::setTable(const ComparisonTable& t)
{
    if (t.mass < 0) {
        setReason(tr("この円弧にはすべり土塊がありません。"));
        return;
    }
    heading_->setText(tr("臨界すべり円　中心 (%1, %2)　半径 %3 m　土塊 x = %4 ～ %5 m")
                          .arg(t.cx, 0, 'f', 3)
                          .arg(t.cy, 0, 'f', 3)
                          .arg(t.rr, 0, 'f', 3)
                          .arg(t.ex, 0, 'f', 3)
                          .arg(t.sx, 0, 'f', 3));
    grid_->setRowCount(static_cast<int>(t.rows.size()));
    int r = 0;
    for (const ComparisonRow& row : t.rows) {
        const QString iterations =
            row.specified ? QStringLiteral("-") : QString::number(row.result.iterations);
        const QString cells[] = {qs(row.name), qs(shownFactor(row, t.decimals)),
                                 qs(shownLambda(row)), iterations, qs(shownStatus(row))};
        for (int c = 0; c < 5; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            if (c >= 1 && c <= 3) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid_->setItem(r, c, item);
        }
        ++r;
    }
    grid_->resizeColumnsToContents();
    grid_->horizontalHeader()->setStretchLastSection(true);
}

void ComparisonDialog::setReason(const QString& text)
{
    heading_->setText(text);
    grid_->setRowCount(0);
}

void showMethodComparison(QWidget* parent, const SectionDocument& document)
{
    ComparisonDialog dialog(parent);
    const SlopeModel& model = document.model();
    const CalculationResults* results = document.hasValidResults() ? document.results() : nullptr;
    const int method = model.conditions.method;
    if (!results || !results->hasCritical) {
        dialog.setReason(ComparisonDialog::tr("計算結果がありません。先に安定検討計算を行ってください。"));
    } else if (method == kMethodLineByAngle || method == kMethodLineBySegments) {
        dialog.setReason(ComparisonDialog::tr("直線すべりの計算結果には、比較する円弧がありません。"));
    } else {
        const SlipResult& c = results->critical;
        dialog.setTable(compareOnCircle(model, c.cx, c.cy, c.rr, std::pair{c.sx, c.ex}));
    }
    dialog.exec();
}

} // namespace keltora::ui
