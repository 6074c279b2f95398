#pragma once

// The measure wizard's catalogue page: the three filters, and the content of
// the family shown (its subfamilies, then its measures; the top families at
// first) as rows of two buttons, made again each time another family shows.
// The catalogue is one stop of the Tab path; the arrows move among its
// buttons, two a row.

#include <QHash>
#include <QList>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QToolButton;
class QVBoxLayout;

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNFamilleMesureInfo;
class TKVARNMesureInfo;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {

/// What a catalogue button stands for: a family or a catalogue measure.
struct TARNCatalogueItem {
  TKVARNFamilleMesureInfo* famille = nullptr;
  const TKVARNMesureInfo* mesure = nullptr;
};

class TARNCataloguePage final : public QWidget {
  Q_OBJECT

public:
  explicit TARNCataloguePage(QWidget* parent = nullptr);

  /// The box of filter `filter` (kFiltreNouvellesMesures...); null for
  /// another id.
  QCheckBox* FilterBox(int filter) const;
  /// The filters ticked, in the order of their ids.
  QList<int> CheckedFilters() const;
  /// Unticks every filter, then ticks the one `site` starts with.
  void InitMeasureFilters(const TKVARNBatiment& site);
  void ClearFilters();
  /// The agricultural filter is offered (agricultural projects).
  void SetAgricultureOffered(bool offered);

  /// The family whose content shows; null at the top level.
  TKVARNFamilleMesureInfo* CurrentCategory() const { return FCurrCat; }
  void SetCurrentCategory(TKVARNFamilleMesureInfo* famille) { FCurrCat = famille; }
  /// The id of the family shown when the page was first made with buttons
  /// since the last reset; -1 until then.
  int RootCategoryID() const { return FRootCatID; }
  /// Back to the top level, the root not yet known.
  void ResetCategory();

  /// Makes the buttons of the family shown. The focus on a button that goes,
  /// or nowhere in the window, comes back to the catalogue when the page
  /// shows: at the same button when the family stays, else at the first.
  void BuildMeasureButtons();
  /// Forgets the buttons' items (the buttons stay until made again).
  void ReleaseItems();

  /// The catalogue buttons, in the order made.
  QList<QAbstractButton*> CatalogueButtons() const;
  /// The row groups of the catalogue, in order.
  QList<QWidget*> CatalogueRows() const;
  /// The height of each catalogue item.
  int CatalogueItemHeight() const { return m_itemHeight; }

signals:
  /// A filter box was clicked.
  void FilterClicked();
  /// A catalogue button was clicked.
  void ItemClicked(const TARNCatalogueItem& item);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void SetCatalogueTabStop(QAbstractButton* stop);
  bool CatalogueArrow(QAbstractButton* from, int key);
  void OnListclick(QAbstractButton* button);

  int FRootCatID = -1;
  TKVARNFamilleMesureInfo* FCurrCat = nullptr;
  QAbstractButton* FCurrMes = nullptr;
  QHash<QAbstractButton*, TARNCatalogueItem> FOptDict;
  const TKVARNFamilleMesureInfo* m_catalogueCat = nullptr;  // the family the buttons show
  int m_itemHeight = 0;

  QCheckBox* chkNouvellesMesures = nullptr;
  QCheckBox* chkMesuresAgricoles = nullptr;
  QCheckBox* chkMesuresTarifG = nullptr;
  QToolButton* btnAideFiltre = nullptr;
  QWidget* lcSelMesure = nullptr;
  QVBoxLayout* m_catalogueLayout = nullptr;
  QWidget* m_groupeBase = nullptr;
  QButtonGroup* m_catalogueGroup = nullptr;
};

}  // namespace Kvarn::Ui
