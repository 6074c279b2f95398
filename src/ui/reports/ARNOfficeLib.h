#pragma once

// The submission's mail: a new message that the user's mail program
// composes, ready to send, through the platform's mail (KVMail.h). The
// desktop's mail program stands for the running one, so there is nothing to
// attach to; the message is never sent by the program.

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
  /// Reaches the mail program: always true, the desktop being there.
  /// `bVisible` has no effect.
  bool OutlookCreate(bool bVisible);
  /// True once OutlookCreate has run.
  bool IsInitialized() const { return bOutlookInitialized; }

  /// Opens a new HTML mail to `AdresseTo` with the copies `AdresseCC`
  /// (empty ones skipped), the subject, the body `ContenuHTML` (the mail
  /// program adds the user's signature itself) and the files attached in
  /// order, which are copied now. True once the mail program was started
  /// with it; any failure, or a call before OutlookCreate, raises
  /// EVeskException.
  bool CreerNouveauCourrielHTML(const QString& AdresseTo, const QStringList& AdresseCC, const QString& objet,
                                const QString& ContenuHTML, const QStringList& slFichierAttach);
  /// Not built: raises "Fonctionne Pas ".
  bool CreerNouveauCourrielRTF(const QString& AdresseTo, const QString& AdresseCC, const QString& objet,
                               const QString& ContenuRTF, const QStringList& slFichierAttach);
  /// A developer's check: a plain mail to a placeholder recipient.
  bool TESTsend();

private:
  void ExigerInitialisation() const;

  bool bOutlookInitialized = false;
};

}  // namespace Kvarn::Ui
