#pragma once

// Where the controls find what the control library's units hold while they
// are started (TKVControlUnits, KVCtrlUnits.h): the locked-file list, the
// measure-code table, the measure pictures and the control parameters. Each
// is null while the units are not started.

#include <vector>

namespace Kvarn::inline Ui {

class TKVGAVControlParameters;
class TKVLockedFiles;
struct TKVMeasureCode;
struct TKVMeasureImages;

class TKVControlRegistry final {
public:
  static TKVLockedFiles* LockedFileList();
  static const std::vector<TKVMeasureCode>* MeasureCodeList();
  static const TKVMeasureImages* MeasureImageSet();
  static TKVGAVControlParameters* ControlParameters();

private:
  friend class TKVControlUnits;
  struct TEntries {
    TKVLockedFiles* lockedFiles = nullptr;
    const std::vector<TKVMeasureCode>* measureCodes = nullptr;
    const TKVMeasureImages* measureImages = nullptr;
    TKVGAVControlParameters* parameters = nullptr;
  };
  /// The units' entries from their start (a pointer that outlives the
  /// registration) to their end (null).
  static void Register(const TEntries* entries);
  static const TEntries* s_entries;
};

}  // namespace Kvarn::Ui
