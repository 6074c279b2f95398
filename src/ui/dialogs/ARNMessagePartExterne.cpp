/*
 * Asks the user to acknowledge one or two warnings before going on. Confimer resets the boxes,
 * shows the partner warning according to FPartenaire, numbers and sizes what is left, then runs
 * the dialog. Every tick leads to actPoursuivreUpdate, which enables m_actPoursuivre once each
 * warning on view is acknowledged; the button mirrors that action and triggers it, and the action
 * accepts the dialog. Construit must run before the boxes or warnings are touched.
 */
#include "ARNMessagePartExterne.h"

#include "KVScrollingPage.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {
namespace {

constexpr int kLargeur = 790;
// The height with both warnings on view; without the partner's it becomes 565 - 130 = 435.
constexpr int kHauteur = 565;
// What each warning takes of the height when it is hidden.
constexpr int kHauteurPartenaire = 130;
constexpr int kHauteurPieces = 260;

const QString kAvertissement = QStringLiteral("Avertissement #");

}  // namespace

// The action is made here and not in Construire, which copies its text and state to the button. It
// starts disabled and stays so until the widgets exist, because actPoursuivreUpdate returns early
// before then.
TfrmMessagePartExterne::TfrmMessagePartExterne()
    : TKVNoticeDialog("frmMessagePartExterne", QStringLiteral("Avertissement"), kBordureSansBoutons) {
  m_actPoursuivre = new QAction(QStringLiteral("Poursuivre"), this);
  m_actPoursuivre->setObjectName(QStringLiteral("actPoursuivre"));
  m_actPoursuivre->setEnabled(false);
  connect(m_actPoursuivre, &QAction::triggered, this, [this] {
    // A disabled action never closes the notice, whatever triggers it.
    actPoursuivreUpdate();
    if (m_actPoursuivre->isEnabled()) accept();
  });
  setFixedSize(kLargeur, kHauteur);
}

// The texts' object names come from the group's name and a count from 1: the eight lines of
// "lgPieces" run from "lgPiecesTexte1" to "lgPiecesTexte8". The title given here lasts only until
// Confimer replaces it with a numbered one.
QGroupBox* TfrmMessagePartExterne::Groupe(const char* name, const QString& titre, const QStringList& textes,
                                          QWidget* parent) {
  auto* groupe = new QGroupBox(titre, parent);
  groupe->setObjectName(QString::fromLatin1(name));
  groupe->setFont(PoliceNotice(19, true));
  auto* disposition = new QVBoxLayout(groupe);
  disposition->setSpacing(4);
  int numero = 0;
  for (const QString& texte : textes) {
    // Kept in a local so that the pointer from constData stays valid during the call.
    const QByteArray nom = QByteArray(name) + "Texte" + QByteArray::number(++numero);
    disposition->addWidget(TexteNotice(nom.constData(), texte, PoliceNotice(13), groupe));
  }
  return groupe;
}

QCheckBox* TfrmMessagePartExterne::CaseAvertissement(const char* name, QWidget* parent) {
  auto* box = new QCheckBox(QStringLiteral("J’ai pris connaissance de l’avertissement"), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setFont(PoliceNotice(13, true));
  // This signal also fires when code changes the box, as the resets in Confimer do, but not when
  // the state stays the same.
  connect(box, &QCheckBox::toggled, this, &TfrmMessagePartExterne::actPoursuivreUpdate);
  return box;
}

void TfrmMessagePartExterne::Construire() {
  // The warnings scroll where the screen leaves the notice too little room
  // for them; its buttons stay in view.
  auto* corps = new QWidget(this);
  corps->setObjectName(QStringLiteral("pnlAvertissements"));
  // Each warning and its box show and hide together.
  const auto avertissement = [this, corps](const char* name, QGroupBox*& groupe, QCheckBox*& box,
                                           const char* groupName, const QString& titre, const QStringList& textes,
                                           const char* boxName) {
    // The group and box are returned through the reference parameters into the members; the block
    // that holds them is what Confimer hides, so a box cannot stay behind without its text.
    auto* bloc = new QWidget(corps);
    bloc->setObjectName(QString::fromLatin1(name));
    auto* disposition = new QVBoxLayout(bloc);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(6);
    groupe = Groupe(groupName, titre, textes, bloc);
    box = CaseAvertissement(boxName, bloc);
    disposition->addWidget(groupe);
    disposition->addWidget(box);
    return bloc;
  };
  m_partenaire = avertissement(
      "pnlPartenaire", m_lgPartenaire, m_chkPartenaire, "lgPartenaire",
      QStringLiteral("PROJET SAISI PAR LE PARTENAIRE DU CLIENT"),
      {QStringLiteral("À titre de Partenaire, je confirme avoir obtenu le consentement du Participant afin de "
                      "compléter et envoyer à Velor-Maudin le fichier de projet généré par le progiciel ARN "
                      "(*.kvarn), la Confirmation de la réalisation du projet et les pièces justificatives exigées. "
                      "Je confirme également avoir donné la possibilité au Participant de prendre connaissance des "
                      "données inscrites dans les documents qui seront transmis."),
       QStringLiteral("Le Participant est seul responsable des données inscrites dans les documents qu'il transmet "
                      "ou que son Partenaire transmet à Velor-Maudin. ")},
      "chkPartenaire");
  m_pieces = avertissement(
      "pnlPieces", m_lgPieces, m_chkPieces, "lgPieces", QStringLiteral("Pièces justificatives"),
      {QStringLiteral("Assurez-vous de joindre à votre courriel toutes les copies électroniques des factures "
                      "attestant de l’achat et de l’installation de tous les équipements soumis."),
       QStringLiteral("Les renseignements suivants doivent être présents sur les pièces justificatives :"),
       QStringLiteral("- La date et le numéro de la facture ;"),
       QStringLiteral("- Le nom et l’adresse de l’entreprise (vendeur) ;"),
       QStringLiteral("- Le nom de l’entreprise cliente, soit le Participant ou le Partenaire ;"),
       QStringLiteral("- L’adresse de livraison ou d’installation (qui doit correspondre à l’adresse du bâtiment "
                      "visé par la mesure)"),
       QStringLiteral("- Le détail des équipements ou des travaux (nature, modèle, description, quantité, prix et "
                      "toute autre information pertinente) ;"),
       QStringLiteral("- Le numéro de TPS et TVQ (si applicables);")},
      "chkPieces");

  m_btnPoursuivre = BoutonNotice("btnPoursuivre", m_actPoursuivre->text(), 100, 49, this);
  // The changed signal reports later changes only, so the starting state is copied by hand.
  m_btnPoursuivre->setEnabled(m_actPoursuivre->isEnabled());
  // The click goes through the action, so its check is made before the dialog is accepted.
  connect(m_btnPoursuivre, &QPushButton::clicked, m_actPoursuivre, &QAction::trigger);
  connect(m_actPoursuivre, &QAction::changed, m_btnPoursuivre,
          [this] { m_btnPoursuivre->setEnabled(m_actPoursuivre->isEnabled()); });
  m_btnAnnuler = BoutonNotice("btnAnnuler", QStringLiteral("Annuler"), 100, 49, this);
  connect(m_btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

  auto* boutons = new QHBoxLayout;
  boutons->addStretch(1);
  boutons->addWidget(m_btnPoursuivre);
  boutons->addWidget(m_btnAnnuler);

  auto* colonne = new QVBoxLayout(corps);
  colonne->setContentsMargins(0, 0, 0, 0);
  colonne->setSpacing(12);
  colonne->addWidget(m_partenaire);
  colonne->addWidget(m_pieces);
  // Takes up the spare height, so that the warnings stay at the top.
  colonne->addStretch(1);

  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(14, 12, 14, 12);
  racine->setSpacing(12);
  // Only the warnings are inside the scrolling page, and it gets all the spare height; the buttons
  // are added below it.
  racine->addWidget(ScrollingPage(corps, QStringLiteral("scrAvertissements"), this), 1);
  racine->addLayout(boutons);
}

// Gives true when Poursuivre accepted the notice, false after Annuler or Escape.
bool TfrmMessagePartExterne::Confimer() {
  Construit();
  // The form can be shown again, and a tick from an earlier showing must not count for this one.
  m_chkPartenaire->setChecked(false);
  m_chkPieces->setChecked(false);
  // Numbers go only to warnings on view. With FPartenaire set, the partner's is #1 and the
  // documents' #2 at height 565; without it, the documents' is #1 at height 435.
  int compteur = 1;
  int hauteur = kHauteur;

  m_partenaire->setVisible(FPartenaire);
  if (FPartenaire) {
    m_lgPartenaire->setTitle(kAvertissement + QString::number(compteur++));
  } else {
    hauteur -= kHauteurPartenaire;
  }
  // The supporting documents are asked of every project.
  m_pieces->setVisible(true);
  if (m_pieces->isVisibleTo(this)) {
    m_lgPieces->setTitle(kAvertissement + QString::number(compteur));
  } else {
    hauteur -= kHauteurPieces;
  }
  setFixedSize(kLargeur, hauteur);
  // Called outright because boxes that were already clear emit nothing, and because the resets
  // above ran before the visibility was settled.
  actPoursuivreUpdate();
  (FPartenaire ? m_chkPartenaire : m_chkPieces)->setFocus();
  return exec() == QDialog::Accepted;
}

// Visibility is asked relative to the dialog. Confimer calls this before exec, when isVisible
// would be false for both warnings; both would then pass as hidden and Poursuivre would be enabled
// with nothing ticked.
void TfrmMessagePartExterne::actPoursuivreUpdate() {
  // The action exists from the constructor on, but the warnings and boxes do not.
  if (!IsBuilt()) return;
  // A hidden warning does not count.
  const bool partenaire = !m_partenaire->isVisibleTo(this) || m_chkPartenaire->isChecked();
  const bool pieces = !m_pieces->isVisibleTo(this) || m_chkPieces->isChecked();
  // With both on view, one tick gives false; with the partner's hidden, the documents' tick alone
  // is enough.
  m_actPoursuivre->setEnabled(partenaire && pieces);
}

}  // namespace Kvarn::Ui
