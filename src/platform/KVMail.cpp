#include "KVMail.h"

#include "DevLog.h"
#include "KVDesktop.h"
#include "VeskException.h"
#include "VeskFormat.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUrl>

#include <sys/stat.h>

#include <cstdlib>

namespace Kvarn::inline Platform {

// Only the user reads the mails' files: they hold the project and its people.
bool MakePrivateFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.exists()) {
    if (!QDir().mkpath(info.absolutePath())) return false;
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && !QFileInfo(folder).isDir()) return false;
  } else if (!info.isDir()) {
    return false;
  }
  return ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0;
}

namespace {

using Kvarn::Framework::EVeskException;
using Kvarn::Framework::VeskFormat;

QString WithoutLineBreaks(QString text) {
  text.remove(u'\r');
  text.replace(u'\n', u' ');
  return text;
}

// The desktop file of `desktopId`: "a-b.desktop" may also be "a/b.desktop".
QString DesktopFile(const QString& desktopId) {
  static const QRegularExpression valid(QStringLiteral(R"(^[A-Za-z0-9_.+-]+\.desktop$)"));
  if (!valid.match(desktopId).hasMatch()) return {};
  QStringList names{desktopId};
  for (qsizetype dash = desktopId.indexOf(u'-'); dash > 0; dash = desktopId.indexOf(u'-', dash + 1))
    names << desktopId.left(dash) + u'/' + desktopId.mid(dash + 1);
  // The applications folders of XDG_DATA_HOME, then of XDG_DATA_DIRS.
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
    for (const QString& name : names) {
      const QString file = folder + u'/' + name;
      if (QFileInfo(file).isFile()) return file;
    }
  }
  return {};
}

// The value of Exec in the [Desktop Entry] group, its string escapes undone.
QString ExecLine(const QString& desktopFile) {
  QFile file(desktopFile);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  bool inEntry = false;
  while (!file.atEnd()) {
    const QString line = QString::fromUtf8(file.readLine()).trimmed();
    if (line.startsWith(u'[')) {
      inEntry = line == QLatin1String("[Desktop Entry]");
      continue;
    }
    if (!inEntry || !line.startsWith(QLatin1String("Exec"))) continue;
    const QString rest = line.mid(4).trimmed();
    if (!rest.startsWith(u'=')) continue;
    QString value;
    const QString raw = rest.mid(1).trimmed();
    for (qsizetype i = 0; i < raw.size(); ++i) {
      if (raw[i] == u'\\' && i + 1 < raw.size()) {
        const QChar next = raw[++i];
        if (next == u's') value += u' ';
        else if (next == u'n') value += u'\n';
        else if (next == u't') value += u'\t';
        else if (next == u'r') value += u'\r';
        else if (next == u'\\') value += u'\\';
        else value += QString(u'\\') + next;  // the quoting rules' own escape
      } else {
        value += raw[i];
      }
    }
    return value;
  }
  return {};
}

// The arguments of an Exec value: blanks separate them, double quotes hold
// blanks, and inside quotes a backslash escapes the next character.
QStringList ExecArguments(const QString& exec) {
  QStringList arguments;
  QString current;
  bool quoted = false;
  bool any = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    if (quoted) {
      if (c == u'\\' && i + 1 < exec.size()) current += exec[++i];
      else if (c == u'"') quoted = false;
      else current += c;
    } else if (c == u'"') {
      quoted = true;
      any = true;
    } else if (c.isSpace()) {
      if (any || !current.isEmpty()) arguments << current;
      current.clear();
      any = false;
    } else {
      current += c;
    }
  }
  if (any || !current.isEmpty()) arguments << current;
  return arguments;
}

TKVMailProgramKind KindOf(const QString& executable, bool kdeDesktop) {
  const QString name = QFileInfo(executable).fileName();
  // As xdg-email tells them apart.
  static const QRegularExpression thunderbird(QStringLiteral("thunderbird|icedove"));
  if (thunderbird.match(name).hasMatch()) return TKVMailProgramKind::Thunderbird;
  if (name == QLatin1String("evolution")) return TKVMailProgramKind::Evolution;
  if (name == QLatin1String("claws-mail")) return TKVMailProgramKind::ClawsMail;
  if (name == QLatin1String("kmail") && kdeDesktop) return TKVMailProgramKind::KMail;
  return TKVMailProgramKind::None;
}

QStringList PlainCopies(const QStringList& copies) {
  QStringList plain;
  for (const QString& entry : copies) {
    const QString address = PlainMailAddress(entry);
    if (!address.isEmpty()) plain << address;
    else if (!WithoutLineBreaks(entry).trimmed().isEmpty())
      Kvarn::Framework::DevLog::Warning(
          VeskFormat(u"Copie laissée de côté, ce n’est pas une adresse : « %s »", {WithoutLineBreaks(entry)}));
  }
  return plain;
}

// A value of Thunderbird's compose argument sits between single quotes; a
// quote followed by a comma would end it there.
QString ThunderbirdText(QString text) { return text.replace(QLatin1String("',"), QStringLiteral("’,")); }

// A file address of the attachment list, whose commas and quotes would end
// the list or the value.
QString ThunderbirdAttachment(const QString& path) {
  QString url = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
  url.replace(u',', QLatin1String("%2C"));
  url.replace(u'\'', QLatin1String("%27"));
  return url;
}

QString Encoded(const QString& text, const QByteArray& kept = {}) {
  return QString::fromLatin1(QUrl::toPercentEncoding(text, kept));
}

// mailto:to?cc=…&subject=…&body=… (RFC 6068), with `extra` fields after.
// The addresses keep their "@" and the copies their commas: the mail
// programs do not all decode them (Claws Mail leaves "%40" in the address).
QString MailtoAddress(const QString& to, const QStringList& copies, const QString& subject, const QString& body,
                      const QStringList& extra = {}) {
  QStringList fields;
  if (!copies.isEmpty()) fields << QStringLiteral("cc=") + Encoded(copies.join(u','), "@,");
  fields << QStringLiteral("subject=") + Encoded(subject);
  fields << QStringLiteral("body=") + Encoded(body);
  fields << extra;
  return QStringLiteral("mailto:") + Encoded(to, "@") + u'?' + fields.join(u'&');
}

}  // namespace

QString PlainMailAddress(const QString& address) {
  const QString plain = WithoutLineBreaks(address).trimmed();
  if (plain.isEmpty()) return {};
  for (QChar c : plain) {
    if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u",;:<>\"'()\\").contains(c))
      return {};
  }
  const qsizetype at = plain.indexOf(u'@');
  if (at <= 0 || at == plain.size() - 1 || plain.indexOf(u'@', at + 1) >= 0) return {};
  return plain;
}

QString PlainTextOfHtml(const QString& html) {
  static const QRegularExpression paragraphEnd(QStringLiteral(R"(</p\s*>|<br\s*/?>)"),
                                               QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression tag(QStringLiteral(R"(<[^>]*>)"));
  static const QRegularExpression blanks(QStringLiteral(R"(\s+)"));
  static const QRegularExpression numeric(QStringLiteral(R"(&#(x[0-9A-Fa-f]+|[0-9]+);)"));
  QStringList paragraphs;
  for (QString part : html.split(paragraphEnd)) {
    part.remove(tag);
    part = part.replace(blanks, QStringLiteral(" ")).trimmed();
    if (part.isEmpty()) continue;
    // Numeric references, then the named ones; &amp; last so that "&amp;lt;" stays "&lt;".
    QString decoded;
    qsizetype last = 0;
    for (auto it = numeric.globalMatch(part); it.hasNext();) {
      const auto match = it.next();
      const QString code = match.captured(1);
      bool ok = false;
      const uint value = code.startsWith(u'x') ? code.mid(1).toUInt(&ok, 16) : code.toUInt(&ok, 10);
      decoded += part.mid(last, match.capturedStart() - last);
      decoded += ok && value > 0 && value <= 0x10FFFF ? QString::fromUcs4(reinterpret_cast<const char32_t*>(&value), 1)
                                                      : match.captured();
      last = match.capturedEnd();
    }
    decoded += part.mid(last);
    decoded.replace(QLatin1String("&nbsp;"), QStringLiteral("\u00A0"));
    decoded.replace(QLatin1String("&lt;"), QStringLiteral("<"));
    decoded.replace(QLatin1String("&gt;"), QStringLiteral(">"));
    decoded.replace(QLatin1String("&quot;"), QStringLiteral("\""));
    decoded.replace(QLatin1String("&apos;"), QStringLiteral("'"));
    decoded.replace(QLatin1String("&amp;"), QStringLiteral("&"));
    paragraphs << decoded;
  }
  return paragraphs.join(QStringLiteral("\n\n"));
}

TKVMailProgram MailProgramOf(const QString& desktopId, bool kdeDesktop) {
  TKVMailProgram program;
  program.DesktopId = desktopId;
  const QString file = DesktopFile(desktopId);
  if (file.isEmpty()) return program;
  QStringList arguments = ExecArguments(ExecLine(file));
  // "env NAME=value program ..."
  if (!arguments.isEmpty() && arguments.first() == QLatin1String("env")) {
    arguments.removeFirst();
    while (!arguments.isEmpty() && arguments.first().contains(u'=')) arguments.removeFirst();
  }
  if (arguments.isEmpty()) return program;
  const QString executable = arguments.first();
  program.Executable = QDir::isAbsolutePath(executable) ? executable : QStandardPaths::findExecutable(executable);
  if (program.Executable.isEmpty() || !QFileInfo(program.Executable).isExecutable()) {
    program.Executable.clear();
    return program;
  }
  program.Kind = KindOf(executable, kdeDesktop);
  return program;
}

std::optional<TKVCommandLine> ComposeCommand(const TKVMailProgram& program, const TKVMailDraft& draft,
                                             const QStringList& attachments) {
  const QString to = PlainMailAddress(draft.To);
  const QStringList copies = PlainCopies(draft.Cc);
  const QString subject = WithoutLineBreaks(draft.Subject);
  const bool html = draft.BodyFormat == TKVMailDraft::Format::Html;
  const QString plainBody = html ? PlainTextOfHtml(draft.Body) : draft.Body;

  switch (program.Kind) {
    case TKVMailProgramKind::None:
      return std::nullopt;
    case TKVMailProgramKind::Thunderbird: {
      QStringList fields;
      if (!to.isEmpty()) fields << QStringLiteral("to='") + to + u'\'';
      if (!copies.isEmpty()) fields << QStringLiteral("cc='") + copies.join(u',') + u'\'';
      fields << QStringLiteral("subject='") + ThunderbirdText(subject) + u'\'';
      if (html) {
        QString body = draft.Body;
        fields << QStringLiteral("body='") + body.replace(u'\'', QLatin1String("&#39;")) + u'\'';
        fields << QStringLiteral("format=html");
      } else {
        fields << QStringLiteral("body='") + ThunderbirdText(plainBody) + u'\'';
        fields << QStringLiteral("format=text");
      }
      if (!attachments.isEmpty()) {
        QStringList urls;
        for (const QString& path : attachments) urls << ThunderbirdAttachment(path);
        fields << QStringLiteral("attachment='") + urls.join(u',') + u'\'';
      }
      return TKVCommandLine{program.Executable, {QStringLiteral("-compose"), fields.join(u',')}};
    }
    case TKVMailProgramKind::Evolution: {
      QStringList extra;
      for (const QString& path : attachments)
        extra << QStringLiteral("attach=") + Encoded(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
      return TKVCommandLine{program.Executable, {MailtoAddress(to, copies, subject, plainBody, extra)}};
    }
    case TKVMailProgramKind::ClawsMail: {
      QStringList arguments{QStringLiteral("--compose"), MailtoAddress(to, copies, subject, plainBody)};
      if (!attachments.isEmpty()) arguments << QStringLiteral("--attach") << attachments;
      return TKVCommandLine{program.Executable, arguments};
    }
    case TKVMailProgramKind::KMail: {
      QStringList arguments;
      for (const QString& copy : copies) arguments << QStringLiteral("--cc") << copy;
      arguments << QStringLiteral("--subject") << subject << QStringLiteral("--body") << plainBody;
      for (const QString& path : attachments) arguments << QStringLiteral("--attach") << path;
      // The address last, after "--", so that nothing in it is an option.
      if (!to.isEmpty()) arguments << QStringLiteral("--") << to;
      return TKVCommandLine{QStringLiteral("xdg-email"), arguments};
    }
  }
  return std::nullopt;
}

QString TKVComposeMail::DefaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Velor-Maudin/ARN/Courriels");
}

TKVComposeMail::TKVComposeMail(QString folder) : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

TKVMailProgram TKVComposeMail::Program() {
  const QString desktopId = DefaultHandlerOf(QStringLiteral("x-scheme-handler/mailto"));
  if (desktopId.isEmpty()) return {};
  const bool kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(QLatin1String("KDE"));
  return MailProgramOf(desktopId, kde);
}

bool TKVComposeMail::IsAvailable() {
  try {
    return Program().Kind != TKVMailProgramKind::None;
  } catch (const std::exception&) {
    return false;
  }
}

QString TKVComposeMail::Compose(const TKVMailDraft& draft) {
  const TKVMailProgram program = Program();
  if (program.Kind == TKVMailProgramKind::None)
    throw EVeskException(QStringLiteral("Aucun logiciel de messagerie ne peut recevoir les pièces jointes du courriel."));
  if (PlainMailAddress(draft.To).isEmpty())
    throw EVeskException(VeskFormat(u"« %s » n’est pas une adresse de courriel.", {WithoutLineBreaks(draft.To)}));
  if (!MakePrivateFolder(m_folder))
    throw EVeskException(VeskFormat(u"Le dossier des courriels « %s » n’a pu être créé.", {QDir::toNativeSeparators(m_folder)}));

  QByteArray name = QFile::encodeName(QDir(m_folder).filePath(
      QStringLiteral("Courriel-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
      QStringLiteral("-XXXXXX")));
  if (!::mkdtemp(name.data()))  // mode 0700
    throw EVeskException(VeskFormat(u"Le dossier des courriels « %s » n’a pu être créé.", {QDir::toNativeSeparators(m_folder)}));
  const QString folder = QFile::decodeName(name);
  const auto fail = [&folder](const QString& message) {
    QDir(folder).removeRecursively();
    return EVeskException(message);
  };

  QStringList copies;
  for (const QString& path : draft.Attachments) {
    const QString copy = QDir(folder).filePath(QFileInfo(path).fileName());
    if (copies.contains(copy) || !QFile::copy(path, copy) ||
        !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
      throw fail(VeskFormat(u"La pièce jointe « %s » n’a pu être copiée dans « %s ».",
                            {QDir::toNativeSeparators(path), QDir::toNativeSeparators(folder)}));
    copies << copy;
  }
  const std::optional<TKVCommandLine> command = ComposeCommand(program, draft, copies);
  if (!command || !Desktop().StartDetached(command->Program, command->Arguments, {}))
    throw fail(VeskFormat(u"Le logiciel de messagerie « %s » n’a pu être lancé.", {QDir::toNativeSeparators(program.Executable)}));
  return folder;
}

QString TKVMailRecorder::Compose(const TKVMailDraft& draft) {
  m_drafts.push_back(draft);
  if (m_refuses) throw EVeskException(QStringLiteral("Le logiciel de messagerie n’a pu être lancé."));
  return {};
}

namespace {
std::shared_ptr<IKVMail>& Installed() {
  static std::shared_ptr<IKVMail> mail = std::make_shared<TKVComposeMail>();
  return mail;
}
}  // namespace

IKVMail& Mail() { return *Installed(); }

std::shared_ptr<IKVMail> SetMail(std::shared_ptr<IKVMail> mail) {
  if (!mail) mail = std::make_shared<TKVComposeMail>();
  std::swap(Installed(), mail);
  return mail;
}

}  // namespace Kvarn::Platform
