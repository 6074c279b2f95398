#pragma once

// New mails for the user to send, composed in the user's mail program: the
// default handler of "x-scheme-handler/mailto" (the one xdg-email finds, as
// the desktop's handler query names it), started with its own compose command
// line, which shows a new message, ready to send. Nothing here ever sends a
// mail, and no program is given a draft file to display.
//
//   the handler's program     how it composes                          body
//   thunderbird, icedove      -compose "to='…',cc='…',subject='…',      HTML
//                             body='…',format=html,attachment='file:///a,file:///b'"
//   evolution                 mailto:to?cc=…&subject=…&body=…&attach=… text
//   claws-mail                --compose mailto:to?… --attach a b        text
//   kmail, on KDE             xdg-email --utf8 --cc … --subject …       text
//                             --body … --attach a --attach b mailto:to
//
// The handler's own command line comes first: its environment assignments
// ("env NAME=value program"), its program and its own options, without its
// field codes (%u, %f...). A plain-text body holds the same paragraphs as the
// HTML one, separated by a blank line. Any other program (or none) cannot be
// given the attachments: the mail is then not available, and the caller
// takes another road.
//
// A compose counts as prepared only when it surely is: xdg-email, a helper
// that hands the mail on and ends, must end with status 0 within a few
// seconds; a mail program must not end at once with another status (one
// still running after a moment is composing).
//
// The attached files are copied first into a folder of their own, from which
// the mail program reads them and where they stay:
//
//   ~/.local/share/Velor-Maudin/ARN/Courriels/              mode 0700
//     Courriel-<date>-<unique>/                             mode 0700
//       <each attachment under its own name>                mode 0600
//
// A sandboxed mail program reads only what its sandbox lets it read. A snap
// (its command under /snap/bin, a link to snap) reads the home folder's files
// outside its hidden folders (and ~/snap): its copies go into the same tree
// under the documents folder instead, <documents>/Velor-Maudin/ARN/Courriels/,
// and where that folder is not such a place the mail is not composed. A
// flatpak ("flatpak run …") may read none of our files: it is given no
// compose. The program is started with its argument list as it stands, never
// through a shell.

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

/// The sandbox a mail program runs in.
enum class TKVMailSandbox { None, Snap, Flatpak };

/// The desktop's mail program: the desktop file of the mailto handler, the
/// program its Exec line starts, that line as the compose starts it and what
/// kind of mail program that is. Kind None for one that cannot be given the
/// compose (a flatpak among them).
struct TKVMailProgram {
  QString DesktopId;
  /// The program, found on the PATH ("/usr/bin/thunderbird").
  QString Executable;
  /// The Exec line before the compose's own arguments: "env" and its
  /// assignments, the program, its options; no field code.
  QStringList Command;
  TKVMailProgramKind Kind = TKVMailProgramKind::None;
  TKVMailSandbox Sandbox = TKVMailSandbox::None;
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
/// the others. Copy addresses that are not one address are left out (the
/// compose is not the place to tell it: Compose refuses them).
std::optional<TKVCommandLine> ComposeCommand(const TKVMailProgram& program, const TKVMailDraft& draft,
                                             const QStringList& attachments);

/// The paragraphs of an HTML body as plain text: tags removed, the common
/// entities decoded, one blank line between paragraphs.
QString PlainTextOfHtml(const QString& html);

/// `address` as one mail address as RFC 5322 writes it (addr-spec: a local
/// part of atoms or quoted, "@", a domain of atoms or a literal in square
/// brackets), without CR and LF and trimmed; empty when it is not one.
QString PlainMailAddress(const QString& address);

/// True when a snap's sandbox lets it read `path`: a place of the home
/// folder, links resolved, outside its hidden folders and ~/snap.
bool SnapCanRead(const QString& path);

class IKVMail {
public:
  virtual ~IKVMail() = default;
  /// The desktop's mail program now: the handler query of Desktop(), asked
  /// once. Kind None when there is none that takes the compose. Never
  /// raises.
  virtual TKVMailProgram Program() = 0;
  /// Copies the attachments where `program` reads them and has it compose
  /// `draft`; the folder of the copies, returned only once the compose is
  /// prepared. Raises EVeskException when `program` takes no compose, an
  /// address of the draft is not one, the copies cannot be made where the
  /// program reads them, or the compose fails.
  virtual QString Compose(const TKVMailProgram& program, const TKVMailDraft& draft) = 0;
};

/// The real mail: the mailto handler's compose, run through Desktop().
class TKVComposeMail final : public IKVMail {
public:
  /// The user's folder of mails, and the one under the documents folder
  /// for a snap.
  static QString DefaultFolder();
  static QString DefaultSnapFolder();

  /// The copies go into `folder` (DefaultFolder when empty), a snap's into
  /// `snapFolder` (DefaultSnapFolder when empty).
  explicit TKVComposeMail(QString folder = {}, QString snapFolder = {});
  const QString& Folder() const { return m_folder; }
  const QString& SnapFolder() const { return m_snapFolder; }

  TKVMailProgram Program() override;
  QString Compose(const TKVMailProgram& program, const TKVMailDraft& draft) override;

private:
  QString m_folder;
  QString m_snapFolder;
};

/// A mail that copies and starts nothing: it records each draft and gives
/// the answers it was told to give.
class TKVMailRecorder final : public IKVMail {
public:
  /// A Thunderbird of its own while available, none otherwise.
  TKVMailProgram Program() override;
  /// Records `draft`; raises when told to refuse or given no program.
  QString Compose(const TKVMailProgram& program, const TKVMailDraft& draft) override;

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
