#include "ARNEtape2Page.h"

namespace KV::ARN {

TARNEtape2Page::TARNEtape2Page(QWidget* parent) : TARNStepPage(parent, "tsEtape2", "lcMesures", 10354) {}

// The grid has no rows until it shows measures: nothing to expand, fill or
// drop yet.
void TARNEtape2Page::ExpandAll(bool expand) { Q_UNUSED(expand); }
void TARNEtape2Page::RebuildMeasureRows() {}
void TARNEtape2Page::FillMeasureGrid(TKVARNMesureImplantee* focus) { Q_UNUSED(focus); }
void TARNEtape2Page::ShowBuildingName(const TKVARNBatiment& site) { Q_UNUSED(site); }
void TARNEtape2Page::RemoveBuildingRows(const TKVARNBatiment& site) { Q_UNUSED(site); }
void TARNEtape2Page::Clear() {}

}  // namespace KV::ARN
