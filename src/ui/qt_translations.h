// Qt's own texts in Japanese: the buttons of message boxes (はい/いいえ/キャンセル), the file
// and print dialogs, the context menus of edit boxes, loaded from Qt's translation files.
#pragma once

#include <QString>

class QCoreApplication;

namespace keltora::ui {

// Installs Qt's Japanese translations (qtbase_ja.qm from Qt's translations folder, or from
// `folder` when given) into `app`. False when the file is missing (Debian package
// qt6-translations-l10n not installed): Qt's texts then stay English, nothing else changes.
bool installQtTranslations(QCoreApplication& app, const QString& folder = QString());

// Removes what installQtTranslations installed (tests).
void removeQtTranslations(QCoreApplication& app);

} // namespace keltora::ui
