#include "KVQtDesktop.h"

#include <QDesktopServices>
#include <QGuiApplication>

namespace Kvarn::inline Platform {

bool TKVQtDesktop::OpenUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QDesktopServices::openUrl(url);
  return m_system.OpenUrl(url);
}

bool TKVQtDesktop::StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) {
  return m_system.StartDetached(program, arguments, workingFolder);
}

bool TKVQtDesktop::HasHandlerFor(const QString& mimeType) { return m_system.HasHandlerFor(mimeType); }

}  // namespace Kvarn::Platform
