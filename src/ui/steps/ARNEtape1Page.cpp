/*
 * Edits the characteristics of one building of a project at a time: its name, market, nature,
 * heating energy source and tariff. The checked QActions hold the choices, and the buttons are
 * slots that display them, so a change of market can put other actions behind the same nature and
 * tariff buttons. Picking a row in the building bar stores the fields into FCurrentSite, moves
 * FCurrentSite to the new building and displays it. An edit goes through
 * StoreBatimentCharacteristics, which does nothing while a display is in progress and emits
 * DataChanged if the building reports a modification. For the keyboard, the page is six Tab stops,
 * and the arrow keys move inside a group of buttons.
 */
#include "ARNEtape1Page.h"

#include "ARNApp.h"
#include "ARNDisplayingData.h"
#include "ARNGuard.h"
#include "ARNPicture.h"
#include "ARNSkins.h"
#include "ARNUpdatesLock.h"
#include "Batiment.h"
#include "KVGroupBox.h"
#include "KVScrollingPage.h"
#include "Projet.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace Kvarn::inline Ui {
namespace {

// The buildings' list wraps a long name beside its picture: each row is as
// tall as its name needs at the list's width, whatever the font's size.
class TSiteItemDelegate final : public QStyledItemDelegate {
public:
  explicit TSiteItemDelegate(QListView* list) : QStyledItemDelegate(list), m_list(list) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class wraps the text to the width of the option's rectangle, so that width must be
    // the one a row really gets: the viewport less the list's spacing on both sides. With the
    // spacing of 3 set in BuildLayout, that is the viewport's width minus 6.
    QStyleOptionViewItem row(option);
    row.rect.setWidth(m_list->viewport()->width() - 2 * m_list->spacing());
    return QStyledItemDelegate::sizeHint(row, index);
  }

private:
  // Not owned. The list is also the delegate's parent, so it outlives the delegate.
  const QListView* m_list;
};

const QString kSkin = QStringLiteral("VA2018Deda");
// Marks the choices of a sealed building. DisplayBatiment puts kSkin back on the buttons before it
// shows the next one.
const QString kSkinChosen = QStringLiteral("VA2018DedaSpecialButton");
const QString kBuildingPicture = QStringLiteral(":/pictures/batiment.svg");
constexpr int kButtonHeight = 34;

using TMember = QAction* TARNEtape1Actions::*;
using MD = TKVARNMarcheDetaille;
using ND = TKVARNNatureDetaillee;
using S = TKVARNSourceEnergie;

// The group numbers of the characteristics; 0: no group.
enum : int { kGroupNature = 3, kGroupSource = 4, kGroupMarche = 5, kGroupTarif = 6 };

// One row describes one action. A value has a meaning only together with its row's group, since
// the groups number their values independently.
struct TActionRow {
  TMember member;
  const char* name;
  const char* category;
  const char* caption;
  // Non-zero makes the action checkable. The exclusive QActionGroup itself is filled by hand in
  // BuildActions, so a new row has to be added there too.
  int group;
  // Tooltip and status tip. When empty, the tooltip falls back to the caption and no status tip is
  // set.
  const char* hint;
  int value;  // the detailed market, detailed nature, source or detailed tariff written
};

// Gives the pointer to the member and its name as text, so an action's object name always matches
// the field that holds it.
#define KV_ACTION(member) &TARNEtape1Actions::member, #member

// BuildActions creates the actions in this order, and All() returns them in it. The values 11 to
// 14 are the detailed tariffs that DisplayBatiment and MarcheChanged compare against as plain
// numbers, so both must follow a change here.
const TActionRow kActions[] = {
    {KV_ACTION(actMarcheCommercial), "Marché", "Commercial", kGroupMarche, "", int(MD::Commercial)},
    {KV_ACTION(actMarcheIndustriel), "Marché", "Industriel", kGroupMarche, "", int(MD::Industriel)},
    {KV_ACTION(actMarcheInstitutionnel), "Marché", "Institutionnel", kGroupMarche, "", int(MD::Institutionnel)},
    {KV_ACTION(actMarcheAgricole), "Marché", "Agricole", kGroupMarche, "", int(MD::Agricole)},
    {KV_ACTION(actMarcheInstitutionnelPrive), "Marché", "Institutionnel privé", kGroupMarche, "",
     int(MD::InstitutionnelPrive)},
    {KV_ACTION(actNatureNouveauBatiment), "Nature", "Nouveau bâtiment", kGroupNature, "Nouveau bâtiment",
     int(ND::NouveauBatiment)},
    {KV_ACTION(actNatureBatimentExistant), "Nature", "Bâtiment existant", kGroupNature, "Bâtiment existant",
     int(ND::BatimentExistant)},
    {KV_ACTION(actNatureAgrandissement), "Nature", "Agrandissement", kGroupNature, "Nouveau bâtiment",
     int(ND::Agrandissement)},
    {KV_ACTION(actNatureRenovationMajeure), "Nature", "Rénovation majeure du bâtiment", kGroupNature,
     "Nouveau bâtiment", int(ND::RenovationMajeureBatiment)},
    {KV_ACTION(actNatureModernisationEquipements), "Nature", "Modernisation des équipements ", kGroupNature,
     "Bâtiment existant", int(ND::ModernisationEquipements)},
    {KV_ACTION(actNatureModernisationBatiment), "Nature", "Modernisation du bâtiment", kGroupNature,
     "Bâtiment existant", int(ND::ModernisationBatiment)},
    {KV_ACTION(actNatureAjoutEquipementIndustriel), "Nature", "Ajout d’équipements industriels", kGroupNature,
     "Nouveau bâtiment", int(ND::AjoutEquipementsIndustriels)},
    {KV_ACTION(actNatureNouvelleUsine), "Nature", "Nouvelle usine", kGroupNature, "Nouveau bâtiment",
     int(ND::NouvelleUsine)},
    {KV_ACTION(actSourceEnergyElectricity), "Source énergie", "Tout à l'électricité", kGroupSource, "",
     int(S::Electrique)},
    {KV_ACTION(actSourceEnergyCombustible), "Source énergie", "Combustible", kGroupSource, "", int(S::Combustible)},
    {KV_ACTION(actSourceEnergyMultiple), "Source énergie", "Multisource", kGroupSource, "", int(S::Multiple)},
    {KV_ACTION(actTarifGroupe1), "Tarif", "G ou Flex G", kGroupTarif, "", 11},
    {KV_ACTION(actTarifGroupe2), "Tarif", "G9, M, L, LG et Autres", kGroupTarif, "", 12},
    {KV_ACTION(actTarifGroupe3a), "Tarif", "DP && DM", kGroupTarif, "", 13},
    {KV_ACTION(actTarifGroupe3b), "Tarif", "D, DM, DP, DT, Flex D", kGroupTarif, "", 14},
    {KV_ACTION(actNatureDummy), "Nature", "<sélectionner un marché>", 0, "", 0},
    {KV_ACTION(actTarifDummy), "Tarif", "<sélectionner un marché>", 0, "", 0},
};

#undef KV_ACTION

// Reads back the number BuildActions stored from the row. The caller casts it to the enum of the
// group the action belongs to.
int ValueOf(const QAction* action) { return action->data().toInt(); }

// A slot button takes `action`: its caption, hint, checked and enabled
// state. The button keeps no other action, which would give it a menu.
void SetSlotAction(QToolButton* button, QAction* action) {
  // Market changes often leave a slot with the action it already shows, and then there is nothing
  // to rebuild.
  if (button->defaultAction() == action) return;
  for (QAction* old : button->actions()) button->removeAction(old);
  button->setDefaultAction(action);
}

// Unchecks `actions` of the exclusive `group`: an exclusive group lets
// nobody release its checked action, so it allows all released meanwhile.
void Release(QActionGroup* group, std::initializer_list<QAction*> actions) {
  // The policy found is put back, so the function also works when called on a group that is
  // already optional. setChecked does not emit triggered, so releasing an action does not run the
  // page's store handlers.
  const QActionGroup::ExclusionPolicy policy = group->exclusionPolicy();
  group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (QAction* a : actions) a->setChecked(false);
  group->setExclusionPolicy(policy);
}

// Both tests include the parents: a button in a disabled group, or in a hidden slot, does not take
// the focus. A null widget is refused, which lets callers pass the result of a search straight in.
bool Takes(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

}  // namespace

QList<QAction*> TARNEtape1Actions::All() const {
  QList<QAction*> all;
  for (const TActionRow& row : kActions) all << this->*row.member;
  return all;
}

// The actions exist from construction on, while the widgets come later in BuildControls. Methods
// that touch widgets therefore call EnsureBuilt first or depend on a caller that has.
TARNEtape1Page::TARNEtape1Page(QWidget* parent) : TARNStepPage(parent, "tsEtape1", "lcSites", 10340) {
  BuildActions();
}

void TARNEtape1Page::BuildControls() {
  // The layout comes first, because the handlers connect to the name field and the bar that it
  // creates.
  BuildLayout();
  ConnectHandlers();
}

void TARNEtape1Page::BuildActions() {
  for (const TActionRow& row : kActions) {
    auto* action = new QAction(QString::fromUtf8(row.caption), this);
    m_a.*row.member = action;
    action->setObjectName(QString::fromLatin1(row.name));
    // A button shows the caption as written: the trailing blank stays and
    // "&&" shows one "&".
    action->setIconText(action->text());
    action->setProperty("category", QString::fromUtf8(row.category));
    action->setData(row.value);
    const QString hint = QString::fromUtf8(row.hint);
    // A tooltip does not treat "&" as a mnemonic mark, so the doubled one is reduced: "DP && DM"
    // reads "DP & DM".
    action->setToolTip(hint.isEmpty() ? QString(action->text()).replace(QLatin1String("&&"), QLatin1String("&")) : hint);
    if (!hint.isEmpty()) action->setStatusTip(hint);
    // The two placeholder actions have group 0. They cannot be checked and belong to no
    // QActionGroup, so ConnectHandlers gives them no handler and pressing them changes nothing.
    action->setCheckable(row.group != 0);
  }
  // Exclusive means that checking one action releases the previous one and that a click on the
  // checked action leaves it checked. Release and DisplayBatiment lift this for a moment to show a
  // group without a choice.
  const auto group = [this](std::initializer_list<QAction*> actions) {
    auto* g = new QActionGroup(this);
    g->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* a : actions) g->addAction(a);
    return g;
  };
  m_a.Marche = group({m_a.actMarcheCommercial, m_a.actMarcheIndustriel, m_a.actMarcheInstitutionnel,
                      m_a.actMarcheAgricole, m_a.actMarcheInstitutionnelPrive});
  m_a.Nature = group({m_a.actNatureNouveauBatiment, m_a.actNatureBatimentExistant, m_a.actNatureAgrandissement,
                      m_a.actNatureRenovationMajeure, m_a.actNatureModernisationEquipements,
                      m_a.actNatureModernisationBatiment, m_a.actNatureAjoutEquipementIndustriel,
                      m_a.actNatureNouvelleUsine});
  m_a.Source = group({m_a.actSourceEnergyElectricity, m_a.actSourceEnergyCombustible, m_a.actSourceEnergyMultiple});
  m_a.Tarif = group({m_a.actTarifGroupe1, m_a.actTarifGroupe2, m_a.actTarifGroupe3a, m_a.actTarifGroupe3b});
}

// The button is made without a parent; BuildGroup or the slot wrapper in BuildLayout adopts it.
// Joining m_buttons is what makes eventFilter handle its arrow keys and DisplayBatiment reset its
// skin.
QToolButton* TARNEtape1Page::CharacteristicButton(const char* name, QAction* action) {
  auto* button = new QToolButton;
  button->setObjectName(QString::fromLatin1(name));
  button->setProperty("kvCaracteristique", true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button->setFocusPolicy(Qt::StrongFocus);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  button->setFixedHeight(kButtonHeight);
  SetSlotAction(button, action);
  button->installEventFilter(this);
  m_buttons << button;
  return button;
}

QGroupBox* TARNEtape1Page::BuildGroup(const char* name, const QString& caption, const QList<QToolButton*>& buttons,
                                      int columns) {
  // A sealed building's groups read as disabled, their letters too.
  auto* group = new TKVGroupBox(caption, Layout());
  group->setObjectName(QString::fromLatin1(name));
  auto* grid = new QGridLayout(group);
  grid->setHorizontalSpacing(6);
  grid->setVerticalSpacing(6);
  // Fills row by row: with 2 columns, button 2 goes to row 1, column 0. The four nature buttons
  // thus take rows 0 and 1, which leaves row 2 free for slots 5 and 6.
  for (int i = 0; i < buttons.size(); ++i) {
    buttons[i]->setParent(group);
    grid->addWidget(buttons[i], i / columns, i % columns);
  }
  // Equal stretch shares the spare width evenly between the columns.
  for (int c = 0; c < columns; ++c) grid->setColumnStretch(c, 1);
  // The group box receives the shortcut event of its caption's mnemonic; the filter turns it into
  // a move to the group's Tab stop.
  group->installEventFilter(this);
  return group;
}

void TARNEtape1Page::BuildLayout() {
  auto* row = new QHBoxLayout(Layout());
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  nbSites = new QListWidget(Layout());
  nbSites->setObjectName(QStringLiteral("nbSites"));
  nbSites->setProperty("kvNavBar", true);
  nbSites->setIconSize(QSize(48, 48));
  nbSites->setFixedWidth(230);
  nbSites->setSelectionMode(QAbstractItemView::SingleSelection);
  nbSites->setSpacing(3);
  nbSites->setWordWrap(true);
  // The delegate needs the word wrap and the spacing set above to compute a row's height.
  nbSites->setItemDelegate(new TSiteItemDelegate(nbSites));
  nbSites->setTextElideMode(Qt::ElideRight);
  row->addWidget(nbSites);

  auto* right = new QWidget(Layout());
  right->setObjectName(QStringLiteral("lgSiteDetail"));
  auto* column = new QVBoxLayout(right);
  column->setContentsMargins(16, 10, 16, 10);
  column->setSpacing(4);
  // Where the window is too small for the groups, they scroll: no caption
  // is ever cut.
  row->addWidget(ScrollingPage(right, QStringLiteral("scrSiteDetail"), Layout()), 1);

  lgIdentification = new QGroupBox(QStringLiteral("&Identification du bâtiment"), right);
  lgIdentification->setObjectName(QStringLiteral("lgIdentification"));
  lgIdentification->installEventFilter(this);
  auto* identification = new QHBoxLayout(lgIdentification);
  lblSiteTitle = new QLabel(QStringLiteral("&Nom"), lgIdentification);
  lblSiteTitle->setObjectName(QStringLiteral("lblSiteTitle"));
  edSiteTitle = new TKVSiteTitleEdit(lgIdentification);
  edSiteTitle->setObjectName(QStringLiteral("edSiteTitle"));
  // The label's mnemonic, Alt+N, gives the focus to the name field.
  lblSiteTitle->setBuddy(edSiteTitle);
  cxLabel1 = new QLabel(lgIdentification);
  cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
  cxLabel1->clear();
  identification->addWidget(lblSiteTitle);
  identification->addWidget(edSiteTitle, 1);
  identification->addWidget(cxLabel1);
  column->addWidget(lgIdentification);

  // Widgets join the focus chain in the order they are made: the Tab path
  // of the page follows it.
  btnSiteMarcheCommercial = CharacteristicButton("btnSiteMarcheCommercial", m_a.actMarcheCommercial);
  btnSiteMarcheIndustriel = CharacteristicButton("btnSiteMarcheIndustriel", m_a.actMarcheIndustriel);
  btnSiteMarcheAgricole = CharacteristicButton("btnSiteMarcheAgricole", m_a.actMarcheAgricole);
  btnSiteMarcheInstitutionnel = CharacteristicButton("btnSiteMarcheInstitutionnel", m_a.actMarcheInstitutionnel);
  btnSiteMarcheInstitutionnelPrive =
      CharacteristicButton("btnSiteMarcheInstitutionnelPrive", m_a.actMarcheInstitutionnelPrive);
  lgSiteMarche = BuildGroup("lgSiteMarche", QStringLiteral("&Marché"),
                            {btnSiteMarcheCommercial, btnSiteMarcheIndustriel, btnSiteMarcheAgricole,
                             btnSiteMarcheInstitutionnel, btnSiteMarcheInstitutionnelPrive},
                            5);
  column->addWidget(lgSiteMarche);

  // All six slots start on the placeholder action until SetNatureButtons knows the market. Only
  // the first four go to BuildGroup below; the last two get wrappers that can be hidden.
  for (int i = 0; i < 6; ++i)
    btnNature[i] = CharacteristicButton(QStringLiteral("btnNature%1").arg(i + 1).toLatin1().constData(),
                                        m_a.actNatureDummy);
  lgSiteNature = BuildGroup("lgSiteNature", QStringLiteral("N&ature"),
                            {btnNature[0], btnNature[1], btnNature[2], btnNature[3]}, 2);
  // Slots 5 and 6 are layout items of their own, and two empty
  // placeholders take their place when they hide: the layout never moves.
  auto* natureGrid = static_cast<QGridLayout*>(lgSiteNature->layout());
  // Wraps a button or a label in a widget of the fixed button height, so that the slot can be
  // shown or hidden as a whole.
  const auto item = [this](const char* name, QWidget* content) {
    auto* li = new QWidget(lgSiteNature);
    li->setObjectName(QString::fromLatin1(name));
    li->setFixedHeight(kButtonHeight);
    auto* l = new QVBoxLayout(li);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    content->setParent(li);
    l->addWidget(content);
    return li;
  };
  liNature5 = item("liNature5", btnNature[4]);
  liNature6 = item("liNature6", btnNature[5]);

  const auto placeholder = [&](const char* name, const char* label, QLabel** out) {
    auto* lb = new QLabel;
    lb->setObjectName(QString::fromLatin1(label));
    lb->clear();
    lb->setFixedHeight(kButtonHeight);
    lb->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    *out = lb;
    QWidget* li = item(name, lb);
    // Starts hidden because slots 5 and 6 are the ones showing at first. SetNatureButtons keeps
    // exactly one of each pair visible.
    li->setVisible(false);
    return li;
  };
  liNatureDummy1 = placeholder("liNatureDummy1", "lbNatureDummy1", &lbNatureDummy1);
  liNatureDummy2 = placeholder("liNatureDummy2", "lbNatureDummy2", &lbNatureDummy2);
  // Each slot shares one cell with its placeholder: the grid sees one
  // widget there, whichever shows.
  const auto cell = [this, natureGrid](QWidget* slot, QWidget* placeholder, int column) {
    auto* c = new QWidget(lgSiteNature);
    c->setFixedHeight(kButtonHeight);
    c->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* l = new QGridLayout(c);
    l->setContentsMargins(0, 0, 0, 0);
    slot->setParent(c);
    placeholder->setParent(c);
    l->addWidget(slot, 0, 0);
    // Both widgets go to cell 0,0 of the inner grid, on top of each other. That works because they
    // are never shown together.
    l->addWidget(placeholder, 0, 0);
    natureGrid->addWidget(c, 2, column);
  };
  cell(liNature5, liNatureDummy1, 0);
  cell(liNature6, liNatureDummy2, 1);
  column->addWidget(lgSiteNature);

  btnSiteSourceElec = CharacteristicButton("btnSiteSourceElec", m_a.actSourceEnergyElectricity);
  btnSiteSourceComb = CharacteristicButton("btnSiteSourceComb", m_a.actSourceEnergyCombustible);
  btnSiteSourceMultiple = CharacteristicButton("btnSiteSourceMultiple", m_a.actSourceEnergyMultiple);
  lgSiteSource = BuildGroup(
      "lgSiteSource", QStringLiteral("&Source d'énergie pour le chauffage (après l’implantation des mesures)"),
      {btnSiteSourceElec, btnSiteSourceComb, btnSiteSourceMultiple}, 3);
  column->addWidget(lgSiteSource);

  for (int i = 0; i < 3; ++i)
    btnTarifGroupe[i] = CharacteristicButton(QStringLiteral("btnTarifGroupe%1").arg(i + 1).toLatin1().constData(),
                                             m_a.actNatureDummy);
  lgSiteTarif =
      BuildGroup("lgSiteTarif", QStringLiteral("&Tarif"), {btnTarifGroupe[0], btnTarifGroupe[1], btnTarifGroupe[2]}, 3);
  column->addWidget(lgSiteTarif);
  // Takes the height left over, so the groups stay at the top instead of spreading out.
  column->addStretch(1);

  // The slots share their group's width evenly, whatever their captions (a
  // change of market changes no column), and never less than their
  // captions need.
  for (QToolButton* b : m_buttons)
    if (GroupOf(b) != 0) b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  for (QToolButton* b : m_buttons) TKVSkinController::ApplyTo(b, kSkin);

  // The help contexts of the page's fields (F1); the other buttons have
  // none, so F1 there opens the page's help.
  const struct {
    QWidget* control;
    int context;
  } contexts[] = {
      {edSiteTitle, 11003},       {btnSiteMarcheCommercial, 11004}, {btnSiteMarcheIndustriel, 11004},
      {btnNature[2], 11007},      {btnNature[4], 11007},            {btnSiteSourceComb, 11008},
      {btnSiteSourceElec, 11008},
  };
  for (const auto& c : contexts) c.control->setProperty(kHelpContextProperty, c.context);
}

void TARNEtape1Page::ConnectHandlers() {
  // The triggered signal comes from a user's click or a call to trigger(), not from setChecked, so
  // displaying a building does not come back here. The market has a handler of its own because it
  // can invalidate the nature and the tariff.
  for (QAction* market : m_a.Marche->actions())
    connect(market, &QAction::triggered, this, [this, market] { GuardedCall([&] { MarcheChanged(market); }); });
  for (QActionGroup* group : {m_a.Nature, m_a.Source, m_a.Tarif})
    for (QAction* a : group->actions())
      connect(a, &QAction::triggered, this, [this] { GuardedCall([this] { CharacteristicChanged(); }); });
  // textEdited is emitted for typing but not for setText, so loading a name into the field stores
  // nothing.
  connect(edSiteTitle, &QLineEdit::textEdited, this, [this] { GuardedCall([this] { CharacteristicChanged(); }); });
  connect(nbSites, &QListWidget::currentRowChanged, this, [this](int row) {
    // Clearing the list reports row -1, and filling it moves the current row before the bar is
    // complete. Neither is a choice by the user.
    if (m_fillingBar || row < 0) return;
    GuardedCall([&] { nbSitesLinkClick(row); });
  });
}

QList<QGroupBox*> TARNEtape1Page::CharacteristicGroups() const {
  EnsureBuilt();
  // This order is the group index used by GroupButtons, GroupOf and the Tab stops (stop = 2 +
  // index). Reordering it means changing GroupButtons as well.
  return {lgSiteMarche, lgSiteNature, lgSiteSource, lgSiteTarif};
}

void TARNEtape1Page::Clear() {
  // Drops the current building without storing the fields. FCurrentSite and m_project do not own
  // what they point to, so both are reset before the project can go away.
  FCurrentSite = nullptr;
  ClearBuildingNavBar();
  m_project = nullptr;
}

TKVARNBatiment* TARNEtape1Page::SiteAt(int index) const {
  // Covers the -1 of a list without a current row. The pointer returned belongs to the project.
  if (!m_project || index < 0 || index >= m_project->Sites().Count()) return nullptr;
  return &m_project->Sites().Items(index);
}

void TARNEtape1Page::ClearBuildingNavBar() {
  // A bar not made yet holds no link.
  if (!IsBuilt()) return;
  m_fillingBar = true;
  // The guard lowers the flag on every way out, an exception included; left raised, it would make
  // the bar ignore all clicks.
  const auto done = qScopeGuard([this] { m_fillingBar = false; });
  nbSites->clear();
}

// Rebuilds the bar and displays `site`, or the first building when `site` is null or not in the
// project. FCurrentSite must be null or still alive here, since the final nbSitesLinkClick stores
// the fields into it before it switches.
void TARNEtape1Page::FillBuildingNavBar(TKVARNBatiment* site) {
  EnsureBuilt();
  int index = 0;
  {
    // The bar's selection signals show nothing until it is whole.
    m_fillingBar = true;
    const auto done = qScopeGuard([this] { m_fillingBar = false; });
    const QSignalBlocker blocker(nbSites);
    nbSites->clear();
    if (m_project) {
      const QIcon picture = PictureIcon(kBuildingPicture);
      int i = 0;
      // The list draws its captions as written: a name's "&" needs no
      // doubling here.
      for (const auto& s : m_project->Sites()) {
        new QListWidgetItem(picture, s->Nom(), nbSites);
        if (s.get() == site) index = i;
        ++i;
      }
    }
    if (nbSites->count() > 0) nbSites->setCurrentRow(index);
  }
  // The signals were blocked while the row was set, so the display is asked for explicitly, once,
  // after the bar is whole.
  if (nbSites->count() > 0) nbSitesLinkClick(index);
}

// Rows and buildings are matched by position, so the bar must have been filled from the same
// project in the same order. The loop stops at the shorter of the two. The names of all rows are
// rewritten, but the signal concerns `site` alone.
void TARNEtape1Page::UpdateBuildingNavBar(TKVARNBatiment* site) {
  EnsureBuilt();
  if (m_project)
    for (int i = 0; i < nbSites->count() && i < m_project->Sites().Count(); ++i)
      nbSites->item(i)->setText(m_project->Sites().Items(i).Nom());
  if (site) emit BuildingNameChanged(site);
}

void TARNEtape1Page::nbSitesLinkClick(int index) {
  EnsureBuilt();
  // The fields still show the previous building at this point, so they must be stored before
  // FCurrentSite moves. Going from row 0 to row 1 writes the fields into building 0, then shows
  // building 1. After Clear there is no current building and nothing is stored.
  if (FCurrentSite) StoreBatimentCharacteristics(FCurrentSite);
  FCurrentSite = SiteAt(index);
  if (FCurrentSite) DisplayBatiment(*FCurrentSite);
}

void TARNEtape1Page::SelectFirstLinkIfNone() {
  EnsureBuilt();
  // Signals are not blocked here: setting the row runs nbSitesLinkClick through currentRowChanged,
  // which displays the first building.
  if (nbSites->count() > 0 && nbSites->currentRow() < 0) nbSites->setCurrentRow(0);
}

// Puts the natures that `marche` offers behind the slots. It changes no checked state;
// MarcheChanged releases the natures a new market lacks. A market without a case leaves the slots
// as they are.
void TARNEtape1Page::SetNatureButtons(TKVARNMarche marche) {
  EnsureBuilt();
  const TUpdatesLock lock(this);
  const auto assign = [this](std::initializer_list<QAction*> actions) {
    // Slots are filled from the first one in the order given, which must not exceed the six slots.
    // Slots beyond the list keep their former action, so after a change from Industriel to
    // Commercial the hidden slots 5 and 6 still hold actNatureNouvelleUsine and
    // actNatureRenovationMajeure.
    int i = 0;
    for (QAction* a : actions) SetSlotAction(btnNature[i++], a);
  };
  const auto items = [this](bool five) {
    liNature5->setVisible(five);
    liNature6->setVisible(five);
    liNatureDummy1->setVisible(!five);
    liNatureDummy2->setVisible(!five);
  };
  switch (marche) {
    case TKVARNMarche::NonDefini:
      for (QToolButton* b : btnNature) SetSlotAction(b, m_a.actNatureDummy);
      items(true);
      break;
    case TKVARNMarche::Industriel:
      assign({m_a.actNatureAjoutEquipementIndustriel, m_a.actNatureModernisationEquipements,
             m_a.actNatureModernisationBatiment, m_a.actNatureAgrandissement, m_a.actNatureNouvelleUsine,
             m_a.actNatureRenovationMajeure});
      items(true);
      break;
    case TKVARNMarche::Commercial:
    case TKVARNMarche::Institutionnel:
    case TKVARNMarche::Agricole:
      assign({m_a.actNatureBatimentExistant, m_a.actNatureNouveauBatiment, m_a.actNatureAgrandissement,
             m_a.actNatureRenovationMajeure});
      items(false);
      break;
  }
}

// The first two slots are the same for the markets listed; the third holds tariff 14 for Agricole
// and tariff 13 for the others. The checked state is left to the caller.
void TARNEtape1Page::SetTarifButtons(TKVARNMarche marche) {
  EnsureBuilt();
  const TUpdatesLock lock(this);
  QAction* third = nullptr;
  switch (marche) {
    case TKVARNMarche::NonDefini:
      for (QToolButton* b : btnTarifGroupe) SetSlotAction(b, m_a.actNatureDummy);
      return;
    case TKVARNMarche::Commercial:
    case TKVARNMarche::Industriel:
    case TKVARNMarche::Institutionnel:
      third = m_a.actTarifGroupe3a;
      break;
    case TKVARNMarche::Agricole:
      third = m_a.actTarifGroupe3b;
      break;
    default:
      return;
  }
  SetSlotAction(btnTarifGroupe[0], m_a.actTarifGroupe1);
  SetSlotAction(btnTarifGroupe[1], m_a.actTarifGroupe2);
  SetSlotAction(btnTarifGroupe[2], third);
}

void TARNEtape1Page::StoreBatimentCharacteristics(TKVARNBatiment* site) {
  // While a building is being displayed, the fields are a mix of the old one and the new one;
  // storing them then would corrupt the data.
  if (!site || AppARN()->DisplayingData()) return;
  EnsureBuilt();
  site->SetNom(edSiteTitle->text());
  if (const QAction* a = m_a.Marche->checkedAction()) site->SetMarcheDetaille(static_cast<MD>(ValueOf(a)));
  // A nature without a checked action is written as NonDefini, which is how MarcheChanged clears
  // it. The market, source and tariff behave differently: with nothing checked, the building keeps
  // its stored value.
  const QAction* nature = m_a.Nature->checkedAction();
  site->SetNatureDetaillee(nature ? static_cast<ND>(ValueOf(nature)) : ND::NonDefini);
  if (const QAction* a = m_a.Source->checkedAction()) site->SetSource(static_cast<S>(ValueOf(a)));
  if (const QAction* a = m_a.Tarif->checkedAction()) site->SetTarifDetaille(static_cast<TKVARNTarifDetaille>(ValueOf(a)));
  UpdateBuildingNavBar(site);
  if (site->ValeurModifiee()) {
    // The change is the project's now: a later store without change marks
    // nothing.
    site->SetValeurModifiee(false);
    // Emitted after the flag is lowered, so a handler that stores again does not report the same
    // change a second time.
    emit DataChanged();
  }
}

// Loads the building into the page. The numbered steps depend on each other: the slots get their
// actions before the states are set, and the tariff reads the market button that was checked just
// before it.
void TARNEtape1Page::DisplayBatiment(TKVARNBatiment& site) {
  EnsureBuilt();
  // Lives until the method returns, so the store calls made meanwhile do nothing.
  const TDisplayingData displaying;
  const TUpdatesLock lock(this);
  // The page now shows what the building holds: a later store reports only
  // what changed from here.
  site.SetValeurModifiee(false);
  // 1.
  edSiteTitle->setText(site.Nom());
  // A sealed building shown earlier may have left the groups disabled.
  for (QGroupBox* g : CharacteristicGroups()) g->setEnabled(true);
  SetNatureButtons(site.Marche());
  // 2. A characteristic without value shows no pressed button: its group
  // allows all released while it is shown.
  // The exclusive groups let no code release their checked action: they
  // allow all released while the building is shown.
  QActionGroup* const groups[] = {m_a.Source, m_a.Nature, m_a.Marche, m_a.Tarif};
  for (QActionGroup* g : groups) g->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  // 3. to 5.
  for (QAction* a : m_a.Nature->actions()) a->setChecked(ValueOf(a) == int(site.NatureDetaillee()));
  // The source is read through the building's three predicates rather than compared by value as
  // the nature and market are.
  m_a.actSourceEnergyElectricity->setChecked(site.IsTAE());
  m_a.actSourceEnergyCombustible->setChecked(site.IsCombustible());
  m_a.actSourceEnergyMultiple->setChecked(site.IsMultiSource());
  for (QAction* a : m_a.Marche->actions()) a->setChecked(ValueOf(a) == int(site.MarcheDetaille()));
  // 6.
  SetTarifButtons(site.Marche());
  // Starts from no tariff, because the tests below check just one of the two third-slot actions
  // and would leave the other as the previous building had it.
  for (QAction* a : m_a.Tarif->actions()) a->setChecked(false);
  m_a.actTarifGroupe1->setChecked(site.TarifDetaille() == 11);
  m_a.actTarifGroupe2->setChecked(site.TarifDetaille() == 12);
  // The third slot depends on the market: a tariff of 14 is checked under Agricole, and under
  // another market it matches nothing, so no tariff button is pressed. The market button reads
  // correctly because its action was set above.
  if (site.MarcheIsSet()) {
    if (btnSiteMarcheAgricole->isChecked())
      m_a.actTarifGroupe3b->setChecked(site.TarifDetaille() == 14);
    else
      m_a.actTarifGroupe3a->setChecked(site.TarifDetaille() == 13);
  }
  // A group left without a checked action stays that way; the policy takes effect again from the
  // next click.
  for (QActionGroup* g : groups) g->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
  // 7.
  for (QToolButton* b : m_buttons)
    if (TKVSkinController::SkinOf(b) != kSkin) TKVSkinController::ApplyTo(b, kSkin);
  // 8. A sealed building: read-only, its choices highlighted.
  if (site.Confirme()) {
    for (QGroupBox* g : CharacteristicGroups()) g->setEnabled(false);
    QToolButton* source = site.IsTAE()          ? btnSiteSourceElec
                          : site.IsCombustible() ? btnSiteSourceComb
                                                 : btnSiteSourceMultiple;
    QToolButton* nature = nullptr;
    // The first match wins, which matters because hidden slots can keep an action also present in
    // a visible one. For a Commercial building with a major renovation, slot 4 is found before the
    // hidden slot 6. `nature` stays null when nothing is checked.
    for (QToolButton* b : btnNature) {
      if (b->defaultAction() && b->defaultAction()->isChecked()) {
        nature = b;
        break;
      }
    }
    QToolButton* marche = nullptr;
    switch (site.MarcheDetaille()) {
      case MD::Commercial:
        marche = btnSiteMarcheCommercial;
        break;
      case MD::Institutionnel:
        marche = btnSiteMarcheInstitutionnel;
        break;
      case MD::Industriel:
        marche = btnSiteMarcheIndustriel;
        break;
      case MD::Agricole:
        marche = btnSiteMarcheAgricole;
        break;
      default:
        marche = btnSiteMarcheInstitutionnelPrive;
        break;
    }
    // 11 and 12 have slots of their own; 13 and 14 share the third, which SetTarifButtons has set
    // for the market.
    QToolButton* tarif = site.TarifDetaille() == 11   ? btnTarifGroupe[0]
                         : site.TarifDetaille() == 12 ? btnTarifGroupe[1]
                                                      : btnTarifGroupe[2];
    for (QToolButton* chosen : {source, nature, marche, tarif})
      if (chosen) TKVSkinController::ApplyTo(chosen, kSkinChosen);
  }
}

void TARNEtape1Page::MarcheChanged(QAction* chosen) {
  // The action is already checked when this runs, but the building still holds its former market
  // and nature until the store below.
  if (AppARN()->DisplayingData() || !FCurrentSite) return;
  TKVARNBatiment* site = FCurrentSite;
  const ND nature = site->NatureDetaillee();
  if (chosen == m_a.actMarcheIndustriel) {
    // Industriel offers neither of these two natures. A Commercial building marked
    // BatimentExistant that becomes Industriel loses its nature here, and the store below writes
    // NonDefini. Agrandissement and RenovationMajeureBatiment exist on both sides, so a building
    // with one of them keeps it.
    if (nature == ND::NouveauBatiment || nature == ND::BatimentExistant)
      Release(m_a.Nature, {m_a.actNatureNouveauBatiment, m_a.actNatureBatimentExistant, m_a.actNatureAgrandissement});
  } else if (nature == ND::ModernisationEquipements || nature == ND::ModernisationBatiment ||
             nature == ND::AjoutEquipementsIndustriels || nature == ND::NouvelleUsine) {
    Release(m_a.Nature, {m_a.actNatureAjoutEquipementIndustriel, m_a.actNatureModernisationEquipements,
                         m_a.actNatureModernisationBatiment, m_a.actNatureAgrandissement, m_a.actNatureNouvelleUsine});
  }
  // Clicking the market already chosen triggers the action again; comparing with the former value
  // avoids rebuilding the slots for that.
  const MD before = site->MarcheDetaille();
  // Must follow the releases above, so that the nature written is the one left after them.
  StoreBatimentCharacteristics(site);
  // A tariff that the new market does not offer would stay hidden behind
  // its slot and still choose the building's curves and incentive.
  const bool agricole = site->Marche() == TKVARNMarche::Agricole;
  if ((agricole && site->TarifDetaille() == 13) || (!agricole && site->TarifDetaille() == 14)) {
    Release(m_a.Tarif, {m_a.actTarifGroupe3a, m_a.actTarifGroupe3b});
    // Releasing the action is not enough: the store skips a tariff without a checked action and
    // would keep 13 or 14 in the building. For example, a Commercial building with tariff 13 that
    // becomes Agricole ends with 0 and no tariff button pressed.
    site->SetTarifDetaille(0);
    // The reset is reported directly by the signal below, so the flag is lowered to keep the next
    // store from reporting it again.
    site->SetValeurModifiee(false);
    emit DataChanged();
  }
  if (site->MarcheDetaille() != before) {
    const TUpdatesLock lock(this);
    SetNatureButtons(site->Marche());
    SetTarifButtons(site->Marche());
  }
}

void TARNEtape1Page::CharacteristicChanged() { StoreBatimentCharacteristics(FCurrentSite); }

void TARNEtape1Page::PostalCodeChanged() { StoreBatimentCharacteristics(FCurrentSite); }

void TARNEtape1Page::VocationChanged() {
  if (!AppARN()->DisplayingData()) StoreBatimentCharacteristics(FCurrentSite);
}

// ---------------------------------------------------------------------------
// Keyboard

QList<QToolButton*> TARNEtape1Page::GroupButtons(int index) const {
  // The index follows CharacteristicGroups, and the order inside a list is the one the arrow keys
  // take. Hidden or disabled buttons are included; GroupEntry and MoveInGroup filter them with
  // Takes.
  switch (index) {
    case 0:
      return {btnSiteMarcheCommercial, btnSiteMarcheIndustriel, btnSiteMarcheAgricole, btnSiteMarcheInstitutionnel,
              btnSiteMarcheInstitutionnelPrive};
    case 1:
      return {btnNature[0], btnNature[1], btnNature[2], btnNature[3], btnNature[4], btnNature[5]};
    case 2:
      return {btnSiteSourceElec, btnSiteSourceComb, btnSiteSourceMultiple};
    case 3:
      return {btnTarifGroupe[0], btnTarifGroupe[1], btnTarifGroupe[2]};
    default:
      return {};
  }
}

int TARNEtape1Page::GroupOf(const QWidget* widget) const {
  // Accepts the group box itself or anything inside it, and gives -1 for other widgets and for
  // null.
  const QList<QGroupBox*> groups = CharacteristicGroups();
  for (int i = 0; i < groups.size(); ++i)
    if (widget == groups[i] || groups[i]->isAncestorOf(widget)) return i;
  return -1;
}

// The button on which Tab enters a group: the checked one, otherwise the first that takes the
// focus. It is null when none does, as in a sealed building, and FocusStop then refuses the stop.
QToolButton* TARNEtape1Page::GroupEntry(int index) const {
  QToolButton* first = nullptr;
  for (QToolButton* b : GroupButtons(index)) {
    if (!Takes(b)) continue;
    if (b->isChecked()) return b;
    if (!first) first = b;
  }
  return first;
}

bool TARNEtape1Page::MoveInGroup(QToolButton* from, int step) {
  QList<QToolButton*> buttons = GroupButtons(GroupOf(from));
  buttons.removeIf([](QToolButton* b) { return !Takes(b); });
  const qsizetype at = buttons.indexOf(from);
  // With a single usable button the key counts as handled though the focus stays. False means that
  // `from` is not among the usable buttons of a group.
  if (at < 0 || buttons.size() < 2) return at >= 0;
  // Wraps round at both ends. Adding the size keeps the left operand from being negative: among 5
  // buttons, a step of -1 from 0 gives (0 - 1 + 5) % 5 = 4, and a step of 1 from 4 gives 10 % 5 =
  // 0.
  buttons[(at + step + buttons.size()) % buttons.size()]->setFocus(Qt::OtherFocusReason);
  return true;
}

// The stops of the page's Tab path: 0 the bar, 1 the name, 2 to 5 the
// market, nature, source and tariff groups.
int TARNEtape1Page::StopOf(const QWidget* widget) const {
  if (!widget) return -1;
  if (widget == nbSites || nbSites->isAncestorOf(widget)) return 0;
  if (widget == edSiteTitle) return 1;
  const int group = GroupOf(widget);
  return group < 0 ? -1 : 2 + group;
}

bool TARNEtape1Page::FocusStop(int stop) {
  QWidget* target = stop == 0 ? static_cast<QWidget*>(nbSites)
                    : stop == 1 ? static_cast<QWidget*>(edSiteTitle)
                                : GroupEntry(stop - 2);
  // Refusing lets the callers try the next stop, so disabled groups are passed over.
  if (!Takes(target)) return false;
  // The Tab reason makes the line edit select its whole text, ready to be typed over.
  target->setFocus(stop == 0 || stop == 1 ? Qt::TabFocusReason : Qt::OtherFocusReason);
  return true;
}

void TARNEtape1Page::FocusEntry() {
  EnsureBuilt();
  // Goes through the stops in order, so the bar comes first if it takes the focus.
  for (int stop = 0; stop <= 5; ++stop)
    if (FocusStop(stop)) return;
}

// Replaces Qt's button-by-button Tab order with the six stops. It first looks for another stop on
// the page in the direction asked, then for a widget of the window outside the page, and finally
// wraps round inside the page.
bool TARNEtape1Page::focusNextPrevChild(bool next) {
  const int stop = StopOf(QApplication::focusWidget());
  // The focus is on something that is no stop, so the usual chain decides.
  if (stop < 0) return TARNStepPage::focusNextPrevChild(next);
  for (int s = stop + (next ? 1 : -1); s >= 0 && s <= 5; s += next ? 1 : -1)
    if (FocusStop(s)) return true;
  // Leaving the page: the window's path goes on from the page's edge.
  QWidget* edge = this;
  // Going forward, the search must start after the page's last descendant in the chain, or the
  // page's own widgets would come up again. Going backward, the page itself is the edge.
  if (next)
    for (QWidget* w = nextInFocusChain(); w != this && isAncestorOf(w); w = w->nextInFocusChain()) edge = w;
  for (QWidget* w = next ? edge->nextInFocusChain() : previousInFocusChain(); w && w != edge;
       w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
    // The focus chain is circular: meeting the page again means that the rest of the window
    // offered nothing.
    if (w == this || isAncestorOf(w)) break;
    // The policy test keeps to widgets that accept Tab, leaving out those that take the focus by
    // click alone.
    if (w->window() == window() && (w->focusPolicy() & Qt::TabFocus) && Takes(w)) {
      w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  // Nothing else takes the focus: round the page again.
  return FocusStop(next ? 0 : 5) || FocusStop(next ? 1 : 4);
}

bool TARNEtape1Page::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Shortcut) {
    // A group's mnemonic enters the group as Tab does.
    if (watched == lgIdentification) return FocusStop(1) || true;
    const int group = GroupOf(qobject_cast<QWidget*>(watched));
    // The filter also sits on the buttons, for which GroupOf gives a group too. Comparing with the
    // box limits this branch to the group's own mnemonic.
    if (group >= 0 && watched == CharacteristicGroups()[group]) {
      // Goes to the checked button where there is one, whereas QGroupBox would choose by its own
      // rule. The event is consumed even if the group takes no focus.
      FocusStop(2 + group);
      return true;
    }
  } else if (event->type() == QEvent::KeyPress) {
    auto* button = qobject_cast<QToolButton*>(watched);
    const auto* key = static_cast<QKeyEvent*>(event);
    // With a modifier held, the key goes on to the base class and the button, so combinations keep
    // their usual effect.
    if (button && m_buttons.contains(button) && key->modifiers() == Qt::NoModifier) {
      // The arrows move inside the group without pressing: passing a market
      // must not reset the nature.
      switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
          MoveInGroup(button, -1);
          // Consuming the key keeps QAbstractButton from also handling the arrow and moving the
          // focus a second time.
          return true;
        case Qt::Key_Right:
        case Qt::Key_Down:
          MoveInGroup(button, 1);
          return true;
        default:
          break;
      }
    }
  }
  return TARNStepPage::eventFilter(watched, event);
}

}  // namespace Kvarn::Ui
