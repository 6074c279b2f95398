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

// How long xdg-email may take to hand the mail on and end, and how long a
// mail program is watched for an end at once: one that fails ends within
// it, one that composes is still running or has handed the mail to the
// running one by then.
constexpr int kHelperWatchMs = 5000;
constexpr int kProgramWatchMs = 1500;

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

// The arguments without the field codes that the desktop would expand ("%u",
// "%F", "%i"...; "%%" is "%"); an argument that was a field code alone goes.
QStringList WithoutFieldCodes(const QStringList& arguments) {
  QStringList kept;
  for (const QString& argument : arguments) {
    QString text;
    bool code = false;
    for (qsizetype i = 0; i < argument.size(); ++i) {
      if (argument[i] != u'%' || i + 1 == argument.size()) {
        text += argument[i];
      } else if (argument[++i] == u'%') {
        text += u'%';
      } else {
        code = true;
      }
    }
    if (!code || !text.isEmpty()) kept << text;
  }
  return kept;
}

// A snap's commands are links to snap in /snap/bin; a flatpak is started by
// flatpak.
TKVMailSandbox SandboxOf(const QString& executable) {
  const QFileInfo info(executable);
  if (info.fileName() == QLatin1String("flatpak")) return TKVMailSandbox::Flatpak;
  if (executable.startsWith(QLatin1String("/snap/")) ||
      (info.isSymLink() && QFileInfo(info.symLinkTarget()).fileName() == QLatin1String("snap")))
    return TKVMailSandbox::Snap;
  return TKVMailSandbox::None;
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

// An address keeps its quotes; a quote and a comma can only stand inside its
// quoted local part, where "\," is the same comma.
QString ThunderbirdAddresses(const QStringList& addresses) {
  QString text = addresses.join(u',');
  return text.replace(QLatin1String("',"), QLatin1String("'\\,"));
}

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

// One address of a mailto: address (RFC 6068): the characters that it may
// hold as they are stay so, since the mail programs do not all decode them
// (Claws Mail leaves "%40" in an address); a comma, which would separate
// two addresses, and the rest are encoded.
QString MailtoText(const QString& address) { return Encoded(address, "!$'()*+;:@"); }

// mailto:to?cc=…&subject=…&body=… (RFC 6068), with `extra` fields after.
QString MailtoAddress(const QString& to, const QStringList& copies, const QString& subject, const QString& body,
                      const QStringList& extra = {}) {
  QStringList fields;
  if (!copies.isEmpty()) {
    QStringList encoded;
    for (const QString& copy : copies) encoded << MailtoText(copy);
    fields << QStringLiteral("cc=") + encoded.join(u',');
  }
  fields << QStringLiteral("subject=") + Encoded(subject);
  fields << QStringLiteral("body=") + Encoded(body);
  fields << extra;
  return QStringLiteral("mailto:") + MailtoText(to) + u'?' + fields.join(u'&');
}

// RFC 5322's atext: the characters of an atom.
bool IsAtext(QChar c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
         QStringView(u"!#$%&'*+-/=?^_`{|}~").contains(c);
}

// dot-atom-text: atoms joined by single dots.
bool IsDotAtom(QStringView text) {
  if (text.isEmpty() || text.startsWith(u'.') || text.endsWith(u'.') || text.contains(u".."))
    return false;
  for (QChar c : text)
    if (c != u'.' && !IsAtext(c)) return false;
  return true;
}

// A quoted-string: printable characters and blanks, a backslash escaping the
// next one.
bool IsQuotedString(QStringView text) {
  if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"')) return false;
  for (qsizetype i = 1; i + 1 < text.size(); ++i) {
    const QChar c = text[i];
    if (c == u'\\') {
      if (++i + 1 >= text.size()) return false;
      const QChar escaped = text[i];
      if (escaped.unicode() < 0x20 ? escaped != u'\t' : escaped.unicode() > 0x7E) return false;
    } else if (c == u'"' || (c.unicode() < 0x20 && c != u'\t') || c.unicode() > 0x7E) {
      return false;
    }
  }
  return true;
}

// A domain literal: "[", printable characters but "[", "]" and "\\", "]".
bool IsDomainLiteral(QStringView text) {
  if (text.size() < 2 || !text.startsWith(u'[') || !text.endsWith(u']')) return false;
  for (QChar c : text.mid(1, text.size() - 2))
    if (c.unicode() < 0x21 || c.unicode() > 0x7E || c == u'[' || c == u']' || c == u'\\') return false;
  return true;
}

}  // namespace

QString PlainMailAddress(const QString& address) {
  if (address.contains(u'\r') || address.contains(u'\n')) return {};
  const QString plain = address.trimmed();
  // The domain cannot hold "@"; a quoted local part can.
  const qsizetype at = plain.lastIndexOf(u'@');
  if (at <= 0) return {};
  const QStringView local = QStringView(plain).left(at);
  const QStringView domain = QStringView(plain).mid(at + 1);
  if (!(IsDotAtom(local) || IsQuotedString(local))) return {};
  if (!(IsDotAtom(domain) || IsDomainLiteral(domain))) return {};
  return plain;
}

bool SnapCanRead(const QString& path) {
  // The place as the sandbox sees it: links resolved, up to the part that
  // does not exist yet.
  QString existing = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
  QString rest;
  while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
    rest = QFileInfo(existing).fileName() + (rest.isEmpty() ? QString() : u'/' + rest);
    existing = QFileInfo(existing).absolutePath();
  }
  const QString place =
      QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + (rest.isEmpty() ? QString() : u'/' + rest));
  const QString home = QFileInfo(QDir::homePath()).canonicalFilePath();
  if (home.isEmpty() || !place.startsWith(home + u'/')) return false;
  const QStringList parts = place.mid(home.size() + 1).split(u'/');
  if (parts.first() == QLatin1String("snap")) return false;
  for (const QString& part : parts)
    if (part.startsWith(u'.')) return false;
  return true;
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
  QStringList arguments = WithoutFieldCodes(ExecArguments(ExecLine(file)));
  // "env NAME=value program ...": the assignments stay before the program.
  qsizetype first = 0;
  if (!arguments.isEmpty() && arguments.first() == QLatin1String("env")) {
    first = 1;
    while (first < arguments.size() && arguments[first].contains(u'=') && !arguments[first].startsWith(u'-')) ++first;
  }
  if (first >= arguments.size()) return program;
  const QString executable = arguments[first];
  program.Executable = QDir::isAbsolutePath(executable) ? executable : QStandardPaths::findExecutable(executable);
  if (program.Executable.isEmpty() || !QFileInfo(program.Executable).isExecutable()) {
    program.Executable.clear();
    return program;
  }
  arguments[first] = program.Executable;
  program.Command = arguments;
  program.Sandbox = SandboxOf(program.Executable);
  // A flatpak's sandbox may read none of our files.
  if (program.Sandbox != TKVMailSandbox::Flatpak) program.Kind = KindOf(executable, kdeDesktop);
  return program;
}

namespace {

// The handler's command line, then the compose's own arguments.
TKVCommandLine Handler(const TKVMailProgram& program, const QStringList& arguments) {
  const QStringList command = program.Command.isEmpty() ? QStringList{program.Executable} : program.Command;
  return TKVCommandLine{command.first(), command.mid(1) + arguments};
}

}  // namespace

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
      if (!to.isEmpty()) fields << QStringLiteral("to='") + ThunderbirdAddresses({to}) + u'\'';
      if (!copies.isEmpty()) fields << QStringLiteral("cc='") + ThunderbirdAddresses(copies) + u'\'';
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
      return Handler(program, {QStringLiteral("-compose"), fields.join(u',')});
    }
    case TKVMailProgramKind::Evolution: {
      QStringList extra;
      for (const QString& path : attachments)
        extra << QStringLiteral("attach=") + Encoded(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
      return Handler(program, {MailtoAddress(to, copies, subject, plainBody, extra)});
    }
    case TKVMailProgramKind::ClawsMail: {
      QStringList arguments{QStringLiteral("--compose"), MailtoAddress(to, copies, subject, plainBody)};
      if (!attachments.isEmpty()) arguments << QStringLiteral("--attach") << attachments;
      return Handler(program, arguments);
    }
    case TKVMailProgramKind::KMail: {
      // The texts are UTF-8, whatever the locale; xdg-email refuses an
      // empty value. The address goes as a mailto: address, which no
      // address can turn into an option.
      QStringList arguments{QStringLiteral("--utf8")};
      for (const QString& copy : copies) arguments << QStringLiteral("--cc") << copy;
      if (!subject.isEmpty()) arguments << QStringLiteral("--subject") << subject;
      if (!plainBody.isEmpty()) arguments << QStringLiteral("--body") << plainBody;
      for (const QString& path : attachments) arguments << QStringLiteral("--attach") << path;
      if (!to.isEmpty()) arguments << QStringLiteral("mailto:") + MailtoText(to);
      return TKVCommandLine{QStringLiteral("xdg-email"), arguments};
    }
  }
  return std::nullopt;
}

QString TKVComposeMail::DefaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Velor-Maudin/ARN/Courriels");
}

QString TKVComposeMail::DefaultSnapFolder() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (documents.isEmpty()) return {};
  return documents + QStringLiteral("/Velor-Maudin/ARN/Courriels");
}

TKVComposeMail::TKVComposeMail(QString folder, QString snapFolder)
    : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder)),
      m_snapFolder(snapFolder.isEmpty() ? DefaultSnapFolder() : std::move(snapFolder)) {}

TKVMailProgram TKVComposeMail::Program() {
  try {
    const QString desktopId = Desktop().DefaultHandler(QStringLiteral("x-scheme-handler/mailto"));
    if (desktopId.isEmpty()) return {};
    const bool kde = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(QLatin1String("KDE"));
    return MailProgramOf(desktopId, kde);
  } catch (const std::exception&) {
    return {};
  }
}

QString TKVComposeMail::Compose(const TKVMailProgram& program, const TKVMailDraft& draft) {
  if (program.Kind == TKVMailProgramKind::None)
    throw EVeskException(QStringLiteral("Aucun logiciel de messagerie ne peut recevoir les pièces jointes du courriel."));
  const auto notAnAddress = [](const QString& text) {
    return EVeskException(VeskFormat(u"« %s » n’est pas une adresse de courriel.", {WithoutLineBreaks(text)}));
  };
  if (PlainMailAddress(draft.To).isEmpty()) throw notAnAddress(draft.To);
  for (const QString& copy : draft.Cc)
    if (!copy.trimmed().isEmpty() && PlainMailAddress(copy).isEmpty()) throw notAnAddress(copy);
  const bool snap = program.Sandbox == TKVMailSandbox::Snap;
  const QString root = snap ? m_snapFolder : m_folder;
  if (snap && (root.isEmpty() || !SnapCanRead(root)))
    throw EVeskException(VeskFormat(u"Le logiciel de messagerie « %s » ne peut lire des pièces jointes dans « %s ».",
                                    {QDir::toNativeSeparators(program.Executable), QDir::toNativeSeparators(root)}));
  if (!MakePrivateFolder(root))
    throw EVeskException(VeskFormat(u"Le dossier des courriels « %s » n’a pu être créé.", {QDir::toNativeSeparators(root)}));

  QByteArray name = QFile::encodeName(QDir(root).filePath(
      QStringLiteral("Courriel-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
      QStringLiteral("-XXXXXX")));
  if (!::mkdtemp(name.data()))  // mode 0700
    throw EVeskException(VeskFormat(u"Le dossier des courriels « %s » n’a pu être créé.", {QDir::toNativeSeparators(root)}));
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
  // xdg-email ends once it has handed the mail on; a mail program goes on
  // running, or hands the mail to the running one and ends.
  const bool helper = program.Kind == TKVMailProgramKind::KMail;
  const TKVRunOutcome outcome =
      command ? Desktop().Run(command->Program, command->Arguments, helper ? kHelperWatchMs : kProgramWatchMs)
              : TKVRunOutcome::NotStarted;
  if (!(outcome == TKVRunOutcome::Succeeded || (!helper && outcome == TKVRunOutcome::Running)))
    throw fail(VeskFormat(u"Le logiciel de messagerie « %s » n’a pu préparer le courriel.",
                          {QDir::toNativeSeparators(program.Executable)}));
  return folder;
}

TKVMailProgram TKVMailRecorder::Program() {
  if (!m_available) return {};
  const QString thunderbird = QStringLiteral("/usr/bin/thunderbird");
  return {QStringLiteral("courrielleur.desktop"), thunderbird, {thunderbird}, TKVMailProgramKind::Thunderbird};
}

QString TKVMailRecorder::Compose(const TKVMailProgram& program, const TKVMailDraft& draft) {
  m_drafts.push_back(draft);
  if (m_refuses || program.Kind == TKVMailProgramKind::None)
    throw EVeskException(QStringLiteral("Le logiciel de messagerie n’a pu préparer le courriel."));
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
