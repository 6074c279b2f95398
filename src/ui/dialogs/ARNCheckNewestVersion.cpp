#include "ARNCheckNewestVersion.h"

#include "ARNNewVersion.h"
#include "ARNNoticeDialog.h"
#include "ARNProgram.h"
#include "KVDesktop.h"
#include "KVWrapButton.h"
#include "VeskFormat.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace Kvarn::inline Ui {
namespace {

constexpr int kLargeur = 822;
// Room left on the screen for the window's frame and title bar.
constexpr int kCadreFenetre = 48;

// The notice's faces: the application's family at the notice's own pixel
// sizes, so that a missing face never changes the layout's proportions.
QFont PoliceMessage() { return PoliceNotice(13); }
QFont PoliceBouton() { return PoliceNotice(16); }
QFont PoliceGroupe() { return PoliceNotice(19, true); }
QFont PoliceCase() { return PoliceNotice(11, true); }

// The longest texts the notice shows, in characters: a sentence or a short
// paragraph per improvement, a few paragraphs for the message and the
// warning. A longer text is cut, with "…" in place of the rest: laying out
// a word-wrapped label costs more than its length, and the maker's document
// may hold anything.
constexpr qsizetype kLongueurAmelioration = 1000;
constexpr qsizetype kLongueurMessage = 4000;

QString Tronque(const QString& texte, qsizetype longueur) {
  if (texte.size() <= longueur) return texte;
  // Never half of a character outside the basic plane.
  const qsizetype coupe = texte[longueur - 1].isHighSurrogate() ? longueur - 1 : longueur;
  return texte.left(coupe) + QStringLiteral("…");
}

QLabel* Message(const char* nom, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(nom));
  // The texts come from the maker's document: shown as they stand, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(PoliceMessage());
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

QGroupBox* Groupe(const char* nom, const QString& titre, QWidget* parent) {
  auto* groupe = new QGroupBox(titre, parent);
  groupe->setObjectName(QString::fromLatin1(nom));
  groupe->setFont(PoliceGroupe());
  return groupe;
}

QPushButton* Bouton(const char* nom, const QString& texte, QWidget* parent) {
  auto* bouton = new QPushButton(texte, parent);
  bouton->setObjectName(QString::fromLatin1(nom));
  bouton->setFont(PoliceBouton());
  bouton->setAutoDefault(false);
  return bouton;
}

}  // namespace

TfrmCheckNewestVersion::TfrmCheckNewestVersion(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmCheckNewestVersion"));
  setWindowTitle(QStringLiteral("Nouvelle version de ARN disponible"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  // The three sections scroll together when they are taller than the
  // screen; the box and "Fermer" below them always stay in view.
  m_defilement = new QScrollArea(this);
  m_defilement->setObjectName(QStringLiteral("lcPrincipal"));
  m_defilement->setFrameShape(QFrame::NoFrame);
  m_defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_defilement->setWidgetResizable(true);
  m_contenu = new QWidget;
  m_disposition = new QVBoxLayout(m_contenu);
  m_disposition->setContentsMargins(0, 0, 0, 0);
  m_disposition->setSpacing(10);

  m_lgAmeliorations = Groupe("lgAmeliorations", QStringLiteral("Améliorations apportées"), m_contenu);
  auto* ameliorations = new QVBoxLayout(m_lgAmeliorations);
  m_llblMsgAmelioration = Message("llblMsgAmelioration", m_lgAmeliorations);
  m_llblAmeliorations = Message("llblAmeliorations", m_lgAmeliorations);
  ameliorations->addWidget(m_llblMsgAmelioration);
  ameliorations->addWidget(m_llblAmeliorations);
  m_disposition->addWidget(m_lgAmeliorations);

  m_lgLienTelechargemetn =
      Groupe("lgLienTelechargemetn", QStringLiteral("Lien pour télécharger la nouvelle version"), m_contenu);
  auto* lien = new QHBoxLayout(m_lgLienTelechargemetn);
  lien->setAlignment(Qt::AlignTop);
  m_btnOpenURL = Bouton("btnOpenURL", QStringLiteral("Ouvrir"), m_lgLienTelechargemetn);
  m_btnCopieURL = Bouton("btnCopieURL", QStringLiteral("Copier le lien"), m_lgLienTelechargemetn);
  lien->addWidget(m_btnOpenURL);
  lien->addWidget(m_btnCopieURL);
  lien->addStretch(1);
  m_disposition->addWidget(m_lgLienTelechargemetn);

  m_lgMiseEnGard = Groupe("lgMiseEnGard", QStringLiteral("Mise en garde"), m_contenu);
  auto* miseEnGarde = new QVBoxLayout(m_lgMiseEnGard);
  m_llblMiseEnGarde = Message("llblMiseEnGarde", m_lgMiseEnGard);
  miseEnGarde->addWidget(m_llblMiseEnGarde);
  m_disposition->addWidget(m_lgMiseEnGard);
  m_disposition->addStretch(1);

  m_defilement->setWidget(m_contenu);
  // The sections lie on the dialog's own surface, not on a list's.
  m_defilement->viewport()->setAutoFillBackground(false);
  m_contenu->setAutoFillBackground(false);

  m_chkNePlusVerifier = new TKVWrapCheckBox(
      QStringLiteral("J'ai pris connaissance de l'information ci-dessus. Merci de ne plus afficher cette fenêtre lors "
                     "de la prochaine ouverture du progiciel ARN. "),
      this);
  m_chkNePlusVerifier->setObjectName(QStringLiteral("chkNePlusVerifier"));
  m_chkNePlusVerifier->setFont(PoliceCase());
  m_chkNePlusVerifier->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  m_btnFermer = Bouton("btnFermer", QStringLiteral("Fermer"), this);
  m_btnFermer->setDefault(true);
  m_btnFermer->setFocus();

  auto* bas = new QHBoxLayout;
  bas->setSpacing(24);
  bas->addWidget(m_chkNePlusVerifier, 1, Qt::AlignBottom);
  bas->addWidget(m_btnFermer, 0, Qt::AlignRight | Qt::AlignBottom);

  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(14, 12, 14, 12);
  racine->setSpacing(12);
  racine->addWidget(m_defilement, 1);
  racine->addLayout(bas);

  connect(m_btnOpenURL, &QPushButton::clicked, this, &TfrmCheckNewestVersion::btnOpenURLClick);
  connect(m_btnCopieURL, &QPushButton::clicked, this, &TfrmCheckNewestVersion::btnCopieURLClick);
  connect(m_btnFermer, &QPushButton::clicked, this, &TfrmCheckNewestVersion::btnFermerClick);
  setFixedSize(kLargeur, 602);
}

bool TfrmCheckNewestVersion::Verifier() { return Montrer(InfoNouvelleVersion()); }

bool TfrmCheckNewestVersion::VerifierAuDemarrage(const TKVARNNewVersionInfo& info) {
  if (!VersionPlusRecente(info, ProgVersion())) return false;
  return Montrer(info);
}

bool TfrmCheckNewestVersion::Montrer(const TKVARNNewVersionInfo& info) {
  Remplir(info);
  AjusterHauteur();
  return exec() == QDialog::Accepted;
}

bool TfrmCheckNewestVersion::NePlusVerifier() const { return m_chkNePlusVerifier->isChecked(); }

void TfrmCheckNewestVersion::btnOpenURLClick() {
  if (EstAdresseHttps(m_urlDownload)) Kvarn::Platform::Desktop().OpenUrl(QUrl(m_urlDownload, QUrl::StrictMode));
}

void TfrmCheckNewestVersion::btnCopieURLClick() { QGuiApplication::clipboard()->setText(m_urlDownload); }

void TfrmCheckNewestVersion::btnFermerClick() { accept(); }

void TfrmCheckNewestVersion::Remplir(const TKVARNNewVersionInfo& info) {
  setWindowTitle(Kvarn::Framework::VeskFormat(u"Nouvelle version de ARN disponible (%s)", {info.VersionNumber}));
  m_llblMsgAmelioration->setText(Tronque(info.MessageAmelioration, kLongueurMessage));
  m_llblMiseEnGarde->setText(Tronque(info.MiseEnGarde, kLongueurMessage));
  // The record holds kMaxAmeliorations improvements at the most.
  QString lignes;
  for (const QString& amelioration : info.Ameliorations)
    lignes += QStringLiteral("- ") + Tronque(amelioration, kLongueurAmelioration) + u'\n';
  m_llblAmeliorations->setText(lignes);
  m_urlDownload = info.URLDownload;
}

void TfrmCheckNewestVersion::AjusterHauteur() {
  // The style sheet's paddings count in the heights below.
  ensurePolished();
  // New texts reach the enclosing layouts only through posted events; the
  // heights are wanted now, before the notice is shown.
  for (QGroupBox* groupe : {m_lgAmeliorations, m_lgLienTelechargemetn, m_lgMiseEnGard}) {
    groupe->layout()->invalidate();
    groupe->updateGeometry();
  }
  QLayout* racine = layout();
  const QMargins marges = racine->contentsMargins();
  const int largeur = kLargeur - marges.left() - marges.right();
  auto hauteurPour = [largeur](const QLayoutItem& item) {
    return item.hasHeightForWidth() ? item.heightForWidth(largeur) : item.sizeHint().height();
  };
  int hauteur = marges.top() + hauteurPour(*m_disposition) + racine->spacing() +
                hauteurPour(*racine->itemAt(1)) + marges.bottom();
  const QScreen* ecran = parentWidget() ? parentWidget()->screen() : screen();
  if (ecran) hauteur = std::min(hauteur, ecran->availableGeometry().height() - kCadreFenetre);
  setFixedSize(kLargeur, hauteur);
}

}  // namespace Kvarn::Ui
