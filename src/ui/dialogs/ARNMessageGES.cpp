/*
 * Presents a sentence ending in a web address, and opens that address from either the link or a
 * button. Construire puts the address from the settings into the label's rich text; both click
 * handlers then go through Ouvrir, which checks the address again before the desktop gets it. The
 * link leaves the notice open, while the button closes it.
 */
#include "ARNMessageGES.h"

#include "ARNNewVersion.h"
#include "ARNPicture.h"
#include "KVDesktop.h"
#include "VeskSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {
namespace {

// The programme has not published its page yet: a reserved name stands in.
const Kvarn::Framework::TVeskSetting kGesCalculatorUrl{"GesCalculatorUrl", "https://www.velor-maudin.example/tremvalis/calcul-ges"};

// An address that fails the test is dropped without a message. Strict parsing makes a malformed
// one an invalid URL instead of repairing it.
void Ouvrir(const QString& adresse) {
  if (EstAdresseHttps(adresse)) Kvarn::Platform::Desktop().OpenUrl(QUrl(adresse, QUrl::StrictMode));
}

}  // namespace

// Called once while the text is built and again at the button's click, so neither place keeps its
// own copy.
QString GesCalculatorUrl() { return Kvarn::Framework::TVeskSettings::Get(kGesCalculatorUrl); }

TfrmMessageGES::TfrmMessageGES()
    : TKVNoticeDialog("frmMessageGES", QStringLiteral("Gaz à effet de serre (GES)"), kBordureDialogue) {
  setFixedSize(680, 178);
}

void TfrmMessageGES::Construire() {
  auto* image = new QLabel(this);
  image->setObjectName(QStringLiteral("imgGES"));
  image->setFixedSize(150, 150);
  image->setPixmap(PicturePixmap(QStringLiteral(":/pictures/ges.svg"), {150, 150}, devicePixelRatioF()));

  QLabel* titre = TexteNotice("lblTitre", windowTitle(), PoliceNotice(19, true), this);
  // The address goes into rich text, so it is escaped in both the target and the caption:
  // "?a=1&b=2" is written with "&amp;amp;" and reads back as typed. Both values are filled in by
  // one arg call; with two chained calls, a "%2F" inside the address would be taken for the second
  // marker.
  const QString adresse = GesCalculatorUrl();
  // Only an https address becomes a link; another shows as text.
  const QString lien = EstAdresseHttps(adresse) ? QStringLiteral("<a href=\"%1\">%2</a>")
                                                      .arg(adresse.toHtmlEscaped(), adresse.toHtmlEscaped())
                                                : adresse.toHtmlEscaped();
  m_lblLien = new QLabel(this);
  m_lblLien->setObjectName(QStringLiteral("lblLien"));
  m_lblLien->setFont(PoliceNotice(13));
  m_lblLien->setWordWrap(true);
  m_lblLien->setTextFormat(Qt::RichText);
  // With this on, the label would open the address itself and not emit linkActivated, bypassing
  // the test in Ouvrir.
  m_lblLien->setOpenExternalLinks(false);
  m_lblLien->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // The sentence alone is escaped here; the link is already escaped and its tag must stay markup.
  m_lblLien->setText(
      QStringLiteral("Calculez les gaz à effet de serre qui découlent du Projet d'électrification efficace associé à "
                     "votre Bâtiment en utilisant l’outil de calcul qui se trouve au ")
          .toHtmlEscaped() +
      lien + QLatin1Char('.'));
  connect(m_lblLien, &QLabel::linkActivated, this, &TfrmMessageGES::lblLienLinkClick);

  m_btnAllerSite = BoutonNotice("btnAllerSite", QStringLiteral("Aller sur le site Internet"), 129, 49, this);
  m_btnFermer = BoutonNotice("btnFermer", QStringLiteral("Fermer"), 129, 49, this);
  m_btnFermer->setDefault(true);
  connect(m_btnAllerSite, &QPushButton::clicked, this, &TfrmMessageGES::btnAllerSiteClick);
  connect(m_btnFermer, &QPushButton::clicked, this, &QDialog::reject);

  auto* boutons = new QHBoxLayout;
  boutons->addStretch(1);
  boutons->addWidget(m_btnAllerSite);
  boutons->addWidget(m_btnFermer);
  auto* texte = new QVBoxLayout;
  texte->setSpacing(6);
  texte->addWidget(titre);
  texte->addWidget(m_lblLien);
  texte->addStretch(1);
  texte->addLayout(boutons);
  auto* racine = new QHBoxLayout(this);
  racine->setContentsMargins(14, 14, 14, 14);
  racine->setSpacing(16);
  racine->addWidget(image, 0, Qt::AlignTop);
  racine->addLayout(texte, 1);
}

void TfrmMessageGES::lblLienLinkClick(const QString& adresse) { Ouvrir(adresse); }

// The notice closes with OK even when the address was refused and nothing opened.
void TfrmMessageGES::btnAllerSiteClick() {
  Ouvrir(GesCalculatorUrl());
  accept();
}

}  // namespace Kvarn::Ui
