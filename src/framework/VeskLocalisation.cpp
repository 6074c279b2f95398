/*
 * Reduces a POSIX locale name to a language number, then to one of two framework languages. The
 * name comes either from the process environment or from a LANG entry in two files under /etc, and
 * both routes end in PrimaryLanguageOfLocaleName. Only English selects EN: an absent, unreadable
 * or unlisted locale gives 0 and therefore falls to FR. Apart from the language table nothing is
 * cached, so a call reads the environment or the files afresh.
 */
#include "VeskLocalisation.h"

#include "VeskDebug.h"

#include <QFile>
#include <QHash>
#include <QTextStream>

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(Localisation, "System.Morvex.Localisation", "System.Vesk.Localisation")

constexpr int kLangEnglish = 9;
constexpr int kLangFrench = 12;

QString FromEnvironment(const char* name) { return qEnvironmentVariable(name).trimmed(); }

// The first line that begins with LANG= decides, even when its value is empty. A commented line or
// one starting with LANGUAGE= does not match.
QString LangFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  QTextStream in(&f);
  while (!in.atEnd()) {
    QString line = in.readLine().trimmed();
    if (!line.startsWith(QStringLiteral("LANG="))) continue;
    line = line.mid(5);
    if (line.size() >= 2 && (line.startsWith(u'"') || line.startsWith(u'\''))) line = line.mid(1, line.size() - 2);
    return line;
  }
  return {};
}

}  // namespace

QString TVeskLocalisation::UserLocaleName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // The value is trimmed, so a variable holding only blanks counts as unset and the next one is
    // tried.
    const QString value = FromEnvironment(name);
    if (!value.isEmpty()) return value;
  }
  return {};
}

QString TVeskLocalisation::SystemLocaleName() {
  for (const char* path : {"/etc/default/locale", "/etc/locale.conf"}) {
    const QString value = LangFromFile(QString::fromLatin1(path));
    if (!value.isEmpty()) return value;
  }
  return {};
}

int TVeskLocalisation::PrimaryLanguageOfLocaleName(const QString& name) {
  // Primary language numbers of the languages a user of this program may
  // have set; the others count as unknown.
  static const QHash<QString, int> table = {
      {QStringLiteral("ar"), 1},  {QStringLiteral("de"), 7},  {QStringLiteral("el"), 8},
      {QStringLiteral("en"), 9},  {QStringLiteral("es"), 10}, {QStringLiteral("fi"), 11},
      {QStringLiteral("fr"), 12}, {QStringLiteral("he"), 13}, {QStringLiteral("it"), 16},
      {QStringLiteral("ja"), 17}, {QStringLiteral("ko"), 18}, {QStringLiteral("nl"), 19},
      {QStringLiteral("nb"), 20}, {QStringLiteral("pl"), 21}, {QStringLiteral("pt"), 22},
      {QStringLiteral("ro"), 24}, {QStringLiteral("ru"), 25}, {QStringLiteral("sv"), 29},
      {QStringLiteral("tr"), 31}, {QStringLiteral("zh"), 4},  {QStringLiteral("uk"), 34},
  };
  // The language is what comes before the first territory, code-set or
  // modifier separator.
  const QStringView separators = u"_.@-";
  // "de_DE@euro" is cut at index 2 and "de" gives 7. "C" has no separator, so the whole name is
  // looked up and gives 0.
  qsizetype cut = 0;
  while (cut < name.size() && !separators.contains(name.at(cut))) ++cut;
  return table.value(name.left(cut).toLower(), 0);
}

TVeskLangue TVeskLocalisation::GetUserDefaultLang() {
  return PrimaryLanguageOfLocaleName(UserLocaleName()) == kLangEnglish ? TVeskLangue::EN : TVeskLangue::FR;
}

TVeskLangue TVeskLocalisation::GetSystemDefaultLang() {
  return PrimaryLanguageOfLocaleName(SystemLocaleName()) == kLangEnglish ? TVeskLangue::EN : TVeskLangue::FR;
}

int TVeskLocalisation::GetPrimLang(std::uint32_t loc) {
  // For example 0x0C0C & 0x3FF is 12 and is returned as it stands, while 0x0407 gives 7 and is
  // replaced by the user's own language, which may be 0.
  const int primary = static_cast<int>(loc & 0x3FF);
  if (primary == kLangEnglish || primary == kLangFrench) return primary;
  return PrimaryLanguageOfLocaleName(UserLocaleName());
}

}  // namespace Kvarn::Framework
