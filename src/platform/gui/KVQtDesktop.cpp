/*
 * Forwards desktop requests to the system implementation, except that opening an address goes
 * through Qt when a GUI application exists.
 */
#include "KVQtDesktop.h"

#include <QDesktopServices>
#include <QGuiApplication>

namespace Kvarn::inline Platform {

bool TKVQtDesktop::OpenUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  // The choice is made at each call, so an object built before the application still uses Qt
  // afterwards.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QDesktopServices::openUrl(url);
  return m_system.OpenUrl(url);
}

bool TKVQtDesktop::StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) {
  return m_system.StartDetached(program, arguments, workingFolder);
}

TKVRunOutcome TKVQtDesktop::Run(const QString& program, const QStringList& arguments, int watchMs) {
  return m_system.Run(program, arguments, watchMs);
}

QString TKVQtDesktop::DefaultHandler(const QString& mimeType) { return m_system.DefaultHandler(mimeType); }

}  // namespace Kvarn::Platform
