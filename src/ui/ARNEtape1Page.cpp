/*
 * Builds the step-1 page and lets it forget its building.
 */
#include "ARNEtape1Page.h"

namespace KV::ARN {

TARNEtape1Page::TARNEtape1Page(QWidget* parent) : TARNStepPage(parent, "tsEtape1", "lcSites", 10340) {}

void TARNEtape1Page::Clear() { m_currentSite = nullptr; }

}  // namespace KV::ARN
