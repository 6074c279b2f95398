/*
 * Shows a fixed text in two titled sections, with one button that acts on a folder and one that
 * closes. Afficher has the widgets built, keeps the folder's path in m_Dossier and blocks until
 * the notice closes; btnOuvrirDossierClick reads that path at the moment of the click.
 */
#include "ARNMessageErreurOutlook.h"

#include "DevLog.h"
#include "KVDesktop.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

TfrmMessageErreurOutlook::TfrmMessageErreurOutlook()
    : TKVNoticeDialog("frmMessageErreurOutlook", QString(), kBordureSansBoutons) {
  setFixedSize(645, 331);
}

void TfrmMessageErreurOutlook::Construire() {
  const QFont titre = PoliceNotice(16, true);
  const QFont texte = PoliceNotice(13);
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(18, 14, 18, 14);
  racine->setSpacing(4);
  // The rows are laid out in this order, and each gives a label's object name, its UTF-8 text and
  // whether it takes the heading font.
  const struct {
    const char* name;
    const char* text;
    bool heading;
  } lignes[] = {
      {"lblProbleme", "AVERTISSEMENT : PROBLÈME RENCONTRÉ", true},
      {"lblRaisons", "Le progiciel ARN n’a pu créer le courriel de transmission du projet pour une des raisons "
                     "suivantes :", false},
      // The mail programs here are the desktop's, not one product.
      {"lblRaison1", "- aucun logiciel de messagerie électronique configuré par défaut sur votre poste de travail "
                     "ne peut recevoir le courriel et ses pièces jointes;", false},
      {"lblRaison2", "- un problème de compatibilité avec Outlook s’est produit.", false},
      {"lblSolution", "SOLUTION DÉPLOYÉE", true},
      {"lblContenu", "Nous avons créé un dossier sur votre poste de travail qui contient :", false},
      {"lblContenu1", "- le gabarit du courriel de transmission de la demande d’appui financier dans un fichier html;",
       false},
      {"lblContenu2", "- le fichier projet à joindre à votre courriel;", false},
      {"lblContenu3", "- une copie de la confirmation de la réalisation du projet en version PDF à joindre à votre "
                      "courriel.", false},
  };
  // The first heading finds an empty layout and gets no gap above. At lblSolution the layout
  // already holds five items (a heading, its small spacing and three lines), so 12 pixels part the
  // two sections.
  for (const auto& ligne : lignes) {
    // Each heading opens its section.
    if (ligne.heading && racine->count() > 0) racine->addSpacing(12);
    QLabel* label = TexteNotice(ligne.name, QString::fromUtf8(ligne.text), ligne.heading ? titre : texte, this);
    racine->addWidget(label);
    if (ligne.heading) racine->addSpacing(2);
  }
  racine->addStretch(1);

  m_btnOuvrirDossier = BoutonNotice("btnOuvrirDossier", QStringLiteral("Ouvrir le dossier"), 150, 40, this);
  m_btnFermer = BoutonNotice("btnFermer", QStringLiteral("Fermer"), 100, 40, this);
  m_btnFermer->setDefault(true);
  connect(m_btnOuvrirDossier, &QPushButton::clicked, this, &TfrmMessageErreurOutlook::btnOuvrirDossierClick);
  connect(m_btnFermer, &QPushButton::clicked, this, &QDialog::accept);
  auto* boutons = new QHBoxLayout;
  boutons->addStretch(1);
  boutons->addWidget(m_btnOuvrirDossier);
  boutons->addWidget(m_btnFermer);
  racine->addLayout(boutons);
}

// The path is stored before exec, which returns only once the notice is closed. Focus is set on
// each showing, since an earlier one may have left it on the other button.
void TfrmMessageErreurOutlook::Afficher(const QString& Dossier) {
  Construit();
  m_Dossier = Dossier;
  m_btnFermer->setFocus();
  exec();
}

void TfrmMessageErreurOutlook::btnOuvrirDossierClick() {
  // Tested at each click because the folder can vanish while the notice is open. An empty path or
  // the path of a plain file fails too.
  if (!QFileInfo(m_Dossier).isDir()) {
    Kvarn::Framework::DevLog::Warning(QStringLiteral("Dossier de transmission introuvable : ") + m_Dossier);
    return;
  }
  // A file URL needs a full path, so a relative one is first resolved against the working
  // directory.
  Kvarn::Platform::Desktop().OpenUrl(QUrl::fromLocalFile(QDir(m_Dossier).absolutePath()));
}

}  // namespace Kvarn::Ui
