#pragma once

// What a help page opened through the desktop leads the browser to: the
// address that a forwarding page of the help (a page of "Renvois/") sends it
// to, else the address opened itself.

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace Kvarn::Testing {

inline QUrl ForwardedUrl(const QUrl& opened) {
  if (!opened.isLocalFile() || !opened.path().contains(QLatin1String("/Velor-Maudin/ARN/Renvois/"))) return opened;
  QFile page(opened.toLocalFile());
  if (!page.open(QIODevice::ReadOnly)) return {};
  static const QRegularExpression refresh(QStringLiteral(R"re(<meta http-equiv="refresh" content="0; url=([^"]*)">)re"));
  QString target = refresh.match(QString::fromUtf8(page.readAll())).captured(1);
  target.replace(QLatin1String("&amp;"), QLatin1String("&"));
  return QUrl(target, QUrl::StrictMode);
}

}  // namespace Kvarn::Testing
