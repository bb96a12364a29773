// The probability-of-failure window: the run on its own thread (progress pulled by a timer,
// abort by an atomic flag), the summary text and the plots painted from the result.
#include "ui/probability_window.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

#include "model/c_format.h"
#include "model/safe_file.h"
#include "model/section_settings.h"
#include "ui/main_window.h"

namespace keltora::ui {

struct ProbabilityWindow::Shared {
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    std::atomic<int> phase{0};
    std::atomic<long long> itemsDone{0}, items{0};
    ProbabilityResult result; // written by the run's thread before done is set
};

namespace {

QString u8(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

QString plotText(const char* text)
{
    return QCoreApplication::translate("keltora::ui::ProbabilityPlots", text);
}

// Tells the window's Shared about progress and asks it about the stop.
class SharedObserver : public ProbabilityObserver {
  public:
    explicit SharedObserver(ProbabilityWindow::Shared& s) : s_(s) {}
    void phaseStarted(ProbabilityPhase phase, long long items) override
    {
        s_.phase.store(static_cast<int>(phase));
        s_.items.store(items);
        s_.itemsDone.store(0);
    }
    void itemDone(long long done, long long) override { s_.itemsDone.store(done); }
    bool abortRequested() override { return s_.abort.load(); }

  private:
    ProbabilityWindow::Shared& s_;
};

// One plot panel: a frame, a title, axes with their ranges, data coordinates mapped.
struct Panel {
    QRectF area;
    double x0 = 0, x1 = 1, y0 = 0, y1 = 1;
    QPointF at(double x, double y) const
    {
        const double fx = x1 > x0 ? (x - x0) / (x1 - x0) : 0.5;
        const double fy = y1 > y0 ? (y - y0) / (y1 - y0) : 0.5;
        return {area.left() + fx * area.width(), area.bottom() - fy * area.height()};
    }
};

Panel framePanel(QPainter& p, const QRectF& cell, const QString& title, double x0, double x1,
                 double y0, double y1, const QString& xLabel, bool yTicks = true)
{
    Panel panel;
    panel.area = cell.adjusted(46, 22, -10, -30);
    panel.x0 = x0;
    panel.x1 = x1;
    panel.y0 = y0;
    panel.y1 = y1;
    p.setPen(Qt::black);
    p.drawText(QRectF(cell.left(), cell.top(), cell.width(), 20), Qt::AlignCenter, title);
    p.drawRect(panel.area);
    const QString lo = u8(cformat("%.3g", x0)), hi = u8(cformat("%.3g", x1));
    p.drawText(QRectF(panel.area.left() - 20, panel.area.bottom() + 2, 60, 14), Qt::AlignLeft, lo);
    p.drawText(QRectF(panel.area.right() - 40, panel.area.bottom() + 2, 60, 14), Qt::AlignLeft, hi);
    p.drawText(QRectF(panel.area.left(), panel.area.bottom() + 14, panel.area.width(), 14),
               Qt::AlignCenter, xLabel);
    if (!yTicks) return panel;
    p.drawText(QRectF(cell.left(), panel.area.top() - 6, 44, 14), Qt::AlignRight,
               u8(cformat("%.3g", y1)));
    p.drawText(QRectF(cell.left(), panel.area.bottom() - 8, 44, 14), Qt::AlignRight,
               u8(cformat("%.3g", y0)));
    return panel;
}

void markX(QPainter& p, const Panel& panel, double x, const QColor& color, const QString& label)
{
    if (x < panel.x0 || x > panel.x1) return;
    p.setPen(QPen(color, 1.5, Qt::DashLine));
    p.drawLine(panel.at(x, panel.y0), panel.at(x, panel.y1));
    p.drawText(panel.at(x, panel.y1) + QPointF(3, 12), label);
}

} // namespace

ProbabilityPlots::ProbabilityPlots(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProbabilityPlots"));
    setMinimumSize(720, 420);
}

void ProbabilityPlots::setResult(std::shared_ptr<const ProbabilityResult> result)
{
    result_ = std::move(result);
    update();
}

void ProbabilityPlots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!result_ || result_->stats.withFactor == 0) {
        p.drawText(rect(), Qt::AlignCenter, plotText("結果はまだありません。"));
        return;
    }
    paintProbabilityPlots(p, QRectF(rect()), *result_);
}

void paintProbabilityPlots(QPainter& p, const QRectF& area, const ProbabilityResult& r)
{
    if (r.stats.withFactor == 0) return;
    p.setRenderHint(QPainter::Antialiasing);
    const double w = area.width() / 3.0, h = area.height() / 2.0;
    auto cell = [&](int col, int row) {
        return QRectF(area.left() + col * w, area.top() + row * h, w, h);
    };
    const double fa = r.allowable;

    // Histogram and cumulative distribution over the bins that count samples.
    const FactorHistogram& hist = r.histogram;
    std::size_t first = hist.counts.size(), last = 0;
    long long peak = 1;
    for (std::size_t k = 0; k < hist.counts.size(); ++k)
        if (hist.counts[k] > 0) {
            first = std::min(first, k);
            last = k;
            peak = std::max(peak, hist.counts[k]);
        }
    if (first <= last) {
        const double lo = std::min(hist.from + static_cast<double>(first) * hist.width, 0.95);
        const double hi =
            std::max(hist.from + static_cast<double>(last + 1) * hist.width, fa + 0.05);
        Panel hp = framePanel(p, cell(0, 0), plotText("安全率 F の分布"), lo, hi, 0.0,
                              static_cast<double>(peak), QStringLiteral("F"));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 110, 180));
        for (std::size_t k = first; k <= last; ++k) {
            const double x = hist.from + static_cast<double>(k) * hist.width;
            p.drawRect(
                QRectF(hp.at(x, static_cast<double>(hist.counts[k])), hp.at(x + hist.width, 0.0)));
        }
        p.setBrush(Qt::NoBrush);
        markX(p, hp, 1.0, Qt::red, QStringLiteral("1.0"));
        markX(p, hp, fa, QColor(220, 120, 0), QStringLiteral("Fa"));

        Panel cp = framePanel(p, cell(1, 0), plotText("F の累積分布"), lo, hi, 0.0, 1.0,
                              QStringLiteral("F"));
        QPolygonF line;
        long long sum = hist.below;
        line << cp.at(lo, static_cast<double>(sum) / static_cast<double>(r.stats.withFactor));
        for (std::size_t k = first; k <= last; ++k) {
            sum += hist.counts[k];
            line << cp.at(hist.from + static_cast<double>(k + 1) * hist.width,
                          static_cast<double>(sum) / static_cast<double>(r.stats.withFactor));
        }
        p.setPen(QPen(QColor(70, 110, 180), 2));
        p.drawPolyline(line);
        markX(p, cp, 1.0, Qt::red, QStringLiteral("1.0"));
        markX(p, cp, fa, QColor(220, 120, 0), QStringLiteral("Fa"));
    }

    // Convergence of P(F < Fa) over the number of samples (logarithmic).
    if (!r.convergence.empty()) {
        double top = 0.0;
        for (const ConvergencePoint& c : r.convergence)
            top = std::max(top, c.pBelowAllowable);
        const double x0 =
            std::log10(static_cast<double>(std::max<long long>(r.convergence.front().samples, 1)));
        const double x1 =
            std::log10(static_cast<double>(std::max<long long>(r.convergence.back().samples, 10)));
        Panel vp = framePanel(p, cell(2, 0), plotText("P(F < Fa) の収束"), x0, std::max(x1, x0 + 1),
                              0.0, top > 0 ? top * 1.2 : 1.0, plotText("log10 標本数"));
        QPolygonF line;
        for (const ConvergencePoint& c : r.convergence)
            line << vp.at(std::log10(static_cast<double>(c.samples)), c.pBelowAllowable);
        p.setPen(QPen(QColor(40, 140, 60), 2));
        p.drawPolyline(line);
        for (const QPointF& q : line)
            p.drawEllipse(q, 2.5, 2.5);
    }

    // Tornado (5 % to 95 % of each variable) and spider plots.
    if (!r.sensitivity.empty() && r.meanHasFactor) {
        double lo = r.meanCritical.f, hi = r.meanCritical.f;
        for (const SensitivityCurve& c : r.sensitivity)
            for (const SensitivityPoint& q : c.points)
                if (q.hasFactor) {
                    lo = std::min(lo, q.f);
                    hi = std::max(hi, q.f);
                }
        const double margin = 0.05 * std::max(hi - lo, 1e-6);
        lo -= margin;
        hi += margin;
        std::vector<const SensitivityCurve*> order;
        for (const SensitivityCurve& c : r.sensitivity)
            order.push_back(&c);
        auto span = [](const SensitivityCurve* c) {
            return std::fabs(c->points.back().f - c->points.front().f);
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](auto* a, auto* b) { return span(a) > span(b); });
        const auto n = static_cast<double>(order.size());
        Panel tp = framePanel(p, cell(0, 1), plotText("トルネード図（5 %〜95 %）"), lo, hi, 0.0, n,
                              QStringLiteral("F"), false);
        for (std::size_t i = 0; i < order.size(); ++i) {
            const SensitivityCurve& c = *order[i];
            const double y = n - static_cast<double>(i);
            const double a = c.points.front().f, b = c.points.back().f;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 80, 80));
            p.drawRect(QRectF(tp.at(std::min(a, b), y - 0.2), tp.at(std::max(a, b), y - 0.8)));
            p.setPen(Qt::black);
            p.drawText(tp.at(lo, y - 0.5) + QPointF(2, 4), u8(c.variable));
        }
        p.setBrush(Qt::NoBrush);
        markX(p, tp, r.meanCritical.f, Qt::black, QString());

        Panel sp = framePanel(p, cell(1, 1), plotText("スパイダー図"), 0.0, 1.0, lo, hi,
                              plotText("変数の累積確率"));
        const QColor colors[] = {QColor(70, 110, 180), QColor(200, 80, 80), QColor(40, 140, 60),
                                 QColor(150, 90, 170), QColor(220, 120, 0), QColor(90, 90, 90)};
        for (std::size_t i = 0; i < r.sensitivity.size(); ++i) {
            const SensitivityCurve& c = r.sensitivity[i];
            QPolygonF line;
            for (const SensitivityPoint& q : c.points)
                if (q.hasFactor) line << sp.at(q.probability, q.f);
            const QColor color = colors[i % 6];
            p.setPen(QPen(color, 2));
            p.drawPolyline(line);
            p.drawText(sp.area.topLeft() + QPointF(4, 14 + 13 * static_cast<double>(i)),
                       u8(c.variable));
        }
    }

    // The mechanisms that governed.
    const QRectF mc = cell(2, 1).adjusted(8, 4, -8, -4);
    p.setPen(Qt::black);
    QString text = plotText("支配したすべり面") + QStringLiteral("\n");
    if (r.mechanisms.empty()) text += plotText("（臨界すべり面の評価し直し）");
    for (std::size_t i = 0; i < std::min<std::size_t>(r.mechanisms.size(), 10); ++i) {
        const Mechanism& m = r.mechanisms[i];
        text += u8(cformat("%2zu: %5.1f %%  (%.2f, %.2f) R %.2f  min F %.3f\n", i + 1,
                           100.0 * static_cast<double>(m.count) /
                               static_cast<double>(std::max<long long>(r.stats.withFactor, 1)),
                           m.surface.cx, m.surface.cy, m.surface.rr, m.minF));
    }
    p.drawText(mc, Qt::AlignLeft | Qt::AlignTop, text);
}

ProbabilityWindow::ProbabilityWindow(const SlopeModel& model, std::filesystem::path sectionPath,
                                     QWidget* parent)
    : QWidget(parent, Qt::Window), model_(std::make_unique<SlopeModel>(model)),
      sectionPath_(std::move(sectionPath))
{
    setObjectName(QStringLiteral("ProbabilityWindow"));
    setWindowTitle(tr("確率解析（破壊確率）"));
    auto* layout = new QVBoxLayout(this);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("ProbabilitySummary"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* row = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProbabilityProgress"));
    run_ = new QPushButton(tr("実行"), this);
    run_->setObjectName(QStringLiteral("ProbabilityRun"));
    abort_ = new QPushButton(tr("中止"), this);
    abort_->setObjectName(QStringLiteral("ProbabilityAbort"));
    abort_->setEnabled(false);
    pdf_ = new QPushButton(tr("PDF保存"), this);
    pdf_->setObjectName(QStringLiteral("ProbabilityPdf"));
    pdf_->setEnabled(false);
    row->addWidget(progress_, 1);
    row->addWidget(run_);
    row->addWidget(abort_);
    row->addWidget(pdf_);
    plots_ = new ProbabilityPlots(this);
    layout->addWidget(summary_);
    layout->addLayout(row);
    layout->addWidget(plots_, 1);
    timer_ = new QTimer(this);
    timer_->setInterval(50);
    connect(timer_, &QTimer::timeout, this, [this] { poll(); });
    connect(run_, &QPushButton::clicked, this, [this] { start(); });
    connect(abort_, &QPushButton::clicked, this, [this] { requestAbort(); });
    connect(pdf_, &QPushButton::clicked, this, [this] {
        std::filesystem::path suggested = sectionPath_;
        suggested.replace_extension();
        const QString path = QFileDialog::getSaveFileName(
            this, tr("確率解析の計算書"), QString::fromStdString(suggested.string() + "_prob.pdf"),
            tr("PDF (*.pdf)"));
        if (path.isEmpty()) return;
        QString error;
        if (!savePdf(path, &error)) QMessageBox::warning(this, tr("error"), error);
    });
    summary_->setText(tr("設定ファイル: %1")
                          .arg(QString::fromStdString(sectionSettingsPath(sectionPath_).string())));
}

ProbabilityWindow::~ProbabilityWindow()
{
    if (shared_) shared_->abort.store(true);
    if (thread_.joinable()) thread_.join();
}

bool ProbabilityWindow::start()
{
    if (isRunning()) return false;
    const std::filesystem::path file = sectionSettingsPath(sectionPath_);
    SettingsReadResult read;
    if (given_) {
        read.found = true;
        read.settings.probability = *given_;
    } else {
        read = readSectionSettings(file);
    }
    QString why;
    if (!read.found)
        why = tr("設定ファイル %1 がありません。計算メニューの「確率解析の設定」で確率変数を"
                 "指定するか（設定は断面と一緒に保存されます）、`keltora prob %2 --init` で"
                 "作成できます。")
                  .arg(QString::fromStdString(file.string()),
                       QString::fromStdString(sectionPath_.string()));
    else if (read.error)
        why = u8(read.error->text);
    else if (!read.settings.probability.present)
        why = tr("確率解析の設定がありません。計算メニューの「確率解析の設定」で確率変数を"
                 "指定してください。");
    else if (auto refused = checkProbabilitySettings(*model_, read.settings.probability,
                                                     read.settings.probability.mode))
        why = u8(refused->text);
    if (!why.isEmpty()) {
        summary_->setText(why);
        return false;
    }
    shared_ = std::make_shared<Shared>();
    auto shared = shared_;
    auto model = std::make_shared<SlopeModel>(*model_);
    const ProbabilitySettings settings = read.settings.probability;
    settings_ = settings;
    thread_ = std::thread([shared, model, settings] {
        SharedObserver observer(*shared);
        shared->result = runProbability(*model, settings, probabilityOptions(settings), &observer);
        shared->done.store(true);
    });
    run_->setEnabled(false);
    abort_->setEnabled(true);
    progress_->setValue(0);
    summary_->setText(tr("計算中…"));
    timer_->start();
    return true;
}

void ProbabilityWindow::requestAbort()
{
    if (shared_) shared_->abort.store(true);
}

void ProbabilityWindow::poll()
{
    if (!shared_) return;
    const long long total = shared_->items.load(), done = shared_->itemsDone.load();
    static const char* const phases[] = {QT_TR_NOOP("平均値での計算"), QT_TR_NOOP("感度"),
                                         QT_TR_NOOP("標本")};
    const int phase = std::clamp(shared_->phase.load(), 0, 2);
    progress_->setFormat(tr(phases[phase]) + QStringLiteral(" %v/%m"));
    progress_->setMaximum(
        static_cast<int>(std::min<long long>(std::max<long long>(total, 1), 1 << 30)));
    progress_->setValue(static_cast<int>(std::min<long long>(done, 1 << 30)));
    if (!shared_->done.load()) return;
    timer_->stop();
    thread_.join();
    result_ = std::make_shared<const ProbabilityResult>(std::move(shared_->result));
    run_->setEnabled(true);
    abort_->setEnabled(false);
    pdf_->setEnabled(result_->status == 0);
    showResult();
    emit finished();
}

void ProbabilityWindow::showResult()
{
    const ProbabilityResult& r = *result_;
    QString text;
    if (r.status != 0) {
        for (const Message& m : r.messages)
            text += u8(m.text) + QStringLiteral("\n");
        summary_->setText(text);
        plots_->setResult(nullptr);
        return;
    }
    const FactorStatistics& s = r.stats;
    text +=
        u8(cformat("%s / %s / 標本 %lld%s / 種 %llu\n",
                   r.options.mode == ProbabilityMode::FreshSearch ? "標本ごとに探索"
                                                                  : "臨界すべり面の評価し直し",
                   r.options.sampling == Sampling::MonteCarlo ? "モンテカルロ法" : "ラテン超方格法",
                   s.evaluated, r.completed ? "" : "（中断：途中までの結果）", r.options.seed));
    if (r.meanHasFactor) text += u8(cformat("平均値での F = %.4f\n", r.meanCritical.f));
    text += u8(cformat("F の平均 %.4f  標準偏差 %.4f  P(F < 1) = %.5f  P(F < Fa) = %.5f (Fa = "
                       "%.3f)\nβ = %.3f（正規） %.3f（対数正規）  安全率の得られない標本 %lld\n",
                       s.mean, s.sd, s.pBelowOne, s.pBelowAllowable, r.allowable, s.betaNormal,
                       s.betaLognormal, s.withoutFactor));
    for (const Message& m : r.messages)
        text += u8(m.text) + QStringLiteral("\n");
    summary_->setText(text);
    plots_->setResult(result_);
}

namespace {

// The inputs of the report: each variable with its distribution and where it acts.
QString inputLines(const ProbabilitySettings& s)
{
    QString out;
    for (const RandomVariable& v : s.variables) {
        std::string line = v.name + ": " + distributionKey(v.distribution);
        switch (v.distribution) {
        case Distribution::Normal:
        case Distribution::Lognormal: line += cformat(" mean %.6g sd %.6g", v.mean, v.sd); break;
        case Distribution::Uniform: line += cformat(" min %.6g max %.6g", v.min, v.max); break;
        case Distribution::Triangular:
            line += cformat(" min %.6g mode %.6g max %.6g", v.min, v.mode, v.max);
            break;
        }
        if (v.lower) line += cformat(" lower %.6g", *v.lower);
        if (v.upper) line += cformat(" upper %.6g", *v.upper);
        std::string where;
        for (const BlockVariables& b : s.blocks)
            for (const auto& [param, name] : b.variables)
                if (name == v.name)
                    where += cformat(" block %d %s", b.block, blockParameterKey(param));
        if (s.section.seismicCoefficient == v.name) where += " seismic";
        for (int i = 0; i < 3; ++i) {
            const auto k = static_cast<std::size_t>(i);
            if (s.section.surchargeQ1[k] == v.name) where += cformat(" surcharge %d q1", i + 1);
            if (s.section.surchargeQ2[k] == v.name) where += cformat(" surcharge %d q2", i + 1);
            if (s.section.forceH[k] == v.name) where += cformat(" force %d", i + 1);
        }
        out += u8(line + "  →" + where) + QStringLiteral("\n");
    }
    for (const BlockVariables& b : s.blocks)
        if (b.c0PhiCorrelation != 0.0)
            out += u8(cformat("block %d: C0–φ correlation %.3g\n", b.block, b.c0PhiCorrelation));
    return out;
}

} // namespace

bool ProbabilityWindow::savePdf(const QString& path, QString* error) const
{
    if (!result_ || result_->status != 0) {
        if (error) *error = tr("保存する結果がありません。");
        return false;
    }
    const ProbabilityResult& r = *result_;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(tr("確率解析"));
        writer.setCreator(QStringLiteral("keltora-gui"));
        writer.setResolution(96); // the screen's scale: the plots' margins are in pixels
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                         QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter));
        QPainter p;
        if (!p.begin(&writer)) {
            if (error) *error = tr("PDF を作れませんでした。");
            return false;
        }
        const QRectF page(0, 0, writer.width(), writer.height());
        QFont title = p.font();
        title.setPointSizeF(14);
        QFont body = p.font();
        body.setPointSizeF(9);
        p.setFont(title);
        p.drawText(
            QRectF(page.left(), page.top(), page.width(), 30), Qt::AlignLeft,
            tr("確率解析（破壊確率）  %1").arg(QString::fromStdString(sectionPath_.string())));
        p.setFont(body);
        QString text = summary_->text() + QStringLiteral("\n") + tr("確率変数") +
                       QStringLiteral("\n") + inputLines(settings_) + QStringLiteral("\n") +
                       tr("感度（各変数の 5/10/25/50/75/90/95 % の値で、ほかは平均）") +
                       QStringLiteral("\n");
        for (const SensitivityCurve& c : r.sensitivity) {
            std::string line = "  " + c.variable + ":";
            for (const SensitivityPoint& q : c.points)
                line += q.hasFactor ? cformat("  %.4f", q.f) : std::string("  -");
            text += u8(line) + QStringLiteral("\n");
        }
        p.drawText(page.adjusted(0, 36, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
        writer.newPage();
        paintProbabilityPlots(p, page, r);
        p.end();
    }
    const QByteArray bytes = buffer.data();
    if (auto failed = writeFileAtomically(
            path.toStdString(),
            std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())))) {
        if (error) *error = u8(*failed);
        return false;
    }
    return true;
}

void showProbabilityWindow(MainWindow& window)
{
    const Document& doc = window.sectionDocument().document();
    const std::filesystem::path path = doc.dataPath();
    const ProbabilitySettings& settings = doc.settings().probability;
    if (!settings.present && !doc.settingsError()) {
        window.showMessage(
            {"確率解析の設定がありません。計算メニューの「確率解析の設定」で確率変数を指定して"
             "ください。",
             "メッセージ"});
        return;
    }
    // A section that did not read as written gives a probability only when the user says so.
    const QStringList& lost = window.lostDataLines();
    if (!lost.isEmpty() &&
        window.asker().askDefaultNo(
            QObject::tr("確認"),
            QObject::tr("ファイルの読み込みでデータが失われています。このまま計算しますか？") +
                QStringLiteral("\n\n") + lost.mid(0, 10).join(QLatin1Char('\n'))) != Answer::Yes)
        return;
    auto* w = new ProbabilityWindow(window.sectionDocument().model(), path, &window);
    if (settings.present) w->setSettings(settings);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->resize(1000, 760);
    w->show();
    w->start();
}

} // namespace keltora::ui
