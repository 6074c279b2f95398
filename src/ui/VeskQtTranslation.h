#pragma once

#include <QString>
#include <QTranslator>

#include <memory>

namespace Morvex {

/// Loads Qt's own translation of its standard texts (buttons "Oui", "Non",
/// "Annuler"..., input and file dialogs) for `language`, from the file
/// "qtbase_<language>.qm" of Qt's translations folder, and installs it in the
/// running application. It stays installed while the returned translator
/// lives: free it before the application object of Qt. nullptr when there
/// is no application yet or the file is missing or unreadable.
std::unique_ptr<QTranslator> InstallQtTranslation(const QString& language = QStringLiteral("fr"));

/// Where that file is looked for.
QString QtTranslationsFolder();

}  // namespace Morvex
