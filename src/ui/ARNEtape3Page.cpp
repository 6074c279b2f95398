#include "ARNEtape3Page.h"

namespace KV::ARN {

TARNEtape3Page::TARNEtape3Page(QWidget* parent) : TARNStepPage(parent, "tsEtape3", "lcAdministratif", 0) {}

}  // namespace KV::ARN
