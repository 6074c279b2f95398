// The main window's widgets: ribbon, backstage view, pages, task-help area
// and status bar. Behaviour is in ARNMain.cpp, the actions in
// ARNMainActions.cpp.
#include "ARNMain.h"

#include "ARNEtape1Page.h"
#include "ARNEtape2Page.h"
#include "ARNEtape3Page.h"
#include "ARNKeyTips.h"
#include "ARNPicture.h"
#include "ARNProgram.h"
#include "ARNRibbon.h"
#include "KVElidedLabel.h"
#include "KVWrapButton.h"

#include <QBuffer>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {
namespace {

// Creates the window's widgets in code and stores the ones used later in members of TfrmARNMain;
// what they do on a click is mostly wired up elsewhere. The Build methods depend on each other
// through those members. BuildRecentGalleries has to run before BuildBackstage, whose "Récents"
// page takes in the galleries, and BuildPages before EnsureTaskHelp, which needs the step pages
// and m_body. The task-help area is put off until it is first asked for. Object names and "kv"
// properties are set along the way so that widgets can be found and styled from outside.
const QString kLogoPicture = QStringLiteral(":/pictures/logo-arn.svg");
constexpr QSize kBackgroundLogoSize(64, 64);

// The pixmap is made for the parent's device pixel ratio at this moment, while the label is fixed
// at the logical size. The ratio is read once, so a later move to a screen with another scale does
// not redraw the picture here.
QLabel* PictureLabel(const char* name, const QString& picture, const QSize& size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setPixmap(PicturePixmap(picture, size, parent->devicePixelRatioF()));
  label->setFixedSize(size);
  return label;
}

// Sets no font of its own: the dynamic property is what a style sheet rule can select on. It is
// set before the label is first shown, since Qt does not restyle a widget by itself when a
// property changes later.
QLabel* PageTitle(const QString& text, QWidget* parent) {
  auto* title = new QLabel(text, parent);
  title->setProperty("kvBackstageTitle", true);
  return title;
}

// Shared by the location list and the three recent galleries, so a change here alters all four.
// The entries' icons are shown at up to 32 by 32.
QListWidget* Gallery(const char* name, QWidget* parent) {
  auto* gallery = new QListWidget(parent);
  gallery->setObjectName(QString::fromLatin1(name));
  gallery->setProperty("kvGallery", true);
  gallery->setIconSize(QSize(32, 32));
  gallery->setFrameShape(QFrame::NoFrame);
  return gallery;
}

}  // namespace

// The actions in m_a must exist before this runs, as each button is made from one. The tab is
// added first because every group below names it as its home, and groups and buttons are added in
// the order wanted.
void TfrmARNMain::BuildRibbon() {
  using Size = TKVRibbonBar::TButtonSize;
  m_ribbon = new TKVRibbon(m_workArea);
  m_ribbon->AddTab(QStringLiteral("Projet"), QStringLiteral("Projet"), QStringLiteral("P"));
  const QString tab = QStringLiteral("Projet");
  // Each command's key tip, unique among the commands that can show with
  // it and apart from "F" (Fichier) and "P" (the tab).
  const auto add = [](TKVRibbonBar* bar, QAction* action, const char* keyTip, Size size = Size::Large) {
    // The tip is stored on the action and not on the button, and before the button is made. An
    // action therefore carries one tip at a time: adding it to a second group with another letter
    // would overwrite the first.
    action->setProperty(kKeyTipProperty, QString::fromLatin1(keyTip));
    bar->AddButton(action, size);
  };

  TKVRibbonBar* etapes =
      m_ribbon->AddGroup(tab, QStringLiteral("Étape"), QStringLiteral("bmbarEtapes"), QStringLiteral("Etape"));
  add(etapes, m_a.actEtape1, "U", Size::LargeNoCaption);
  add(etapes, m_a.actEtape2, "D", Size::LargeNoCaption);
  add(etapes, m_a.actEtape3, "T", Size::LargeNoCaption);
  add(etapes, m_a.actEtapeEnvoi, "E", Size::LargeNoCaption);

  TKVRibbonBar* batiments =
      m_ribbon->AddGroup(tab, QStringLiteral("Bâtiments"), QStringLiteral("bmbarBatiments"), QStringLiteral("Batiments"));
  add(batiments, m_a.actBatimentAjout, "A");
  add(batiments, m_a.actBatimentSupprimer, "S");

  // This group is given an empty caption. Its A and S are also used by the "Bâtiments" and
  // "Participant ou Agrégateur" groups, so the rule on unique tips holds only while no two of
  // these three show together.
  TKVRibbonBar* mesures = m_ribbon->AddGroup(tab, {}, QStringLiteral("bmbarMesures"), QStringLiteral("Mesures"));
  add(mesures, m_a.actMesureAjout, "A");
  add(mesures, m_a.actMesureSupprimer, "S");
  add(mesures, m_a.actMesureModifier, "M");

  TKVRibbonBar* responsables = m_ribbon->AddGroup(tab, QStringLiteral("Participant ou Agrégateur"),
                                                  QStringLiteral("bmbarResponsable"), QStringLiteral("Responsables"));
  add(responsables, m_a.actResponsableAjouter, "A");
  add(responsables, m_a.actResponsableSupprimer, "S");

  // Has N and X for its add and remove commands, where the group before it has A and S, so the
  // tips stay distinct when both groups show.
  TKVRibbonBar* partenaire =
      m_ribbon->AddGroup(tab, QStringLiteral("Partenaire"), QStringLiteral("bmbarPartenaireResponsable"),
                         QStringLiteral("Responsables Partenaire"));
  add(partenaire, m_a.actPartenaireResponsableAjouter, "N");
  add(partenaire, m_a.actPartenaireResponsableSupprimer, "X");

  TKVRibbonBar* outils =
      m_ribbon->AddGroup(tab, QStringLiteral("Outils"), QStringLiteral("bmbarOutils"), QStringLiteral("Outils"));
  add(outils, m_a.mnuAide1, "L");
  add(outils, m_a.actShowCalculator, "C");
  add(outils, m_a.actOutilGES, "G");
  add(outils, m_a.ActRappSaisie, "R");

  // The three grid commands use the small button size, unlike the other groups, which take the
  // large default or the large size without caption.
  TKVRibbonBar* grille = m_ribbon->AddGroup(tab, QStringLiteral("Affichage des mesures"),
                                            QStringLiteral("bmbarGrilleMesure"), QStringLiteral("Grille"));
  add(grille, m_a.actGrilleExpandAll, "V", Size::Small);
  add(grille, m_a.actGrilleCollapseAll, "Q", Size::Small);
  add(grille, m_a.actGrilleFilterActive, "H", Size::Small);

  TKVRibbonBar* validation =
      m_ribbon->AddGroup(tab, QStringLiteral("Validation"), QStringLiteral("bmbarValidation"), QStringLiteral("Validation"));
  add(validation, m_a.actModeAnalyse, "Y");
}

// Needs m_root and the actions, and the galleries from BuildRecentGalleries, because
// BuildRecentsPage is called from here. Here the key tip is passed with each entry, whereas the
// ribbon stores it on the action.
void TfrmARNMain::BuildBackstage() {
  m_backstage = new TKVBackstageView(m_root);
  m_backstage->AddCommand(m_a.NewProjectAct, QStringLiteral("N"));
  m_backstage->AddCommand(m_a.SaveProjectACT, QStringLiteral("E"));
  m_backstage->AddCommand(m_a.SaveAsProjectACT, QStringLiteral("U"));
  m_backstage->AddSeparator();
  m_backstage->AddCommand(m_a.OpenProjectACT, QStringLiteral("O"));
  m_backstage->AddSeparator();
  m_backstage->AddCommand(m_a.mnuFermer1, QStringLiteral("F"));
  m_backstage->AddSeparator();
  // The page is built while the arguments are evaluated, so its members are set before the tab
  // exists. The ampersand is doubled because a single one marks a mnemonic in Qt captions; the
  // page's own title is a label without a buddy and shows a single one as typed.
  m_backstage->AddTab(QStringLiteral("InfoOptions"), QStringLiteral("Info && Options"), BuildInfoOptionsPage(),
                        QStringLiteral("I"))
      ->setIcon(QIcon::fromTheme(QStringLiteral("help-about")));
  m_backstage->AddTab(QStringLiteral("Recents"), QStringLiteral("Récents"), BuildRecentsPage(), QStringLiteral("R"))
      ->setIcon(QIcon::fromTheme(QStringLiteral("document-open-recent")));
  m_backstage->AddSeparator();
  m_backstage->AddCommand(m_a.mnuQuit, QStringLiteral("Q"));
  m_backstage->AddStretch();
}

// Returns a page without a parent, for the caller to hand to the backstage view. The version
// label, the check result and the download buttons are left empty or hidden here, to be filled in
// once there is something to tell.
QWidget* TfrmARNMain::BuildInfoOptionsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(36, 24, 36, 24);
  layout->setSpacing(14);
  layout->addWidget(PageTitle(QStringLiteral("Info & Options"), page));

  auto* about = new QGroupBox(page);
  auto* aboutRow = new QHBoxLayout(about);
  aboutRow->setSpacing(18);
  Image4 = PictureLabel("Image4", kLogoPicture, QSize(72, 72), about);
  aboutRow->addWidget(Image4, 0, Qt::AlignTop);
  auto* aboutText = new QVBoxLayout;
  auto* product = new QLabel(BaseCaption(), about);
  // The font is copied, changed and set again, since changing the copy alone has no effect on the
  // label. Starting from the label's own font keeps its family.
  QFont productFont = product->font();
  productFont.setPointSize(13);
  productFont.setBold(true);
  product->setFont(productFont);
  lliVersion = new QLabel(about);
  lliVersion->setObjectName(QStringLiteral("lliVersion"));
  lblProgrammeTremvalis = new QLabel(QStringLiteral("programme Tremvalis"), about);
  lblProgrammeTremvalis->setObjectName(QStringLiteral("lblProgrammeTremvalis"));
  // The property and the hand cursor only make the label look like a link; clicks reach the window
  // through the event filter installed at the end of this method.
  lblProgrammeTremvalis->setProperty("kvLink", true);
  lblProgrammeTremvalis->setCursor(Qt::PointingHandCursor);
  aboutText->addWidget(product);
  aboutText->addWidget(lliVersion);
  aboutText->addWidget(lblProgrammeTremvalis);
  aboutText->addStretch();
  aboutRow->addLayout(aboutText, 1);
  Image7 = PictureLabel("Image7", QStringLiteral(":/pictures/logo-velor-maudin.svg"), QSize(203, 48), about);
  aboutRow->addWidget(Image7, 0, Qt::AlignBottom);
  layout->addWidget(about);

  auto* update = new QGroupBox(page);
  auto* updateColumn = new QVBoxLayout(update);
  updateColumn->setSpacing(10);
  // Its caption wraps where the window is too narrow for it.
  chkDontCheckNewVersionOnStartup = new TKVWrapCheckBox(
      QStringLiteral("Désactiver l’affichage de la fenêtre surgissante à l’ouverture si une nouvelle version du "
                     "progiciel ARN est disponible."),
      update);
  chkDontCheckNewVersionOnStartup->setObjectName(QStringLiteral("chkDontCheckNewVersionOnStartup"));
  updateColumn->addWidget(chkDontCheckNewVersionOnStartup);
  auto* checkRow = new QHBoxLayout;
  btnVerifierMaintenant = new QPushButton(QStringLiteral("Vérifier maintenant"), update);
  btnVerifierMaintenant->setObjectName(QStringLiteral("btnVerifierMaintenant"));
  btnVerifierMaintenant->setIcon(QIcon::fromTheme(QStringLiteral("software-update-available")));
  // Maximum keeps the button from growing past its size hint, even while the result label beside
  // it is hidden and takes no part in the row.
  btnVerifierMaintenant->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  lblCheckVersion = new QLabel(update);
  lblCheckVersion->setObjectName(QStringLiteral("lblCheckVersion"));
  lblCheckVersion->setVisible(false);
  checkRow->addWidget(btnVerifierMaintenant);
  checkRow->addSpacing(12);
  checkRow->addWidget(lblCheckVersion, 1);
  updateColumn->addLayout(checkRow);
  // A widget and not a bare layout, so that one setVisible call shows or hides both link buttons
  // together. While it is hidden the column gives it no height.
  lgLienTelechargement = new QWidget(update);
  lgLienTelechargement->setObjectName(QStringLiteral("lgLienTelechargement"));
  auto* linkRow = new QHBoxLayout(lgLienTelechargement);
  linkRow->setContentsMargins(0, 0, 0, 0);
  btnCopierLien = new QPushButton(QStringLiteral("Copier le lien"), lgLienTelechargement);
  btnCopierLien->setObjectName(QStringLiteral("btnCopierLien"));
  btnCopierLien->setIcon(QIcon::fromTheme(QStringLiteral("edit-copy")));
  btnOuvrirLien = new QPushButton(QStringLiteral("Ouvrir"), lgLienTelechargement);
  btnOuvrirLien->setObjectName(QStringLiteral("btnOuvrirLien"));
  btnOuvrirLien->setIcon(QIcon::fromTheme(QStringLiteral("web-browser")));
  linkRow->addWidget(btnCopierLien);
  linkRow->addWidget(btnOuvrirLien);
  linkRow->addStretch();
  lgLienTelechargement->setVisible(false);
  updateColumn->addWidget(lgLienTelechargement);
  layout->addWidget(update);
  layout->addStretch();

  // These controls are not made from actions, so the tip is set on the widget itself, under the
  // same property name as on the ribbon's actions.
  chkDontCheckNewVersionOnStartup->setProperty(kKeyTipProperty, QStringLiteral("D"));
  btnVerifierMaintenant->setProperty(kKeyTipProperty, QStringLiteral("V"));
  btnCopierLien->setProperty(kKeyTipProperty, QStringLiteral("C"));
  btnOuvrirLien->setProperty(kKeyTipProperty, QStringLiteral("O"));
  // A QLabel has no clicked signal, so the window watches the events of the pictures and of the
  // link label in its eventFilter. A new clickable label needs the same call.
  for (QLabel* picture : {Image4, Image7}) picture->installEventFilter(this);
  lblProgrammeTremvalis->installEventFilter(this);
  return page;
}

// Expects the three galleries to exist already: adding them to a layout or stack moves them from
// the main window into this page. The entries on the left and the panes on the right are added in
// the same order, so row 0 matches the recent documents and row 1 the folders.
QWidget* TfrmARNMain::BuildRecentsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(36, 24, 36, 24);
  layout->setSpacing(12);
  layout->addWidget(PageTitle(QStringLiteral("Récents"), page));

  auto* body = new QHBoxLayout;
  body->setSpacing(18);
  m_gLocations = Gallery("gLocations", page);
  // Choosing the current entry below lays the entries out at once: the
  // list is styled first, as the skin pads its entries.
  m_gLocations->ensurePolished();
  m_gLocations->setFixedWidth(200);
  // An item made with the list as its parent appends itself and is owned by the list, which is why
  // the second one needs no variable.
  auto* documents = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("document-open-recent")),
                                        QStringLiteral("Document récents"), m_gLocations);
  new QListWidgetItem(QIcon::fromTheme(QStringLiteral("computer")), QStringLiteral("Ordinateur"), m_gLocations);
  // Matches the stack's start: a QStackedWidget makes the first widget added its current one, here
  // the recent documents. Reordering the panes would make the two disagree at the start.
  m_gLocations->setCurrentItem(documents);
  body->addWidget(m_gLocations);

  auto* panes = new QStackedWidget(page);
  panes->setObjectName(QStringLiteral("pcRecents"));
  m_pcRecents = panes;
  // Adding the gallery gives it a new parent, which also drops the window flag it was waiting
  // with, so it becomes an ordinary child of the stack.
  panes->addWidget(m_gRecentDocuments);
  auto* folders = new QWidget(panes);
  folders->setObjectName(QStringLiteral("paneOrdinateur"));
  auto* folderColumn = new QVBoxLayout(folders);
  folderColumn->setContentsMargins(0, 0, 0, 0);
  auto* computer = new QLabel(QStringLiteral("Ordinateur"), folders);
  QFont computerFont = computer->font();
  computerFont.setPointSize(13);
  computer->setFont(computerFont);
  folderColumn->addWidget(computer);
  auto* currentFolder = new QLabel(QStringLiteral("Dossier courant"), folders);
  currentFolder->setObjectName(QStringLiteral("lblDossierCourant"));
  m_lblCurrentFolder = currentFolder;
  folderColumn->addWidget(currentFolder);
  folderColumn->addWidget(m_gCurrentFolder);
  folderColumn->addWidget(new QLabel(QStringLiteral("Dossiers récents"), folders));
  // With stretch 1 the recent folders take the spare height, while the current folder above is
  // held to the 70 pixels set in BuildRecentGalleries.
  folderColumn->addWidget(m_gRecentPaths, 1);
  auto* search = new QPushButton(QIcon::fromTheme(QStringLiteral("folder-open")), QStringLiteral("Recherche"), folders);
  search->setObjectName(QStringLiteral("btnRecherche"));
  m_btnRecherche = search;
  folderColumn->addWidget(search, 0, Qt::AlignLeft);
  panes->addWidget(folders);
  // Listed after every widget has been made, because the table copies the pointers as they are
  // now; a member still null here would be dereferenced in the loop.
  const std::pair<QWidget*, const char*> tips[] = {{m_gLocations, "L"}, {m_gRecentDocuments, "D"},
                                                   {m_gCurrentFolder, "C"}, {m_gRecentPaths, "R"}, {search, "H"}};
  for (const auto& [widget, tip] : tips) widget->setProperty(kKeyTipProperty, QString::fromLatin1(tip));
  body->addWidget(panes, 1);
  layout->addLayout(body, 1);

  auto* warning = new QGroupBox(QStringLiteral("Avertissement"), page);
  auto* warningColumn = new QVBoxLayout(warning);
  reAvertissementNouveau = new QTextBrowser(warning);
  reAvertissementNouveau->setObjectName(QStringLiteral("reAvertissementNouveau"));
  reAvertissementNouveau->setFrameShape(QFrame::NoFrame);
  // Text that needs more than 64 pixels scrolls within the browser, so the warning cannot squeeze
  // the lists above it.
  reAvertissementNouveau->setMaximumHeight(64);
  reAvertissementNouveau->setStyleSheet(QStringLiteral("background: transparent;"));
  reAvertissementNouveau->setPlainText(
      QStringLiteral("Assurez-vous d’utiliser la bonne version du progiciel ARN pour présenter votre projet à notre "
                     "programme Tremvalis. La date de début des travaux permet de déterminer la version à utiliser. "
                     "À cet effet, consultez les Règles de transition ainsi que la page ARN sur le site web du "
                     "programme."));
  warningColumn->addWidget(reAvertissementNouveau);
  layout->addWidget(warning);
  return page;
}

// The loop holds the address of each member with its object name and writes the new gallery
// through it. Without Qt::Window the galleries would be plain children and appear over the main
// window's content when it is shown; as windows they stay hidden until shown themselves.
void TfrmARNMain::BuildRecentGalleries() {
  // The galleries may be needed before the backstage exists (an open, the
  // close): they wait as hidden windows of the main window until the
  // "Récents" page takes them in.
  for (auto [gallery, name] : {std::pair{&m_gRecentDocuments, "gRecentDocuments"},
                               std::pair{&m_gCurrentFolder, "gCurrentFolder"},
                               std::pair{&m_gRecentPaths, "gRecentPaths"}}) {
    *gallery = Gallery(name, this);
    (*gallery)->setWindowFlags(Qt::Window);
  }
  m_gCurrentFolder->setMaximumHeight(70);
}

// Fills the work area below what its layout already holds. The stack's order is tsFond at index 0,
// then the three steps at 1 to 3, so a step's number equals its index.
void TfrmARNMain::BuildPages() {
  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);

  pcEtapes = new QStackedWidget(m_workArea);
  pcEtapes->setObjectName(QStringLiteral("pcEtapes"));

  Image2 = new TKVPictureView;
  // Image2 and tsFond are one widget: the picture view serves as the background page and carries
  // the logo in a layout of its own. The object name is that of the page.
  tsFond = Image2;
  tsFond->setObjectName(QStringLiteral("tsFond"));
  // Found here, read and drawn at the view's first paint.
  QBuffer background;
  LoadProgramResource(background, QStringLiteral("ARN_ProgImg"));
  Image2->SetData(background.data());
  auto* fondLayout = new QVBoxLayout(tsFond);
  // The right and bottom margins keep the logo 24 and 20 pixels off the page's corner; the stretch
  // above it pushes it down.
  fondLayout->setContentsMargins(0, 0, 24, 20);
  fondLayout->addStretch();
  Image3 = PictureLabel("Image3", kLogoPicture, kBackgroundLogoSize, tsFond);
  fondLayout->addWidget(Image3, 0, Qt::AlignRight | Qt::AlignBottom);
  Image3->installEventFilter(this);
  pcEtapes->addWidget(tsFond);

  // The pages start without a parent and are owned by the stack once added. Their controls may
  // still be missing at this point: EnsureTaskHelp calls EnsureBuilt on each before it relies on
  // them.
  tsEtape1 = new TARNEtape1Page;
  tsEtape2 = new TARNEtape2Page;
  tsEtape3 = new TARNEtape3Page;
  // The list's type is spelled out because the three pointers have different classes, and a plain
  // braced list could not settle on one.
  for (QWidget* step : std::initializer_list<QWidget*>{tsEtape1, tsEtape2, tsEtape3}) pcEtapes->addWidget(step);
  body->addWidget(pcEtapes, 1);

  // The cast is unchecked, so m_workArea must already have a layout and it must be a QVBoxLayout.
  // The stretch gives this row the height that the other items leave.
  static_cast<QVBoxLayout*>(m_workArea->layout())->addLayout(body, 1);
  // Kept so that EnsureTaskHelp can add its area to the right of the pages later on.
  m_body = body;
}

// Can be called any number of times: the first call builds the area and later ones return at once.
// BuildPages must have run, and the area is left hidden, so the caller has to show it.
void TfrmARNMain::EnsureTaskHelp() {
  if (lcAideTache) return;
  // The step pages come before the task help on the Tab path, as on the
  // screen: their controls are made first.
  for (TARNStepPage* page : std::initializer_list<TARNStepPage*>{tsEtape1, tsEtape2, tsEtape3}) page->EnsureBuilt();
  lcAideTache = new QWidget(m_workArea);
  lcAideTache->setObjectName(QStringLiteral("lcAideTache"));
  // Has the background painted through the style, so that a style sheet's background rule applies
  // to the area itself.
  lcAideTache->setAttribute(Qt::WA_StyledBackground);
  // The width is fixed and the pages beside it have stretch 1, so resizing the window changes the
  // pages alone. After the margins of 8 and 6 on each side, a group's content has 300 - 16 - 12 =
  // 272 pixels, less the group's frame, hence the word wrap on the longer labels.
  lcAideTache->setFixedWidth(300);
  auto* help = new QVBoxLayout(lcAideTache);
  help->setContentsMargins(8, 4, 8, 8);
  help->setSpacing(2);
  // Each box comes back with its vertical layout in place and already added to the area, so the
  // calls below can use layout() without a check. The order of the calls is the order on screen.
  const auto group = [this, help](const char* name, const QString& caption) {
    auto* g = new QGroupBox(caption, lcAideTache);
    g->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(g);
    l->setContentsMargins(6, 6, 6, 6);
    help->addWidget(g);
    return g;
  };
  QGroupBox* montant = group("lgMontantCalcule", QStringLiteral("Montant calculé"));
  lliMontantAppui = new QLabel(montant);
  lliMontantAppui->setObjectName(QStringLiteral("lliMontantAppui"));
  lliMontantAppui->setAlignment(Qt::AlignCenter);
  montant->layout()->addWidget(lliMontantAppui);
  QGroupBox* remuneration = group("lgRemunerationIncitative", QStringLiteral(" Rémunération incitative estimée"));
  // Kept in a member, unlike the amount's box, as this one starts hidden and is shown or hidden as
  // a whole.
  lgRemunerationIncitative = remuneration;
  lliRemunerationIncitative = new QLabel(remuneration);
  lliRemunerationIncitative->setObjectName(QStringLiteral("lliRemunerationIncitative"));
  lliRemunerationIncitative->setAlignment(Qt::AlignCenter);
  remuneration->layout()->addWidget(lliRemunerationIncitative);
  remuneration->setVisible(false);
  QGroupBox* etape = group("lgInformationEtape", QStringLiteral("Information sur l’étape"));
  lgProgressionPossible = new QLabel(etape);
  lgProgressionPossible->setObjectName(QStringLiteral("lgProgressionPossible"));
  // Both labels use the same property with different values, so a style rule can tell them apart
  // by value. Neither is hidden here; which one shows is settled later.
  lgProgressionPossible->setProperty("kvProgression", QStringLiteral("possible"));
  lgProgressionPossible->setWordWrap(true);
  lgProgressionImpossible = new QLabel(etape);
  lgProgressionImpossible->setObjectName(QStringLiteral("lgProgressionImpossible"));
  lgProgressionImpossible->setProperty("kvProgression", QStringLiteral("impossible"));
  lgProgressionImpossible->setWordWrap(true);
  etape->layout()->addWidget(lgProgressionPossible);
  etape->layout()->addWidget(lgProgressionImpossible);
  QGroupBox* aide = group("lgAideContextuelle", QStringLiteral("Aide contextuelle"));
  // Works only once the box is in the layout, which group has seen to. The other boxes keep
  // stretch 0, so the spare height goes to the contextual help.
  help->setStretchFactor(aide, 1);
  reAideALaTache = new QTextBrowser(aide);
  reAideALaTache->setObjectName(QStringLiteral("reAideALaTache"));
  reAideALaTache->setFrameShape(QFrame::NoFrame);
  // Otherwise the browser would try to load a clicked link as its own next document and lose the
  // help text. The anchorClicked signal still comes, and TaskHelpLinkClicked decides what to do.
  reAideALaTache->setOpenLinks(false);
  QObject::connect(reAideALaTache, &QTextBrowser::anchorClicked, this,
                   [this](const QUrl& url) { GuardedCall([&] { TaskHelpLinkClicked(url); }); });
  aide->layout()->addWidget(reAideALaTache);
  lliErreur = new QLabel(aide);
  lliErreur->setObjectName(QStringLiteral("lliErreur"));
  lliErreur->setWordWrap(true);
  lliErreur->setVisible(false);
  aide->layout()->addWidget(lliErreur);
  // Hidden before it is added: a layout shows a new child in a visible window unless that child
  // was hidden explicitly, and the area would appear unasked.
  lcAideTache->setVisible(false);
  m_body->addWidget(lcAideTache);
  // The totals of a project shown before the area was made.
  tsEtape3->UpdateAppuiTotal();
}

// Lays the panels out from a table. Other code can reach a panel by its index in m_statusPanels,
// which equals its place in the table, so this must run once and new panels shift the indexes
// after them.
void TfrmARNMain::BuildStatusBar() {
  struct TPanel {
    int width;  // 0: the remaining width
    bool centred;
    const char* text;
  };
  // The fixed panels add up to 125 + 110 + 475 + 90 + 100 = 900 pixels, or 810 with panel 3
  // hidden. In a row 1200 wide, panel 4 then gets 390. More entries than kStatusPanelCount would
  // not compile; fewer would leave blank panels of width 0.
  const TPanel panels[kStatusPanelCount] = {{125, false, ""}, {110, true, "Velor-Maudin"},
                                            {475, true, "programme Tremvalis"}, {90, false, ""},
                                            {0, false, ""},   {100, false, ""}};
  auto* bar = new QStatusBar(this);
  bar->setObjectName(QStringLiteral("kvStatusBar"));
  bar->setSizeGripEnabled(false);
  // The panels sit in one row widget because the status bar puts its own spacing between the items
  // it is given; inside the row the spacing is 0.
  auto* row = new QWidget(bar);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  for (int i = 0; i < kStatusPanelCount; ++i) {
    // The file's path takes the remaining width, cut in its middle when it
    // needs more (its hint shows it whole).
    QLabel* label = panels[i].width > 0 ? new QLabel(row) : new TKVElidedLabel(row);
    label->setText(QString::fromUtf8(panels[i].text));
    label->setObjectName(QStringLiteral("stPanel%1").arg(i));
    label->setProperty("kvPanel", true);
    if (panels[i].centred) label->setAlignment(Qt::AlignCenter);
    // A panel keeps its designed width, wider when its text needs it.
    if (panels[i].width > 0) {
      label->setMinimumWidth(panels[i].width);
      label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    } else
      label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Stretch 1 goes to the panel of width 0 alone. Its Ignored policy means that a long path
    // neither claims room from the others nor forces the window wider.
    layout->addWidget(label, panels[i].width > 0 ? 0 : 1);
    m_statusPanels << label;
  }
  // Index 3 is the 90-pixel panel. While it is hidden its width goes to the path's panel; the
  // label stays in the list, so the other indexes do not move.
  m_statusPanels[3]->setVisible(false);
  // The stretch makes the row fill the bar, without which the path's panel would have no spare
  // width to take.
  bar->addWidget(row, 1);
  setStatusBar(bar);
}

}  // namespace Kvarn::Ui
