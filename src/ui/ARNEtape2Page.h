#pragma once

// The step-2 page: the measures grid of the project's buildings. The grid
// has no rows yet: its operations that the other pages call do nothing
// until it shows measures.

#include "ARNStepPage.h"

namespace KV::ARN {

class TKVARNBatiment;
class TKVARNMesureImplantee;

class TARNEtape2Page final : public TARNStepPage {
  Q_OBJECT

public:
  explicit TARNEtape2Page(QWidget* parent = nullptr);

  /// "Tout développer" (true) and "Tout réduire" (false): every group row
  /// of the grid, recursively.
  void ExpandAll(bool expand);
  /// One row per measure of every building, in project order.
  void RebuildMeasureRows();
  /// Rewrites every cell of every row; `focus`, when given, becomes the
  /// focused row.
  void FillMeasureGrid(TKVARNMesureImplantee* focus);
  /// The building cell of every row of `site` shows its name again.
  void ShowBuildingName(const TKVARNBatiment& site);
  /// Drops the rows of `site`, which is about to be freed.
  void RemoveBuildingRows(const TKVARNBatiment& site);
  /// Empties the grid (the project is closing).
  void Clear();
};

}  // namespace KV::ARN
