#pragma once

// The screens of Qt's offscreen platform, which the tests' windows open on:
// the platform reads them from a configuration file named in its option
// (QT_QPA_PLATFORM=offscreen:configfile=<file>). Without one it has a single
// screen of 800 × 800 pixels.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace Kvarn::Testing {

/// A screen of `width` × `height` pixels at `x` (screens stand side by
/// side), scaled by `scalePercent` as a desktop scales it.
inline QJsonObject OffscreenScreen(const char* name, int x, int width, int height, int scalePercent = 100) {
  return QJsonObject{{QStringLiteral("name"), QString::fromLatin1(name)},
                     {QStringLiteral("x"), x},
                     {QStringLiteral("y"), 0},
                     {QStringLiteral("width"), width},
                     {QStringLiteral("height"), height},
                     {QStringLiteral("logicalDpi"), 96 * scalePercent / 100},
                     {QStringLiteral("logicalBaseDpi"), 96}};
}

/// The same screen with its text larger by `textPercent` and no scaling, as
/// a desktop whose font is set larger has it.
inline QJsonObject OffscreenScreenWithLargerText(const char* name, int width, int height, int textPercent) {
  QJsonObject screen = OffscreenScreen(name, 0, width, height);
  screen.insert(QStringLiteral("logicalDpi"), 96 * textPercent / 100);
  screen.insert(QStringLiteral("logicalBaseDpi"), 96 * textPercent / 100);
  return screen;
}

/// The platform option that gives the offscreen platform `screens` (the
/// first is the primary one), written to a file of `folder`, which must
/// outlive the programs that use it. Empty when the file cannot be written.
inline QByteArray OffscreenPlatform(const QString& folder, const QJsonArray& screens) {
  const QString path = QDir(folder).filePath(QStringLiteral("screens.json"));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), screens}}).toJson());
  return "offscreen:configfile=" + QFile::encodeName(path);
}

/// The platform of the test program when it is the offscreen one (with
/// its screens), else the offscreen platform: for the programs a test starts.
inline QString TestOffscreenPlatform() {
  const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  return platform.startsWith(QLatin1String("offscreen")) ? platform : QStringLiteral("offscreen");
}

}  // namespace Kvarn::Testing
