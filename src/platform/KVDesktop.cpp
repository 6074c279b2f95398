#include "KVDesktop.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>

namespace Kvarn::Platform {

bool TKVSystemDesktop::OpenUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QDesktopServices::openUrl(url);
  return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

bool TKVSystemDesktop::StartDetached(const QString& program, const QStringList& arguments,
                                     const QString& workingFolder) {
  if (program.isEmpty()) return false;
  return QProcess::startDetached(program, arguments, workingFolder);
}

bool TKVDesktopRecorder::OpenUrl(const QUrl& url) {
  m_calls.push_back({Call::Kind::OpenUrl, url, {}, {}, {}});
  return m_answer;
}

bool TKVDesktopRecorder::StartDetached(const QString& program, const QStringList& arguments,
                                       const QString& workingFolder) {
  m_calls.push_back({Call::Kind::StartDetached, {}, program, arguments, workingFolder});
  return m_answer;
}

namespace {
std::shared_ptr<IKVDesktop>& Installed() {
  static std::shared_ptr<IKVDesktop> desktop = std::make_shared<TKVSystemDesktop>();
  return desktop;
}
}  // namespace

IKVDesktop& Desktop() { return *Installed(); }

std::shared_ptr<IKVDesktop> SetDesktop(std::shared_ptr<IKVDesktop> desktop) {
  if (!desktop) desktop = std::make_shared<TKVSystemDesktop>();
  std::swap(Installed(), desktop);
  return desktop;
}

}  // namespace Kvarn::Platform
