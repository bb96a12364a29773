// Shared pieces of the main window tests.
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTimer>

namespace keltora::test {

QApplication& guiApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "keltora_gui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

namespace {
// The application exists before any suite of the binary asks for its own kind.
class GuiEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { guiApp(); }
};
[[maybe_unused]] ::testing::Environment* const kGuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);
} // namespace

ui::Answer ScriptedAsker::ask(const QString&, const QString& text, bool withCancel)
{
    questions.push_back(text);
    if (answers.empty()) return withCancel ? ui::Answer::Cancel : ui::Answer::No;
    const ui::Answer a = answers.front();
    answers.pop_front();
    return a;
}

QString ScriptedAsker::openFileName(const QString& title, const QString&, const QString&)
{
    fileDialogTitles.push_back(title);
    if (files.empty()) return {};
    const QString f = files.front();
    files.pop_front();
    return f;
}

QString ScriptedAsker::saveFileName(const QString& title, const QString& directory,
                                    const QString& filter, const QString&)
{
    return openFileName(title, directory, filter);
}

WindowFixture::WindowFixture(bool doCreate)
{
    guiApp();
    if (doCreate) create();
}

void WindowFixture::create(int width, int height)
{
    // Recovery copies go into the fixture's own state folder, never the user's.
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString((start.path() / "state").string()));
    // So does the program's own settings file (the live preview switch).
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((start.path() / "config").string()));
    window = std::make_unique<ui::MainWindow>(start.path());
    window->setAsker(&asker);
    window->resize(width, height);
    window->show();
    QApplication::processEvents();
}

std::filesystem::path WindowFixture::copyExample(const std::string& example,
                                                 const std::string& name) const
{
    const std::filesystem::path target = start.path() / name;
    std::filesystem::copy_file(examplesDir() / example, target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

QString openWith(ui::MainWindow& w, const char* command,
                 const std::function<void(QDialog&)>& answer)
{
    QString form;
    // The timer dies with `guard` when the command opened no dialog: it must never fire in a
    // later test with references to this call's dead locals.
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        form = d->objectName();
        answer(*d);
        if (d->isVisible()) d->reject();
    });
    QAction* a = w.action(QString::fromLatin1(command));
    EXPECT_TRUE(a && a->isEnabled()) << command;
    if (a) a->trigger();
    return form;
}

} // namespace keltora::test
