// The probabilistic settings dialog: four tabs of cells over the rules of
// edit/probability_settings_rules, confirmed through the document.
#include "ui/probability_settings_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/section_document.h"

namespace keltora::ui {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string text(const QTableWidget* t, int row, int column)
{
    const QTableWidgetItem* item = t->item(row, column);
    return item ? item->text().toStdString() : std::string();
}

void setText(QTableWidget* t, int row, int column, const std::string& s)
{
    auto* item = t->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        t->setItem(row, column, item);
    }
    item->setText(qs(s));
}

QTableWidget* table(QWidget* parent, const QString& name, const QStringList& headers)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setColumnCount(static_cast<int>(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

// Which value columns a distribution uses: mean and sd, min and max, or min, mode and max.
bool usesColumn(int distribution, int column)
{
    switch (column) {
    case kVarMean:
    case kVarSd: return distribution <= 1;
    case kVarMin:
    case kVarMax: return distribution >= 2;
    case kVarMode: return distribution == 3;
    default: return true;
    }
}

} // namespace

ProbabilitySettingsDialog::ProbabilitySettingsDialog(SectionDocument& document, QWidget* parent)
    : QDialog(parent), document_(document)
{
    setObjectName(QStringLiteral("ProbabilitySettingsDialog"));
    setWindowTitle(tr("確率解析の設定"));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("ProbabilityTabs"));
    layout->addWidget(tabs_);

    // Variables.
    auto* varPage = new QWidget(tabs_);
    auto* varLayout = new QVBoxLayout(varPage);
    variables_ = table(varPage, QStringLiteral("VariableTable"),
                       {tr("名前"), tr("分布"), tr("平均"), tr("標準偏差"), tr("最小"),
                        tr("最頻"), tr("最大"), tr("下限"), tr("上限")});
    variables_->horizontalHeader()->setSectionResizeMode(kVarDistribution,
                                                         QHeaderView::ResizeToContents);
    varLayout->addWidget(variables_);
    auto* varButtons = new QHBoxLayout;
    auto* add = new QPushButton(tr("行の追加"), varPage);
    add->setObjectName(QStringLiteral("AddVariable"));
    auto* remove = new QPushButton(tr("行の削除"), varPage);
    remove->setObjectName(QStringLiteral("RemoveVariable"));
    varButtons->addWidget(add);
    varButtons->addWidget(remove);
    varButtons->addStretch();
    varLayout->addLayout(varButtons);
    auto* varNote = new QLabel(
        tr("正規分布・対数正規分布は平均と標準偏差、一様分布は最小と最大、三角分布は最小・最頻・"
           "最大で決まります。下限・上限は分布を打ち切る範囲です（空欄は打ち切りなし）。"
           "一つの変数を複数のブロックや荷重に使えます（同じ土）。"),
        varPage);
    varNote->setWordWrap(true);
    varLayout->addWidget(varNote);
    tabs_->addTab(varPage, tr("確率変数"));
    connect(add, &QPushButton::clicked, this,
            [this] { addVariableRow({"", "0", "", "", "", "", "", "", ""}); });
    connect(remove, &QPushButton::clicked, this, [this] {
        const int row = variables_->currentRow();
        if (row >= 0) variables_->removeRow(row);
    });

    // Blocks.
    auto* blockPage = new QWidget(tabs_);
    auto* blockLayout = new QVBoxLayout(blockPage);
    QStringList blockHeaders;
    for (const char* name : blockColumnNames())
        blockHeaders << QString::fromUtf8(name);
    blocks_ = table(blockPage, QStringLiteral("BlockTable"), blockHeaders);
    blockLayout->addWidget(blocks_);
    auto* blockNote = new QLabel(tr("土質ブロックの値を確率変数にするときは、その欄に変数の名前を"
                                    "書きます（空欄は断面の値のまま）。砂杭の値は砂杭のある"
                                    "ブロックだけ、C0-φ 相関は C0 と φ の両方が変数のときに"
                                    "指定できます。"),
                                 blockPage);
    blockNote->setWordWrap(true);
    blockLayout->addWidget(blockNote);
    tabs_->addTab(blockPage, tr("土質ブロック"));

    // Loads.
    auto* loadPage = new QWidget(tabs_);
    auto* loadLayout = new QVBoxLayout(loadPage);
    loads_ = table(loadPage, QStringLiteral("LoadTable"), {tr("変数の名前")});
    loads_->setRowCount(kSectionLoadRows);
    QStringList loadNames;
    for (const char* name : sectionLoadNames())
        loadNames << QString::fromUtf8(name);
    loads_->setVerticalHeaderLabels(loadNames);
    loadLayout->addWidget(loads_);
    tabs_->addTab(loadPage, tr("荷重"));

    // Run.
    auto* runPage = new QWidget(tabs_);
    auto* form = new QFormLayout(runPage);
    samples_ = new QLineEdit(runPage);
    samples_->setObjectName(QStringLiteral("Samples"));
    seed_ = new QLineEdit(runPage);
    seed_->setObjectName(QStringLiteral("Seed"));
    threshold_ = new QLineEdit(runPage);
    threshold_->setObjectName(QStringLiteral("Threshold"));
    sampling_ = new QComboBox(runPage);
    sampling_->setObjectName(QStringLiteral("Sampling"));
    sampling_->addItems({tr("モンテカルロ法"), tr("ラテン超方格法")});
    mode_ = new QComboBox(runPage);
    mode_->setObjectName(QStringLiteral("Mode"));
    mode_->addItems({tr("標本ごとに臨界すべり面を探索"), tr("平均値での臨界すべり面を評価し直す")});
    form->addRow(tr("標本数"), samples_);
    form->addRow(tr("抽出方法"), sampling_);
    form->addRow(tr("乱数の種"), seed_);
    form->addRow(tr("計算方法"), mode_);
    form->addRow(tr("許容する破壊確率 P(F < Fa)"), threshold_);
    tabs_->addTab(runPage, tr("計算方法"));

    fault_ = new QLabel(this);
    fault_->setObjectName(QStringLiteral("FaultLabel"));
    fault_->setWordWrap(true);
    fault_->setStyleSheet(QStringLiteral("color: #c00000;"));
    layout->addWidget(fault_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(tr("確　　定"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("取り消し"), this);
    cancel->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        if (confirm()) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    const ProbabilitySettings& current = document_.edit().settings().probability;
    load(probabilityCells(document_.model(), current));
    if (const auto& error = document_.document().settingsError())
        fault_->setText(tr("設定ファイルを読めなかったため既定の値を表示しています。確定すると"
                           "設定ファイルを置き換えます。\n") +
                        qs(error->text));
    resize(900, 520);
}

void ProbabilitySettingsDialog::addVariableRow(const std::array<std::string, kVariableColumns>& row)
{
    const int r = variables_->rowCount();
    variables_->insertRow(r);
    for (int c = 0; c < kVariableColumns; ++c)
        if (c != kVarDistribution) setText(variables_, r, c, row[static_cast<std::size_t>(c)]);
    auto* picker = new QComboBox(variables_);
    picker->addItems({tr("正規分布"), tr("対数正規分布"), tr("一様分布"), tr("三角分布")});
    picker->setCurrentIndex(std::clamp(std::atoi(row[kVarDistribution].c_str()), 0, 3));
    variables_->setCellWidget(r, kVarDistribution, picker);
    connect(picker, &QComboBox::currentIndexChanged, this, [this, picker] {
        for (int i = 0; i < variables_->rowCount(); ++i)
            if (variables_->cellWidget(i, kVarDistribution) == picker) updateVariableColumns(i);
    });
    updateVariableColumns(r);
}

void ProbabilitySettingsDialog::updateVariableColumns(int row)
{
    const auto* picker = qobject_cast<QComboBox*>(variables_->cellWidget(row, kVarDistribution));
    const int d = picker ? picker->currentIndex() : 0;
    // The values a distribution does not use are greyed (and ignored when read).
    for (int c = kVarMean; c <= kVarMax; ++c) {
        QTableWidgetItem* item = variables_->item(row, c);
        if (!item) continue;
        item->setBackground(usesColumn(d, c) ? QBrush() : QBrush(QColor(0xe8, 0xe8, 0xe8)));
    }
}

void ProbabilitySettingsDialog::load(const ProbabilityCells& cells)
{
    variables_->setRowCount(0);
    for (const auto& row : cells.variables)
        addVariableRow(row);
    if (cells.variables.empty()) addVariableRow({"", "0", "", "", "", "", "", "", ""});
    blockNumbers_ = cells.blockNumbers;
    blocks_->setRowCount(static_cast<int>(cells.blocks.size()));
    QStringList names;
    for (std::size_t i = 0; i < cells.blocks.size(); ++i) {
        names << tr("ブロック %1").arg(cells.blockNumbers[i]);
        for (int c = 0; c < kBlockColumns; ++c)
            setText(blocks_, static_cast<int>(i), c, cells.blocks[i][static_cast<std::size_t>(c)]);
    }
    blocks_->setVerticalHeaderLabels(names);
    for (int i = 0; i < kSectionLoadRows; ++i)
        setText(loads_, i, 0, cells.loads[static_cast<std::size_t>(i)]);
    samples_->setText(qs(cells.samples));
    seed_->setText(qs(cells.seed));
    threshold_->setText(qs(cells.threshold));
    sampling_->setCurrentIndex(cells.sampling);
    mode_->setCurrentIndex(cells.mode);
}

ProbabilityCells ProbabilitySettingsDialog::cells() const
{
    ProbabilityCells c;
    for (int r = 0; r < variables_->rowCount(); ++r) {
        std::array<std::string, kVariableColumns> row{};
        for (int col = 0; col < kVariableColumns; ++col)
            row[static_cast<std::size_t>(col)] = text(variables_, r, col);
        const auto* picker = qobject_cast<QComboBox*>(variables_->cellWidget(r, kVarDistribution));
        row[kVarDistribution] = std::to_string(picker ? picker->currentIndex() : 0);
        c.variables.push_back(row);
    }
    c.blockNumbers = blockNumbers_;
    for (int r = 0; r < blocks_->rowCount(); ++r) {
        std::array<std::string, kBlockColumns> row{};
        for (int col = 0; col < kBlockColumns; ++col)
            row[static_cast<std::size_t>(col)] = text(blocks_, r, col);
        c.blocks.push_back(row);
    }
    for (int i = 0; i < kSectionLoadRows; ++i)
        c.loads[static_cast<std::size_t>(i)] = text(loads_, i, 0);
    c.samples = samples_->text().toStdString();
    c.seed = seed_->text().toStdString();
    c.threshold = threshold_->text().toStdString();
    c.sampling = sampling_->currentIndex();
    c.mode = mode_->currentIndex();
    return c;
}

void ProbabilitySettingsDialog::showFault(const CellFault& fault)
{
    fault_->setText(qs(fault.text));
    tabs_->setCurrentIndex(fault.table);
    QTableWidget* t = fault.table == 0 ? variables_ : fault.table == 1 ? blocks_ : loads_;
    if (fault.table <= 2) {
        t->setCurrentCell(fault.row, fault.column);
        t->setFocus();
        return;
    }
    QLineEdit* field = fault.row == 0 ? samples_ : fault.row == 1 ? seed_ : threshold_;
    field->setFocus();
    field->selectAll();
}

bool ProbabilitySettingsDialog::confirm()
{
    const CellsRead read = readProbabilityCells(document_.model(), cells());
    if (!read.settings) {
        showFault(*read.fault);
        return false;
    }
    fault_->clear();
    const SectionSettings& current = document_.edit().settings();
    if (current.probability.present &&
        sameProbabilitySettings(*read.settings, current.probability))
        return true;
    SectionSettings changed = current;
    changed.probability = *read.settings;
    document_.edit().applySettings(windowTitle().toStdString(), std::move(changed));
    return true;
}

void showProbabilitySettings(SectionDocument& document, QWidget* parent)
{
    ProbabilitySettingsDialog dialog(document, parent);
    dialog.exec();
}

} // namespace keltora::ui
