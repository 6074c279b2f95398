#pragma once

#include "VelorApplication.h"

#include <QString>
#include <QTranslator>

#include <memory>

namespace Kvarn::inline Framework {

/// The controls' translation over Qt's own translation of its standard texts
/// (InstallQtTranslation). The resource "DevExpressFR" stands for Qt's French
/// translation. The translator is installed in the running application while
/// the language index is 0 and removed at -1; it goes with this object, which
/// must therefore go before the QApplication.
class TVeskQtComponentLocalizer final : public IVeskComponentLocalizer {
public:
  void LoadAndTranslate(const QString& resourceName) override;
  void SetLanguageIndex(int index) override;

  /// The translator now installed; null at index -1 or before a load.
  const QTranslator* InstalledTranslator() const { return m_installed ? m_translator.get() : nullptr; }

private:
  std::unique_ptr<QTranslator> m_translator;
  bool m_installed = false;
};

/// Installs the user-interface pieces of the application object: the widget
/// display of the dialog service, the Qt component localiser, the installer
/// update and the wait window. Call it once the QApplication exists and
/// before CreateApplication.
void InstallWidgetApplicationServices();

}  // namespace Kvarn::Framework
