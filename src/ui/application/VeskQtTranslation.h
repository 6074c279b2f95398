#pragma once

#include <QString>
#include <QTranslator>

#include <memory>

namespace Kvarn::inline Framework {

/// Loads Qt's own translation of its standard texts (buttons "Oui", "Non",
/// "Annuler"..., input and file dialogs) for `language`, from the resource
/// "qtbase_<language>.qm" that the build compiles into the program (French
/// only), and installs it in the running application. In French, the texts
/// that Qt's own French lacks are ours (QtFrenchSupplement). It stays installed
/// while the returned translator lives: free it before the application
/// object of Qt. nullptr when there is no application yet or no translation
/// of that language.
std::unique_ptr<QTranslator> InstallQtTranslation(const QString& language = QStringLiteral("fr"));

/// Our French for a text of Qt that Qt's own French lacks (the file
/// dialog's "Folder" as a file's type...): empty for any other.
QString QtFrenchSupplement(const char* context, const char* sourceText);

/// The resource folder of those files.
QString QtTranslationsFolder();

}  // namespace Kvarn::Framework
