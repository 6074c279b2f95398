#pragma once

// New mails for the user to send: a draft (KVMailMessage.h) written into a
// private folder of the user and opened with the desktop's mail program,
// which shows it as an unsent message. Nothing here ever sends a mail.
//
//   ~/.local/share/Velor-Maudin/ARN/Courriels/   mode 0700
//     Courriel-<date>-<unique>.eml               mode 0600, written whole,
//                                                then opened
//
// Drafts stay there: the mail program may read the file again while the
// user edits the message. The attached files are read as the draft is
// written, so the caller may delete them once OpenDraft returns.

#include "KVMailMessage.h"

#include <QString>

#include <memory>
#include <vector>

namespace Kvarn::inline Platform {

class IKVMail {
public:
  virtual ~IKVMail() = default;
  /// True when the desktop has a mail program that opens drafts. Never
  /// raises.
  virtual bool IsAvailable() = 0;
  /// Writes `draft` and opens it for the user; the path of the draft
  /// written. A draft that cannot be written or that no program accepts
  /// raises EVeskException.
  virtual QString OpenDraft(const TKVMailDraft& draft) = 0;
};

/// The real mail: draft files opened through Desktop().
class TKVDraftMail final : public IKVMail {
public:
  /// "message/rfc822", the type the desktop must have a handler for.
  static const QString kMimeType;
  /// The user's folder of drafts.
  static QString DefaultFolder();

  /// Drafts go to `folder` (DefaultFolder when empty).
  explicit TKVDraftMail(QString folder = {});
  const QString& Folder() const { return m_folder; }

  bool IsAvailable() override;
  QString OpenDraft(const TKVMailDraft& draft) override;

private:
  QString m_folder;
};

/// A mail that writes and opens nothing: it records each draft and gives
/// the answers it was told to give.
class TKVMailRecorder final : public IKVMail {
public:
  bool IsAvailable() override { return m_available; }
  /// Records `draft`; raises when told to refuse.
  QString OpenDraft(const TKVMailDraft& draft) override;

  const std::vector<TKVMailDraft>& Drafts() const { return m_drafts; }
  void SetAvailable(bool available) { m_available = available; }
  void SetRefuses(bool refuses) { m_refuses = refuses; }

private:
  std::vector<TKVMailDraft> m_drafts;
  bool m_available = true;
  bool m_refuses = false;
};

/// Makes `folder` (with its missing parents) a folder that only the user
/// may read, write and enter (mode 0700), as the drafts' folder is: false
/// when it cannot be made or is not a folder.
bool MakePrivateFolder(const QString& folder);

/// The process's mail: the real one until SetMail installs another.
IKVMail& Mail();
/// Installs `mail` (null: the real one again) and returns the one it
/// replaces, so that a test can put it back.
std::shared_ptr<IKVMail> SetMail(std::shared_ptr<IKVMail> mail);

}  // namespace Kvarn::Platform
