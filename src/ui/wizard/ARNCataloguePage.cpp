/*
 * Shows one level of the measure catalogue as a grid of buttons, two a row, below three filter
 * boxes. BuildMeasureButtons discards the old grid and makes a new one from FCurrCat, filling
 * FOptDict, which ties each button to its family or measure; clicks and key presses are both
 * resolved through it. Navigation is left to the receivers of FilterClicked and ItemClicked, and a
 * new level appears only when BuildMeasureButtons runs again. The filters are not applied here:
 * the build lists what CurrentlyActive lets through.
 */
#include "ARNCataloguePage.h"

#include "ARNApp.h"
#include "ARNCaptionText.h"
#include "ARNCatalogueChoix.h"
#include "ARNGuard.h"
#include "ARNSaisieMesure.h"
#include "Batiment.h"
#include "KVWrapButton.h"
#include "MesureCatalogue.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace Kvarn::inline Ui {

namespace {
// Also the width at which a caption's height is measured if its button has no width yet.
constexpr int kCatalogueButtonWidth = 300;
// Above and below a catalogue button, inside its cell.
constexpr int kCatalogueItemPadding = 4;
}  // namespace

TARNCataloguePage::TARNCataloguePage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* filters = new QHBoxLayout;
  chkNouvellesMesures = new QCheckBox(QStringLiteral("Nouvelles mesures depuis ARN 5.0"), this);
  chkNouvellesMesures->setObjectName(QStringLiteral("chkNouvellesMesures"));
  chkMesuresAgricoles = new QCheckBox(QStringLiteral("Mesures agricoles"), this);
  chkMesuresAgricoles->setObjectName(QStringLiteral("chkMesuresAgricoles"));
  chkMesuresTarifG = new QCheckBox(QStringLiteral("Mesures – Petites entreprises"), this);
  chkMesuresTarifG->setObjectName(QStringLiteral("chkMesuresTarifG"));
  btnAideFiltre = new QToolButton(this);
  btnAideFiltre->setObjectName(QStringLiteral("btnAideFiltre"));
  btnAideFiltre->setText(QStringLiteral("?"));
  btnAideFiltre->setToolTip(QStringLiteral("Aide sur les filtres"));
  for (QCheckBox* box : {chkNouvellesMesures, chkMesuresAgricoles, chkMesuresTarifG}) {
    filters->addWidget(box);
    // Qt does not emit clicked on setChecked, so ClearFilters and InitMeasureFilters change the
    // boxes without raising FilterClicked.
    connect(box, &QCheckBox::clicked, this, &TARNCataloguePage::FilterClicked);
  }
  filters->addWidget(btnAideFiltre);
  filters->addStretch(1);
  connect(btnAideFiltre, &QToolButton::clicked, this, [] { GuardedCall([] { AppARN()->ShowHelp(11766); }); });
  layout->addLayout(filters);

  lcSelMesure = new QWidget(this);
  lcSelMesure->setObjectName(QStringLiteral("lcSelMesure"));
  m_catalogueLayout = new QVBoxLayout(lcSelMesure);
  m_catalogueLayout->setContentsMargins(0, 0, 0, 0);
  // Stays last: each build inserts its grid at index 0, above this stretch, which keeps a short
  // catalogue at the top.
  m_catalogueLayout->addStretch(1);
  layout->addWidget(lcSelMesure, 1);
  m_catalogueGroup = new QButtonGroup(this);
  m_catalogueGroup->setExclusive(true);
  connect(m_catalogueGroup, &QButtonGroup::buttonClicked, this,
          [this](QAbstractButton* b) { GuardedCall([=, this] { OnListclick(b); }); });
}

// Null for an unknown id; InitMeasureFilters relies on that to leave every box unchecked.
QCheckBox* TARNCataloguePage::FilterBox(int filter) const {
  switch (filter) {
    case kFiltreNouvellesMesures: return chkNouvellesMesures;
    case kFiltreMesuresAgricoles: return chkMesuresAgricoles;
    case kFiltreMesuresTarifG: return chkMesuresTarifG;
    default: return nullptr;
  }
}

QList<int> TARNCataloguePage::CheckedFilters() const {
  QList<int> ids;
  for (const int id : {kFiltreNouvellesMesures, kFiltreMesuresAgricoles, kFiltreMesuresTarifG})
    if (FilterBox(id)->isChecked()) ids << id;
  return ids;
}

void TARNCataloguePage::ClearFilters() {
  for (QCheckBox* box : {chkNouvellesMesures, chkMesuresAgricoles, chkMesuresTarifG}) box->setChecked(false);
}

void TARNCataloguePage::InitMeasureFilters(const TKVARNBatiment& site) {
  ClearFilters();
  if (QCheckBox* box = FilterBox(FiltreMesureInitial(site.Marche(), site.Tarif()))) box->setChecked(true);
}

void TARNCataloguePage::SetAgricultureOffered(bool offered) { chkMesuresAgricoles->setVisible(offered); }

// The buttons on screen stay until the next build. -1 means that no root is recorded yet.
void TARNCataloguePage::ResetCategory() {
  FCurrCat = nullptr;
  FRootCatID = -1;
}

// Drops the pointers to families and measures but leaves the buttons in place. Until the next
// build a click emits nothing and the arrow keys get Qt's own handling, since the button is no
// longer found in FOptDict.
void TARNCataloguePage::ReleaseItems() {
  FOptDict.clear();
  FCurrMes = nullptr;
}

void TARNCataloguePage::BuildMeasureButtons() {
  // Read before the old grid is deleted, because a focused button loses the focus when it is
  // destroyed.
  const QWidget* focus = QApplication::focusWidget();
  const bool focusHere = focus && window()->isAncestorOf(focus);
  const bool focusInCatalogue = m_groupeBase && focus && m_groupeBase->isAncestorOf(focus);
  // Rebuilding the same category keeps the focused position; another category starts at 0. The
  // comparison needs the previous m_catalogueCat, so that field is updated only afterwards.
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

  // 0 stands for the top level, where families with a parent id of 0 or less are listed. Measures
  // are listed only inside a family, after its subfamilies.
  const int parent = FCurrCat ? FCurrCat->ID() : 0;
  std::vector<TARNCatalogueItem> items;
  for (TKVARNFamilleMesureInfo* f : AppARN()->ListeFamilleMesure().GetEnumerator()) {
    const bool child = parent == 0 ? f->ParentCatID() <= 0 : f->ParentCatID() == parent;
    if (child && f->CurrentlyActive()) items.push_back({f, nullptr});
  }
  if (parent > 0)
    for (const TKVARNMesureInfo* m : FCurrCat->Mesures().GetEnumerator())
      if (m->CurrentlyActive()) items.push_back({nullptr, m});

  const int count = static_cast<int>(items.size());
  // Rows get lower once there are more than two: 4 items make two rows of 100, 5 items three rows
  // of 75.
  m_itemHeight = count > 4 ? 75 : 100;
  QHBoxLayout* row = nullptr;
  QList<TKVWrapButton*> buttons;
  for (int i = 0; i < count; ++i) {
    // Each even index opens a row, so 5 items give Groupe0, Groupe2 and Groupe4, the last holding
    // one button.
    if (i % 2 == 0) {
      auto* rowWidget = new QWidget(m_groupeBase);
      rowWidget->setObjectName(QStringLiteral("Groupe%1").arg(i));
      row = new QHBoxLayout(rowWidget);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      base->addWidget(rowWidget);
    }
    const TARNCatalogueItem& item = items[static_cast<size_t>(i)];
    auto* cell = new QWidget(row->parentWidget());
    cell->setObjectName(QStringLiteral("liCatalogue%1").arg(i));
    cell->setFixedHeight(m_itemHeight);
    auto* cellLayout = new QVBoxLayout(cell);
    cellLayout->setContentsMargins(20, kCatalogueItemPadding, 20, kCatalogueItemPadding);
    auto* button = new TKVWrapButton(cell);
    button->setObjectName(QStringLiteral("btnCatalogue%1").arg(i));
    // The skin gives the catalogue its face and the room around a caption.
    button->setProperty("kvCatalogue", true);
    button->SetPreferredWidth(kCatalogueButtonWidth);
    button->setAutoDefault(false);
    button->setCheckable(true);
    button->setText(EscapeAmpersands(item.famille ? item.famille->Nom() : item.mesure->Nom()));
    button->setMinimumWidth(120);
    // A family's button fills its cell. A measure's stays at the top and gets its height at the
    // end, once widths are known.
    if (item.famille) {
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      cellLayout->addWidget(button);
    } else {
      button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
      cellLayout->addWidget(button, 0, Qt::AlignTop);
      cellLayout->addStretch(1);
    }
    button->installEventFilter(this);
    m_catalogueGroup->addButton(button);
    FOptDict.insert(button, item);
    row->addWidget(cell, 1);
    buttons << button;
  }
  FCurrMes = nullptr;
  if (count % 2 == 1) row->addStretch(1);  // the last row, alone, on the left
  // Only the first build with items after ResetCategory sets the root; going deeper leaves it
  // alone.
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
  // The clamp covers a focused widget that was not a catalogue button (-1 becomes 0) and a list
  // that got shorter: position 5 among 4 buttons becomes 3.
  QAbstractButton* stop = buttons[static_cast<int>(std::clamp<qsizetype>(focusedAt, 0, count - 1))];
  SetCatalogueTabStop(stop);
  // The page is visible when it is the wizard's page shown.
  if ((focusInCatalogue || !focusHere) && isVisible()) stop->setFocus(Qt::OtherFocusReason);
  // The buttons' widths once the rows are laid out. Rows made on a page
  // already shown are shown only later, and a layout leaves hidden widgets
  // out: shown now, they take the page's width.
  for (QWidget* w : m_groupeBase->findChildren<QWidget*>()) w->show();
  m_groupeBase->show();
  // Activated from the outside in, since each layout divides the width its parent has just
  // received; the cell widths read below depend on it.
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
  // The cap is 67 in a cell of 75 and 92 in one of 100, the padding being taken off twice.
  measureHeight = std::min(measureHeight, m_itemHeight - kCatalogueItemPadding * 2);
  for (TKVWrapButton* b : measures) b->setFixedHeight(measureHeight);
}

// The other buttons keep ClickFocus, so Tab enters the catalogue once and then leaves it. The
// event filter calls this on each FocusIn, so Tab returns to the button last focused.
void TARNCataloguePage::SetCatalogueTabStop(QAbstractButton* stop) {
  for (QAbstractButton* b : CatalogueButtons()) b->setFocusPolicy(b == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

// True means the key is consumed, even when the focus cannot move; otherwise Qt's own arrow
// handling for buttons would act too. With 5 buttons, Down from index 3 gives 5 and stays put,
// while Left from 2 goes to 1, the end of the row above.
bool TARNCataloguePage::CatalogueArrow(QAbstractButton* from, int key) {
  // Two buttons a row: Left and Right go along, Up and Down a row.
  constexpr int kPerRow = 2;
  const QList<QAbstractButton*> buttons = CatalogueButtons();
  const qsizetype at = buttons.indexOf(from);
  if (at < 0) return false;
  qsizetype to = at;
  switch (key) {
    case Qt::Key_Left: to = at - 1; break;
    case Qt::Key_Right: to = at + 1; break;
    case Qt::Key_Up: to = at - kPerRow; break;
    case Qt::Key_Down: to = at + kPerRow; break;
    default: return false;
  }
  if (to >= 0 && to < buttons.size() && buttons[to]->isEnabled()) buttons[to]->setFocus(Qt::TabFocusReason);
  return true;
}

bool TARNCataloguePage::eventFilter(QObject* watched, QEvent* event) {
  auto* button = qobject_cast<QAbstractButton*>(watched);
  if (button && FOptDict.contains(button)) {
    if (event->type() == QEvent::FocusIn) SetCatalogueTabStop(button);
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // The keypad flag is ignored so that keypad arrows work too; arrows with Shift, Ctrl or Alt
      // pass through.
      if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && CatalogueArrow(button, key->key())) return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Row by row, left to right, the order in which the build made them; focus positions and arrow
// steps are indexes into this list. Empty before the first build.
QList<QAbstractButton*> TARNCataloguePage::CatalogueButtons() const {
  QList<QAbstractButton*> buttons;
  for (QWidget* rowWidget : CatalogueRows())
    for (QAbstractButton* b : rowWidget->findChildren<QAbstractButton*>()) buttons << b;
  return buttons;
}

QList<QWidget*> TARNCataloguePage::CatalogueRows() const {
  QList<QWidget*> rows;
  if (!m_groupeBase) return rows;
  for (int i = 0; i < m_groupeBase->layout()->count(); ++i)
    if (QWidget* w = m_groupeBase->layout()->itemAt(i)->widget()) rows << w;
  return rows;
}

void TARNCataloguePage::OnListclick(QAbstractButton* button) {
  FCurrMes = button;
  const auto it = FOptDict.constFind(button);
  if (it != FOptDict.cend()) emit ItemClicked(it.value());
}

}  // namespace Kvarn::Ui
