// Loading Qt's Japanese translations.
#include "ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace keltora::ui {

namespace {
// One translator for the run, owned by the application once installed.
QTranslator* installed = nullptr;
} // namespace

bool installQtTranslations(QCoreApplication& app, const QString& folder)
{
    removeQtTranslations(app);
    const QString from =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto* translator = new QTranslator(&app);
    // The program's texts are Japanese whatever the system's language, so are Qt's.
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), from)) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    installed = translator;
    return true;
}

void removeQtTranslations(QCoreApplication& app)
{
    if (!installed) return;
    app.removeTranslator(installed);
    delete installed;
    installed = nullptr;
}

} // namespace keltora::ui
