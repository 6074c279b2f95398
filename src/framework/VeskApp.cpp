#include "VeskApp.h"

#include "VeskDebug.h"
#include "VeskDialogs.h"
#include "VeskUpdates.h"

namespace Morvex {
namespace {

VESK_REGISTER_UNIT("$Header: src/framework/VeskApp.cpp,v 1.0 kvarn Exp $", "VCLUI.Morvex.App")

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
