/*
 * Decides at start-up whether the new-version notice has anything to show. VerifierAuDemarrage
 * compares the published version with the running one first, and control reaches Verifier only
 * when the published one is more recent.
 */
#include "ARNCheckNewestVersion.h"

#include "ARNNewVersion.h"
#include "ARNProgram.h"

#include <QCheckBox>

namespace KV::ARN {

TfrmCheckNewestVersion::TfrmCheckNewestVersion(QWidget* owner)
    : QDialog(owner), m_chkNePlusVerifier(new QCheckBox(this)) {
  setObjectName(QStringLiteral("frmCheckNewestVersion"));
  setWindowTitle(QStringLiteral("Nouvelle version de ARN disponible"));
  m_chkNePlusVerifier->setObjectName(QStringLiteral("chkNePlusVerifier"));
  m_chkNePlusVerifier->setText(
      QStringLiteral("J'ai pris connaissance de l'information ci-dessus. Merci de ne plus afficher cette fenêtre lors "
                     "de la prochaine ouverture du progiciel ARN. "));
}

bool TfrmCheckNewestVersion::Verifier() { return false; }

bool TfrmCheckNewestVersion::VerifierAuDemarrage() {
  if (!VersionPlusRecente(InfoNouvelleVersion(), ProgVersion())) return false;
  return Verifier();
}

// False until the user ticks the box, since a new check box starts unticked.
bool TfrmCheckNewestVersion::NePlusVerifier() const { return m_chkNePlusVerifier->isChecked(); }

}  // namespace KV::ARN
