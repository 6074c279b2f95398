#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace Kvarn::inline Framework {

/// The installer-update service: fetches a new installer of the program,
/// starts it and ends the program so that the installer can replace it.
class IVeskUpdates {
public:
  virtual ~IVeskUpdates() = default;
  /// Every failure ends the update silently: nothing is shown, nothing
  /// raised, and the program keeps running.
  virtual void DoUpdate(const QString& urlInstaller) = 0;
};

using TVeskUpdatesFactory = std::function<std::shared_ptr<IVeskUpdates>()>;
/// Installed by the user-interface library, which opens the installer and
/// ends the program. Without one the application object has no update
/// service (Updates() is null).
void SetUpdatesFactory(TVeskUpdatesFactory factory);

}  // namespace Kvarn::Framework
