#include "ARNBatimentPage.h"

#include "ARNApp.h"
#include "ARNDisplayingData.h"
#include "ARNGuard.h"
#include "Batiment.h"
#include "KVComboBox.h"
#include "KVCtrlLabels.h"
#include "KVEmptyTextGrid.h"
#include "Projet.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

namespace {
// The columns of the group grid.
enum GroupColumn : int { tvcGroupSel = 0, tvcGroupNo, tvcGroupMarche, tvcGroupNature, tvcGroupSource, tvcGroupTarif,
                         tvcGroupNbBatiment, kGroupColumns };
// The group a row stands for (tvcGroupObj, hidden): its place in FGrpList.
constexpr int kGroupRole = Qt::UserRole + 1;
}  // namespace

TARNBatimentPage::TARNBatimentPage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  rbBatimentUnique = new QRadioButton(QStringLiteral("Bâtiment unique"), this);
  rbBatimentUnique->setObjectName(QStringLiteral("rbBatimentUnique"));
  cboBatiment = new TKVComboBox(this);
  cboBatiment->setObjectName(QStringLiteral("cboBatiment"));
  rbBatimentGroupe = new QRadioButton(QStringLiteral("Groupe de bâtiments ayant les mêmes caractéristiques"), this);
  rbBatimentGroupe->setObjectName(QStringLiteral("rbBatimentGroupe"));
  lblGroupe = new QLabel(QStringLiteral("Veuillez sélectionner un des groupes de bâtiments disponibles"), this);
  lblGroupe->setObjectName(QStringLiteral("lblGroupe"));
  tvGroupe = new TKVEmptyTextGrid(QStringLiteral("Aucun groupe"), this);
  tvGroupe->setObjectName(QStringLiteral("tvGroupe"));
  tvGroupe->setColumnCount(kGroupColumns);
  tvGroupe->setHeaderLabels({QString(), QStringLiteral("Gr. nº"), QStringLiteral("Marché"), QStringLiteral("Nature"),
                             QStringLiteral("Source"), QStringLiteral("Tarif"), QStringLiteral("Nbre bât.")});
  tvGroupe->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tvGroupe->header()->setStretchLastSection(false);
  tvBatiment = new TKVEmptyTextGrid(QStringLiteral("Aucun groupe de bâtiments sélectionné"), this);
  tvBatiment->setObjectName(QStringLiteral("tvBatiment"));
  tvBatiment->setHeaderLabels({QStringLiteral("Bâtiments inclus dans le groupe")});
  // The grey of disabled text, whatever the skin: the skins give every
  // widget's text one colour, which the palette's disabled group follows.
  cxStyle2 = QBrush(QColor(0x80, 0x80, 0x80));

  auto* unique = new QGroupBox(this);
  auto* uniqueLayout = new QVBoxLayout(unique);
  uniqueLayout->addWidget(rbBatimentUnique);
  uniqueLayout->addWidget(cboBatiment);
  auto* groupe = new QGroupBox(this);
  auto* groupeLayout = new QVBoxLayout(groupe);
  groupeLayout->addWidget(rbBatimentGroupe);
  groupeLayout->addWidget(lblGroupe);
  groupeLayout->addWidget(tvGroupe, 2);
  groupeLayout->addWidget(tvBatiment, 1);
  layout->addWidget(unique);
  layout->addWidget(groupe, 1);

  // The two choices sit in boxes of their own: one group keeps them exclusive.
  auto* mode = new QButtonGroup(this);
  mode->setExclusive(true);
  for (QRadioButton* rb : {rbBatimentUnique, rbBatimentGroupe}) {
    mode->addButton(rb);
    connect(rb, &QRadioButton::clicked, this, [this] { GuardedCall([this] { rbBatimenClick(); }); });
  }
  // A building chosen by the keyboard enables "Suivant" as a click does.
  connect(cboBatiment, &QComboBox::currentIndexChanged, this, &TARNBatimentPage::ChoiceChanged);
  connect(tvGroupe, &QTreeWidget::itemChanged, this,
          [this](QTreeWidgetItem* item, int column) { GuardedCall([=, this] { GroupItemChanged(item, column); }); });
  connect(tvGroupe, &QTreeWidget::currentItemChanged, this,
          [this] { GuardedCall([this] { tvGroupeFocusedRecordChanged(); }); });
}

TARNBatimentPage::~TARNBatimentPage() = default;

QTreeWidget* TARNBatimentPage::GroupGrid() const { return tvGroupe; }
QTreeWidget* TARNBatimentPage::GroupBuildingGrid() const { return tvBatiment; }

void TARNBatimentPage::FillBatimentGroups(TKVARNProject& project) {
  m_project = &project;
  rbBatimentUnique->setChecked(true);
  // Of two exclusive choices only the checked one is a Tab stop; Qt keeps
  // that up when the focus moves between them, not when the program checks
  // one: each filling starts on the same Tab path.
  for (QRadioButton* rb : {rbBatimentUnique, rbBatimentGroupe})
    rb->setFocusPolicy(rb->isChecked() ? Qt::StrongFocus : Qt::FocusPolicy(Qt::StrongFocus & ~Qt::TabFocus));
  cboBatiment->clear();
  FGrpList = GrouperBatiments(project);
  // Each item holds the building's place in the project.
  for (int i = 0; i < project.Sites().Count(); ++i) cboBatiment->addItem(project.Sites().Items(i).Nom(), i);
  {
    const QSignalBlocker block(tvGroupe);
    tvGroupe->clear();
    int no = 0;
    for (size_t g = 0; g < FGrpList.size(); ++g) {
      const TBatimentGroupInfo& group = *FGrpList[g];
      if (group.FLstSite.size() < 2) continue;
      auto* row = new QTreeWidgetItem(tvGroupe);
      row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      row->setData(tvcGroupSel, kGroupRole, static_cast<int>(g));
      row->setCheckState(tvcGroupSel, Qt::Unchecked);
      row->setText(tvcGroupNo, QString::number(++no));
      row->setText(tvcGroupMarche, MarcheDetailleTXT(group.FMarcheDetaille));
      row->setText(tvcGroupNature, NatureDetailleeTXT(group.FNatureDetaillee));
      row->setText(tvcGroupSource, SourceEnergieTXT(group.FSource));
      row->setText(tvcGroupTarif, TarifDetailleTXT(group.FTarifDetaille));
      row->setText(tvcGroupNbBatiment, QString::number(group.FLstSite.size()));
    }
    tvGroupe->setCurrentItem(nullptr);
  }
  rbBatimentGroupe->setEnabled(tvGroupe->topLevelItemCount() > 0);
  // The label reads as part of its choice: greyed with it.
  lblGroupe->setEnabled(rbBatimentGroupe->isEnabled());
  cboBatiment->setCurrentIndex(-1);
  tvBatiment->clear();
  rbBatimenClick();
}

bool TARNBatimentPage::SingleMode() const { return rbBatimentUnique->isChecked(); }

bool TARNBatimentPage::ChoiceMade() const {
  return SingleMode() ? cboBatiment->currentIndex() >= 0 : CheckedGroupRow() >= 0;
}

std::vector<TKVARNBatiment*> TARNBatimentPage::ChosenSites() const {
  if (SingleMode()) {
    bool ok = false;
    const int at = cboBatiment->currentData().toInt(&ok);
    if (!ok || !m_project || at < 0 || at >= m_project->Sites().Count()) return {};
    return {&m_project->Sites().Items(at)};
  }
  const int row = CheckedGroupRow();
  if (row < 0) return {};
  return GroupOfRow(tvGroupe->topLevelItem(row))->FLstSite;
}

const TBatimentGroupInfo* TARNBatimentPage::GroupOfRow(const QTreeWidgetItem* row) const {
  return FGrpList.at(static_cast<size_t>(row->data(tvcGroupSel, kGroupRole).toInt())).get();
}

void TARNBatimentPage::rbBatimenClick() {
  const bool single = SingleMode();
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

void TARNBatimentPage::PaintGroupGrid() {
  const bool single = SingleMode();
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

void TARNBatimentPage::GroupItemChanged(QTreeWidgetItem* item, int column) {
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
  emit ChoiceChanged();
}

void TARNBatimentPage::SetGroupChecked(int row, bool checked) {
  if (QTreeWidgetItem* item = tvGroupe->topLevelItem(row)) {
    tvGroupe->setCurrentItem(item);
    item->setCheckState(tvcGroupSel, checked ? Qt::Checked : Qt::Unchecked);
  }
}

int TARNBatimentPage::CheckedGroupRow() const {
  // The last checked row, should there be several.
  for (int i = tvGroupe->topLevelItemCount() - 1; i >= 0; --i)
    if (tvGroupe->topLevelItem(i)->checkState(tvcGroupSel) == Qt::Checked) return i;
  return -1;
}

void TARNBatimentPage::tvGroupeFocusedRecordChanged() {
  tvBatiment->clear();
  if (const QTreeWidgetItem* current = tvGroupe->currentItem())
    for (const TKVARNBatiment* site : GroupOfRow(current)->FLstSite) new QTreeWidgetItem(tvBatiment, {site->Nom()});
}

}  // namespace Kvarn::Ui
