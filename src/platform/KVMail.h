#pragma once

// New mails for the user to send, composed in the user's mail program: the
// default handler of "x-scheme-handler/mailto" (the one xdg-email finds, as
// "xdg-mime query default" names it), started with its own compose command
// line, which shows a new message, ready to send. Nothing here ever sends a
// mail, and no program is given a draft file to display.
//
//   the handler's program     how it composes                          body
//   thunderbird, icedove      -compose "to='…',cc='…',subject='…',      HTML
//                             body='…',format=html,attachment='file:///a,file:///b'"
//   evolution                 mailto:to?cc=…&subject=…&body=…&attach=… text
//   claws-mail                --compose mailto:to?… --attach a b        text
//   kmail, on KDE             xdg-email --cc … --subject … --body …      text
//                             --attach a --attach b to
//
// A plain-text body holds the same paragraphs as the HTML one, separated by
// a blank line. Any other program (or none) cannot be given the attachments:
// the mail is then not available, and the caller takes another road.
//
// The attached files are copied first into a private folder of their own,
//
//   ~/.local/share/Velor-Maudin/ARN/Courriels/              mode 0700
//     Courriel-<date>-<unique>/                             mode 0700
//       <each attachment under its own name>                mode 0600
//
// so that they outlive the caller's files while the mail program reads them;
// they stay there. The program is started with its argument list as it
// stands, never through a shell.

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace Kvarn::inline Platform {

/// What a new mail holds.
struct TKVMailDraft {
  enum class Format { Html, Plain };

  QString To;
  QStringList Cc;
  QString Subject;
  /// HTML paragraphs ("<p>…</p>") or plain text, as BodyFormat says.
  QString Body;
  Format BodyFormat = Format::Html;
  /// Paths of the files attached, in order.
  QStringList Attachments;
};

/// The mail programs whose compose takes attachments.
enum class TKVMailProgramKind { None, Thunderbird, Evolution, ClawsMail, KMail };

/// The desktop's mail program: the desktop file of the mailto handler, the
/// program its Exec line starts and what kind of mail program that is.
struct TKVMailProgram {
  QString DesktopId;
  QString Executable;
  TKVMailProgramKind Kind = TKVMailProgramKind::None;
};

/// A program and its argument list.
struct TKVCommandLine {
  QString Program;
  QStringList Arguments;
};

/// The mail program that the desktop file `desktopId` starts, looked for in
/// the applications folders of XDG_DATA_HOME and XDG_DATA_DIRS. Kind None
/// when there is no such file or the program is none of the known ones.
/// `kdeDesktop`: KMail composes only through xdg-email's KDE road.
TKVMailProgram MailProgramOf(const QString& desktopId, bool kdeDesktop);

/// The compose command of `program` for `draft`, whose attachments are
/// `attachments` (absolute paths); nullopt for a program of kind None.
/// The body is HTML for Thunderbird, the same paragraphs as plain text for
/// the others. Copy addresses that are not one plain address are left out.
std::optional<TKVCommandLine> ComposeCommand(const TKVMailProgram& program, const TKVMailDraft& draft,
                                             const QStringList& attachments);

/// The paragraphs of an HTML body as plain text: tags removed, the common
/// entities decoded, one blank line between paragraphs.
QString PlainTextOfHtml(const QString& html);

/// `address` as a mail address: without CR and LF and trimmed; empty when it
/// is not one plain address (a blank, a comma, a quote, an angle bracket...).
QString PlainMailAddress(const QString& address);

class IKVMail {
public:
  virtual ~IKVMail() = default;
  /// True when the desktop has a mail program whose compose takes
  /// attachments. Never raises.
  virtual bool IsAvailable() = 0;
  /// Copies the attachments and has the mail program compose `draft`; the
  /// folder of the copies, returned only once the program started. When
  /// there is no such program, an attachment cannot be copied or the
  /// program does not start, raises EVeskException.
  virtual QString Compose(const TKVMailDraft& draft) = 0;
};

/// The real mail: the mailto handler's compose, started through Desktop().
class TKVComposeMail final : public IKVMail {
public:
  /// The user's folder of mails.
  static QString DefaultFolder();

  /// The copies go into `folder` (DefaultFolder when empty).
  explicit TKVComposeMail(QString folder = {});
  const QString& Folder() const { return m_folder; }

  /// The desktop's mail program now (xdg-mime asked each time).
  static TKVMailProgram Program();

  bool IsAvailable() override;
  QString Compose(const TKVMailDraft& draft) override;

private:
  QString m_folder;
};

/// A mail that copies and starts nothing: it records each draft and gives
/// the answers it was told to give.
class TKVMailRecorder final : public IKVMail {
public:
  bool IsAvailable() override { return m_available; }
  /// Records `draft`; raises when told to refuse.
  QString Compose(const TKVMailDraft& draft) override;

  const std::vector<TKVMailDraft>& Drafts() const { return m_drafts; }
  void SetAvailable(bool available) { m_available = available; }
  void SetRefuses(bool refuses) { m_refuses = refuses; }

private:
  std::vector<TKVMailDraft> m_drafts;
  bool m_available = true;
  bool m_refuses = false;
};

/// Makes `folder` (with its missing parents) a folder that only the user
/// may read, write and enter (mode 0700), as the mails' folder is: false
/// when it cannot be made or is not a folder.
bool MakePrivateFolder(const QString& folder);

/// The process's mail: the real one until SetMail installs another.
IKVMail& Mail();
/// Installs `mail` (null: the real one again) and returns the one it
/// replaces, so that a test can put it back.
std::shared_ptr<IKVMail> SetMail(std::shared_ptr<IKVMail> mail);

}  // namespace Kvarn::Platform
