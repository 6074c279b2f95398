#include "VeskUiServices.h"

#include "KVWait.h"
#include "VeskException.h"
#include "VeskInstallerUpdates.h"
#include "VeskQtTranslation.h"
#include "VeskWidgetDialogs.h"

#include <QCoreApplication>

namespace Kvarn::inline Framework {
namespace {

// The language of Qt's translation that a resource of the controls' texts
// names; empty for a resource this library does not know.
QString LanguageOfResource(const QString& resourceName) {
  if (resourceName == QLatin1String(kComponentTranslationResource)) return QStringLiteral("fr");
  return {};
}

}  // namespace

void TVeskQtComponentLocalizer::LoadAndTranslate(const QString& resourceName) {
  const QString language = LanguageOfResource(resourceName);
  std::unique_ptr<QTranslator> translator = language.isEmpty() ? nullptr : InstallQtTranslation(language);
  if (!translator) throw EVeskException(QStringLiteral("Ressource ") + resourceName + QStringLiteral(" introuvable"));
  // The previous translator, if any, removes itself from the application as
  // it goes.
  m_translator = std::move(translator);
  m_installed = true;
}

void TVeskQtComponentLocalizer::SetLanguageIndex(int index) {
  if (!m_translator) return;
  const bool install = index >= 0;
  if (install == m_installed) return;
  m_installed = install ? QCoreApplication::installTranslator(m_translator.get())
                        : !QCoreApplication::removeTranslator(m_translator.get());
}

void InstallWidgetApplicationServices() {
  InstallWidgetDialogDisplay();
  SetComponentLocalizerFactory([] { return std::make_unique<TVeskQtComponentLocalizer>(); });
  SetUpdatesFactory([] { return std::make_shared<TVeskUpdates>(); });
  SetWaitDisplayFactory([] { return std::make_unique<TfrmAttendre>(); });
}

}  // namespace Kvarn::Framework
