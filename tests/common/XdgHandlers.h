#pragma once

// A desktop of the test's own for the real xdg-utils: its XDG folders in a
// temporary folder (the environment points there while it lives, so that no
// handler of the machine answers) and handler programs that record what they
// receive instead of opening a window. Each handler is a small script
// installed as a desktop file and made the default of its types with
// "xdg-mime default"; a call appends its arguments, one per line, and a line
// "--" to records/<program>.
//
//   road Generic: no XDG_CURRENT_DESKTOP, xdg-open's own way;
//   road Gnome:   XDG_CURRENT_DESKTOP=GNOME, xdg-open through gio.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <utility>
#include <vector>

namespace Kvarn::Testing {

class TXdgHandlers {
public:
  enum class Road { Generic, Gnome };

  explicit TXdgHandlers(Road road = Road::Generic) {
    for (const char* folder : {"data/applications", "config", "bin", "records", "cache", "runtime"})
      QDir().mkpath(Path(QString::fromLatin1(folder)));
    ::chmod(QFile::encodeName(Path(QStringLiteral("runtime"))).constData(), 0700);
    Set("XDG_DATA_HOME", Path(QStringLiteral("data")));
    Set("XDG_CONFIG_HOME", Path(QStringLiteral("config")));
    Set("XDG_CACHE_HOME", Path(QStringLiteral("cache")));
    Set("XDG_RUNTIME_DIR", Path(QStringLiteral("runtime")));
    // The machine's types (shared-mime-info), none of its applications.
    Set("XDG_DATA_DIRS", Path(QStringLiteral("system")));
    QDir().mkpath(Path(QStringLiteral("system")));
    QFile::link(QStringLiteral("/usr/share/mime"), Path(QStringLiteral("system/mime")));
    Set("XDG_CONFIG_DIRS", Path(QStringLiteral("config")));
    Set("XDG_CURRENT_DESKTOP", road == Road::Gnome ? QStringLiteral("GNOME") : QString());
    for (const char* name : {"DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                             "BROWSER", "MAILER", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
      Set(name, QString());
    // xdg-open without a display would take a text browser: it has one.
    Set("DISPLAY", QStringLiteral(":0"));
  }
  ~TXdgHandlers() {
    for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
      if (it->second) qputenv(it->first, *it->second);
      else qunsetenv(it->first);
    }
  }
  TXdgHandlers(const TXdgHandlers&) = delete;
  TXdgHandlers& operator=(const TXdgHandlers&) = delete;

  QString Path(const QString& relative) const { return m_root.filePath(relative); }
  QString Records(const QString& program) const { return Path(QStringLiteral("records/") + program); }

  /// Installs `program` (a recording script of that name) as the desktop
  /// file `<id>.desktop` with the Exec line `program execArguments` and
  /// makes it the default of `mimeTypes`. The path is not quoted: xdg-open's
  /// own road takes the Exec line's words as they are (the temporary
  /// folder's name has no blank).
  void AddHandler(const QString& id, const QString& program, const QString& execArguments,
                  const QStringList& mimeTypes) {
    const QString script = Path(QStringLiteral("bin/") + program);
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + QFile::encodeName(Records(program)) +
               ".part'\necho -- >> '" + QFile::encodeName(Records(program)) + ".part'\nmv '" +
               QFile::encodeName(Records(program)) + ".part' '" + QFile::encodeName(Records(program)) + "'\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QFile entry(Path(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=" + program.toUtf8() + "\nExec=" + QFile::encodeName(script) +
                " " + execArguments.toUtf8() + "\nMimeType=" + mimeTypes.join(u';').toUtf8() + ";\nNoDisplay=true\n");
    entry.close();
    for (const QString& type : mimeTypes) {
      QProcess xdgMime;
      xdgMime.start(QStringLiteral("xdg-mime"), {QStringLiteral("default"), id + QStringLiteral(".desktop"), type});
      // Until it ends, however busy the machine: the test's own time limit
      // stops one that hangs.
      ASSERT_TRUE(xdgMime.waitForFinished(-1));
      ASSERT_EQ(xdgMime.exitCode(), 0) << xdgMime.readAllStandardError().toStdString();
    }
  }

  /// The arguments of the first call `program` received, waiting for it
  /// until `timeoutMs` has passed; nullopt when it was not called by then.
  std::optional<QStringList> Received(const QString& program, int timeoutMs = 10000) const {
    const QDeadlineTimer deadline(timeoutMs);
    QFile file(Records(program));
    while (!file.exists()) {
      if (deadline.hasExpired()) return std::nullopt;
      QThread::msleep(20);
    }
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    const qsizetype end = lines.indexOf(QStringLiteral("--"));
    return end < 0 ? lines : lines.mid(0, end);
  }

private:
  void Set(const char* name, const QString& value) {
    const bool had = qEnvironmentVariableIsSet(name);
    m_saved.emplace_back(name, had ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value.toUtf8());
  }

  QTemporaryDir m_root;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

}  // namespace Kvarn::Testing
