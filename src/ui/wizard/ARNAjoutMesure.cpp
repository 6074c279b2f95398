/*
 * Drives a modal wizard over one stack of pages. Afficher has the user pick buildings and a
 * measure and then adds the new measure to each chosen building, while Modifier opens the input
 * page alone on a measure that exists. The pages hold their own controls; the form keeps what
 * passes between them: project, target buildings, measure info, measure in progress and lookup
 * results. ActivatePage prepares a page from that state before showing it, and UpdateActions
 * derives the navigation buttons from it. Both entry points build the form on first use and let go
 * of the project when they end.
 */
#include "ARNAjoutMesure.h"

#include "ARNBatimentPage.h"
#include "ARNCataloguePage.h"
#include "ARNDLCDatePage.h"
#include "ARNDLCDetailPage.h"
#include "ARNDLCErreurPage.h"
#include "ARNDLCModelePage.h"
#include "ARNESErreurPage.h"
#include "ARNESModelePage.h"
#include "ARNSommairePage.h"
#include "ARNApp.h"
#include "ARNCaptionText.h"
#include "ARNGuard.h"
#include "ARNProduitWiz.h"
#include "ARNSaisieMesure.h"
#include "Batiment.h"
#include "DevLog.h"
#include "KVScrollingPage.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "Projet.h"
#include "SystemInformation.h"

#include <QAction>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Kvarn::inline Ui {

namespace {

// A help topic: the form's help opens it when above 0.
void OpenTopic(int topic) {
  if (topic > 0) AppARN()->ShowHelp(topic);
}

}  // namespace

// ---------------------------------------------------------------------------

TfrmAjoutMesure::TfrmAjoutMesure() : TKVFormShell("frmAjoutMesure", QStringLiteral("Ajout d’une mesure")) {
  // Every page starts as part of the path; Afficher and Modifier then switch off those that their
  // run does not use.
  m_tabVisible.fill(true);
  SetHelpContext(this, kHelpContext);
  setModal(true);
  // A dialog with a title and a close button, neither minimised nor
  // maximised.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  // The form keeps its design size where the screen holds it; else its
  // pages scroll in the room the screen leaves, the buttons below them.
  setFixedSize(kWidth, kHeight);
  // Rebuilds of the catalogue go through this single-shot timer, so they run from the event loop
  // after the click that asked for them has returned. Starting it again while it is pending
  // restarts it, so several requests end in one rebuild.
  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setSingleShot(true);
  Timer1->setInterval(1);
  connect(Timer1, &QTimer::timeout, this, [this] { GuardedCall([this] { Timer1Timer(); }); });
}

// Defined here, where the types held by the form's unique_ptr members are complete, as their
// deleters need.
TfrmAjoutMesure::~TfrmAjoutMesure() = default;

// Makes the controls at the first opening rather than in the constructor. Until then the page and
// label pointers are null, which is why several accessors test them.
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
  // Pages are added in number order, so a page's number is also its index in the stack; ActivePage
  // and setCurrentIndex rely on that. The order of the cases in the switch does not matter.
  for (int page = 0; page < kPageCount; ++page) {
    QWidget* w = nullptr;
    switch (page) {
      case tsSelBatiment: w = m_batiment = new TARNBatimentPage; break;
      case tsSelMesure: w = m_catalogue = new TARNCataloguePage; break;
      case tsEditMesureStd: w = BuildEditPage(); break;
      case tsDLCWizard1Modele: w = m_dlcModele = new TARNDLCModelePage; break;
      case tsDLCWizard1Date: w = m_dlcDate = new TARNDLCDatePage; break;
      case tsDLCWizard2Erreur: w = m_dlcErreur = new TARNDLCErreurPage; break;
      case tsDLCWizard2Detail: w = m_dlcDetail = new TARNDLCDetailPage; break;
      case tsESWizardModele: w = m_esModele = new TARNESModelePage; break;
      case tsESWizardErr: w = m_esErreur = new TARNESErreurPage; break;
      case tsSommaire: w = m_sommaire = new TARNSommairePage; break;
      default: w = new QWidget; break;
    }
    // Indexed by page number, so the names must follow the order of the page constants and not
    // that of the cases above: tsEditMesureStd is the third case but the ninth name. PageCaption
    // keeps a table in the same order.
    static const char* const kNames[kPageCount] = {
        "tsSelBatiment",      "tsSelMesure",      "tsDLCWizard1Modele", "tsDLCWizard1Date", "tsDLCWizard2Erreur",
        "tsDLCWizard2Detail", "tsESWizardModele", "tsESWizardErr",      "tsEditMesureStd",  "tsSommaire"};
    w->setObjectName(QString::fromLatin1(kNames[page]));
    w->setWindowTitle(PageCaption(page));
    // m_pages keeps the page itself, while the stack receives what ScrollingPage makes of it. Code
    // that wants the page must ask PageWidget, not the stack.
    m_pages[static_cast<size_t>(page)] = w;
    pcWiz->addWidget(ScrollingPage(w, QStringLiteral("scr") + w->objectName(), pcWiz));
  }
  SetHelpContext(PageWidget(tsSelBatiment), 10359);
  SetHelpContext(PageWidget(tsSelMesure), 10360);
  SetHelpContext(PageWidget(tsEditMesureStd), 10361);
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
    // A QPushButton does not follow a QAction by itself, so enabled and visible are copied over at
    // each change. The rest of the form then sets the state on the actions alone. The caption is
    // copied once, when the button is made.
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

  connect(m_batiment, &TARNBatimentPage::ChoiceChanged, this, [this] { GuardedCall([this] { UpdateActions(); }); });
  connect(m_catalogue, &TARNCataloguePage::FilterClicked, this, [this] { GuardedCall([this] { optfiltreMesure(); }); });
  connect(m_catalogue, &TARNCataloguePage::ItemClicked, this, &TfrmAjoutMesure::OnListclick);

  // The actions follow the state on every idle pass, as the window's do.
  m_idle = new QTimer(this);
  m_idle->setObjectName(QStringLiteral("tmrIdle"));
  // Polling covers changes that no signal announces; the page signals connected above only make
  // the buttons react sooner than the next tick.
  m_idle->setInterval(100);
  connect(m_idle, &QTimer::timeout, this, [this] { GuardedCall([this] { UpdateActions(); }); });
  m_idle->start();
}

QWidget* TfrmAjoutMesure::BuildEditPage() {
  // The input page gets RunWebRequest as a callback, so the requests it makes also pause this
  // form's timers.
  m_saisie = new TARNSaisieMesurePage([this](const std::function<void()>& request) { return RunWebRequest(request); });
  connect(m_saisie, &TARNSaisieMesurePage::InputChanged, this, [this] { GuardedCall([this] { UpdateActions(); }); });
  return m_saisie;
}

QLabel* TfrmAjoutMesure::MeasureNameLabel() const { return m_saisie ? m_saisie->MeasureNameLabel() : nullptr; }

void TfrmAjoutMesure::ConfigureInputs() {
  TKVARNMesureImplantee* mesure = MesureImplantee();
  if (!mesure || !FxMesure || FLstSiteAAppliquer.empty()) return;
  // The page works with the first target building only; in Afficher the others receive copies of
  // the finished measure. FxMesureDup is null unless the measure picked was a duplicate.
  m_saisie->ConfigureInputs({mesure, FxMesure, FxMesureDup, FLstSiteAAppliquer.front()});
}

void TfrmAjoutMesure::StoreInputs() { m_saisie->StoreInputs(); }

void TfrmAjoutMesure::FillSommaire() {
  const TKVARNMesureImplantee* mesure = MesureImplantee();
  m_sommaire->FillSommaire(mesure ? mesure->GetDescription() : QString(), FLstSiteAAppliquer);
}

// Stops both timers for the length of the request, so that neither the button update nor a
// catalogue rebuild runs in the middle of it. Only timers that were running are started again, and
// a request that throws restarts them too before the exception goes on.
TKVWebRequestRunner::TResult TfrmAjoutMesure::RunWebRequest(const std::function<void()>& request) {
  // m_idle is null until EnsureBuilt has run; Timer1 exists from the constructor on.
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

// Gives an empty string for a number outside the table, such as the -1 that ActivePage returns
// before the form is built. The captions hold accents, hence fromUtf8 where the object names use
// Latin-1.
QString TfrmAjoutMesure::PageCaption(int page) {
  static const char* const kCaptions[kPageCount] = {
      "Sélection du/des bâtiments", "Sélection de la mesure", "tsDLCWiz Modele", "DLC Wiz Date",     "DLC Wiz Err",
      "DLC Wiz Confirm",            "tsESWizardModele",       "tsESWizardErr",   "Mesure Standard",  "Sommaire"};
  return page >= 0 && page < kPageCount ? QString::fromUtf8(kCaptions[page]) : QString();
}

// ---------------------------------------------------------------------------
// Pages.

int TfrmAjoutMesure::ActivePage() const { return pcWiz ? pcWiz->currentIndex() : -1; }

QWidget* TfrmAjoutMesure::PageWidget(int page) const {
  return page >= 0 && page < kPageCount ? m_pages[static_cast<size_t>(page)] : nullptr;
}

// Looks strictly after the active page and gives -1 at the end of the path, which UpdateActions
// takes as leave to finish. From tsEditMesureStd with tsSommaire switched off, the loop finds
// nothing and returns -1; with tsSommaire on, it returns that page.
int TfrmAjoutMesure::NextVisiblePage() const {
  for (int page = ActivePage() + 1; page < kPageCount; ++page)
    if (TabVisible(page)) return page;
  return -1;
}

// With a single building tsSelBatiment is switched off, so from tsSelMesure this gives -1 and
// there is no page to go back to.
int TfrmAjoutMesure::PreviousVisiblePage() const {
  for (int page = ActivePage() - 1; page >= 0; --page)
    if (TabVisible(page)) return page;
  return -1;
}

// Asking for the page already shown does nothing, so its content is not prepared again. While
// FInInit is set only the index changes, without preparation or focus moves.
void TfrmAjoutMesure::ActivatePage(int page) {
  EnsureBuilt();
  const int old = ActivePage();
  if (page == old) return;
  if (!FInInit) {
    // Preparation comes before the switch: it reads the answers of the page being left. The focus
    // is then cleared because FocusPageEntry gives way to any focus still inside the form.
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
  // Of the catalogue's buttons, the one with StrongFocus is its Tab stop. If none qualifies, the
  // general walk below looks for a stop.
  if (ActivePage() == tsSelMesure)
    for (QAbstractButton* b : m_catalogue->CatalogueButtons())
      if (b->focusPolicy() == Qt::StrongFocus && b->isVisible() && b->isEnabled()) {
        b->setFocus(Qt::TabFocusReason);
        return;
      }
  // The focus chain is a ring through the whole window, so the walk ends when it comes back to the
  // page, and widgets outside the page are passed over.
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
  // Modifier sets its own title, header and inputs, and Afficher fills its first page before the
  // form is visible, so neither is prepared here.
  if (FModeModifier || !isVisible()) return;
  if (oldPage == tsSelBatiment) {
    // The choice is read as the building page is left, and before the switch below: the
    // catalogue's setup and the building count both use FLstSiteAAppliquer.
    FLstSiteAAppliquer = m_batiment->ChosenSites();
    if (m_batiment->SingleMode()) SetTabVisible(tsSommaire, false);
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
      // Filters and category start afresh only on arrival from the building page. Coming back from
      // a later page keeps them, so the user returns to the same place in the catalogue.
      if (oldPage == tsSelBatiment) {
        InitMeasureChoice();
        if (FProj->Sites().Count() > 0) m_catalogue->InitMeasureFilters(FProj->Sites().Items(0));
        optfiltreMesure();
      }
      BuildMeasureButtons();
      // The page is not the active one yet: its header is set here.
      lliHeader->setText(GetCategoryTitle());
      // The message shows from two buildings up: three chosen give "aux 3 bâtiments", while for
      // one the text is set but stays hidden.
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
    // Only the four DLC pages have no case of their own, so they end here.
    default:
      setWindowTitle(QStringLiteral("Assistant - Récupération des données du DLC"));
      if (newPage == tsDLCWizard2Detail) FillDLCDetail();
      // Not yet the active page: the title of the lighting pages is named here.
      lliHeader->setText(CurrentCategory() ? GetCategoryTitle() : QStringLiteral("Récupération des données du DLC"));
      break;
  }
}

// ---------------------------------------------------------------------------
// Entry point.

void TfrmAjoutMesure::CentreOnMainWindow() {
  // Falls back on the active window when there is no main form, and leaves the position alone if
  // the window found is hidden. A 1000 by 800 window at (100, 50) has its centre at (599, 449), so
  // a form of 800 by 600 would move to (199, 149).
  QWidget* main = TKVUiApplication::Instance() ? TKVUiApplication::Instance()->MainForm() : nullptr;
  if (!main) main = QApplication::activeWindow();
  if (main && main != this && main->isVisible())
    move(main->geometry().center() - QPoint(width() / 2, height() / 2));
}

// Returns the measure added to the first target building, which that building's list owns, or null
// when the user cancels or the project has no building. Multiple is written only when a measure is
// added, so the caller must give it a value beforehand.
TKVARNMesureImplantee* TfrmAjoutMesure::Afficher(TKVARNProject& project, bool& Multiple) {
  // Nothing to add a measure to.
  if (project.Sites().Count() == 0) return nullptr;
  EnsureBuilt();
  m_catalogue->ClearFilters();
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

  // Relies on the DLC pages having consecutive numbers.
  for (int page = tsDLCWizard1Modele; page <= tsDLCWizard2Detail; ++page) SetTabVisible(page, false);
  SetTabVisible(tsSelMesure, true);
  SetTabVisible(tsEditMesureStd, true);
  m_catalogue->SetCurrentCategory(nullptr);
  m_catalogue->ReleaseItems();
  FLstSiteAAppliquer.clear();
  // With one building there is nothing to choose: it becomes the target at once and the wizard
  // opens on the catalogue. The list must be filled before InitMeasureChoice runs below, because
  // ReInitChoix returns early when it is empty.
  if (project.Sites().Count() < 2) {
    SetTabVisible(tsSelBatiment, false);
    SetTabVisible(tsSommaire, false);
    // The index is set directly, since PrepareNewPage would return at once for a form that is not
    // visible yet.
    pcWiz->setCurrentIndex(tsSelMesure);
    FLstSiteAAppliquer.push_back(&project.Sites().Items(0));
    setWindowTitle(QStringLiteral("Assistant - sélection d’une mesure"));
  } else {
    SetTabVisible(tsSelBatiment, true);
    SetTabVisible(tsSommaire, false);
    pcWiz->setCurrentIndex(tsSelBatiment);
    lliHeader->setText(QStringLiteral("Sélection du bâtiment ou du groupe de bâtiments"));
    m_batiment->FillBatimentGroups(project);
    setWindowTitle(QStringLiteral("Assistant - sélection d’un bâtiment"));
  }
  lblMessageMultiBatiment->hide();
  // The same setup that PrepareNewPage does on arrival from the building page, needed here because
  // a run that starts on the catalogue never makes that move.
  if (ActivePage() == tsSelMesure) {
    InitMeasureChoice();
    m_catalogue->InitMeasureFilters(project.Sites().Items(0));
    optfiltreMesure();
    BuildMeasureButtons();
  }
  FInInit = false;

  CentreOnMainWindow();
  UpdateActions();
  const bool ok = exec() == QDialog::Accepted;

  TKVARNMesureImplantee* result = nullptr;
  if (ok && FxMesImplantation && !FLstSiteAAppliquer.empty()) {
    // The inputs go into the measure before it is duplicated, so that each copy carries them.
    StoreInputs();
    FxMesImplantation->AssignerNoSequentiel(project.GetProchainNoMesure());
    Multiple = false;
    // Ownership passes to the building here and FxMesImplantation becomes empty; from now on the
    // measure is reached through the reference.
    TKVARNMesureImplantee& added = FLstSiteAAppliquer.front()->MesuresImplantees().Ajouter(std::move(FxMesImplantation));
    result = &added;
    // Index 0 already has the original, so copies start at 1. With three buildings, the second and
    // third each get a duplicate with its own number and Multiple ends true; with one building the
    // loop does not run and it stays false.
    for (size_t i = 1; i < FLstSiteAAppliquer.size(); ++i) {
      TKVARNMesureImplantee& copy =
          FLstSiteAAppliquer[i]->MesuresImplantees().Ajouter(added.Duplicate(project.GetProchainNoMesure()));
      copy.UpdateEconomie(&project);
      Multiple = true;
    }
  }
  // The form object may be opened again, so it keeps no pointer to this project or its buildings.
  // After a cancel this also destroys the measure that was in progress.
  FxMesImplantation.reset();
  m_saisie->Release();
  FProj = nullptr;
  FLstSiteAAppliquer.clear();
  m_catalogue->ReleaseItems();
  ResetLookups();
  return result;
}

// Edits the caller's measure in place. The inputs are stored, and the savings updated, only once
// the user has accepted; the result tells whether that happened.
bool TfrmAjoutMesure::Modifier(TKVARNProject& project, TKVARNBatiment& building, TKVARNMesureImplantee& measure) {
  EnsureBuilt();
  ResetLookups();
  FNouvelleMesure = false;
  FModeModifier = false;
  FInInit = true;
  m_accepted = false;
  lblMessageMultiBatiment->hide();
  FProj = &project;
  // FxMesImplantation owns measures being created, so it is emptied here; the measure being edited
  // is only borrowed through m_mesureModifiee and stays with its building.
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
    // The category comes from the measure's own family, so that GetCategoryTitle can name its path
    // in the header.
    m_catalogue->SetCurrentCategory(FxMesure ? &FxMesure->Famille() : nullptr);
    FCatMesure = CurrentCategory() ? CurrentCategory()->ID() : 0;
    ConfigureInputs();
    setWindowTitle(QStringLiteral("Assistant - données sur la mesure"));
    // With the input page alone on the path, NextVisiblePage and PreviousVisiblePage both give -1:
    // there is no way back, and finishing depends only on the inputs being valid.
    for (int page = 0; page < kPageCount; ++page) SetTabVisible(page, page == tsEditMesureStd);
    pcWiz->setCurrentIndex(tsEditMesureStd);
    lliHeader->setText(GetCategoryTitle());
    // Set before exec shows the form, since showEvent reads it to leave out the catalogue rebuild.
    FModeModifier = true;
    FInInit = false;
    CentreOnMainWindow();
    UpdateActions();
    // A measure without info counts as not modified, even when the dialog was accepted.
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
// Measure choice and filters.

void TfrmAjoutMesure::InitMeasureChoice() {
  m_catalogue->SetAgricultureOffered(FProj->ProgrammeAppuiKV() == TKVARNProgrammeAppui::Agricole);
  m_catalogue->ResetCategory();
  ReInitChoix();
}

void TfrmAjoutMesure::ReInitChoix() {
  if (FLstSiteAAppliquer.empty()) return;
  const auto& chosen = FLstSiteAAppliquer;
  // The choice is based on the first target building's characteristics, while the callback tells
  // whether a measure is present in at least one target. A measure found only in the second of two
  // buildings therefore still gives true.
  AppARN()->ReInitChoixAjoutMesure(chosen.front()->Caracteristiques(), [&chosen](int mesureID) {
    for (const TKVARNBatiment* site : chosen)
      for (const auto& mesure : site->MesuresImplantees().Values())
        if (mesure->MesureInfo() && mesure->MesureInfo()->ID() == mesureID) return true;
    return false;
  });
}

void TfrmAjoutMesure::optfiltreMesure() {
  m_catalogue->ResetCategory();
  // The choice is reset before the checked filters are applied, so the outcome depends on what is
  // checked now and not on filters applied earlier.
  ReInitChoix();
  for (const int id : m_catalogue->CheckedFilters()) AppARN()->AppliquerFiltreMesure(id);
  BuildMeasureButtons();
}

void TfrmAjoutMesure::optFiltreReset1Click() { ReInitChoix(); }

// ---------------------------------------------------------------------------
// The catalogue page.

TKVARNFamilleMesureInfo* TfrmAjoutMesure::CurrentCategory() const {
  return m_catalogue ? m_catalogue->CurrentCategory() : nullptr;
}

QString TfrmAjoutMesure::GetCategoryTitle() const {
  const TKVARNFamilleMesureInfo* famille = CurrentCategory();
  if (!famille) {
    // ActivePage still names the old page while PrepareNewPage runs, which is why that method
    // picks the DLC heading itself when there is no category.
    const int page = ActivePage();
    if (page >= tsDLCWizard1Modele && page <= tsDLCWizard2Detail) return QStringLiteral("Récupération des données du DLC");
    return QStringLiteral("Choisir une catégorie de mesure");
  }
  QStringList names;
  // A loop in the parents ends after as many families as there are.
  int restants = AppARN()->ListeFamilleMesure().Count();
  // Climbs from the family to its top level, putting each name in front, so a family B under a
  // top-level A reads "Catégorie : " then A, the separator and B. A top-level family ends the
  // climb without its parent being asked for.
  for (const TKVARNFamilleMesureInfo* f = famille; f && restants-- >= 0;
       f = f->EstPremierNiveau() ? nullptr : f->Parent())
    names.prepend(f->Nom());
  QString title = QStringLiteral("Catégorie : ") + names.join(kSeparateurFamille);
  // With a debugger attached, the family's ID stands in front of the title.
  if (Kvarn::Platform::SystemInformation().DebuggerAttached())
    title = QString::number(famille->ID()) + u' ' + title;
  return title;
}

void TfrmAjoutMesure::BuildMeasureButtons() {
  // The page is also rebuilt once the form shows, while the building page
  // may be the one shown: its header stays.
  if (ActivePage() != tsSelBatiment) lliHeader->setText(GetCategoryTitle());
  m_catalogue->BuildMeasureButtons();
}

void TfrmAjoutMesure::OnListclick(const TARNCatalogueItem& item) {
  FObjBtnBeforeWizard = nullptr;
  if (item.famille && item.famille->AssistantNo() > 0) {
    // Remembered so that ContinueWithoutLookup can open this family as a plain category if the
    // user gives up the lookup. Each click clears the previous value first.
    FObjBtnBeforeWizard = item.famille;
    // Any other number does nothing.
    if (item.famille->AssistantNo() == kAssistantDLC) StartDLCLookup();
    if (item.famille->AssistantNo() == kAssistantEnergyStar) StartESLookup();
    return;
  }
  SelectCatalogueItem(item);
}

// A measure opens the input page; a family moves the catalogue to that family. The measure wins
// when both are set, and an item with neither does nothing.
void TfrmAjoutMesure::SelectCatalogueItem(const TARNCatalogueItem& item) {
  if (item.mesure) {
    FxMesure = item.mesure;
    // FxMesure must be set first: CreateMesureImplantee reads it and may replace it with the
    // measure used for the calculation.
    CreateMesureImplantee();
    SetTabVisible(tsEditMesureStd, true);
    ActivatePage(tsEditMesureStd);
  } else if (item.famille) {
    m_catalogue->SetCurrentCategory(item.famille);
    // The rebuild waits for the timer because this can run inside the click of one of the
    // catalogue's own buttons.
    ArmTimer();
  }
}

// Takes ownership of both lookups and replaces both, so a null argument drops the one held before.
// CreateMesureImplantee copies their results into the next measure it makes.
void TfrmAjoutMesure::SetLookups(std::unique_ptr<IDLCModeleWiz> dlc, std::unique_ptr<IESModeleWiz> es) {
  FDLCWiz = std::move(dlc);
  FESWiz = std::move(es);
}

void TfrmAjoutMesure::OpenInputPage(const TKVARNMesureInfo* mesure) {
  SelectCatalogueItem({nullptr, mesure});
}

void TfrmAjoutMesure::ContinueWithoutLookup() {
  ActivatePage(tsSelMesure);
  // Goes straight to SelectCatalogueItem: through OnListclick the family's assistant number would
  // start the lookup again.
  SelectCatalogueItem({FObjBtnBeforeWizard, nullptr});
  FObjBtnBeforeWizard = nullptr;
}

void TfrmAjoutMesure::CreateMesureImplantee() {
  // The input page was given a pointer to the current measure, so it must let go before the next
  // line destroys that measure.
  m_saisie->Release();
  FxMesImplantation = std::make_unique<TKVARNMesureImplantee>(-1);
  FxMesureDup = nullptr;
  // A duplicate borrows the calculation of another measure. If measure 50 is a duplicate with
  // calculation ID 20, FxMesureDup becomes 50 and FxMesure 20; if 20 is not found, FxMesure stays
  // 50 and FxMesureDup stays null.
  if (FxMesure->EstMesureDuplicat()) {
    if (const TKVARNMesureInfo* calcul = AppARN()->ListeFamilleMesure().FindMesureByID(FxMesure->MesureCalculID())) {
      FxMesureDup = FxMesure;
      FxMesure = calcul;
    }
  }
  FxMesImplantation->SetMesureInfo(FxMesure);
  TKVARNBatiment* site = FLstSiteAAppliquer.empty() ? nullptr : FLstSiteAAppliquer.front();
  FxMesImplantation->InitValeur(FProj, site);
  // Comes after InitValeur so that what the lookups found is laid over the initial values. Either
  // lookup may be null here, as may the building.
  CopierRecherches(*FxMesImplantation, FDLCWiz.get(), FESWiz.get(), site, AppARN()->ListeListeChoix());
  SetTabVisible(tsEditMesureStd, true);
}

void TfrmAjoutMesure::ResetLookups() {
  FDLCWiz.reset();
  FESWiz.reset();
  if (m_saisie) m_saisie->HideLookupGroups();
  if (m_built) ViderSaisieDLC();
  // Only a measure being created loses its mark of the wizard used; one opened by Modifier is not
  // touched.
  if (FxMesImplantation) FxMesImplantation->SetWizUsed(TKVARNWizard::Aucun);
}

void TfrmAjoutMesure::ArmTimer() { Timer1->start(); }

void TfrmAjoutMesure::Timer1Timer() {
  Timer1->stop();
  if (m_built) BuildMeasureButtons();
}

// ---------------------------------------------------------------------------
// Navigation.

void TfrmAjoutMesure::UpdateActions() {
  // During a web request the actions keep their state. RunWebRequest stops the idle timer, but
  // page signals and other callers can still arrive here.
  if (!m_built || TKVWebRequestRunner::Busy()) return;
  bool next = false;
  switch (ActivePage()) {
    case tsSelBatiment: next = m_batiment->ChoiceMade(); break;
    default: next = LookupPageNextEnabled(ActivePage()); break;
  }
  actMoveNext->setEnabled(next);
  const TKVARNFamilleMesureInfo* famille = CurrentCategory();
  // On the catalogue, going back can also mean going up one family. With a single building there
  // is no previous page, yet the action is enabled inside any family other than the root category.
  actMovePrevious->setEnabled(PreviousVisiblePage() >= 0 ||
                              (ActivePage() == tsSelMesure && famille && famille->ID() != m_catalogue->RootCategoryID()));
  actComplet->setEnabled(NextVisiblePage() < 0 && InputsValid());
}

// Tests for a measure first, so without one the input page is not asked and finishing stays
// disabled.
bool TfrmAjoutMesure::InputsValid() const { return MesureImplantee() && m_saisie->InputsValid(); }

void TfrmAjoutMesure::actMoveNextExecute() {
  // Makes the field being typed in handle its loss of focus before the page's values are read; a
  // shortcut or a mouse side button can trigger the action while the field still has the focus.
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
      // Climbs one family at a time before leaving the page. A family with no positive parent ID
      // leads to no category at all, and only from there does the next step back go to the
      // building page, if that is on the path.
      if (TKVARNFamilleMesureInfo* famille = CurrentCategory()) {
        m_catalogue->SetCurrentCategory(famille->ParentCatID() > 0 ? famille->Parent() : nullptr);
        ArmTimer();
      } else if (const int previous = PreviousVisiblePage(); previous >= 0) {
        ActivatePage(previous);
      }
      break;
    case tsDLCWizard1Modele:
    case tsESWizardModele:
    case tsEditMesureStd:
      // The lookup results are dropped before the catalogue comes back; otherwise
      // CreateMesureImplantee would copy them into the next measure picked.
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
  // Tested after the focus is cleared, because a field that commits its value on losing the focus
  // can make the inputs invalid and disable the action.
  if (!actComplet->isEnabled()) return;
  if (Kvarn::Platform::SystemInformation().DebuggerAttached())
    for (const QWidget* w : findChildren<QWidget*>())
      if (const int context = w->property(kHelpContextProperty).toInt(); context != 0)
        Kvarn::Framework::DevLog::Info(QStringLiteral("%1 : %2").arg(w->objectName()).arg(context));
  if (isVisible()) {
    // Lets CanClose answer yes without asking the user to confirm. Afficher and Modifier clear it
    // before each run.
    m_accepted = true;
    accept();
  }
}

void TfrmAjoutMesure::AppCommand(int command) {
  QAction* action = nullptr;
  // Only the low byte selects the command: 0x0102 masks to 2 and moves on, and values other than 1
  // and 2 are ignored.
  switch (command & 0xFF) {
    case 1: action = actMovePrevious; break;
    case 2: action = actMoveNext; break;
    default: return;
  }
  // The state may be as old as the last idle tick, so it is refreshed before the action is tested.
  UpdateActions();
  if (action->isVisible() && action->isEnabled()) action->trigger();
}

void TfrmAjoutMesure::cxButton5Click() {
  // Goes by whether the page widget is enabled, not by TabVisible as PreviousVisiblePage does.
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
  // The catalogue and the input page take the topic of the current family or measure. tsSommaire
  // has none, and a topic of 0 or less opens nothing.
  switch (ActivePage()) {
    case tsSelBatiment: OpenTopic(11011); break;
    case tsDLCWizard1Modele:
    case tsDLCWizard1Date:
    case tsDLCWizard2Erreur:
    case tsDLCWizard2Detail: OpenTopic(11622); break;
    case tsSelMesure: OpenTopic(CurrentCategory() ? CurrentCategory()->NoHelpTopic() : 11064); break;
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
  // A context on the focused control wins; with none, or with the focus outside the form, F1 acts
  // like the help button and goes by the page.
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
  // Installed on the application so that events meant for the form's child controls pass here
  // first. hideEvent takes it off again, so it is active only while the form is shown.
  qApp->installEventFilter(this);
  // Each opening starts on the first field of its page, whatever had the
  // focus when the form last closed.
  FocusPageEntry();
  // When adding, the catalogue is built once more after the form has appeared; Modifier shows the
  // input page alone and has no need of it.
  if (!FModeModifier) ArmTimer();
}

void TfrmAjoutMesure::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  TKVFormShell::hideEvent(event);
}

bool TfrmAjoutMesure::eventFilter(QObject* watched, QEvent* event) {
  // The form sees the keys and the mouse's side buttons before its controls.
  auto* widget = qobject_cast<QWidget*>(watched);
  // Leaves other windows' events alone, and the form's own as well while CanClose has it disabled
  // for its question.
  if (!widget || widget->window() != this || !isEnabled()) return TKVFormShell::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_F1) {
      GuardedCall([this] { HelpKey(); });
      return true;
    }
    if (key == Qt::Key_Back || key == Qt::Key_Forward) {
      // The key is consumed even when the matching action is disabled, so the focused control does
      // not receive it.
      GuardedCall([this, key] { AppCommand(key == Qt::Key_Back ? 1 : 2); });
      return true;
    }
    // Enter on the focused finish button is swallowed, so it cannot end the wizard; a click or the
    // space bar still can.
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
  // A second attempt to close while the question is open is refused, so the question is not
  // stacked on itself.
  if (m_asking) return false;
  m_asking = true;
  setEnabled(false);
  // Starts as no, so the form stays open if the question ends without an answer.
  bool yes = false;
  GuardedCall([&yes] { yes = AppARN()->AskUserConfirmation(QStringLiteral("Annuler l’ajout de la mesure ?")); });
  setEnabled(true);
  m_asking = false;
  return yes;
}

// Escape and the window's close button both end here.
void TfrmAjoutMesure::reject() {
  // On a refusal nothing is called and the dialog stays open with its state as it was.
  if (CanClose()) TKVFormShell::reject();
}

}  // namespace Kvarn::Ui
