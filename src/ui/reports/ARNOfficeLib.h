#pragma once

// The submission's mail: a new message that the user's mail program
// composes, ready to send, through the platform's mail (KVMail.h). Reaching
// the mail program is finding the desktop's one, once; the message is never
// sent by the program.

#include "KVMail.h"

#include <QString>
#include <QStringList>

namespace Kvarn::inline Ui {

class TVOutlookApplication {
public:
  /// Not yet reached.
  TVOutlookApplication() = default;

  /// True when the desktop has a mail program whose compose takes the
  /// attachments. Never raises.
  static bool IsAvailable();
  /// Finds the desktop's mail program, asking the desktop once: true when
  /// it takes the compose. `bVisible` has no effect.
  bool OutlookCreate(bool bVisible);
  /// True once OutlookCreate has found the mail program.
  bool IsInitialized() const { return bOutlookInitialized; }

  /// Opens a new HTML mail to `AdresseTo` with the copies `AdresseCC`
  /// (empty ones skipped), the subject, the body `ContenuHTML` (the mail
  /// program adds the user's signature itself) and the files attached in
  /// order, which are copied now. True once the mail program has the
  /// compose; any failure, or a call before OutlookCreate found the
  /// program, raises EVeskException.
  bool CreerNouveauCourrielHTML(const QString& AdresseTo, const QStringList& AdresseCC, const QString& objet,
                                const QString& ContenuHTML, const QStringList& slFichierAttach);
  /// Not built: raises "Fonctionne Pas ".
  bool CreerNouveauCourrielRTF(const QString& AdresseTo, const QString& AdresseCC, const QString& objet,
                               const QString& ContenuRTF, const QStringList& slFichierAttach);
  /// A developer's check: a plain mail to a placeholder recipient.
  bool TESTsend();

private:
  void ExigerInitialisation() const;

  Kvarn::Platform::TKVMailProgram m_program;
  bool bOutlookInitialized = false;
};

}  // namespace Kvarn::Ui
