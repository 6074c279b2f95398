/*
 * Completes the framework's base object with the dialog, update and database services, the last
 * two made by factories that must be installed before the object is constructed, since only the
 * constructor calls them.
 */
#include "VeskApp.h"

#include "VeskDBInterfaces.h"
#include "VeskDebug.h"
#include "VeskDialogs.h"
#include "VeskUpdates.h"

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(UiApp, "VCLUI.Morvex.App", "VCLUI.Morvex.App")

TVeskUpdatesFactory& UpdatesFactory() {
  static TVeskUpdatesFactory factory;
  return factory;
}

TVeskDatabaseFactory& DatabaseFactory() {
  static TVeskDatabaseFactory factory;
  return factory;
}

}  // namespace

void SetUpdatesFactory(TVeskUpdatesFactory factory) { UpdatesFactory() = std::move(factory); }
void SetDatabaseFactory(TVeskDatabaseFactory factory) { DatabaseFactory() = std::move(factory); }

TVeskApp::TVeskApp(const IVeskApplicationCreateParam* params) : TVeskAppCustom(params) {
  FVeskDialogs = CreateDialogService();
  // An empty factory is skipped, which leaves the service pointer null.
  if (UpdatesFactory()) FVeskUpdates = UpdatesFactory()();
  if (DatabaseFactory()) FDB = DatabaseFactory()();
}

}  // namespace Kvarn::Framework
