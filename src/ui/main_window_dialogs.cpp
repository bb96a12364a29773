// The dialog commands of the main window: conditions, circle and line settings, drawing
// and display settings, table editors, the DXF import. Wired here so that merges stay apart.
#include <QAction>
#include <QObject>

#include "ui/calc_conditions_dialog.h"
#include "ui/cohesion_line_dialog.h"
#include "ui/dialog_host.h"
#include "ui/display_settings_dialog.h"
#include "ui/draw_settings_dialog.h"
#include "ui/dxf_import_dialog.h"
#include "ui/main_window.h"
#include "ui/point_table_dialog.h"
#include "ui/question_asker.h"
#include "ui/section_document.h"
#include "ui/sheet_pile_dialog.h"
#include "ui/slip_settings_dialog.h"

namespace keltora::ui {

namespace {

// The window as the dialogs see it. A child of the window.
class WindowDialogs final : public QObject, public DialogHost {
  public:
    explicit WindowDialogs(MainWindow& window) : QObject(&window), window_(window)
    {
        setObjectName(QStringLiteral("WindowDialogs"));
    }

    // ---- DialogHost
    QSize windowSize(int entry) const override { return window_.settings().windowSize(entry); }
    void rememberWindowSize(int entry, QSize size) override
    {
        window_.settings().rememberWindowSize(entry, size);
    }
    void tell(const Message& message) override { window_.showMessage(message); }
    bool confirmLostData(const QString& what, const MessageList& warnings) override
    {
        QString text =
            tr("%1の読み込みでデータが失われています。このまま取り込みますか？").arg(what);
        for (const Message& w : warnings)
            text += QStringLiteral("\n") + QString::fromStdString(w.text);
        return window_.asker().askDefaultNo(tr("確認"), text) == Answer::Yes;
    }
    QString openFileName(const QString& title, const QString& filter) override
    {
        return window_.asker().openFileName(title, window_.settings().dataDirectory(), filter);
    }
    QString dataDirectory() const override { return window_.settings().dataDirectory(); }
    void setDataDirectory(const QString& directory) override
    {
        window_.settings().setDataDirectory(directory);
    }
    void redraw(int variant) override { window_.redraw(variant); }
    void fitAll() override { window_.fitAll(); }
    void setDrawPreview(std::function<void(SlopeModel&)> preview) override
    {
        window_.setDrawPreview(std::move(preview));
    }

  private:
    MainWindow& window_;
};

WindowDialogs& windowDialogs(MainWindow& window)
{
    auto* w = window.findChild<WindowDialogs*>(QStringLiteral("WindowDialogs"),
                                               Qt::FindDirectChildrenOnly);
    return w ? *w : *new WindowDialogs(window);
}

} // namespace

DialogHost& MainWindow::dialogHost()
{
    return windowDialogs(*this);
}

EditDocument& MainWindow::dialogDocument()
{
    return document_->edit();
}

void MainWindow::wireDialogs()
{
    auto wire = [this](const char* name, std::function<void()> run) {
        QAction* a = action(QString::fromLatin1(name));
        if (!a) return;
        a->setEnabled(true);
        a->setStatusTip(QString());
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    };
    wire("CalSet", [this] {
        CalcConditionsDialog d(dialogDocument(), dialogHost(), this);
        d.exec();
    });
    wire("CirSet", [this] { openSlipSettingsDialog(dialogDocument(), dialogHost(), this); });
    wire("DrawSet", [this] {
        DrawSettingsDialog d(dialogDocument(), dialogHost(), this);
        d.exec();
    });
    wire("DispSet", [this] {
        DisplaySettingsDialog d(dialogDocument(), dialogHost(), this);
        d.exec();
    });
    wire("Nen", [this] {
        CohesionLineDialog d(dialogDocument(), dialogHost(), this);
        d.exec();
    });
    wire("Yaita", [this] {
        SheetPileDialog d(dialogDocument(), dialogHost(), this);
        d.exec();
    });
    wire("XYEdit", [this] {
        PointTableDialog d(dialogDocument(), dialogHost(), this);
        d.exec();
    });
    wire("LNEdit", [this] {
        LineTableDialog d(dialogDocument(), dialogHost(), this);
        d.exec();
    });
    wire("Dxf", [this] {
        runDxfImportCommand(
            dialogDocument(), dialogHost(),
            [this](const QString& question) {
                return asker().ask(tr("確認"), question, false) == Answer::Yes;
            },
            this);
    });
}

} // namespace keltora::ui
