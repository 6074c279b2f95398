#pragma once

// The step-2 page: the measures grid of the project's buildings (its model
// and widgets are ARNMeasureGridModel.h and ARNMeasureGridView.h). Outside
// the analysis mode the rows are grouped by building, then by category,
// and sorted by measure name; in it they are a flat list sorted by "Id.",
// the support columns that hold values show, the group-by box takes the
// headers dragged onto it, and the band captions show over the columns
// while the mode's action is checked. The grid and its bars are made when
// the page first shows or is first asked for them; the rows' model is there
// from the start.
//
// Keyboard: the grid is on the page's Tab path; the arrows move the rows,
// Left and Right close and open a group, Enter on a measure row asks for
// "Modifier" as a double-click does (ModifyRequested).

#include "ARNMeasureGridModel.h"
#include "ARNStepPage.h"

#include <QLocale>

#include <array>
#include <vector>

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNMesureImplantee;
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {

class TKVBandHeader;
class TKVGroupByBox;
class TKVMeasureGridView;

/// What the analysis-mode command decides the grid shows.
struct TARNGridMode {
  /// The action "Mode Analyse" is checked: the band captions show, and the
  /// columns keep their fitted widths.
  bool ActionChecked = false;
  /// The analysis mode is on (allowed and checked).
  bool ModeAnalyse = false;
  /// The hidden "Mode Prog." button is down.
  bool ModeProgDown = false;
};

/// The columns and bands shown for `mode`: `hasValues` tells whether some
/// row holds a value above 0 in a column, `elements` which "Élément saisi"
/// positions received a value.
struct TARNGridVisibility {
  std::array<bool, kNbMesureColonnes> Columns{};
  std::array<bool, kNbMesureBandes> Bands{};
};
template <typename HasValues>
TARNGridVisibility GridVisibility(const TARNGridMode& mode, HasValues&& hasValues,
                                  const std::array<bool, kNbElementsSaisis>& elements);

class TARNEtape2Page final : public TARNStepPage {
  Q_OBJECT

public:
  explicit TARNEtape2Page(QWidget* parent = nullptr);
  ~TARNEtape2Page() override;

  /// The project whose measures the page lists; null when none.
  void SetProject(TKVARNProject* project) { m_project = project; }
  /// The locale of the numbers and amounts (the window's).
  void SetLocale(const QLocale& locale);

  /// A row at the end for `mesure`, which a building's list owns.
  void AppendMeasureRow(TKVARNMesureImplantee& mesure);
  /// One row per measure of every building: buildings in project order,
  /// each one's measures sorted by family and name.
  void RebuildMeasureRows();
  /// Rewrites every cell of every row; `focus`, when given, becomes the
  /// focused row (else the focused measure stays); then every group
  /// opens, the analysis mode applies when on, and the columns are fitted.
  void FillMeasureGrid(TKVARNMesureImplantee* focus);
  /// After a change of the measures of `sites` alone (one added, changed or
  /// removed, and those whose state the validation changed): their rows'
  /// cells are written again, the other rows' stand; then as
  /// FillMeasureGrid, the focused measure staying.
  void RefreshMeasureRows(const std::vector<const TKVARNBatiment*>& sites);
  /// The building cells of every row of `site` show its name again.
  void ShowBuildingName(const TKVARNBatiment& site);
  /// Drops the rows of `site`, which is about to be freed.
  void RemoveBuildingRows(const TKVARNBatiment& site);
  /// Drops the row of `mesure`, which is about to be freed; the focus goes
  /// to the row above it (the row below for the first).
  void RemoveMeasureRow(const TKVARNMesureImplantee& mesure);
  /// Empties the grid (the project is closing).
  void Clear();

  /// "Tout développer" (true) and "Tout réduire" (false): every group row
  /// of the grid, recursively.
  void ExpandAll(bool expand);
  /// The grid's part of the analysis-mode command: bands, column
  /// visibility, sort, then RegroupMeasureGrid.
  void ModeAnalyseCommand(const TARNGridMode& mode);
  /// Groups by building and category outside the analysis mode, by the
  /// columns dragged onto the group-by box in it; then the columns of the
  /// analysis mode and FitMeasureColumns.
  void RegroupMeasureGrid();
  /// Every shown column as wide as the widest of its texts over every row
  /// (and its caption's longest word), that width its least; outside the
  /// checked analysis mode the columns then fill the grid's width.
  void FitMeasureColumns();
  /// Groups (ungroups) the analysis mode's rows by `column`.
  void GroupBy(TMesureColonne column);
  void Ungroup(TMesureColonne column);

  /// The building and measure of the focused row when it is a selected
  /// measure row; null otherwise.
  TKVARNMesureImplantee* SelectedMeasure() const;
  TKVARNBatiment* SelectedSite() const;
  bool MeasureRowSelected() const { return SelectedMeasure() != nullptr; }
  bool GridHasRows() const { return m_model->MeasureRowCount() > 0; }
  /// Makes the row of `mesure` the focused and selected one.
  void FocusMeasure(const TKVARNMesureImplantee* mesure);

  TARNMeasureGridModel& Model() const { return *m_model; }
  TKVMeasureGridView* Grid() const {
    EnsureBuilt();
    return grdMesure;
  }
  TKVBandHeader* Bands() const {
    EnsureBuilt();
    return m_bands;
  }
  TKVGroupByBox* GroupByBox() const {
    EnsureBuilt();
    return m_groupBy;
  }
  const TARNGridMode& Mode() const { return m_mode; }
  bool IsColumnShown(TMesureColonne column) const;
  /// The least width of each column after the last fit.
  int MinimumWidth(TMesureColonne column) const { return m_minimum[static_cast<size_t>(Col(column))]; }
  bool AutoColumnWidth() const { return m_autoWidth; }

  void FocusEntry() override;

signals:
  /// A measure row was double-clicked or Enter pressed on it: "Modifier".
  void ModifyRequested();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildControls() override;
  void ShowFilledRows();
  void ApplyVisibility();
  void ApplyWidths();
  // The least width an input column takes where the room is short.
  int LeastSharedWidth(int column) const;
  int FittedWidth(TMesureColonne column, int widestText) const;
  std::vector<TMesureColonne> EffectiveGrouping() const;

  TKVARNProject* m_project = nullptr;
  TARNMeasureGridModel* m_model;
  // Made with the page's controls, when first needed.
  TKVMeasureGridView* grdMesure = nullptr;
  TKVBandHeader* m_bands = nullptr;
  TKVGroupByBox* m_groupBy = nullptr;
  TARNGridMode m_mode;
  std::array<bool, kNbElementsSaisis> m_elements{};
  std::array<int, kNbMesureColonnes> m_minimum{};
  bool m_autoWidth = true;
  bool m_applyingWidths = false;
  // The measure focused when a reset began, focused again after it.
  TKVARNMesureImplantee* m_keep = nullptr;
  // The columns the user grouped by in the analysis mode, outermost first.
  std::vector<TMesureColonne> m_userGrouping;
};

template <typename HasValues>
TARNGridVisibility GridVisibility(const TARNGridMode& mode, HasValues&& hasValues,
                                  const std::array<bool, kNbElementsSaisis>& elements) {
  using C = TMesureColonne;
  using B = TMesureBande;
  TARNGridVisibility v;
  auto show = [&v](C c, bool shown) { v.Columns[static_cast<size_t>(Col(c))] = shown; };
  const bool analyse = mode.ModeAnalyse;
  for (C c : {C::NumSeqMesure, C::EtatMesure, C::MesureNom, C::MontantCalcule, C::NoteMesure}) show(c, true);
  for (C c : {C::CatMain, C::CatSaufMain, C::NumBatiment, C::NomBatiment}) show(c, analyse && !mode.ModeProgDown);
  for (int i = 1; i <= kNbElementsSaisis; ++i) show(ElementSaisi(i), elements[static_cast<size_t>(i - 1)]);
  show(C::EtatDetail, analyse);
  show(C::MontantAppuiTotal, analyse);

  // Each power kind as the energy: its savings and its band show when its
  // amount or its unit support has values, its level with its amount.
  struct TKind {
    B band;
    std::initializer_list<C> savings;
    C level, amount, unit;
  };
  const TKind kinds[] = {
      {B::Energie, {C::EcoElectrique, C::EcoAdmissible}, C::NiveauAppui, C::MontantAppui,
       C::MontantAppuiUnitaireEnergie},
      {B::PuissanceRDP, {C::EcoPuissance}, C::NiveauAppuiPuissance, C::MontantAppuiPuiss,
       C::MontantAppuiUnitairePuissance},
      {B::PuissanceGDP, {C::EcoPuissanceGDP}, C::NiveauAppuiPuissanceGDP, C::MontantAppuiPuissGDP,
       C::MontantAppuiUnitairePuissanceGDP},
  };
  for (const TKind& k : kinds) {
    const bool amount = analyse && hasValues(k.amount);
    const bool unit = analyse && hasValues(k.unit);
    for (C c : k.savings) show(c, amount || unit);
    show(k.level, amount);
    show(k.amount, amount);
    show(k.unit, unit);
    v.Bands[static_cast<size_t>(k.band)] = amount || unit;
  }
  v.Bands[static_cast<size_t>(B::Mesure)] = true;
  v.Bands[static_cast<size_t>(B::Total)] = analyse;
  return v;
}

}  // namespace Kvarn::Ui
