#pragma once

// A desktop of the test's own for the real xdg-utils: its home and XDG
// folders in a temporary folder (the environment points there while it
// lives, so that no handler of the machine answers) and handler programs that
// record what they receive instead of opening a window. Each handler is a
// small script installed as a desktop file and made the default of its types
// with "xdg-mime default"; a call appends its arguments, one per line, and a
// line "--" to records/<program>. The scripts' folder comes first on the
// PATH, so that a program of that name (kde-open5, flatpak...) is the test's.
//
//   road Generic: no XDG_CURRENT_DESKTOP, xdg-open's own way;
//   road Gnome:   XDG_CURRENT_DESKTOP=GNOME, xdg-open through gio;
//   road Kde:     XDG_CURRENT_DESKTOP=KDE, KDE_SESSION_VERSION=5: xdg-email
//                 hands its mailto: address to kde-open5;
//   road Kde3:    XDG_CURRENT_DESKTOP=KDE, no KDE_SESSION_VERSION: to
//                 kmailservice.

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
  enum class Road { Generic, Gnome, Kde, Kde3 };

  explicit TXdgHandlers(Road road = Road::Generic) {
    for (const char* folder : {"home", "data/applications", "config", "bin", "records", "cache", "runtime"})
      QDir().mkpath(Path(QString::fromLatin1(folder)));
    ::chmod(QFile::encodeName(Path(QStringLiteral("runtime"))).constData(), 0700);
    Set("HOME", Path(QStringLiteral("home")));
    Set("XDG_DATA_HOME", Path(QStringLiteral("data")));
    Set("XDG_CONFIG_HOME", Path(QStringLiteral("config")));
    Set("XDG_CACHE_HOME", Path(QStringLiteral("cache")));
    Set("XDG_RUNTIME_DIR", Path(QStringLiteral("runtime")));
    // The machine's types (shared-mime-info), none of its applications.
    Set("XDG_DATA_DIRS", Path(QStringLiteral("system")));
    QDir().mkpath(Path(QStringLiteral("system")));
    QFile::link(QStringLiteral("/usr/share/mime"), Path(QStringLiteral("system/mime")));
    Set("XDG_CONFIG_DIRS", Path(QStringLiteral("config")));
    const bool kde = road == Road::Kde || road == Road::Kde3;
    Set("XDG_CURRENT_DESKTOP", road == Road::Gnome ? QStringLiteral("GNOME") : kde ? QStringLiteral("KDE") : QString());
    Set("KDE_SESSION_VERSION", road == Road::Kde ? QStringLiteral("5") : QString());
    for (const char* name : {"DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                             "BROWSER", "MAILER", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
      Set(name, QString());
    // xdg-open without a display would take a text browser: it has one.
    Set("DISPLAY", QStringLiteral(":0"));
    Set("PATH", Path(QStringLiteral("bin")) + u':' + qEnvironmentVariable("PATH"));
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

  /// Installs bin/<program>, a script that records its arguments, then runs
  /// the shell lines `then` ("exit 1").
  void AddProgram(const QString& program, const QByteArray& then = {}) {
    const QByteArray records = QFile::encodeName(Records(program));
    WriteScript(Path(QStringLiteral("bin/") + program),
                "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + records + ".part'\necho -- >> '" +
                    records + ".part'\nmv '" + records + ".part' '" + records + "'\n" + then);
  }

  /// Installs the desktop file `<id>.desktop` with the Exec line `exec` and
  /// makes it the default of `mimeTypes`.
  void AddEntry(const QString& id, const QByteArray& exec, const QStringList& mimeTypes) {
    QFile entry(Path(QStringLiteral("data/applications/") + id + QStringLiteral(".desktop")));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=" + id.toUtf8() + "\nExec=" + exec +
                "\nMimeType=" + mimeTypes.join(u';').toUtf8() + ";\nNoDisplay=true\n");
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

  /// Installs `program` (a recording script of that name) as the desktop
  /// file `<id>.desktop` with the Exec line `program execArguments` and
  /// makes it the default of `mimeTypes`. The path is not quoted: xdg-open's
  /// own road takes the Exec line's words as they are (the temporary
  /// folder's name has no blank).
  void AddHandler(const QString& id, const QString& program, const QString& execArguments,
                  const QStringList& mimeTypes, const QByteArray& then = {}) {
    AddProgram(program, then);
    AddEntry(id, QFile::encodeName(Path(QStringLiteral("bin/") + program)) + ' ' + execArguments.toUtf8(), mimeTypes);
  }

  /// Installs the snap `app` as snapd does: snap/bin/<app>, a link to
  /// usr/bin/snap, here a script that records its arguments as <app> does and
  /// then reads, as the snap's sandbox lets it, each file that a
  /// Thunderbird compose attaches: one line "lu <path> <its first 16 bytes>"
  /// for a file of the home folder outside its hidden folders and ~/snap,
  /// "refusé <path>" for any other. Its desktop file runs it as snapd writes it, through env.
  void AddSnapHandler(const QString& id, const QString& app, const QStringList& mimeTypes) {
    const QString snap = Path(QStringLiteral("usr/bin/snap"));
    QDir().mkpath(Path(QStringLiteral("usr/bin")));
    QDir().mkpath(Path(QStringLiteral("snap/bin")));
    WriteScript(snap, R"(#!/usr/bin/env python3
import os, re, sys, urllib.parse
app = os.path.basename(sys.argv[0])
home = os.path.realpath(os.environ["HOME"])
lines = list(sys.argv[1:]) + ["--"]
for argument in sys.argv[1:]:
    found = re.search(r"attachment='([^']*)'", argument)
    for url in (found.group(1).split(",") if found else []):
        path = os.path.realpath(urllib.parse.unquote(urllib.parse.urlparse(url).path))
        inside = path.startswith(home + "/")
        parts = path[len(home) + 1:].split("/") if inside else []
        if inside and parts[0] != "snap" and not any(p.startswith(".") for p in parts):
            with open(path, "rb") as f:
                start = f.read(16).decode("latin-1").replace("\n", " ").replace("\r", " ")
            lines.append("lu " + path + " " + start)
        else:
            lines.append("refusé " + path)
records = os.path.join(")" + Path(QStringLiteral("records")).toUtf8() + R"(", app)
with open(records + ".part", "w") as f:
    f.write("\n".join(lines) + "\n")
os.rename(records + ".part", records)
)");
    QFile::link(snap, Path(QStringLiteral("snap/bin/")) + app);
    AddEntry(id, "env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/" + id.toUtf8() + ".desktop " +
                     QFile::encodeName(Path(QStringLiteral("snap/bin/")) + app) + " %u",
             mimeTypes);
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
  /// All that `program` recorded, its lines after the arguments included;
  /// empty when it was not called.
  QStringList Recorded(const QString& program) const {
    QFile file(Records(program));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

  /// Sets the environment variable `name` (a null value: unsets it) while
  /// this desktop lives.
  void Set(const char* name, const QString& value) {
    const bool had = qEnvironmentVariableIsSet(name);
    m_saved.emplace_back(name, had ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value.toUtf8());
  }

private:
  static void WriteScript(const QString& path, const QByteArray& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
    file.close();
    ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
  }

  QTemporaryDir m_root;
  std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

}  // namespace Kvarn::Testing
