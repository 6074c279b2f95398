/*
 * Keeps one static pointer to a table owned elsewhere; each getter reads through it and gives null
 * when no table is registered. Register copies nothing, so the table must stay alive until null or
 * another table is registered.
 */
#include "KVCtrlRegistry.h"

namespace Kvarn::inline Ui {

const TKVControlRegistry::TEntries* TKVControlRegistry::s_entries = nullptr;

void TKVControlRegistry::Register(const TEntries* entries) { s_entries = entries; }

TKVLockedFiles* TKVControlRegistry::LockedFileList() { return s_entries ? s_entries->lockedFiles : nullptr; }

const std::vector<TKVMeasureCode>* TKVControlRegistry::MeasureCodeList() {
  return s_entries ? s_entries->measureCodes : nullptr;
}

const TKVMeasureImages* TKVControlRegistry::MeasureImageSet() {
  return s_entries ? s_entries->measureImages : nullptr;
}

TKVGAVControlParameters* TKVControlRegistry::ControlParameters() {
  return s_entries ? s_entries->parameters : nullptr;
}

}  // namespace Kvarn::Ui
