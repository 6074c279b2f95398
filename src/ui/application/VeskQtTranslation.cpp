#include "VeskQtTranslation.h"

#include <QCoreApplication>

// Outside any namespace, as Qt's resource registration needs.
static void RegisterQtTranslationResources() { Q_INIT_RESOURCE(kvarn_qt_translations); }

namespace Kvarn::inline Framework {

QString QtTranslationsFolder() { return QStringLiteral(":/translations"); }

std::unique_ptr<QTranslator> InstallQtTranslation(const QString& language) {
  if (!QCoreApplication::instance()) return nullptr;
  // Registering again is harmless: Qt keeps each resource once.
  RegisterQtTranslationResources();
  auto translator = std::make_unique<QTranslator>();
  if (!translator->load(QStringLiteral("qtbase_") + language, QtTranslationsFolder())) return nullptr;
  if (!QCoreApplication::installTranslator(translator.get())) return nullptr;
  return translator;
}

}  // namespace Kvarn::Framework
