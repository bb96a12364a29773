// The result table viewer: tab bar of levels, the table grid with frozen x and y headers,
// the map tab beside it, the close button and the remembered window size.
#include "ui/result_table_dialog.h"
#include "ui/safety_map_view.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <utility>

namespace keltora::ui {
namespace {

// Default cell size of the grid (pixels).
constexpr int kRowHeight = 20;
// This is also the header's minimum section size, so no column can be dragged narrower than 64
// pixels.
constexpr int kColumnWidth = 64;

// Paints the corner text of the grid on the table's corner button.
class CornerPainter : public QObject {
  public:
    // The painter is a child of the button, so it is deleted with the button that it filters.
    CornerPainter(QAbstractButton* button, QString text)
        : QObject(button), button_(button), text_(std::move(text))
    {
        button->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Every other event, and events of other objects, go on to their normal handling.
        if (watched != button_ || event->type() != QEvent::Paint) return false;
        QStyleOptionHeader opt;
        opt.initFrom(button_);
        // The corner is no button here: drawn as an enabled header, never greyed.
        opt.state |= QStyle::State_Raised | QStyle::State_Enabled;
        opt.palette.setCurrentColorGroup(QPalette::Active);
        opt.rect = button_->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        opt.text = text_;
        opt.textAlignment = Qt::AlignCenter;
        QStylePainter painter(button_);
        painter.drawControl(QStyle::CE_Header, opt);
        // Returning true stops the button's own painting, so only the header drawn here shows.
        return true;
    }

  private:
    QAbstractButton* button_;
    QString text_;
};

// The grid takes ownership of the new item once it is set as a header item.
QTableWidgetItem* headerItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return item;
}

} // namespace

ResultTableDialog::ResultTableDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAns_Frm"));
    setWindowTitle(tr("計算結果表示"));
    setSizeGripEnabled(true);

    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("TabControl1Frame"));
    tabs_ = new QTabBar(frame);
    tabs_->setObjectName(QStringLiteral("TabControl1"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);

    // The numbers and the map of the selected level, as two pages with their tabs below
    // (the level tabs stay on top).
    views_ = new QTabWidget(frame);
    views_->setObjectName(QStringLiteral("ViewTabs"));
    views_->setTabPosition(QTabWidget::South);
    views_->setDocumentMode(true);
    grid_ = new QTableWidget(views_);
    grid_->setObjectName(QStringLiteral("StringGrid1"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection); // keeps the colours readable
    grid_->setWordWrap(false);
    // The corner button stays enabled so that it is drawn. Because the grid uses NoSelection, a
    // click on it selects nothing.
    grid_->setCornerButtonEnabled(true); // selects nothing (no selection), drawn enabled
    grid_->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    grid_->horizontalHeader()->setMinimumSectionSize(kColumnWidth);
    grid_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid_->horizontalHeader()->setHighlightSections(false);
    grid_->verticalHeader()->setHighlightSections(false);
    grid_->setStyleSheet(
        QStringLiteral("QTableWidget { background: white; gridline-color: #c0c0c0; }"));
    const QString corner = QString::fromUtf8(kResultTableCornerText);
    // The vertical header is kept wide enough for the corner text plus two digits, so the corner
    // text is not clipped.
    grid_->verticalHeader()->setMinimumWidth(
        grid_->verticalHeader()->fontMetrics().horizontalAdvance(corner + QStringLiteral("00")));
    // The first button child of the table is taken as the corner button. If there is none, the
    // corner keeps its default look.
    if (auto* button = grid_->findChild<QAbstractButton*>()) new CornerPainter(button, corner);

    note_ = new QLabel(frame);
    note_->setObjectName(QStringLiteral("Label1"));
    note_->setWordWrap(true);
    note_->hide();

    // Which results the tabs show, when a comparison search is kept beside the section's.
    source_ = new QComboBox(frame);
    source_->setObjectName(QStringLiteral("ResultSource"));
    source_->hide();

    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    frameLayout->addWidget(source_);
    frameLayout->addSpacing(4);
    frameLayout->addWidget(tabs_);
    mapView_ = new SafetyMapView(views_);
    views_->addTab(grid_, tr("数値"));
    views_->addTab(mapView_, tr("安全率分布図"));
    frameLayout->addWidget(views_, 1);
    frameLayout->addWidget(note_);

    close_ = new QPushButton(tr("閉じる"), this);
    close_->setObjectName(QStringLiteral("Button1"));
    close_->setMinimumWidth(96);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close_);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(frame, 1);
    layout->addSpacing(6);
    layout->addLayout(buttons);

    // filling_ mutes the signals that fire while the combo or tabs are rebuilt. The rebuilding
    // code then calls showSource or fillGrid itself, exactly once.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (!filling_) fillGrid(index);
    });
    connect(source_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_) showSource(index);
    });
    resize(kDefaultSize);
}

// These results are only stored here. They appear in the source list at the next setResults, so
// this call must come first.
void ResultTableDialog::setComparisonResults(std::shared_ptr<const CalculationResults> results,
                                             const QString& name)
{
    comparisonResults_ = std::move(results);
    comparisonName_ = name;
}

void ResultTableDialog::setResults(std::shared_ptr<const CalculationResults> results)
{
    sectionResults_ = std::move(results);
    filling_ = true;
    source_->clear();
    // Each item's data says whether it is the comparison, with true for comparison and false for
    // the section. showSource and selectSource read this flag.
    if (sectionResults_) source_->addItem(tr("断面の計算方法による結果"), false);
    if (comparisonResults_)
        source_->addItem(tr("比較手法の円弧探索：%1").arg(comparisonName_), true);
    // The source list is shown only when there are two sources to choose between.
    source_->setVisible(comparisonResults_ != nullptr);
    filling_ = false;
    source_->setCurrentIndex(0);
    // When the first item is added the combo already moves to index 0 under filling_, so
    // setCurrentIndex(0) emits nothing and the tabs must be built here. With an empty list,
    // itemData(0) is false and results_ ends up null.
    showSource(0);
}

// The matching item is shown directly when it is already current, because setCurrentIndex would
// emit nothing. If no item matches, nothing changes.
void ResultTableDialog::selectSource(bool comparison)
{
    for (int i = 0; i < source_->count(); ++i)
        if (source_->itemData(i).toBool() == comparison) {
            if (i == source_->currentIndex())
                showSource(i);
            else
                source_->setCurrentIndex(i);
        }
}

void ResultTableDialog::showSource(int index)
{
    // Index -1, which the combo has when it is empty, leaves results_ null, so no tabs and no
    // table are shown.
    showingComparison_ = index >= 0 && source_->itemData(index).toBool();
    results_ = index < 0 ? nullptr : showingComparison_ ? comparisonResults_ : sectionResults_;
    filling_ = true;
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    levels_ = results_ ? resultTableLevels(*results_) : std::vector<int>{};
    for (int level : levels_)
        tabs_->addTab(QString::fromStdString(resultTableTabText(level)));
    filling_ = false;
    if (!levels_.empty()) tabs_->setCurrentIndex(0);
    // The first added tab is already current, so no currentChanged signal reaches fillGrid and it
    // is called here. With no levels, -1 clears the grid and shows the no-results note.
    fillGrid(levels_.empty() ? -1 : 0);
}

// The stored values take effect at the next fillGrid.
void ResultTableDialog::setMapContext(double allowable, bool circleCentres)
{
    allowable_ = allowable;
    circleCentres_ = circleCentres;
}

// As in selectSource, the current tab is refilled directly because setting the same index would
// emit nothing.
void ResultTableDialog::selectTab(int index)
{
    if (index == tabs_->currentIndex())
        fillGrid(index);
    else
        tabs_->setCurrentIndex(index);
}

void ResultTableDialog::fillGrid(int tabIndex)
{
    grid_->clear();
    // An index outside levels_ leaves an empty table, and therefore a grid with no rows and no
    // columns.
    table_ = ResultTable{};
    if (results_ && tabIndex >= 0 && tabIndex < static_cast<int>(levels_.size()))
        table_ = buildResultTable(*results_, levels_[static_cast<std::size_t>(tabIndex)]);

    const int columns = table_.columns(), rows = table_.rows();
    grid_->setColumnCount(columns);
    grid_->setRowCount(rows);
    // Table coordinates start at 1, with column 0 holding the row headers and row 0 the column
    // headers. For example, cell (c=1, r=1) goes to grid row 0, column 0, under header text(1,0)
    // beside header text(0,1).
    const auto text = [this](int c, int r) {
        return QString::fromStdString(resultTableCellText(table_, c, r));
    };
    for (int c = 1; c <= columns; ++c)
        grid_->setHorizontalHeaderItem(c - 1, headerItem(text(c, 0)));
    for (int r = 1; r <= rows; ++r)
        grid_->setVerticalHeaderItem(r - 1, headerItem(text(0, r)));
    const QBrush white(Qt::white), red(QColor(255, 0, 0)), blue(QColor(0, 0, 255));
    for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= columns; ++c) {
            auto* item = new QTableWidgetItem(text(c, r));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setBackground(white);
            // Cells styled Minimum are drawn in red and all other cells in blue.
            item->setForeground(
                resultTableCellStyle(table_, c, r) == ResultCellStyle::Minimum ? red : blue);
            grid_->setItem(r - 1, c - 1, item);
        }
    }

    // Level 0 stands for no valid tab, and it gives an empty map below.
    const int level = tabIndex >= 0 && tabIndex < static_cast<int>(levels_.size())
                          ? levels_[static_cast<std::size_t>(tabIndex)]
                          : 0;
    // A map is built only for a real level of results with circle centres. Otherwise the map tab
    // is disabled with its tooltip, and the numbers page is brought to the front.
    mapView_->setMap(results_ && level > 0 && circleCentres_ ? buildSafetyMap(*results_, level)
                                                             : SafetyMap{},
                     allowable_);
    views_->setTabEnabled(1, circleCentres_);
    views_->setTabToolTip(1, circleCentres_ ? QString()
                                            : tr("直線すべりの結果には円の中心がないため、"
                                                 "安全率分布図はありません。"));
    if (!circleCentres_) views_->setCurrentIndex(0);

    QStringList notes;
    if (levels_.empty()) {
        notes << tr("表示できる計算結果がありません。");
    } else {
        if (table_.recordsLeftOut > 0)
            notes << tr("X または Y の値が %1 個を超えたため、%2 件の結果は表に含まれていません。")
                         .arg(kResultTableCapacity)
                         .arg(static_cast<qulonglong>(table_.recordsLeftOut));
        // This note appears only when the grid's records exceed kGridTableCapacity.
        if (table_.records > kGridTableCapacity)
            notes << tr("この格子の計算結果は %1 件あります。表と安全率分布図の各中心の最小値は"
                        "全件から求めています。計算書の一覧は上限の %2 件までです。")
                         .arg(static_cast<qulonglong>(table_.records))
                         .arg(static_cast<qulonglong>(kGridTableCapacity));
        if (showingComparison_)
            notes << tr("比較手法（%1）による円弧探索の結果です。この方法の解が得られない円弧の"
                        "中心は「%2」で示します。判定には断面の計算方法の値を用います。")
                         .arg(comparisonName_, QString::fromUtf8(kResultTableNoValueText));
        // results_ is non-null here, because levels_ can be non-empty only when results_ is set.
        for (const std::string& w : results_->warnings)
            notes << QString::fromStdString(w);
    }
    note_->setText(notes.join(QLatin1Char('\n')));
    // The note takes no space when there is nothing to say.
    note_->setVisible(!notes.isEmpty());
}

void ResultTableDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // The signal fires only while the dialog is visible, so the constructor's resize to
    // kDefaultSize is never reported as a size to remember.
    if (isVisible()) emit sizeChanged(size());
}

} // namespace keltora::ui
