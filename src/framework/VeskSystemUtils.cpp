/*
 * Serves facts about the process and the machine from POSIX calls and Qt, along with GUID helpers
 * and temporary folders. Many failures show as false or an empty result, while a malformed GUID
 * and a folder that cannot be deleted throw. The folder getters translate CSIDL numbers into Qt's
 * standard locations. TVeskTempFolder joins the other parts: it takes its parent from the
 * temporary folder and its name from a new GUID, and can delete its tree when destroyed.
 */
#include "VeskSystemUtils.h"

#include "VeskDebug.h"
#include "VeskException.h"
#include "VeskFileUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(SystemUtils, "System.Morvex.SystemUtils", "System.Vesk.SystemUtils")

QString StandardFolder(QStandardPaths::StandardLocation location) {
  // Trailing slashes are cut below, but the size test keeps the root folder "/" from becoming
  // empty.
  QString path = QStandardPaths::writableLocation(location);
  while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
  return path;
}

bool IsRegistryGuid(const QString& text) {
  // 38 characters are two braces around 36: groups of 8, 4, 4, 4 and 12 hexadecimal digits with
  // four hyphens. After the opening brace, the first hyphen is at 1 + 8 = 9, the next at 9 + 1 + 4
  // = 14.
  if (text.size() != 38 || text[0] != u'{' || text[37] != u'}') return false;
  for (int i = 1; i < 37; ++i) {
    // The range test has to come before isxdigit, whose argument must fit in an unsigned char.
    const QChar c = text[i];
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != u'-') return false;
    } else if (!(c.unicode() < 128 && std::isxdigit(c.unicode()))) {
      return false;
    }
  }
  return true;
}

}  // namespace

QStringList ProcessArguments() {
  // The kernel ends each argument with a zero byte. An empty argument is thus a zero byte on its
  // own and is kept as an empty string, so positions stay right.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QStringList args;
  std::size_t start = 0;
  while (start < raw.size()) {
    std::size_t end = raw.find('\0', start);
    // Text after the last zero byte still counts as an argument.
    if (end == std::string::npos) end = raw.size();
    args.append(QFile::decodeName(QByteArray(raw.data() + start, static_cast<qsizetype>(end - start))));
    start = end + 1;
  }
  // Drops the program name. The list is empty already when the file could not be read.
  if (!args.isEmpty()) args.removeFirst();
  return args;
}

QStringList WithoutQtOptions(const QStringList& arguments) {
  // As Qt reads them: one leading dash or two, the value in the next
  // argument, or after "=" for the options that allow it.
  static const QStringList withValue = {
      QStringLiteral("platform"),       QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
      QStringLiteral("plugin"),         QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
      QStringLiteral("qwindowtitle"),   QStringLiteral("session"),            QStringLiteral("display"),
      QStringLiteral("geometry"),       QStringLiteral("title"),              QStringLiteral("icon"),
      QStringLiteral("style"),          QStringLiteral("stylesheet")};
  static const QStringList alone = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                    QStringLiteral("testability")};
  static const QStringList withEquals = {QStringLiteral("style"), QStringLiteral("stylesheet"),
                                         QStringLiteral("qmljsdebugger"), QStringLiteral("dialogs"),
                                         QStringLiteral("fontengine")};
  QStringList kept;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    QStringView name(arg);
    if (name.startsWith(u"--")) name = name.mid(2);
    else if (name.startsWith(u'-')) name = name.mid(1);
    else {
      // Plain arguments are kept, except those already skipped as the value of the option before
      // them.
      kept.append(arg);
      continue;
    }
    const qsizetype equals = name.indexOf(u'=');
    // "-style=fusion" is dropped here as one argument, whereas "-style fusion" is dropped below as
    // two. An option outside this list, as in "-platform=x", is kept.
    if (equals > 0 && withEquals.contains(name.left(equals))) continue;
    if (alone.contains(name)) continue;
    if (withValue.contains(name)) {
      ++i;  // its value, when there is one
      continue;
    }
    kept.append(arg);
  }
  return kept;
}

bool WriteAllToDescriptor(int fd, QByteArrayView bytes) {
  const char* data = bytes.data();
  qsizetype left = bytes.size();
  while (left > 0) {
    // write() may accept only part of the bytes, as on a pipe, so the loop goes on from where it
    // stopped.
    const ssize_t n = ::write(fd, data, std::size_t(left));
    if (n < 0) {
      // A signal came before anything was written; the same bytes are tried again.
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= n;
  }
  return true;
}

// Call it straight after the failure: any library call in between may change errno.
QString TVeskOSUtils::PrintLastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

QString TVeskOSUtils::GetCurrentComputerName() {
  // The buffer is zeroed and its last byte is never offered to gethostname, so the text is
  // terminated even when a long name is cut.
  char buffer[256] = {};
  if (::gethostname(buffer, sizeof buffer - 1) != 0) return {};
  QString name = QString::fromLocal8Bit(buffer);
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  // Gives the form of a NetBIOS name: "build-server-west-2.lan" loses its domain above and becomes
  // "BUILD-SERVER-WE".
  return name.left(15).toUpper();
}

QString TVeskOSUtils::GetCurrentUserName() {
  // Goes by the effective user, and uses the environment only when the user database has no entry.
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
  return qEnvironmentVariable("USER");
}

bool TVeskOSUtils::SetProcessPriority(TProcessPriority Prio) {
  // A lower nice value means a higher priority. Going below the current one generally needs
  // privileges, so High and RealTime return false for an ordinary user.
  int nice = 0;
  switch (Prio) {
    case TProcessPriority::Idle: nice = 19; break;
    case TProcessPriority::Normal: nice = 0; break;
    case TProcessPriority::High: nice = -10; break;
    case TProcessPriority::RealTime: nice = -20; break;
    default: return false;
  }
  // Process number 0 stands for the calling process.
  return ::setpriority(PRIO_PROCESS, 0, nice) == 0;
}

QString TVeskOSUtils::TempFolder() { return TVeskFileUtils::GetTempFolder(); }

QString TVeskOSUtils::GetSpecialFolderPath(int folderCSIDLvalue) {
  switch (folderCSIDLvalue) {
    case CSIDL_PERSONAL: return StandardFolder(QStandardPaths::DocumentsLocation);
    case CSIDL_DESKTOPDIRECTORY: return StandardFolder(QStandardPaths::DesktopLocation);
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA: return StandardFolder(QStandardPaths::GenericDataLocation);
    case CSIDL_PROFILE: return StandardFolder(QStandardPaths::HomeLocation);
    case CSIDL_COMMON_APPDATA: {
      // The list starts with the user's own folder; the second entry is the first one shared by
      // all users, such as /usr/local/share. Without a second entry the result is empty.
      const QStringList all = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
      return all.size() > 1 ? all.at(1) : QString();
    }
    default: return {};
  }
}

bool TVeskOSUtils::IsWindows64() {
  // True is possible only for a 32-bit process on a machine whose name contains "64", such as
  // x86_64; a 64-bit process gets false at once.
  if (sizeof(void*) != 4) return false;
  utsname u{};
  if (::uname(&u) != 0) return false;
  return std::strstr(u.machine, "64") != nullptr;
}

QString TVeskOSUtils::GetCommonAppDataPath() {
  const QString path = GetSpecialFolderPath(CSIDL_COMMON_APPDATA);
  // An absent folder stays an empty string, so callers can test for it.
  return path.isEmpty() ? QString() : IncludeTrailingPathDelimiter(path);
}

QString TVeskOSUtils::GetAppDataPath() {
  const QString path = GetSpecialFolderPath(CSIDL_APPDATA);
  return path.isEmpty() ? QString() : IncludeTrailingPathDelimiter(path);
}

QUuid TVeskGUID::NewGuid() { return QUuid::createUuid(); }
QUuid TVeskGUID::EmptyGuid() { return QUuid(); }
bool TVeskGUID::IsEmptyGuid(const QUuid& Guid) { return Guid.isNull(); }
bool TVeskGUID::EqualGuids(const QUuid& Guid1, const QUuid& Guid2) { return Guid1 == Guid2; }

QUuid TVeskGUID::FromString(const QString& Value) {
  // QUuid::fromString reports bad text by a null GUID, which is also a legitimate value, so the
  // form is checked first.
  if (!IsRegistryGuid(Value)) throw EVeskException(QStringLiteral("'%1' is not a valid GUID value").arg(Value));
  return QUuid::fromString(Value);
}

// Braces and upper case; FromString accepts this form back.
QString TVeskGUID::ToString(const QUuid& Guid) { return Guid.toString(QUuid::WithBraces).toUpper(); }

QString TVeskGUID::ToQuotedString(const QUuid& Guid) {
  QString text = ToString(Guid);
  text.replace(u'\'', QStringLiteral("''"));
  return u'\'' + text + u'\'';
}

TVeskTempFolder::TVeskTempFolder() : TVeskTempFolder(TVeskOSUtils::TempFolder()) {}

TVeskTempFolder::TVeskTempFolder(const QString& sFolder) {
  const QString parent = IncludeTrailingPathDelimiter(sFolder);
  FPath = parent + TVeskGUID::ToString(TVeskGUID::NewGuid()) + u'/';
  // Missing parents get ordinary rights from mkpath, while the folder itself is made by mkdir with
  // 0700, open to its owner alone from the start.
  QDir().mkpath(parent);
  ::mkdir(QFile::encodeName(FPath).constData(), 0700);
}

TVeskTempFolder::~TVeskTempFolder() {
  if (!FDeleteOnFree) return;
  // Delete() throws on failure, and an exception leaving a destructor would end the program, so
  // the failure becomes a warning.
  try {
    Delete();
  } catch (const std::exception& e) {
    qWarning("%s", e.what());
  }
}

bool TVeskTempFolder::Delete() {
  QDir dir(FPath);
  // A folder that is already gone counts as deleted, so the destructor may follow an explicit
  // Delete().
  if (!dir.exists()) return true;
  if (!dir.removeRecursively())
    throw EVeskException(QStringLiteral("Erreur de suppression de dossier (TVeskTempFolder.Delete : ") + FPath +
                         QStringLiteral(" )"));
  return true;
}

}  // namespace Kvarn::Framework
