/*
 * Turns a draft and a stamp into the bytes of one complete MIME message, held in memory.
 * ComposeMailMessage appends in message order: headers, a blank line, the body part, one part for
 * each attachment, then the closing boundary. The helpers share only constants, and those that
 * build headers return them with their CRLF. They don't strip line breaks themselves, so header
 * text must pass through WithoutLineBreaks first. An unreadable attachment throws out of the whole
 * composition, so no partial message is returned.
 */
#include "KVMailMessage.h"

#include "DevLog.h"
#include "VeskException.h"
#include "VeskFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QUuid>

#include <algorithm>
#include <cstring>

namespace Kvarn::inline Platform {
namespace {

// Counted without the CRLF.
constexpr qsizetype kLineLimit = 78;
// Room for "=?UTF-8?B?" and "?=" on a folded line: 42 bytes give 56
// characters of base64.
constexpr qsizetype kEncodedWordBytes = 42;
// Encoded parameter sections stay short enough for one line each.
constexpr qsizetype kParameterSection = 54;
constexpr qsizetype kQuotedPrintableLine = 76;
// A multiple of 4, so each full line holds whole base64 groups: 76 characters for 57 bytes.
constexpr qsizetype kBase64Line = 76;

const QByteArray kCrLf = QByteArrayLiteral("\r\n");

// Text on both sides of a break is joined without a blank: "a\r\nb" becomes "ab".
QString WithoutLineBreaks(QString text) {
  text.remove(u'\r');
  text.remove(u'\n');
  return text;
}

// A tab or control character counts as not plain; an empty text is plain.
bool IsPlainAscii(const QString& text) {
  for (QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
  return true;
}

// "Name: value" with the value's words folded onto continuation lines.
QByteArray FoldedHeader(const char* name, const QByteArray& value) {
  QByteArray header = QByteArray(name) + ':';
  qsizetype lineLength = header.size();
  // The split keeps empty words, so a run of blanks survives: "a", "" and "b" give back both
  // blanks between a and b.
  for (const QByteArray& word : value.split(' ')) {
    // A continuation line never holds only blanks.
    if (!word.isEmpty() && lineLength + 1 + word.size() > kLineLimit && lineLength > qsizetype(qstrlen(name)) + 1) {
      header += kCrLf;
      lineLength = 0;
    }
    header += ' ' + word;
    lineLength += 1 + word.size();
  }
  return header + kCrLf;
}

// An unstructured text (RFC 2047): as it stands when it is printable ASCII
// and could not be mistaken for encoded words, otherwise as encoded words
// of UTF-8, cut between characters.
QByteArray UnstructuredHeader(const char* name, const QString& text) {
  if (IsPlainAscii(text) && !text.contains(QLatin1String("=?"))) {
    const QByteArray ascii = text.toLatin1();
    bool fits = true;
    // Folding happens only at blanks, so one long word rules out the plain form. The longest word
    // accepted has 67 characters, and after "Subject:" and a blank that makes 8 + 1 + 67 = 76.
    for (const QByteArray& word : ascii.split(' ')) fits = fits && word.size() + 1 <= kLineLimit - 10;
    if (fits) return FoldedHeader(name, ascii);
  }
  QByteArray header = QByteArray(name) + ':';
  QByteArray chunk;
  const auto flush = [&] {
    if (chunk.isEmpty()) return;
    // The first encoded word stays on the name's line, the later ones each open a continuation
    // line. Readers drop the white space between adjacent encoded words, so the fold adds nothing
    // to the text. A full first line for "Subject:" has 8 + 11 + 56 + 2 = 77 characters.
    if (header.size() > qsizetype(qstrlen(name)) + 1) header += kCrLf;
    header += " =?UTF-8?B?" + chunk.toBase64() + "?=";
    chunk.clear();
  };
  for (const char32_t c : text.toUcs4()) {
    const QByteArray bytes = QString::fromUcs4(&c, 1).toUtf8();
    // Flushing before the append keeps a character whole: with 40 bytes waiting, a three-byte "€"
    // would make 43, so it starts the next word.
    if (chunk.size() + bytes.size() > kEncodedWordBytes) flush();
    chunk += bytes;
  }
  flush();
  return header + kCrLf;
}

// The comma stays with the address before it and a fold falls only between addresses. The first
// address stays on the name's line whatever its length.
QByteArray AddressHeader(const char* name, const QStringList& addresses) {
  QByteArray header = QByteArray(name) + ':';
  qsizetype lineLength = header.size();
  for (qsizetype i = 0; i < addresses.size(); ++i) {
    QByteArray word = addresses[i].toUtf8();
    if (i + 1 < addresses.size()) word += ',';
    if (i > 0 && lineLength + 1 + word.size() > kLineLimit) {
      header += kCrLf;
      lineLength = 0;
    }
    header += ' ' + word;
    lineLength += 1 + word.size();
  }
  return header + kCrLf;
}

// RFC 5322's date, in English whatever the user's language.
QByteArray MailDate(const QDateTime& date) {
  const int offset = date.offsetFromUtc() / 60;
  // The sign is written apart, so the divisions work on a positive number: -12600 seconds is -210
  // minutes, written "-0330".
  const int magnitude = offset < 0 ? -offset : offset;
  return QLocale::c().toString(date, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")).toLatin1() +
         (offset < 0 ? '-' : '+') + QByteArray::number(magnitude / 60).rightJustified(2, '0') +
         QByteArray::number(magnitude % 60).rightJustified(2, '0');
}

// The mask lets callers pass a whole byte to get its low digit.
char HexDigit(int value) { return "0123456789ABCDEF"[value & 0xF]; }

QByteArray QuotedPrintable(const QString& text) {
  QByteArray out;
  QString normalised = text;
  // With CR gone and lines cut at LF, CRLF and LF input give the same output.
  normalised.remove(u'\r');
  const QStringList lines = normalised.split(u'\n');
  for (qsizetype l = 0; l < lines.size(); ++l) {
    const QByteArray bytes = lines[l].toUtf8();
    qsizetype lineLength = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      const bool last = i + 1 == bytes.size();
      QByteArray token;
      // A blank or tab that ends a line is escaped, since white space there may be lost in
      // transport. "=" is escaped as "=3D" because it introduces escapes.
      if ((byte >= 33 && byte <= 126 && byte != '=') || ((byte == ' ' || byte == '\t') && !last)) {
        token = QByteArray(1, char(byte));
      } else {
        token = QByteArray{"="} + HexDigit(byte >> 4) + HexDigit(byte);
      }
      // A soft break "=" ends the line within its 76 characters.
      if (lineLength + token.size() > kQuotedPrintableLine - 1) {
        // At 73 characters, a token such as "=C3" would reach 76 and leave no room for the "=", so
        // the break comes first and the token moves down whole.
        out += '=' + kCrLf;
        lineLength = 0;
      }
      out += token;
      lineLength += token.size();
    }
    if (l + 1 < lines.size()) out += kCrLf;
  }
  return out;
}

QByteArray Base64Lines(const QByteArray& content) {
  const QByteArray encoded = content.toBase64();
  QByteArray out;
  for (qsizetype i = 0; i < encoded.size(); i += kBase64Line) out += encoded.mid(i, kBase64Line) + kCrLf;
  return out;
}

bool IsAttributeChar(unsigned char byte) {
  // The zero byte is excluded first because strchr also finds the string's terminator.
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
         (byte != 0 && std::strchr("!#$&+-.^_`|~", char(byte)) != nullptr);
}

// `name="value"` when the value is short plain ASCII without quote or
// backslash, otherwise RFC 2231's percent-encoded UTF-8, in sections when
// long; a section never cuts a character, since some readers decode each
// section alone. Each piece goes on a line of its own.
QList<QByteArray> Parameter(const QByteArray& name, const QString& value) {
  if (IsPlainAscii(value) && !value.contains(u'"') && !value.contains(u'\\') && value.size() <= kParameterSection)
    return {name + "=\"" + value.toLatin1() + '"'};
  QList<QByteArray> characters;
  qsizetype total = 0;
  for (const char32_t c : value.toUcs4()) {
    QByteArray encoded;
    for (const char byte : QString::fromUcs4(&c, 1).toUtf8()) {
      const auto b = static_cast<unsigned char>(byte);
      if (IsAttributeChar(b)) encoded += char(b);
      else encoded += QByteArray{"%"} + HexDigit(b >> 4) + HexDigit(b);
    }
    total += encoded.size();
    characters << encoded;
  }
  const QByteArray charset = "utf-8''";
  if (charset.size() + total <= kParameterSection) return {name + "*=" + charset + characters.join()};
  QList<QByteArray> sections;
  QByteArray section = charset;
  for (const QByteArray& character : characters) {
    // Only the first section carries the charset. Thirty "é" of 6 characters each fill sections of
    // 7, 9, 9 and 5 letters, numbered from 0: the first stops at 7 + 42 = 49, as 55 would exceed
    // 54.
    if (section.size() + character.size() > kParameterSection && !section.isEmpty() && section != charset) {
      sections << name + '*' + QByteArray::number(sections.size()) + "*=" + section;
      section.clear();
    }
    section += character;
  }
  sections << name + '*' + QByteArray::number(sections.size()) + "*=" + section;
  return sections;
}

QByteArray ParameterHeader(const char* name, const QByteArray& value, const QList<QByteArray>& parameters) {
  QByteArray header = QByteArray(name) + ": " + value;
  // The leading blank makes each parameter line a continuation of the header.
  for (const QByteArray& parameter : parameters) header += ';' + kCrLf + ' ' + parameter;
  return header + kCrLf;
}

QByteArray AttachmentPart(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw Kvarn::Framework::EVeskException(Kvarn::Framework::VeskFormat(u"La pièce jointe « %s » est illisible.", {path}));
  const QByteArray content = file.readAll();
  // readAll returns what it got before a failure, so without this test a truncated file would be
  // attached.
  if (file.error() != QFileDevice::NoError)
    throw Kvarn::Framework::EVeskException(Kvarn::Framework::VeskFormat(u"La pièce jointe « %s » est illisible.", {path}));
  const QString fileName = QFileInfo(path).fileName();
  // The type follows from the file name alone; the content is not examined.
  const bool pdf = fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
  return ParameterHeader("Content-Type", pdf ? "application/pdf" : "application/octet-stream",
                         Parameter("name", fileName)) +
         ParameterHeader("Content-Disposition", "attachment", Parameter("filename", fileName)) +
         "Content-Transfer-Encoding: base64" + kCrLf + kCrLf + Base64Lines(content) + kCrLf;
}

}  // namespace

TKVMailStamp TKVMailStamp::Fresh() {
  const QString unique = QUuid::createUuid().toString(QUuid::Id128);
  // "=_" cannot occur in the encoded parts: quoted-printable follows "=" with a hex digit or a
  // line end, and base64 has no "_". Padding each number to 8 digits fixes the length at 6 + 32 =
  // 38 characters, below MIME's limit of 70.
  QString boundary = QStringLiteral("=_ARN_");
  for (int i = 0; i < 4; ++i) boundary += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
  return {QDateTime::currentDateTime(), unique + QStringLiteral("@arn.localhost"), boundary};
}

QString PlainMailAddress(const QString& address) {
  const QString plain = WithoutLineBreaks(address).trimmed();
  if (plain.isEmpty()) return {};
  for (QChar c : plain) {
    if (c.isSpace() || c.unicode() < 0x20 || c.unicode() == 0x7F || QStringView(u",;:<>\"()\\").contains(c))
      return {};
  }
  // Exactly one "@" with text on both sides: "@x", "a@" and "a@b@c" give an empty result, while
  // "a@b" passes without a dot.
  const qsizetype at = plain.indexOf(u'@');
  if (at <= 0 || at == plain.size() - 1 || plain.indexOf(u'@', at + 1) >= 0) return {};
  return plain;
}

QByteArray ComposeMailMessage(const TKVMailDraft& draft, const TKVMailStamp& stamp) {
  QByteArray message;
  const QString to = WithoutLineBreaks(draft.To).trimmed();
  if (!to.isEmpty()) message += AddressHeader("To", {to});
  QStringList copies;
  for (const QString& entry : draft.Cc) {
    const QString plain = PlainMailAddress(entry);
    if (!plain.isEmpty()) copies << plain;
    else if (!WithoutLineBreaks(entry).trimmed().isEmpty())
      Kvarn::Framework::DevLog::Warning(Kvarn::Framework::VeskFormat(u"Copie laissée de côté, ce n’est pas une adresse : « %s »",
                                                 {WithoutLineBreaks(entry)}));
  }
  // When no copy address is left, the header is omitted rather than written empty.
  if (!copies.isEmpty()) message += AddressHeader("Cc", copies);
  message += UnstructuredHeader("Subject", WithoutLineBreaks(draft.Subject));
  message += "Date: " + MailDate(stamp.Date) + kCrLf;
  message += "Message-ID: <" + WithoutLineBreaks(stamp.MessageId).toLatin1() + '>' + kCrLf;
  message += "MIME-Version: 1.0" + kCrLf;
  message += "X-Unsent: 1" + kCrLf;
  const QByteArray boundary = stamp.Boundary.toLatin1();
  // The boundary contains "=", so it must stand in quotes here.
  message += ParameterHeader("Content-Type", "multipart/mixed", {"boundary=\"" + boundary + '"'});
  // This blank line ends the message's headers; a header appended after it would not be read as
  // one.
  message += kCrLf;

  message += "--" + boundary + kCrLf;
  message += QByteArray("Content-Type: ") +
             (draft.BodyFormat == TKVMailDraft::Format::Html ? "text/html" : "text/plain") + "; charset=\"utf-8\"" +
             kCrLf;
  message += "Content-Transfer-Encoding: quoted-printable" + kCrLf + kCrLf;
  // The CRLF added here belongs to the boundary line that follows, not to the body.
  message += QuotedPrintable(draft.Body) + kCrLf;
  for (const QString& path : draft.Attachments) message += "--" + boundary + kCrLf + AttachmentPart(path);
  message += "--" + boundary + "--" + kCrLf;
  return message;
}

}  // namespace Kvarn::Platform
