#include "ARNAjoutMesure.h"

#include "ARNApp.h"
#include "ARNCatalogueChoix.h"
#include "ARNCaptionText.h"
#include "ARNDisplayingData.h"
#include "ARNGuard.h"
#include "ARNProduitWiz.h"
#include "ARNSaisieMesure.h"
#include "Batiment.h"
#include "DevLog.h"
#include "KVComboBox.h"
#include "KVCtrlLabels.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "Projet.h"
#include "SystemInformation.h"

#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Kvarn::inline Ui {

namespace {

// The columns of the group grid.
enum GroupColumn : int { tvcGroupSel = 0, tvcGroupNo, tvcGroupMarche, tvcGroupNature, tvcGroupSource, tvcGroupTarif,
                         tvcGroupNbBatiment, kGroupColumns };
// The group a row stands for (tvcGroupObj, hidden).
constexpr int kGroupObjRole = Qt::UserRole + 1;

constexpr int kCatalogueButtonWidth = 300;
// Above and below a catalogue button, inside its cell.
constexpr int kCatalogueItemPadding = 4;

// A help topic: the form's help opens it when above 0.
void OpenTopic(int topic) {
  if (topic > 0) AppARN()->ShowHelp(topic);
}

}  // namespace

// ---------------------------------------------------------------------------

TKVEmptyTextGrid::TKVEmptyTextGrid(const QString& emptyText, QWidget* parent)
    : QTreeWidget(parent), m_emptyText(emptyText) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TKVEmptyTextGrid::paintEvent(QPaintEvent* event) {
  QTreeWidget::paintEvent(event);
  if (topLevelItemCount() > 0) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, m_emptyText);
}

// ---------------------------------------------------------------------------

TKVWrapButton::TKVWrapButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setCheckable(true);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int TKVWrapButton::heightForWidth(int width) const {
  const QRect text = fontMetrics().boundingRect(QRect(0, 0, std::max(1, width - 16), 10000),
                                                Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, this->text());
  return text.height() + 16;
}

QSize TKVWrapButton::sizeHint() const { return {width() > 0 ? width() : kCatalogueButtonWidth, heightForWidth(kCatalogueButtonWidth)}; }

QSize TKVWrapButton::minimumSizeHint() const { return {80, fontMetrics().height() + 16}; }

void TKVWrapButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  option.text.clear();
  style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  painter.drawText(rect().adjusted(8, 4, -8, -4), Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
}

// ---------------------------------------------------------------------------

TfrmAjoutMesure::TfrmAjoutMesure() : TKVFormShell("frmAjoutMesure", QStringLiteral("Ajout d’une mesure")) {
  m_tabVisible.fill(true);
  SetHelpContext(this, kHelpContext);
  setModal(true);
  // A dialog with a title and a close button, neither minimised nor
  // maximised.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The form keeps its design size.
  setFixedSize(kWidth, kHeight);
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setSingleShot(true);
  Timer1->setInterval(1);
  connect(Timer1, &QTimer::timeout, this, [this] { GuardedCall([this] { Timer1Timer(); }); });
}

TfrmAjoutMesure::~TfrmAjoutMesure() = default;

void TfrmAjoutMesure::EnsureBuilt() {
  if (m_built) return;
  m_built = true;
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);

  auto* lcEntete = new QHBoxLayout;
  lliHeader = new QLabel(this);
  lliHeader->setObjectName(QStringLiteral("lliHeader"));
  lliHeader->setWordWrap(true);
  QFont headerFont = lliHeader->font();
  headerFont.setPointSize(headerFont.pointSize() + 3);
  headerFont.setBold(true);
  lliHeader->setFont(headerFont);
  btnHelp = new QToolButton(this);
  btnHelp->setObjectName(QStringLiteral("btnHelp"));
  btnHelp->setText(QStringLiteral("?"));
  btnHelp->setToolTip(QStringLiteral("Aide"));
  btnHelp->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
  connect(btnHelp, &QToolButton::clicked, this, [this] { GuardedCall([this] { btnHelpClick(); }); });
  lcEntete->addWidget(lliHeader, 1);
  lcEntete->addWidget(btnHelp, 0, Qt::AlignTop);
  root->addLayout(lcEntete);

  pcWiz = new QStackedWidget(this);
  pcWiz->setObjectName(QStringLiteral("pcWiz"));
  for (int page = 0; page < kPageCount; ++page) {
    QWidget* w = nullptr;
    switch (page) {
      case tsSelBatiment: w = BuildBatimentPage(); break;
      case tsSelMesure: w = BuildMesurePage(); break;
      case tsEditMesureStd: w = BuildEditPage(); break;
      case tsDLCWizard1Modele: w = BuildDLCModelePage(); break;
      case tsDLCWizard1Date: w = BuildDLCDatePage(); break;
      case tsDLCWizard2Erreur: w = BuildDLCErreurPage(); break;
      case tsDLCWizard2Detail: w = BuildDLCDetailPage(); break;
      case tsESWizardModele: w = BuildESModelePage(); break;
      case tsESWizardErr: w = BuildESErreurPage(); break;
      case tsSommaire: w = BuildSommairePage(); break;
      default: w = new QWidget; break;
    }
    static const char* const kNames[kPageCount] = {
        "tsSelBatiment",      "tsSelMesure",      "tsDLCWizard1Modele", "tsDLCWizard1Date", "tsDLCWizard2Erreur",
        "tsDLCWizard2Detail", "tsESWizardModele", "tsESWizardErr",      "tsEditMesureStd",  "tsSommaire"};
    w->setObjectName(QString::fromLatin1(kNames[page]));
    w->setWindowTitle(PageCaption(page));
    pcWiz->addWidget(w);
  }
  SetHelpContext(pcWiz->widget(tsSelBatiment), 10359);
  SetHelpContext(pcWiz->widget(tsSelMesure), 10360);
  SetHelpContext(pcWiz->widget(tsEditMesureStd), 10361);
  root->addWidget(pcWiz, 1);

  auto* bottom = new QHBoxLayout;
  lblMessageMultiBatiment = new QLabel(QStringLiteral("La mesure sera ajoutée au (x) bâtiments sélectionnés"), this);
  lblMessageMultiBatiment->setObjectName(QStringLiteral("lblMessageMultiBatiment"));
  lblMessageMultiBatiment->hide();
  bottom->addWidget(lblMessageMultiBatiment, 1);
  const auto makeAction = [this](const char* name, const QString& caption, void (TfrmAjoutMesure::*execute)()) {
    auto* action = new QAction(caption, this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, execute] { GuardedCall([this, execute] { (this->*execute)(); }); });
    return action;
  };
  actMovePrevious = makeAction("actMovePrevious", QStringLiteral("Précédent"), &TfrmAjoutMesure::actMovePreviousExecute);
  actMoveNext = makeAction("actMoveNext", QStringLiteral("Suivant"), &TfrmAjoutMesure::actMoveNextExecute);
  actComplet = makeAction("actComplet", QStringLiteral("Terminer"), &TfrmAjoutMesure::actCompletExecute);
  const auto bind = [this, bottom](QAction* action, const char* name) {
    auto* button = new QPushButton(action->text(), this);
    button->setObjectName(QString::fromLatin1(name));
    // Enter presses no button of the form.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMinimumWidth(100);
    connect(button, &QPushButton::clicked, action, &QAction::trigger);
    connect(action, &QAction::changed, button, [button, action] {
      button->setEnabled(action->isEnabled());
      button->setVisible(action->isVisible());
    });
    bottom->addWidget(button);
    return button;
  };
  btnMovePrevious = bind(actMovePrevious, "btnMovePrevious");
  btnMoveNext = bind(actMoveNext, "btnMoveNext");
  btnComplet = bind(actComplet, "btnComplet");
  root->addLayout(bottom);

  // The actions follow the state on every idle pass, as the window's do.
  m_idle = new QTimer(this);
  m_idle->setObjectName(QStringLiteral("tmrIdle"));
  m_idle->setInterval(100);
  connect(m_idle, &QTimer::timeout, this, [this] { GuardedCall([this] { UpdateActions(); }); });
  m_idle->start();
}

QWidget* TfrmAjoutMesure::BuildBatimentPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  rbBatimentUnique = new QRadioButton(QStringLiteral("Bâtiment unique"), page);
  rbBatimentUnique->setObjectName(QStringLiteral("rbBatimentUnique"));
  cboBatiment = new TKVComboBox(page);
  cboBatiment->setObjectName(QStringLiteral("cboBatiment"));
  rbBatimentGroupe = new QRadioButton(QStringLiteral("Groupe de bâtiments ayant les mêmes caractéristiques"), page);
  rbBatimentGroupe->setObjectName(QStringLiteral("rbBatimentGroupe"));
  lblGroupe = new QLabel(QStringLiteral("Veuillez sélectionner un des groupes de bâtiments disponibles"), page);
  lblGroupe->setObjectName(QStringLiteral("lblGroupe"));
  tvGroupe = new TKVEmptyTextGrid(QStringLiteral("Aucun groupe"), page);
  tvGroupe->setObjectName(QStringLiteral("tvGroupe"));
  tvGroupe->setColumnCount(kGroupColumns);
  tvGroupe->setHeaderLabels({QString(), QStringLiteral("Gr. nº"), QStringLiteral("Marché"), QStringLiteral("Nature"),
                             QStringLiteral("Source"), QStringLiteral("Tarif"), QStringLiteral("Nbre bât.")});
  tvGroupe->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tvGroupe->header()->setStretchLastSection(false);
  tvBatiment = new TKVEmptyTextGrid(QStringLiteral("Aucun groupe de bâtiments sélectionné"), page);
  tvBatiment->setObjectName(QStringLiteral("tvBatiment"));
  tvBatiment->setHeaderLabels({QStringLiteral("Bâtiments inclus dans le groupe")});
  // The grey of disabled text, whatever the skin: the skins give every
  // widget's text one colour, which the palette's disabled group follows.
  cxStyle2 = QBrush(QColor(0x80, 0x80, 0x80));

  auto* unique = new QGroupBox(page);
  auto* uniqueLayout = new QVBoxLayout(unique);
  uniqueLayout->addWidget(rbBatimentUnique);
  uniqueLayout->addWidget(cboBatiment);
  auto* groupe = new QGroupBox(page);
  auto* groupeLayout = new QVBoxLayout(groupe);
  groupeLayout->addWidget(rbBatimentGroupe);
  groupeLayout->addWidget(lblGroupe);
  groupeLayout->addWidget(tvGroupe, 2);
  groupeLayout->addWidget(tvBatiment, 1);
  layout->addWidget(unique);
  layout->addWidget(groupe, 1);

  // The two choices sit in boxes of their own: one group keeps them exclusive.
  auto* mode = new QButtonGroup(page);
  mode->setExclusive(true);
  for (QRadioButton* rb : {rbBatimentUnique, rbBatimentGroupe}) {
    mode->addButton(rb);
    connect(rb, &QRadioButton::clicked, this, [this] { GuardedCall([this] { rbBatimenClick(); }); });
  }
  // A building chosen by the keyboard enables "Suivant" as a click does.
  connect(cboBatiment, &QComboBox::currentIndexChanged, this, [this] { GuardedCall([this] { UpdateActions(); }); });
  connect(tvGroupe, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item, int column) { GuardedCall([=, this] { GroupItemChanged(item, column); }); });
  connect(tvGroupe, &QTreeWidget::currentItemChanged, this,
          [this] { GuardedCall([this] { tvGroupeFocusedRecordChanged(); }); });
  return page;
}

QWidget* TfrmAjoutMesure::BuildMesurePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* filters = new QHBoxLayout;
  chkNouvellesMesures = new QCheckBox(QStringLiteral("Nouvelles mesures depuis ARN 5.0"), page);
  chkNouvellesMesures->setObjectName(QStringLiteral("chkNouvellesMesures"));
  chkMesuresAgricoles = new QCheckBox(QStringLiteral("Mesures agricoles"), page);
  chkMesuresAgricoles->setObjectName(QStringLiteral("chkMesuresAgricoles"));
  chkMesuresTarifG = new QCheckBox(QStringLiteral("Mesures – Petites entreprises"), page);
  chkMesuresTarifG->setObjectName(QStringLiteral("chkMesuresTarifG"));
  btnAideFiltre = new QToolButton(page);
  btnAideFiltre->setObjectName(QStringLiteral("btnAideFiltre"));
  btnAideFiltre->setText(QStringLiteral("?"));
  btnAideFiltre->setToolTip(QStringLiteral("Aide sur les filtres"));
  for (QCheckBox* box : {chkNouvellesMesures, chkMesuresAgricoles, chkMesuresTarifG}) {
    filters->addWidget(box);
    connect(box, &QCheckBox::clicked, this, [this] { GuardedCall([this] { optfiltreMesure(); }); });
  }
  filters->addWidget(btnAideFiltre);
  filters->addStretch(1);
  connect(btnAideFiltre, &QToolButton::clicked, this, [] { GuardedCall([] { OpenTopic(11766); }); });
  layout->addLayout(filters);

  lcSelMesure = new QWidget(page);
  lcSelMesure->setObjectName(QStringLiteral("lcSelMesure"));
  m_catalogueLayout = new QVBoxLayout(lcSelMesure);
  m_catalogueLayout->setContentsMargins(0, 0, 0, 0);
  m_catalogueLayout->addStretch(1);
  layout->addWidget(lcSelMesure, 1);
  m_catalogueGroup = new QButtonGroup(this);
  m_catalogueGroup->setExclusive(true);
  connect(m_catalogueGroup, &QButtonGroup::buttonClicked, this,
          [this](QAbstractButton* b) { GuardedCall([=, this] { OnListclick(b); }); });
  return page;
}

QWidget* TfrmAjoutMesure::BuildEditPage() {
  m_saisie = new TARNSaisieMesurePage([this](const std::function<void()>& request) { return RunWebRequest(request); });
  connect(m_saisie, &TARNSaisieMesurePage::InputChanged, this, [this] { GuardedCall([this] { UpdateActions(); }); });
  return m_saisie;
}

QWidget* TfrmAjoutMesure::BuildSommairePage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  lblSommaire = new QLabel(page);
  lblSommaire->setObjectName(QStringLiteral("lblSommaire"));
  lblSommaire->setWordWrap(true);
  lstSommaireBatiments = new QListWidget(page);
  lstSommaireBatiments->setObjectName(QStringLiteral("lstSommaireBatiments"));
  auto* note = new QLabel(QStringLiteral("À noter que pour apporter des modifications à la mesure, celles-ci devront "
                                         "être effectuées individuellement pour chaque bâtiment."),
                          page);
  note->setObjectName(QStringLiteral("lblSommaireNote"));
  note->setWordWrap(true);
  layout->addWidget(lblSommaire);
  layout->addWidget(lstSommaireBatiments, 1);
  layout->addWidget(note);
  return page;
}

QLabel* TfrmAjoutMesure::MeasureNameLabel() const { return m_saisie ? m_saisie->MeasureNameLabel() : nullptr; }

void TfrmAjoutMesure::ConfigureInputs() {
  TKVARNMesureImplantee* mesure = MesureImplantee();
  if (!mesure || !FxMesure || FLstSiteAAppliquer.empty()) return;
  m_saisie->ConfigureInputs({mesure, FxMesure, FxMesureDup, FLstSiteAAppliquer.front()});
}

void TfrmAjoutMesure::StoreInputs() { m_saisie->StoreInputs(); }

void TfrmAjoutMesure::FillSommaire() {
  const TKVARNMesureImplantee* mesure = MesureImplantee();
  lblSommaire->setText(QStringLiteral("La mesure \"%1\" sera appliquée aux bâtiments suivants:")
                           .arg(mesure ? mesure->GetDescription() : QString()));
  lstSommaireBatiments->clear();
  for (const TKVARNBatiment* site : FLstSiteAAppliquer) lstSommaireBatiments->addItem(site->Nom());
}

TKVWebRequestRunner::TResult TfrmAjoutMesure::RunWebRequest(const std::function<void()>& request) {
  const bool idle = m_idle && m_idle->isActive();
  const bool timer = Timer1->isActive();
  if (m_idle) m_idle->stop();
  Timer1->stop();
  const auto restart = [&] {
    if (idle) m_idle->start();
    if (timer) Timer1->start();
  };
  TKVWebRequestRunner::TResult result;
  try {
    result = TKVWebRequestRunner::Run(*this, request);
  } catch (...) {
    restart();
    throw;
  }
  restart();
  return result;
}

QString TfrmAjoutMesure::PageCaption(int page) {
  static const char* const kCaptions[kPageCount] = {
      "Sélection du/des bâtiments", "Sélection de la mesure", "tsDLCWiz Modele", "DLC Wiz Date",     "DLC Wiz Err",
      "DLC Wiz Confirm",            "tsESWizardModele",       "tsESWizardErr",   "Mesure Standard",  "Sommaire"};
  return page >= 0 && page < kPageCount ? QString::fromUtf8(kCaptions[page]) : QString();
}

// ---------------------------------------------------------------------------
// Pages.

int TfrmAjoutMesure::ActivePage() const { return pcWiz ? pcWiz->currentIndex() : -1; }

QWidget* TfrmAjoutMesure::PageWidget(int page) const { return pcWiz ? pcWiz->widget(page) : nullptr; }

int TfrmAjoutMesure::NextVisiblePage() const {
  for (int page = ActivePage() + 1; page < kPageCount; ++page)
    if (TabVisible(page)) return page;
  return -1;
}

int TfrmAjoutMesure::PreviousVisiblePage() const {
  for (int page = ActivePage() - 1; page >= 0; --page)
    if (TabVisible(page)) return page;
  return -1;
}

void TfrmAjoutMesure::ActivatePage(int page) {
  EnsureBuilt();
  const int old = ActivePage();
  if (page == old) return;
  if (!FInInit) {
    PrepareNewPage(old, page);
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
  }
  pcWiz->setCurrentIndex(page);
  if (!FInInit && isVisible()) FocusPageEntry();
}

void TfrmAjoutMesure::FocusPageEntry() {
  // A page shown while the focus is nowhere in the form takes it: the
  // catalogue at its stop, another page at the first stop of its Tab path,
  // else the form at its own first stop.
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) return;
  QWidget* page = pcWiz->currentWidget();
  if (!page) return;
  if (ActivePage() == tsSelMesure)
    for (QAbstractButton* b : CatalogueButtons())
      if (b->focusPolicy() == Qt::StrongFocus && b->isVisible() && b->isEnabled()) {
        b->setFocus(Qt::TabFocusReason);
        return;
      }
  for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain())
    if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  // A page without a field of its own: the form's first stop.
  focusNextChild();
}

QString TfrmAjoutMesure::HeaderText() const { return lliHeader ? lliHeader->text() : QString(); }

void TfrmAjoutMesure::PrepareNewPage(int oldPage, int newPage) {
  if (FModeModifier || !isVisible()) return;
  if (oldPage == tsSelBatiment) {
    FLstSiteAAppliquer.clear();
    if (rbBatimentUnique->isChecked()) {
      if (auto* site = static_cast<TKVARNBatiment*>(cboBatiment->currentData().value<void*>()))
        FLstSiteAAppliquer.push_back(site);
      SetTabVisible(tsSommaire, false);
    } else if (const int row = CheckedGroupRow(); row >= 0) {
      const auto* group = static_cast<const TBatimentGroupInfo*>(
          tvGroupe->topLevelItem(row)->data(tvcGroupSel, kGroupObjRole).value<void*>());
      FLstSiteAAppliquer = group->FLstSite;
    }
  }
  Kvarn::Framework::DevLog::Info(QStringLiteral("Changement de %1 vers %2").arg(PageCaption(oldPage), PageCaption(newPage)));
  switch (newPage) {
    case tsSelBatiment:
      setWindowTitle(QStringLiteral("Assistant - sélection d’un bâtiment"));
      lliHeader->setText(QStringLiteral("Sélection du bâtiment ou du groupe de bâtiment"));
      lblMessageMultiBatiment->hide();
      break;
    case tsSelMesure: {
      setWindowTitle(QStringLiteral("Assistant - sélection d’une mesure"));
      if (oldPage == tsSelBatiment) {
        InitMeasureChoice();
        if (FProj->Sites().Count() > 0) InitMeasureFilters(FProj->Sites().Items(0));
        optfiltreMesure();
      }
      BuildMeasureButtons();
      // The page is not the active one yet: its header is set here.
      lliHeader->setText(GetCategoryTitle());
      const int count = static_cast<int>(FLstSiteAAppliquer.size());
      lblMessageMultiBatiment->setText(QStringLiteral("La mesure sera ajoutée aux %1 bâtiments sélectionnés").arg(count));
      lblMessageMultiBatiment->setVisible(count > 1);
      break;
    }
    case tsEditMesureStd:
      setWindowTitle(QStringLiteral("Assistant - données sur la mesure"));
      lliHeader->setText(GetCategoryTitle());
      ConfigureInputs();
      break;
    case tsSommaire: FillSommaire(); break;
    case tsESWizardModele:
    case tsESWizardErr:
      setWindowTitle(QStringLiteral("Assistant - Récupération des données ENERGY STAR"));
      lliHeader->setText(GetCategoryTitle());
      break;
    default:
      setWindowTitle(QStringLiteral("Assistant - Récupération des données du DLC"));
      if (newPage == tsDLCWizard2Detail) FillDLCDetail();
      // Not yet the active page: the title of the lighting pages is named here.
      lliHeader->setText(FCurrCat ? GetCategoryTitle() : QStringLiteral("Récupération des données du DLC"));
      break;
  }
}

// ---------------------------------------------------------------------------
// Entry point.

void TfrmAjoutMesure::CentreOnMainWindow() {
  QWidget* main = TKVUiApplication::Instance() ? TKVUiApplication::Instance()->MainForm() : nullptr;
  if (!main) main = QApplication::activeWindow();
  if (main && main != this && main->isVisible())
    move(main->geometry().center() - QPoint(width() / 2, height() / 2));
}

TKVARNMesureImplantee* TfrmAjoutMesure::Afficher(TKVARNProject& project, bool& Multiple) {
  // Nothing to add a measure to.
  if (project.Sites().Count() == 0) return nullptr;
  EnsureBuilt();
  for (QCheckBox* box : {chkNouvellesMesures, chkMesuresAgricoles, chkMesuresTarifG}) box->setChecked(false);
  FDLCWiz.reset();
  FESWiz.reset();
  FNouvelleMesure = true;
  FInInit = true;
  FProj = &project;
  FModeModifier = false;
  FxMesImplantation.reset();
  FxMesure = nullptr;
  FxMesureDup = nullptr;
  m_accepted = false;

  for (int page = tsDLCWizard1Modele; page <= tsDLCWizard2Detail; ++page) SetTabVisible(page, false);
  SetTabVisible(tsSelMesure, true);
  SetTabVisible(tsEditMesureStd, true);
  FCurrCat = nullptr;
  FCurrMes = nullptr;
  FLstSiteAAppliquer.clear();
  if (project.Sites().Count() < 2) {
    SetTabVisible(tsSelBatiment, false);
    SetTabVisible(tsSommaire, false);
    pcWiz->setCurrentIndex(tsSelMesure);
    FLstSiteAAppliquer.push_back(&project.Sites().Items(0));
    setWindowTitle(QStringLiteral("Assistant - sélection d’une mesure"));
  } else {
    SetTabVisible(tsSelBatiment, true);
    SetTabVisible(tsSommaire, false);
    pcWiz->setCurrentIndex(tsSelBatiment);
    FillBatimentGroups();
    setWindowTitle(QStringLiteral("Assistant - sélection d’un bâtiment"));
  }
  lblMessageMultiBatiment->hide();
  if (ActivePage() == tsSelMesure) {
    InitMeasureChoice();
    InitMeasureFilters(project.Sites().Items(0));
    optfiltreMesure();
    BuildMeasureButtons();
  }
  FInInit = false;

  CentreOnMainWindow();
  UpdateActions();
  const bool ok = exec() == QDialog::Accepted;

  TKVARNMesureImplantee* result = nullptr;
  if (ok && FxMesImplantation && !FLstSiteAAppliquer.empty()) {
    StoreInputs();
    FxMesImplantation->AssignerNoSequentiel(project.GetProchainNoMesure());
    Multiple = false;
    TKVARNMesureImplantee& added = FLstSiteAAppliquer.front()->MesuresImplantees().Ajouter(std::move(FxMesImplantation));
    result = &added;
    for (size_t i = 1; i < FLstSiteAAppliquer.size(); ++i) {
      TKVARNMesureImplantee& copy =
          FLstSiteAAppliquer[i]->MesuresImplantees().Ajouter(added.Duplicate(project.GetProchainNoMesure()));
      copy.UpdateEconomie(&project);
      Multiple = true;
    }
  }
  FxMesImplantation.reset();
  m_saisie->Release();
  FProj = nullptr;
  FLstSiteAAppliquer.clear();
  FOptDict.clear();
  ResetLookups();
  return result;
}

bool TfrmAjoutMesure::Modifier(TKVARNProject& project, TKVARNBatiment& building, TKVARNMesureImplantee& measure) {
  EnsureBuilt();
  ResetLookups();
  FNouvelleMesure = false;
  FModeModifier = false;
  FInInit = true;
  m_accepted = false;
  lblMessageMultiBatiment->hide();
  FProj = &project;
  FxMesImplantation.reset();
  m_mesureModifiee = &measure;
  FxMesureDup = nullptr;
  FxMesure = measure.MesureInfo();
  FLstSiteAAppliquer = {&building};
  bool ok = false;
  // However the edit ends, the wizard lets go of the project and the measure.
  const auto release = [this] {
    m_saisie->Release();
    m_mesureModifiee = nullptr;
    FProj = nullptr;
    FLstSiteAAppliquer.clear();
    FxMesure = nullptr;
    FInInit = false;
    FModeModifier = false;
  };
  try {
    m_saisie->ResetInputs();
    FCurrCat = FxMesure ? &FxMesure->Famille() : nullptr;
    FCatMesure = FCurrCat ? FCurrCat->ID() : 0;
    ConfigureInputs();
    setWindowTitle(QStringLiteral("Assistant - données sur la mesure"));
    for (int page = 0; page < kPageCount; ++page) SetTabVisible(page, page == tsEditMesureStd);
    pcWiz->setCurrentIndex(tsEditMesureStd);
    lliHeader->setText(GetCategoryTitle());
    FModeModifier = true;
    FInInit = false;
    m_saisie->setFocus(Qt::OtherFocusReason);
    CentreOnMainWindow();
    UpdateActions();
    ok = exec() == QDialog::Accepted && FxMesure;
    if (ok) {
      StoreInputs();
      measure.UpdateEconomie(&project);
    }
  } catch (...) {
    release();
    throw;
  }
  release();
  return ok;
}

// ---------------------------------------------------------------------------
// The building page.

void TfrmAjoutMesure::FillBatimentGroups() {
  lliHeader->setText(QStringLiteral("Sélection du bâtiment ou du groupe de bâtiments"));
  rbBatimentUnique->setChecked(true);
  cboBatiment->clear();
  FGrpList = GrouperBatiments(*FProj);
  for (const auto& owned : FProj->Sites())
    cboBatiment->addItem(owned->Nom(), QVariant::fromValue(static_cast<void*>(owned.get())));
  {
    const QSignalBlocker block(tvGroupe);
    tvGroupe->clear();
    int no = 0;
    for (const auto& group : FGrpList) {
      if (group->FLstSite.size() < 2) continue;
      auto* row = new QTreeWidgetItem(tvGroupe);
      row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      row->setData(tvcGroupSel, kGroupObjRole, QVariant::fromValue(static_cast<void*>(group.get())));
      row->setCheckState(tvcGroupSel, Qt::Unchecked);
      row->setText(tvcGroupNo, QString::number(++no));
      row->setText(tvcGroupMarche, MarcheDetailleTXT(group->FMarcheDetaille));
      row->setText(tvcGroupNature, NatureDetailleeTXT(group->FNatureDetaillee));
      row->setText(tvcGroupSource, SourceEnergieTXT(group->FSource));
      row->setText(tvcGroupTarif, TarifDetailleTXT(group->FTarifDetaille));
      row->setText(tvcGroupNbBatiment, QString::number(group->FLstSite.size()));
    }
    tvGroupe->setCurrentItem(nullptr);
  }
  rbBatimentGroupe->setEnabled(tvGroupe->topLevelItemCount() > 0);
  cboBatiment->setCurrentIndex(-1);
  tvBatiment->clear();
  rbBatimenClick();
}

void TfrmAjoutMesure::rbBatimenClick() {
  const bool single = rbBatimentUnique->isChecked();
  cboBatiment->setEnabled(single);
  tvGroupe->setEnabled(!single);
  tvBatiment->setEnabled(!single);
  if (single) {
    const QSignalBlocker block(tvGroupe);
    tvGroupe->setCurrentItem(nullptr);
    tvGroupe->clearSelection();
    for (int i = 0; i < tvGroupe->topLevelItemCount(); ++i)
      tvGroupe->topLevelItem(i)->setCheckState(tvcGroupSel, Qt::Unchecked);
    tvBatiment->clear();
  }
  PaintGroupGrid();
}

void TfrmAjoutMesure::PaintGroupGrid() {
  const bool single = rbBatimentUnique->isChecked();
  {
    const QSignalBlocker block(tvGroupe);
    for (int i = 0; i < tvGroupe->topLevelItemCount(); ++i)
      for (int c = 0; c < kGroupColumns; ++c)
        tvGroupe->topLevelItem(i)->setForeground(c, single ? cxStyle2 : QBrush());
  }
  // The skin's style sheet sets the text colour of every widget, over any
  // palette: the label's own look is what shows. In single mode it keeps
  // the skin's window-text colour.
  TKVControlLook look;
  if (!single) look.font = CheckedGroupRow() < 0 ? QColor(Qt::red) : GroupDisabledStyle().color();
  ApplyControlLook(lblGroupe, "QLabel", look);
  tvGroupe->viewport()->update();
  tvBatiment->viewport()->update();
}

void TfrmAjoutMesure::GroupItemChanged(QTreeWidgetItem* item, int column) {
  if (column != tvcGroupSel || AppARN()->DisplayingData()) return;
  {
    const TDisplayingData displaying;
    if (item->checkState(tvcGroupSel) == Qt::Checked)
      for (int i = 0; i < tvGroupe->topLevelItemCount(); ++i)
        if (QTreeWidgetItem* other = tvGroupe->topLevelItem(i); other != item)
          other->setCheckState(tvcGroupSel, Qt::Unchecked);
  }
  PaintGroupGrid();
  // A group ticked by the keyboard enables "Suivant" as a click does.
  UpdateActions();
}

void TfrmAjoutMesure::SetGroupChecked(int row, bool checked) {
  if (QTreeWidgetItem* item = tvGroupe->topLevelItem(row)) {
    tvGroupe->setCurrentItem(item);
    item->setCheckState(tvcGroupSel, checked ? Qt::Checked : Qt::Unchecked);
  }
}

int TfrmAjoutMesure::CheckedGroupRow() const {
  // The last checked row, should there be several.
  for (int i = tvGroupe->topLevelItemCount() - 1; i >= 0; --i)
    if (tvGroupe->topLevelItem(i)->checkState(tvcGroupSel) == Qt::Checked) return i;
  return -1;
}

void TfrmAjoutMesure::tvGroupeFocusedRecordChanged() {
  tvBatiment->clear();
  QTreeWidgetItem* current = tvGroupe->currentItem();
  if (!current) return;
  const auto* group =
      static_cast<const TBatimentGroupInfo*>(current->data(tvcGroupSel, kGroupObjRole).value<void*>());
  for (const TKVARNBatiment* site : group->FLstSite) new QTreeWidgetItem(tvBatiment, {site->Nom()});
}

// ---------------------------------------------------------------------------
// Measure choice and filters.

void TfrmAjoutMesure::InitMeasureChoice() {
  chkMesuresAgricoles->setVisible(FProj->ProgrammeAppuiKV() == TKVARNProgrammeAppui::Agricole);
  FCurrCat = nullptr;
  FRootCatID = -1;
  ReInitChoix();
}

void TfrmAjoutMesure::ReInitChoix() {
  if (FLstSiteAAppliquer.empty()) return;
  const auto& chosen = FLstSiteAAppliquer;
  AppARN()->ReInitChoixAjoutMesure(chosen.front()->Caracteristiques(), [&chosen](int mesureID) {
    for (const TKVARNBatiment* site : chosen)
      for (const auto& mesure : site->MesuresImplantees().Values())
        if (mesure->MesureInfo() && mesure->MesureInfo()->ID() == mesureID) return true;
    return false;
  });
}

void TfrmAjoutMesure::InitMeasureFilters(const TKVARNBatiment& site) {
  for (QCheckBox* box : {chkNouvellesMesures, chkMesuresAgricoles, chkMesuresTarifG}) box->setChecked(false);
  if (QCheckBox* box = FilterBox(FiltreMesureInitial(site.Marche(), site.Tarif()))) box->setChecked(true);
}

void TfrmAjoutMesure::optfiltreMesure() {
  FCurrCat = nullptr;
  FRootCatID = -1;
  ReInitChoix();
  for (const int id : {kFiltreNouvellesMesures, kFiltreMesuresAgricoles, kFiltreMesuresTarifG})
    if (FilterBox(id)->isChecked()) AppARN()->AppliquerFiltreMesure(id);
  BuildMeasureButtons();
}

void TfrmAjoutMesure::optFiltreReset1Click() { ReInitChoix(); }

QCheckBox* TfrmAjoutMesure::FilterBox(int filter) const {
  switch (filter) {
    case kFiltreNouvellesMesures: return chkNouvellesMesures;
    case kFiltreMesuresAgricoles: return chkMesuresAgricoles;
    case kFiltreMesuresTarifG: return chkMesuresTarifG;
    default: return nullptr;
  }
}

// ---------------------------------------------------------------------------
// The catalogue page.

QString TfrmAjoutMesure::GetCategoryTitle() const {
  if (!FCurrCat) {
    const int page = ActivePage();
    if (page >= tsDLCWizard1Modele && page <= tsDLCWizard2Detail) return QStringLiteral("Récupération des données du DLC");
    return QStringLiteral("Choisir une catégorie de mesure");
  }
  QStringList names;
  // A loop in the parents ends after as many families as there are.
  int restants = AppARN()->ListeFamilleMesure().Count();
  for (const TKVARNFamilleMesureInfo* f = FCurrCat; f && restants-- >= 0;
       f = f->EstPremierNiveau() ? nullptr : f->Parent())
    names.prepend(f->Nom());
  QString title = QStringLiteral("Catégorie : ") + names.join(kSeparateurFamille);
  if (Kvarn::Platform::SystemInformation().DebuggerAttached())
    title = QString::number(FCurrCat->ID()) + u' ' + title;
  return title;
}

void TfrmAjoutMesure::BuildMeasureButtons() {
  // The focus on a button that goes, or nowhere in the form (a command
  // cleared it), comes back to the catalogue: at the same button when the
  // family shown stays, else at the first.
  const QWidget* focus = QApplication::focusWidget();
  const bool focusHere = focus && isAncestorOf(focus);
  const bool focusInCatalogue = m_groupeBase && focus && m_groupeBase->isAncestorOf(focus);
  const qsizetype focusedAt =
      focusInCatalogue && m_catalogueCat == FCurrCat ? CatalogueButtons().indexOf(const_cast<QWidget*>(focus)) : 0;
  m_catalogueCat = FCurrCat;
  lcSelMesure->setUpdatesEnabled(false);
  for (QAbstractButton* b : m_catalogueGroup->buttons()) m_catalogueGroup->removeButton(b);
  delete m_groupeBase;
  FOptDict.clear();
  m_groupeBase = new QWidget(lcSelMesure);
  m_groupeBase->setObjectName(QStringLiteral("GroupeBASE"));
  auto* base = new QVBoxLayout(m_groupeBase);
  base->setContentsMargins(0, 0, 0, 0);
  base->setSpacing(0);
  m_catalogueLayout->insertWidget(0, m_groupeBase);

  // The page is also rebuilt once the form shows, while the building page
  // may be the one shown: its header stays.
  if (ActivePage() != tsSelBatiment) lliHeader->setText(GetCategoryTitle());

  const int parent = FCurrCat ? FCurrCat->ID() : 0;
  std::vector<CatalogueItem> items;
  for (TKVARNFamilleMesureInfo* f : AppARN()->ListeFamilleMesure().GetEnumerator()) {
    const bool child = parent == 0 ? f->ParentCatID() <= 0 : f->ParentCatID() == parent;
    if (child && f->CurrentlyActive()) items.push_back({f, nullptr});
  }
  if (parent > 0)
    for (const TKVARNMesureInfo* m : FCurrCat->Mesures().GetEnumerator())
      if (m->CurrentlyActive()) items.push_back({nullptr, m});

  const int count = static_cast<int>(items.size());
  m_itemHeight = count > 4 ? 75 : 100;
  QHBoxLayout* row = nullptr;
  QList<TKVWrapButton*> buttons;
  for (int i = 0; i < count; ++i) {
    if (i % 2 == 0) {
      auto* rowWidget = new QWidget(m_groupeBase);
      rowWidget->setObjectName(QStringLiteral("Groupe%1").arg(i));
      row = new QHBoxLayout(rowWidget);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      base->addWidget(rowWidget);
    }
    const CatalogueItem& item = items[static_cast<size_t>(i)];
    auto* cell = new QWidget(row->parentWidget());
    cell->setObjectName(QStringLiteral("liCatalogue%1").arg(i));
    cell->setFixedHeight(m_itemHeight);
    auto* cellLayout = new QVBoxLayout(cell);
    cellLayout->setContentsMargins(20, kCatalogueItemPadding, 20, kCatalogueItemPadding);
    auto* button = new TKVWrapButton(cell);
    button->setObjectName(QStringLiteral("btnCatalogue%1").arg(i));
    button->setText(EscapeAmpersands(item.famille ? item.famille->Nom() : item.mesure->Nom()));
    button->setMinimumWidth(120);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(10);
    button->setFont(font);
    if (item.famille) {
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      cellLayout->addWidget(button);
    } else {
      cellLayout->addWidget(button, 0, Qt::AlignTop);
      cellLayout->addStretch(1);
    }
    m_catalogueGroup->addButton(button);
    FOptDict.insert(button, item);
    row->addWidget(cell, 1);
    buttons << button;
  }
  FCurrMes = nullptr;
  if (count % 2 == 1) row->addStretch(1);  // the last row, alone, on the left
  if (FRootCatID == -1 && count > 0) FRootCatID = parent;
  lcSelMesure->setUpdatesEnabled(true);
  if (count == 0) return;
  // New widgets join the end of the Tab path: the catalogue goes back
  // after the filters.
  QWidget* previous = btnAideFiltre;
  for (TKVWrapButton* b : buttons) {
    QWidget::setTabOrder(previous, b);
    previous = b;
  }
  QAbstractButton* stop = buttons[static_cast<int>(std::clamp<qsizetype>(focusedAt, 0, count - 1))];
  SetCatalogueTabStop(stop);
  if ((focusInCatalogue || !focusHere) && ActivePage() == tsSelMesure && isVisible()) stop->setFocus(Qt::OtherFocusReason);
  // The buttons' widths once the rows are laid out. Rows made on a page
  // already shown are shown only later, and a layout leaves hidden widgets
  // out: shown now, they take the page's width.
  for (QWidget* w : m_groupeBase->findChildren<QWidget*>()) w->show();
  m_groupeBase->show();
  m_catalogueLayout->activate();
  m_groupeBase->layout()->activate();
  for (QWidget* w : m_groupeBase->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (w->layout()) w->layout()->activate();
  if (count % 2 == 1 && count > 1) {
    // The lone last button as wide as the others.
    QWidget* firstCell = buttons.first()->parentWidget();
    QWidget* lastCell = buttons.last()->parentWidget();
    lastCell->setFixedWidth(firstCell->width());
  }
  // The measures, at the top of their cells, all take the height of the
  // longest caption, so that a row and the page line up; never more than
  // the cell holds.
  int measureHeight = 0;
  QList<TKVWrapButton*> measures;
  for (int i = 0; i < count; ++i)
    if (items[static_cast<size_t>(i)].mesure) {
      TKVWrapButton* b = buttons[i];
      measures << b;
      measureHeight = std::max(measureHeight, b->heightForWidth(b->width() > 0 ? b->width() : kCatalogueButtonWidth));
    }
  measureHeight = std::min(measureHeight, m_itemHeight - kCatalogueItemPadding * 2);
  for (TKVWrapButton* b : measures) b->setFixedHeight(measureHeight);
}

void TfrmAjoutMesure::SetCatalogueTabStop(QAbstractButton* stop) {
  for (QAbstractButton* b : CatalogueButtons()) b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

bool TfrmAjoutMesure::CatalogueArrow(QAbstractButton* from, int key) {
  // Two buttons a row: Left and Right go along, Up and Down a row.
  const QList<QAbstractButton*> buttons = CatalogueButtons();
  const qsizetype at = buttons.indexOf(from);
  if (at < 0) return false;
  qsizetype to = at;
  switch (key) {
    case Qt::Key_Left: to = at - 1; break;
    case Qt::Key_Right: to = at + 1; break;
    case Qt::Key_Up: to = at - 2; break;
    case Qt::Key_Down: to = at + 2; break;
    default: return false;
  }
  if (to >= 0 && to < buttons.size() && buttons[to]->isEnabled()) buttons[to]->setFocus(Qt::TabFocusReason);
  return true;
}

QList<QAbstractButton*> TfrmAjoutMesure::CatalogueButtons() const {
  QList<QAbstractButton*> buttons;
  if (!m_groupeBase) return buttons;
  for (QWidget* rowWidget : CatalogueRows())
    for (QAbstractButton* b : rowWidget->findChildren<QAbstractButton*>()) buttons << b;
  return buttons;
}

QList<QWidget*> TfrmAjoutMesure::CatalogueRows() const {
  QList<QWidget*> rows;
  if (!m_groupeBase) return rows;
  for (int i = 0; i < m_groupeBase->layout()->count(); ++i)
    if (QWidget* w = m_groupeBase->layout()->itemAt(i)->widget()) rows << w;
  return rows;
}

void TfrmAjoutMesure::OnListclick(QAbstractButton* button) {
  FObjBtnBeforeWizard = nullptr;
  FCurrMes = button;
  const auto it = FOptDict.constFind(button);
  if (it == FOptDict.cend()) return;
  const CatalogueItem item = it.value();
  if (item.famille && item.famille->AssistantNo() > 0) {
    FObjBtnBeforeWizard = item.famille;
    // Any other number does nothing.
    if (item.famille->AssistantNo() == kAssistantDLC) StartDLCLookup();
    if (item.famille->AssistantNo() == kAssistantEnergyStar) StartESLookup();
    return;
  }
  SelectCatalogueItem(item);
}

void TfrmAjoutMesure::SelectCatalogueItem(const CatalogueItem& item) {
  if (item.mesure) {
    FxMesure = item.mesure;
    CreateMesureImplantee();
    SetTabVisible(tsEditMesureStd, true);
    ActivatePage(tsEditMesureStd);
  } else if (item.famille) {
    FCurrCat = item.famille;
    ArmTimer(1);
  }
}

void TfrmAjoutMesure::SetLookups(std::unique_ptr<IDLCModeleWiz> dlc, std::unique_ptr<IESModeleWiz> es) {
  FDLCWiz = std::move(dlc);
  FESWiz = std::move(es);
}

void TfrmAjoutMesure::OpenInputPage(const TKVARNMesureInfo* mesure) {
  SelectCatalogueItem({nullptr, mesure});
}

void TfrmAjoutMesure::ContinueWithoutLookup() {
  ActivatePage(tsSelMesure);
  SelectCatalogueItem({FObjBtnBeforeWizard, nullptr});
  FObjBtnBeforeWizard = nullptr;
}

void TfrmAjoutMesure::CreateMesureImplantee() {
  m_saisie->Release();
  FxMesImplantation = std::make_unique<TKVARNMesureImplantee>(-1);
  FxMesureDup = nullptr;
  if (FxMesure->EstMesureDuplicat()) {
    if (const TKVARNMesureInfo* calcul = AppARN()->ListeFamilleMesure().FindMesureByID(FxMesure->MesureCalculID())) {
      FxMesureDup = FxMesure;
      FxMesure = calcul;
    }
  }
  FxMesImplantation->SetMesureInfo(FxMesure);
  TKVARNBatiment* site = FLstSiteAAppliquer.empty() ? nullptr : FLstSiteAAppliquer.front();
  FxMesImplantation->InitValeur(FProj, site);
  CopierRecherches(*FxMesImplantation, FDLCWiz.get(), FESWiz.get(), site, AppARN()->ListeListeChoix());
  SetTabVisible(tsEditMesureStd, true);
}

void TfrmAjoutMesure::ResetLookups() {
  FDLCWiz.reset();
  FESWiz.reset();
  if (m_saisie) m_saisie->HideLookupGroups();
  if (m_built) ViderSaisieDLC();
  if (FxMesImplantation) FxMesImplantation->SetWizUsed(TKVARNWizard::Aucun);
}

void TfrmAjoutMesure::ArmTimer(int tag) {
  m_timerTag = tag;
  Timer1->start();
}

void TfrmAjoutMesure::Timer1Timer() {
  Timer1->stop();
  Q_ASSERT(m_timerTag != 0);
  if (m_timerTag == 0) return;
  m_timerTag = 0;
  if (m_built) BuildMeasureButtons();
}

// ---------------------------------------------------------------------------
// Navigation.

void TfrmAjoutMesure::UpdateActions() {
  if (!m_built || TKVWebRequestRunner::Busy()) return;
  bool next = false;
  switch (ActivePage()) {
    case tsSelBatiment:
      next = rbBatimentUnique->isChecked() ? cboBatiment->currentIndex() >= 0 : CheckedGroupRow() >= 0;
      break;
    default: next = LookupPageNextEnabled(ActivePage()); break;
  }
  actMoveNext->setEnabled(next);
  actMovePrevious->setEnabled(PreviousVisiblePage() >= 0 ||
                              (ActivePage() == tsSelMesure && FCurrCat && FCurrCat->ID() != FRootCatID));
  actComplet->setEnabled(NextVisiblePage() < 0 && InputsValid());
}

bool TfrmAjoutMesure::InputsValid() const { return MesureImplantee() && m_saisie->InputsValid(); }

void TfrmAjoutMesure::actMoveNextExecute() {
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
  switch (ActivePage()) {
    case tsESWizardModele: ESModeleSuivant(); break;
    case tsDLCWizard1Modele: DLCModeleSuivant(); break;
    case tsDLCWizard1Date: DLCDateSuivant(); break;
    default:
      if (const int next = NextVisiblePage(); next >= 0) ActivatePage(next);
      break;
  }
  UpdateActions();
}

void TfrmAjoutMesure::actMovePreviousExecute() {
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
  switch (ActivePage()) {
    case tsSelMesure:
      m_saisie->HideLookupGroups();
      if (FxMesImplantation) FxMesImplantation->SetWizUsed(TKVARNWizard::Aucun);
      FDLCWiz.reset();
      FESWiz.reset();
      if (FCurrCat) {
        FCurrCat = FCurrCat->ParentCatID() > 0 ? FCurrCat->Parent() : nullptr;
        ArmTimer(-1);
      } else if (const int previous = PreviousVisiblePage(); previous >= 0) {
        ActivatePage(previous);
      }
      break;
    case tsDLCWizard1Modele:
    case tsESWizardModele:
    case tsEditMesureStd:
      ResetLookups();
      ActivatePage(tsSelMesure);
      break;
    case tsDLCWizard1Date: ActivatePage(tsDLCWizard1Modele); break;
    case tsDLCWizard2Erreur:
    case tsDLCWizard2Detail: DLCPagePrecedente(); break;
    case tsESWizardErr: ActivatePage(tsESWizardModele); break;
    default:
      if (const int previous = PreviousVisiblePage(); previous >= 0) ActivatePage(previous);
      break;
  }
  UpdateActions();
}

void TfrmAjoutMesure::actCompletExecute() {
  if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
  if (!actComplet->isEnabled()) return;
  if (Kvarn::Platform::SystemInformation().DebuggerAttached())
    for (const QWidget* w : findChildren<QWidget*>())
      if (const int context = w->property(kHelpContextProperty).toInt(); context != 0)
        Kvarn::Framework::DevLog::Info(QStringLiteral("%1 : %2").arg(w->objectName()).arg(context));
  if (isVisible()) {
    m_accepted = true;
    accept();
  }
}

void TfrmAjoutMesure::AppCommand(int command) {
  QAction* action = nullptr;
  switch (command & 0xFF) {
    case 1: action = actMovePrevious; break;
    case 2: action = actMoveNext; break;
    default: return;
  }
  UpdateActions();
  if (action->isVisible() && action->isEnabled()) action->trigger();
}

void TfrmAjoutMesure::cxButton5Click() {
  for (int page = ActivePage() - 1; page >= 0; --page)
    if (PageWidget(page)->isEnabled()) {
      ActivatePage(page);
      return;
    }
}

void TfrmAjoutMesure::tsEditMesureAutreShow() { Kvarn::Framework::DevLog::Info(QStringLiteral("affiche autre mesure ")); }

// ---------------------------------------------------------------------------
// Help, keys, closing.

void TfrmAjoutMesure::btnHelpClick() {
  switch (ActivePage()) {
    case tsSelBatiment: OpenTopic(11011); break;
    case tsDLCWizard1Modele:
    case tsDLCWizard1Date:
    case tsDLCWizard2Erreur:
    case tsDLCWizard2Detail: OpenTopic(11622); break;
    case tsSelMesure: OpenTopic(FCurrCat ? FCurrCat->NoHelpTopic() : 11064); break;
    case tsEditMesureStd: OpenTopic(FxMesure ? FxMesure->NoHelpTopic() : 0); break;
    case tsESWizardModele:
    case tsESWizardErr: OpenTopic(11959); break;
    default: break;
  }
}

void TfrmAjoutMesure::HelpKey() {
  QWidget* focus = QApplication::focusWidget();
  // The inner editor of a composite control answers with its owner's help.
  if (focus && focus->property(kHelpContextProperty).toInt() == 0 && focus->parentWidget() &&
      (qobject_cast<QComboBox*>(focus->parentWidget()) || qobject_cast<QAbstractSpinBox*>(focus->parentWidget())))
    focus = focus->parentWidget();
  if (focus && isAncestorOf(focus)) {
    if (const int context = focus->property(kHelpContextProperty).toInt(); context > 0) {
      AppARN()->ShowHelp(context);
      return;
    }
  }
  btnHelpClick();
}

void TfrmAjoutMesure::showEvent(QShowEvent* event) {
  TKVFormShell::showEvent(event);
  qApp->installEventFilter(this);
  if (!FModeModifier) ArmTimer(1);
}

void TfrmAjoutMesure::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  TKVFormShell::hideEvent(event);
}

bool TfrmAjoutMesure::eventFilter(QObject* watched, QEvent* event) {
  // The form sees the keys and the mouse's side buttons before its controls.
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget || widget->window() != this || !isEnabled()) return TKVFormShell::eventFilter(watched, event);
  auto* catalogueButton = qobject_cast<QAbstractButton*>(widget);
  if (catalogueButton && !FOptDict.contains(catalogueButton)) catalogueButton = nullptr;
  if (event->type() == QEvent::FocusIn && catalogueButton) SetCatalogueTabStop(catalogueButton);
  if (event->type() == QEvent::KeyPress) {
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const int key = keyEvent->key();
    if (catalogueButton && (keyEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        CatalogueArrow(catalogueButton, key))
      return true;
    if (key == Qt::Key_F1) {
      GuardedCall([this] { HelpKey(); });
      return true;
    }
    if (key == Qt::Key_Back || key == Qt::Key_Forward) {
      GuardedCall([this, key] { AppCommand(key == Qt::Key_Back ? 1 : 2); });
      return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && qobject_cast<QAbstractButton*>(widget) == btnComplet)
      return true;
  } else if (event->type() == QEvent::MouseButtonPress) {
    const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
    if (button == Qt::BackButton || button == Qt::ForwardButton) {
      GuardedCall([this, button] { AppCommand(button == Qt::BackButton ? 1 : 2); });
      return true;
    }
  }
  return TKVFormShell::eventFilter(watched, event);
}

bool TfrmAjoutMesure::CanClose() {
  if (m_accepted) return true;
  if (m_asking) return false;
  m_asking = true;
  setEnabled(false);
  bool yes = false;
  GuardedCall([&yes] { yes = AppARN()->AskUserConfirmation(QStringLiteral("Annuler l’ajout de la mesure ?")); });
  setEnabled(true);
  m_asking = false;
  return yes;
}

// Escape and the window's close button both end here.
void TfrmAjoutMesure::reject() {
  if (CanClose()) TKVFormShell::reject();
}

}  // namespace Kvarn::Ui
