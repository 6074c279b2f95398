/*
 * Fills a mail draft from the submission's texts and file list and hands it to the desktop's mail
 * program. OutlookCreate has to come first: it keeps the program it finds in m_program and notes
 * in bOutlookInitialized whether there is one. The HTML message and the test message both check
 * that flag through ExigerInitialisation before they build a draft.
 */
#include "ARNOfficeLib.h"

#include "KVMail.h"
#include "VeskException.h"

namespace Kvarn::inline Ui {

bool TVOutlookApplication::IsAvailable() {
  return Kvarn::Platform::Mail().Program().Kind != Kvarn::Platform::TKVMailProgramKind::None;
}

bool TVOutlookApplication::OutlookCreate(bool) {
  // The program found here serves the later composes without another look at the desktop. Calling
  // again replaces it, and clears the flag if no program is found that time.
  m_program = Kvarn::Platform::Mail().Program();
  bOutlookInitialized = m_program.Kind != Kvarn::Platform::TKVMailProgramKind::None;
  return bOutlookInitialized;
}

void TVOutlookApplication::ExigerInitialisation() const {
  if (!bOutlookInitialized)
    throw Kvarn::Framework::EVeskException(
        QStringLiteral("Aucun logiciel de messagerie ne peut recevoir les pièces jointes du courriel."));
}

bool TVOutlookApplication::CreerNouveauCourrielHTML(const QString& AdresseTo, const QStringList& AdresseCC,
                                                    const QString& objet, const QString& ContenuHTML,
                                                    const QStringList& slFichierAttach) {
  ExigerInitialisation();
  // BodyFormat keeps the draft's default here; TESTsend, whose body is plain text, sets it.
  Kvarn::Platform::TKVMailDraft draft;
  draft.To = AdresseTo;
  draft.Cc = AdresseCC;
  draft.Subject = objet;
  draft.Body = ContenuHTML;
  draft.Attachments = slFichierAttach;
  Kvarn::Platform::Mail().Compose(m_program, draft);
  return true;
}

bool TVOutlookApplication::CreerNouveauCourrielRTF(const QString&, const QString&, const QString&, const QString&,
                                                   const QStringList&) {
  throw Kvarn::Framework::EVeskException(QStringLiteral("Fonctionne Pas "));
}

bool TVOutlookApplication::TESTsend() {
  ExigerInitialisation();
  Kvarn::Platform::TKVMailDraft draft;
  draft.To = QStringLiteral("destinataire@exemple.invalid");
  draft.Subject = QStringLiteral("Essai du progiciel ARN");
  draft.Body = QStringLiteral("Ceci est un courriel d’essai du progiciel ARN.");
  draft.BodyFormat = Kvarn::Platform::TKVMailDraft::Format::Plain;
  Kvarn::Platform::Mail().Compose(m_program, draft);
  return true;
}

}  // namespace Kvarn::Ui
