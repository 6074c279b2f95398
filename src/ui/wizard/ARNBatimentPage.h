#pragma once

// The measure wizard's building page: one building of the project, or a
// group of buildings that share their four characteristics (two or more),
// to which the measure will go.

#include "BatimentGroupes.h"

#include <QBrush>
#include <QWidget>

#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {

class TKVEmptyTextGrid;

class TARNBatimentPage final : public QWidget {
  Q_OBJECT

public:
  explicit TARNBatimentPage(QWidget* parent = nullptr);
  ~TARNBatimentPage() override;

  /// Offers the buildings of `project` and its groups, single mode checked,
  /// nothing chosen. The page keeps `project` until filled again.
  void FillBatimentGroups(TKVARNProject& project);
  /// Single mode (one building) rather than group mode.
  bool SingleMode() const;
  /// A building is selected in single mode, or a group ticked in group mode.
  bool ChoiceMade() const;
  /// The buildings chosen, first one first: the selected building in single
  /// mode, the buildings of the ticked group (the last ticked, should there
  /// be several) in group mode; empty when none.
  std::vector<TKVARNBatiment*> ChosenSites() const;

  QRadioButton* BatimentUnique() const { return rbBatimentUnique; }
  QRadioButton* BatimentGroupe() const { return rbBatimentGroupe; }
  QComboBox* BatimentCombo() const { return cboBatiment; }
  QTreeWidget* GroupGrid() const;
  QTreeWidget* GroupBuildingGrid() const;
  QLabel* GroupLabel() const { return lblGroupe; }
  /// Ticks (or unticks) the box of group row `row`, as a click would.
  void SetGroupChecked(int row, bool checked);
  /// The brush of the group grid's cells in single mode.
  const QBrush& GroupDisabledStyle() const { return cxStyle2; }

signals:
  /// The building or group chosen changed.
  void ChoiceChanged();

private:
  void rbBatimenClick();
  void GroupItemChanged(QTreeWidgetItem* item, int column);
  void tvGroupeFocusedRecordChanged();
  void PaintGroupGrid();
  int CheckedGroupRow() const;
  const TBatimentGroupInfo* GroupOfRow(const QTreeWidgetItem* row) const;

  TKVARNProject* m_project = nullptr;
  std::vector<std::unique_ptr<TBatimentGroupInfo>> FGrpList;  // in the order first met
  QBrush cxStyle2;

  QRadioButton* rbBatimentUnique = nullptr;
  QRadioButton* rbBatimentGroupe = nullptr;
  QComboBox* cboBatiment = nullptr;
  QLabel* lblGroupe = nullptr;
  TKVEmptyTextGrid* tvGroupe = nullptr;
  TKVEmptyTextGrid* tvBatiment = nullptr;
};

}  // namespace Kvarn::Ui
