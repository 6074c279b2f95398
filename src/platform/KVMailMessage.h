#pragma once

// A mail draft as an Internet message (RFC 5322, MIME): the file that a
// mail program opens as a new message for the user to send.
//
//   To, Cc ("a@x, b@y"), Subject (RFC 2047 encoded words of UTF-8 when it is
//   not plain ASCII), Date, Message-ID, MIME-Version: 1.0, X-Unsent: 1
//   multipart/mixed
//     text/html (or text/plain); charset=utf-8,     the body
//     quoted-printable
//     application/pdf or application/octet-stream,  each attachment in order,
//     base64, its file name in RFC 2231 form        read from its file
//
// Every line ends with CRLF and none is longer than 78 characters. No
// header carries a CR or LF of its values: those are removed, so a subject
// or an address never adds a header of its own. A copy address that is not
// one plain address (a blank, a comma, an angle bracket or a quote in it) is
// left out and sent to the developer log; empty ones are skipped.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace Kvarn::inline Platform {

/// What a new mail holds.
struct TKVMailDraft {
  enum class Format { Html, Plain };

  QString To;
  QStringList Cc;
  QString Subject;
  QString Body;
  Format BodyFormat = Format::Html;
  /// Paths of the files attached, in order.
  QStringList Attachments;
};

/// What makes one message unique; tests give their own.
struct TKVMailStamp {
  QDateTime Date;
  /// Without the angle brackets.
  QString MessageId;
  /// The multipart boundary; it never occurs in an encoded part.
  QString Boundary;

  /// Now, a random message identifier and boundary.
  static TKVMailStamp Fresh();
};

/// The message of `draft`. Reads each attachment now; a file that cannot be
/// read raises EVeskException naming it.
QByteArray ComposeMailMessage(const TKVMailDraft& draft, const TKVMailStamp& stamp);

/// `address` as a copy address: without CR and LF and trimmed; empty when it
/// is not one plain address.
QString PlainMailAddress(const QString& address);

}  // namespace Kvarn::Platform
