// keltora-gui: the main window, optionally opening a section file given on the command line.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <array>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "analysis/calculation.h"
#include "analysis/comparison_methods.h"
#include "ui/circle_check.h"
#include "ui/comparison_search.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/recovery_keeper.h"

int main(int argc, char** argv)
{
    // The application object must exist before the parser processes the arguments and before any
    // widget is made.
    QApplication app(argc, argv);
    // Numbers in files and formats are written by locale-independent code; the C library
    // follows the environment for everything else.
    std::setlocale(LC_ALL, "");
    // The order matters: LC_ALL from the environment also sets the numeric category, so resetting
    // that category afterwards keeps '.' as the decimal point for printf and strtod.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("keltora-gui"));
    // The version comes from a macro given at build time; --version prints it.
    QApplication::setApplicationVersion(QStringLiteral(KELTORA_VERSION));
    // Without the translation files Qt's buttons stay English; the program runs all the same.
    keltora::ui::installQtTranslations(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("KELTORA main window"));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE.SDW"), QStringLiteral("section file to open"),
                                 QStringLiteral("[FILE.SDW]"));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("save a picture of the window to FILE and quit"),
                                  QStringLiteral("FILE"));
    QCommandLineOption size(QStringLiteral("size"),
                            QStringLiteral("window size WxH instead of maximised"),
                            QStringLiteral("WxH"));
    QCommandLineOption trigger(
        QStringLiteral("action"),
        QStringLiteral("trigger the command NAME (objectName) after opening; "
                       "may be repeated"),
        QStringLiteral("NAME"));
    QCommandLineOption calculate(
        QStringLiteral("calculate"),
        QStringLiteral("calculate the opened section at once, without message boxes (scripted "
                       "pictures); the messages go to the standard error"));
    QCommandLineOption compareSearch(
        QStringLiteral("compare-search"),
        QStringLiteral("search the opened section by the comparison method KEY (spencer, "
                       "mp-constant, mp-halfsine, janbu, janbu-corrected, bishop-textbook) at "
                       "once, after --calculate, without message boxes"),
        QStringLiteral("KEY"));
    QCommandLineOption checkCircle(
        QStringLiteral("check-circle"),
        QStringLiteral("enter the circle check mode and fix the circle X,Y,R (scripted pictures; "
                       "with --screenshot its panel goes to FILE with _panel before the suffix)"),
        QStringLiteral("X,Y,R"));
    parser.addOption(calculate);
    parser.addOption(compareSearch);
    parser.addOption(checkCircle);
    parser.addOption(screenshot);
    parser.addOption(size);
    parser.addOption(trigger);
    // process() handles --help and --version itself and ends the program on an unknown option,
    // before any window exists.
    parser.process(app);

    // The current directory at start becomes the window's start directory, which later serves as
    // the calculation's work folder.
    const std::filesystem::path start = std::filesystem::current_path();
    keltora::ui::MainWindow window(start);
    if (parser.isSet(size)) {
        // For example, "800x600" gives 800 by 600. Text that does not split into exactly two parts
        // keeps the default size but still shows the window unmaximised, and non-numeric parts
        // give 0 from toInt.
        const QStringList wh = parser.value(size).split(QLatin1Char('x'));
        if (wh.size() == 2) window.resize(wh[0].toInt(), wh[1].toInt());
        window.show();
    } else {
        window.showMaximized();
    }
    // In order, once the event loop runs: open the file, calculate, trigger the commands.
    const QStringList files = parser.positionalArguments();
    const QString file = files.isEmpty() ? QString() : files.front();
    const QStringList actions = parser.values(trigger);
    const bool calc = parser.isSet(calculate);
    const std::optional<keltora::ComparisonMethod> comparison =
        parser.isSet(compareSearch)
            ? keltora::comparisonMethodFromKey(parser.value(compareSearch).toStdString())
            : std::nullopt;
    // An unknown method key ends the program with status 2 before the event loop runs.
    if (parser.isSet(compareSearch) && !comparison) {
        std::fprintf(stderr, "keltora-gui: unknown comparison method %s\n",
                     parser.value(compareSearch).toLocal8Bit().constData());
        return 2;
    }
    std::optional<std::array<double, 3>> circle;
    if (parser.isSet(checkCircle)) {
        // For example, "10,20,5" gives {10, 20, 5}. ok turns false if there are not three parts or
        // if a part does not parse, and the loop stops at the first failure.
        const QStringList xyr = parser.value(checkCircle).split(QLatin1Char(','));
        bool ok = xyr.size() == 3;
        std::array<double, 3> v{};
        for (int i = 0; ok && i < 3; ++i)
            v[static_cast<std::size_t>(i)] = xyr[i].toDouble(&ok);
        if (!ok) {
            std::fprintf(stderr, "keltora-gui: --check-circle expects X,Y,R\n");
            return 2;
        }
        circle = v;
    }
    // A zero timer runs once the event loop starts, after the window is shown. Everything is
    // captured by value except the window, which lives until app.exec returns.
    QTimer::singleShot(0, &window, [&window, file, actions, calc, comparison, circle] {
        // The work of a run that crashed or was killed comes first.
        window.recovery().offerLeftBehind();
        // A relative file name is resolved against the current directory.
        if (!file.isEmpty()) window.openFile(QDir::current().absoluteFilePath(file));
        if (calc) {
            keltora::CalcOptions options;
            options.workDir = window.startDirectory();
            // The calculation runs straight on the document, without message boxes; notifyReplaced
            // then lets the views pick up the new results.
            const keltora::CalcOutcome outcome =
                keltora::runCalculation(window.sectionDocument().document(), options);
            for (const keltora::Message& m : outcome.messages)
                std::fprintf(stderr, "[%s] %s\n", m.caption.c_str(), m.text.c_str());
            window.sectionDocument().notifyReplaced();
        }
        // Commands are found by type among the window's children; if one is not found, its option
        // is silently skipped.
        if (comparison)
            if (auto* search = window.findChild<keltora::ui::ComparisonSearchCommand*>())
                search->runNow(*comparison);
        for (const QString& name : actions)
            if (QAction* a = window.action(name)) a->trigger();
        if (circle)
            if (auto* check = window.findChild<keltora::ui::CircleCheckCommand*>()) {
                const auto [x, y, r] = *circle;
                // The first click fixes the centre, and the second click at the point straight
                // below sets the radius. For example, 10,20,5 clicks at (10, 20) and then at (10,
                // 15).
                check->enter();
                check->leftClick({x, y});
                check->mouseMove({x, y - r});
                check->leftClick({x, y - r});
            }
    });
    if (parser.isSet(screenshot)) {
        const QString target = parser.value(screenshot);
        // The picture is taken after a fixed 1.5 s, whether or not the work queued above has
        // finished.
        QTimer::singleShot(1500, &window, [&window, target] {
            window.grab().save(target);
            if (auto* check = window.findChild<keltora::ui::CircleCheckCommand*>())
                if (check->panel().isVisible()) {
                    const QFileInfo info(target);
                    // For example, "out/pic.png" also gives "out/pic_panel.png".
                    check->panel().grab().save(info.path() + QStringLiteral("/") +
                                               info.completeBaseName() + QStringLiteral("_panel.") +
                                               info.suffix());
                }
            // Quitting through exit skips closeEvent, so there is no discard question, and the
            // settings are written here instead.
            window.writeSettingsOnce();
            QApplication::exit(0);
        });
    }
    return app.exec();
}
