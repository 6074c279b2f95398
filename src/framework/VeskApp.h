#pragma once

#include "VeskAppCustom.h"

namespace Kvarn::inline Framework {

/// The framework's user-interface application object: the base, then the
/// dialog service (CreateDialogService: the script of KVARN_DIALOG_SCRIPT, or
/// the display that the user-interface library installed) and the installer-
/// update service (that of the factory the user-interface library installed,
/// VeskUpdates.h; none without one), then the database-connection service
/// (that of the factory main installed, VeskDBInterfaces.h; none without one).
class TVeskApp : public TVeskAppCustom {
public:
  /// Raises, besides what the base raises, when no dialog display is
  /// installed and no script is set, or when the script cannot be read.
  explicit TVeskApp(const IVeskApplicationCreateParam* params);
};

}  // namespace Kvarn::Framework
