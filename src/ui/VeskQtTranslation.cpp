/*
 * Installs a translation file of Qt in the application and hands its translator to the caller; on
 * failure the translator is freed on return and null comes back.
 */
#include "VeskQtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace Morvex {

QString QtTranslationsFolder() { return QLibraryInfo::path(QLibraryInfo::TranslationsPath); }

std::unique_ptr<QTranslator> InstallQtTranslation(const QString& language) {
  if (!QCoreApplication::instance()) return nullptr;
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + language, QtTranslationsFolder())) return nullptr;
  if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
  return translator;
}

}  // namespace Morvex
