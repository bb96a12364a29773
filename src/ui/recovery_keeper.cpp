// Recovery copies of the main window's document.
#include "ui/recovery_keeper.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include "ui/main_window.h"

namespace keltora::ui {

namespace fs = std::filesystem;

// The keeper is a child of the window and dies with it. The store is keyed by this process's id.
// The timer starts at once and calls writeIfUnsaved every kIntervalMs, which is every 180000 ms.
RecoveryKeeper::RecoveryKeeper(MainWindow& window)
    : QObject(&window), window_(window),
      store_(defaultFolder(), static_cast<long>(QCoreApplication::applicationPid()))
{
    timer_ = new QTimer(this);
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, [this] { writeIfUnsaved(); });
    timer_->start();
}

RecoveryKeeper::~RecoveryKeeper()
{
    store_.remove();
}

fs::path RecoveryKeeper::defaultFolder()
{
    // A relative XDG_STATE_HOME is ignored. With /s the folder is /s/keltora. With no usable value
    // it is the recovery subfolder of the application data folder, and the temporary folder only
    // when that folder is unknown.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && fs::path(state.toStdString()).is_absolute())
        return fs::path(state.toStdString()) / "keltora";
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (!data.isEmpty()) return fs::path(data.toStdString()) / "recovery";
    return fs::temp_directory_path() / "keltora-recovery";
}

bool RecoveryKeeper::writeIfUnsaved()
{
    const SectionDocument& doc = window_.sectionDocument();
    if (doc.model().modified <= 0) {
        store_.remove();
        return false;
    }
    if (doc.revision() == writtenRevision_ && store_.hasCopy()) return true;
    // A copy that cannot be written is no reason to interrupt the user's work.
    if (store_.write(doc.model(), doc.document().dataPath())) return false;
    // This line is reached only when write returned zero. A failure leaves writtenRevision_
    // unchanged, so the next timer tick tries again.
    writtenRevision_ = doc.revision();
    return true;
}

void RecoveryKeeper::remove()
{
    store_.remove();
    // All ones matches no revision, so the next writeIfUnsaved writes a fresh copy.
    writtenRevision_ = ~quint64{0};
}

bool RecoveryKeeper::offerLeftBehind()
{
    // processAlive decides which copies belong to ended runs. Every copy asked about is discarded
    // below, whether it was restored, declined or unreadable.
    std::vector<RecoveryCopy> copies = store_.leftBehind(processAlive);
    bool restored = false;
    // Newest first; once one is restored the older ones stay for the next start.
    for (auto it = copies.rbegin(); it != copies.rend() && !restored; ++it) {
        {
            QString text = tr("前回異常終了した時の編集内容があります。復元しますか？");
            if (!it->originalPath.empty())
                text += QStringLiteral("\n") + QString::fromStdString(it->originalPath);
            if (window_.asker().ask(tr("確認"), text, false) == Answer::Yes) {
                // The restore goes into a copy of the current model, so the window's document is
                // replaced only when restoreRecovery returns 0.
                auto model = std::make_unique<SlopeModel>(window_.sectionDocument().model());
                MessageList warnings;
                if (restoreRecovery(*it, *model, &warnings) == 0) {
                    window_.restoreDocument(*model, QString::fromStdString(it->originalPath));
                    if (!warnings.empty()) window_.showMessages(warnings);
                    restored = true;
                } else {
                    window_.showMessage({"復元用の控えを読み込めませんでした。", "error"});
                }
            }
        }
        discardRecovery(*it);
    }
    // The restored work is unsaved: it has its copy at once.
    if (restored) writeIfUnsaved();
    return restored;
}

} // namespace keltora::ui
