#include "ARNEtape2Page.h"

namespace KV::ARN {

TARNEtape2Page::TARNEtape2Page(QWidget* parent) : TARNStepPage(parent, "tsEtape2", "lcMesures", 10354) {}

void TARNEtape2Page::ExpandAll(bool expand) {
  // The grid has no group rows until it shows measures.
  Q_UNUSED(expand);
}

}  // namespace KV::ARN
