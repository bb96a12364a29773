// The factor of safety while editing, in the main window.
#include "ui/live_preview_runner.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QThread>

#include <algorithm>

#include "edit/view_transform.h"
#include "ui/main_window.h"

namespace keltora::ui {

namespace {
// Read in the constructor and written by the toggle handler; both use the same settings file, so
// the switch survives restarts.
constexpr const char* kSettingKey = "display/livePreview";
const QColor kSurfaceColour(180, 130, 255); // violet: apart from the comparison search's orange
} // namespace

// The saved state checks the action before its toggled signal is connected, so restoring it
// neither calls setEnabled nor writes the file back. When the key is absent the preview defaults
// to on. The menu entry is added only if a menu with that object name exists.
LivePreviewRunner::LivePreviewRunner(MainWindow& window) : QObject(&window), window_(window)
{
    panel_ = new QLabel(&window);
    panel_->setObjectName(QStringLiteral("PreviewPanel"));
    panel_->setFrameShape(QFrame::StyledPanel);
    panel_->setFrameShadow(QFrame::Sunken);
    panel_->setMinimumWidth(210);
    window.statusBar()->addPermanentWidget(panel_);

    toggle_ = new QAction(tr("試算の表示(&L)"), this);
    toggle_->setObjectName(QStringLiteral("LivePreview"));
    toggle_->setCheckable(true);
    toggle_->setStatusTip(tr("編集のたびに安全率を試算して表示します(計算結果にはなりません)"));
    if (QMenu* view = window.menu(QStringLiteral("ViewMenu"))) {
        view->addSeparator();
        view->addAction(toggle_);
    }
    const QSettings settings(settingsFile(), QSettings::IniFormat);
    enabled_ = settings.value(QString::fromLatin1(kSettingKey), true).toBool();
    toggle_->setChecked(enabled_);
    connect(toggle_, &QAction::toggled, this, [this](bool on) {
        setEnabled(on);
        QSettings s(settingsFile(), QSettings::IniFormat);
        s.setValue(QString::fromLatin1(kSettingKey), on);
    });
    show();
}

LivePreviewRunner::~LivePreviewRunner()
{
    // A running worker is asked to stop and then joined, so its thread never outlives this object.
    if (cancel_) cancel_->store(true);
    if (worker_.joinable()) worker_.join();
}

QString LivePreviewRunner::settingsFile()
{
    // The environment folder counts only when it is set and absolute. A relative or empty value
    // falls back to Qt's generic config location.
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + QStringLiteral("/keltora/keltora-gui.ini");
}

void LivePreviewRunner::setEnabled(bool on)
{
    // A direct call with a value that differs from the action only changes the check state. The
    // toggled handler then calls back with matching values, so the work below runs once, and the
    // setting is written only by that handler.
    if (toggle_->isChecked() != on) {
        toggle_->setChecked(on); // comes back here through toggled
        return;
    }
    enabled_ = on;
    // The worker is not joined here. finished() joins it later and does not restart, because
    // enabled_ is now false. Clearing last_ makes paint and the panel show nothing stale.
    if (!on) {
        if (cancel_) cancel_->store(true);
        pending_ = false;
        last_.reset();
    } else {
        schedule();
    }
    show();
    emit updated();
}

void LivePreviewRunner::setModelSource(std::function<std::unique_ptr<SlopeModel>()> source)
{
    source_ = std::move(source);
}

void LivePreviewRunner::schedule()
{
    // At most one worker runs at a time. Edits made during a run only set the cancel flag and
    // pending_ again, so three edits during one run lead to one restart when that run's finished()
    // arrives.
    if (!enabled_) return;
    if (running()) {
        // The run under way is for a section that no longer exists.
        cancel_->store(true);
        pending_ = true;
        show();
        return;
    }
    start();
}

void LivePreviewRunner::start()
{
    // Without a source, the document's model is copied. A source that returns null skips the run,
    // leaving no worker and no flag change.
    std::unique_ptr<SlopeModel> model =
        source_ ? source_() : std::make_unique<SlopeModel>(window_.sectionDocument().model());
    if (!model) return;
    // Each run gets its own flag. The lambda holds its own shared pointer, so the flag outlives a
    // later replacement of cancel_.
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    ++started_;
    // One core is left to the window, so that editing stays fluid while the search runs.
    const int threads = std::max(1, QThread::idealThreadCount() - 1);
    // start is reached only when no worker is joinable: schedule checks running(), and finished
    // joins first. Assigning a new std::thread requires that.
    worker_ = std::thread([this, model = std::move(model), cancel = cancel_, threads] {
        // The result lives in a shared pointer so the queued lambda can carry it to the GUI thread
        // by copying the pointer.
        auto result = std::make_shared<PreviewResult>(runPreview(*model, *cancel, threads));
        // Dropped by Qt when the window (and this object) are gone by then.
        QMetaObject::invokeMethod(
            this, [this, result] { finished(result); }, Qt::QueuedConnection);
    });
    show();
}

void LivePreviewRunner::finished(std::shared_ptr<PreviewResult> result)
{
    // Joining first makes running() false, so the restart below can assign worker_ again.
    if (worker_.joinable()) worker_.join();
    // A result is kept only if no edit arrived meanwhile and the run was not cancelled. A
    // cancelled run while disabled counts as superseded but is not restarted.
    if (pending_ || result->cancelled) {
        ++superseded_;
        pending_ = false;
        if (enabled_) start();
    } else {
        last_ = *result;
    }
    show();
    emit updated();
}

QString LivePreviewRunner::panelText() const
{
    return QString::fromStdString(previewPanelText(last_, running()));
}

void LivePreviewRunner::show()
{
    panel_->setVisible(enabled_);
    panel_->setText(panelText());
    // The tooltip carries the reason only when the last result has no factor of safety.
    panel_->setToolTip(last_ && !last_->f ? QString::fromStdString(last_->why) : QString());
}

void LivePreviewRunner::paint(QPainter& painter, const ViewTransform& view) const
{
    // Drawing needs a result with a factor and at least two surface points to form a line.
    if (!enabled_ || !last_ || !last_->f || last_->surface.size() < 2) return;
    // While the calculation's results are valid for the section, its critical surface is
    // drawn; the same surface dashed over it would only hide it.
    if (window_.sectionDocument().hasValidResults()) return;
    QPen pen(kSurfaceColour, 2, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPolygonF line;
    // Each surface point is mapped from world to screen coordinates through the view transform.
    for (Point2 p : last_->surface)
        line << QPointF(view.screenX(p.x), view.screenY(p.y));
    painter.drawPolyline(line);
    // Antialiasing is switched back off so later drawing with the same painter is unchanged.
    painter.setRenderHint(QPainter::Antialiasing, false);
}

} // namespace keltora::ui
