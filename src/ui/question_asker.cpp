// Message boxes and file dialogs of the main window.
#include "ui/question_asker.h"

#include <QFileDialog>
#include <QMessageBox>

namespace keltora::ui {

Answer DialogAsker::ask(const QString& caption, const QString& text, bool withCancel)
{
    // With withCancel the box has three buttons and Esc picks Cancel; without it there are only
    // Yes and No. Either way Yes is the default button.
    QMessageBox box(QMessageBox::Question, caption, text,
                    withCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                               : QMessageBox::Yes | QMessageBox::No,
                    parent_);
    box.setDefaultButton(QMessageBox::Yes);
    if (withCancel) box.setEscapeButton(QMessageBox::Cancel);
    // Any result other than Yes or No goes to the default branch. That branch gives Cancel only
    // when Cancel was offered and No otherwise, so a two-button question never returns Cancel.
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return withCancel ? Answer::Cancel : Answer::No;
    }
}

Answer DialogAsker::askDefaultNo(const QString& caption, const QString& text)
{
    // Enter and Esc both give No here, so only a click on Yes returns Yes.
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No,
                    parent_);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

void DialogAsker::tell(const Message& message)
{
    const QString caption = QString::fromStdString(message.caption);
    // The icon depends on the caption, which is also the box's title. Only the exact captions
    // error, ERROR and break get the warning icon; any other caption gets the information icon.
    const QMessageBox::Icon icon =
        message.caption == "error" || message.caption == "ERROR" || message.caption == "break"
            ? QMessageBox::Warning
            : QMessageBox::Information;
    QMessageBox box(icon, caption, QString::fromStdString(message.text), QMessageBox::Ok, parent_);
    box.exec();
}

void DialogAsker::warn(const Message& message)
{
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(message.caption),
                    QString::fromStdString(message.text), QMessageBox::Ok, parent_);
    box.exec();
}

QString DialogAsker::openFileName(const QString& title, const QString& directory,
                                  const QString& filter)
{
    return QFileDialog::getOpenFileName(parent_, title, directory, filter);
}

QString DialogAsker::saveFileName(const QString& title, const QString& directory,
                                  const QString& filter, const QString& defaultSuffix)
{
    // A dialog object is used rather than the static helper so that the default suffix can be set.
    // A name typed without a suffix then gets defaultSuffix appended.
    QFileDialog dialog(parent_, title, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(defaultSuffix);
    // An empty text means the user cancelled or chose nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

} // namespace keltora::ui
