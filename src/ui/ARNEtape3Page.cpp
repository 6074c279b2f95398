#include "ARNEtape3Page.h"

namespace KV::ARN {

TARNEtape3Page::TARNEtape3Page(QWidget* parent) : TARNStepPage(parent, "tsEtape3", "lcAdministratif", 0) {}

// The page has no grid and no total yet.
void TARNEtape3Page::FillBatimentAdmGrid() {}
void TARNEtape3Page::RemoveBuildingRows(const TKVARNBatiment& site) { Q_UNUSED(site); }
void TARNEtape3Page::UpdateAppuiTotal() {}
void TARNEtape3Page::Clear() {}

}  // namespace KV::ARN
