#include "VeskApp.h"

#include "VeskDebug.h"
#include "VeskDialogs.h"

namespace Morvex {
namespace {

VESK_REGISTER_UNIT("$Header: src/framework/VeskApp.cpp,v 1.0 kvarn Exp $", "VCLUI.Morvex.App")

}  // namespace

TVeskApp::TVeskApp(const IVeskApplicationCreateParam* params) : TVeskAppCustom(params) {
  FVeskDialogs = CreateDialogService();
}

}  // namespace Morvex
