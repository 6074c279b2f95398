#pragma once

// The step-2 page: the measures grid of the project's buildings. The grid
// has no rows yet.

#include "ARNStepPage.h"

namespace KV::ARN {

class TARNEtape2Page final : public TARNStepPage {
  Q_OBJECT

public:
  explicit TARNEtape2Page(QWidget* parent = nullptr);

  /// "Tout développer" (true) and "Tout réduire" (false): every group row
  /// of the grid, recursively.
  void ExpandAll(bool expand);
};

}  // namespace KV::ARN
