#pragma once

// The three pictures of a measure's state in the measure lists.

#include <QPixmap>

namespace Kvarn::inline Ui {

struct TKVMeasureImages {
  QPixmap Generated;  ///< "MEASURE_GENERATED": the measure is entered
  QPixmap Possible;   ///< "MEASURE_POSSIBLE": it may be entered
  QPixmap Disabled;   ///< "MEASURE_DISABLED": it cannot be

  /// Loads the three pictures, in that order, from the data resources found
  /// from `folder` (see Kvarn::Framework::LoadRessourceFrom); throws when one is
  /// missing.
  void Load(const QString& folder);
};

/// The pictures of the started control units; throws when they are not
/// started.
const TKVMeasureImages& MeasureImages();

}  // namespace Kvarn::Ui
