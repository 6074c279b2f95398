#include "VeskApp.h"

#include "VeskDebug.h"
#include "VeskDialogs.h"
#include "VeskUpdates.h"

namespace Morvex {
namespace {

VESK_REGISTER_UNIT(UiApp, "VCLUI.Morvex.App", "VCLUI.Morvex.App")

TVeskUpdatesFactory& UpdatesFactory() {
  static TVeskUpdatesFactory factory;
  return factory;
}

}  // namespace

void SetUpdatesFactory(TVeskUpdatesFactory factory) { UpdatesFactory() = std::move(factory); }

TVeskApp::TVeskApp(const IVeskApplicationCreateParam* params) : TVeskAppCustom(params) {
  FVeskDialogs = CreateDialogService();
  if (UpdatesFactory()) FVeskUpdates = UpdatesFactory()();
}

}  // namespace Morvex
