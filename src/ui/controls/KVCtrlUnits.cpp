/*
 * Builds the lists, pictures and parameters the controls share, then publishes pointers to them
 * through TKVControlRegistry. The destructor withdraws those pointers first, so that no getter
 * hands out an object being torn down.
 */
#include "KVCtrlUnits.h"

#include "KVCtrlBase.h"
#include "KVCtrlMeasureImage.h"
#include "KVCtrlRegistry.h"
#include "KVGavLib.h"
#include "VeskException.h"

#include <QCoreApplication>

#include <algorithm>

// The pictures are among the program's built-in resources.
static void RegisterControlResources() { Q_INIT_RESOURCE(kvarn_ui); }

namespace Kvarn::inline Ui {

struct TKVControlUnits::TState {
  // In the order of start.
  std::unique_ptr<TKVLockedFiles> lockedFiles;
  std::vector<TKVMeasureCode> measureCodes;
  TKVMeasureImages measureImages;
  QStringList baseList;
  std::unique_ptr<TKVGAVControlParameters> parameters;
  TKVControlRegistry::TEntries entries;
};

TKVControlUnits::TKVControlUnits(const QString& folder) : m_state(std::make_unique<TState>()) {
  // Registered parameters mean another object is alive. Throwing here leaves its registration
  // intact, as the destructor does not run for an object whose constructor threw.
  if (TKVControlRegistry::ControlParameters())
    throw Kvarn::Framework::EVeskException(QStringLiteral("Les unités des contrôles sont déjà démarrées"));
  RegisterControlResources();
  TState& s = *m_state;
  s.lockedFiles = std::make_unique<TKVLockedFiles>();
  LoadMeasureCodes(s.measureCodes);
  std::sort(s.measureCodes.begin(), s.measureCodes.end(),
            [](const TKVMeasureCode& a, const TKVMeasureCode& b) { return a.line < b.line; });
  s.measureImages.Load(folder.isEmpty() ? QCoreApplication::applicationDirPath() + u'/' : folder);
  s.parameters = std::make_unique<TKVGAVControlParameters>();
  // These addresses point into the heap-held state, so they stay valid as long as m_state does.
  s.entries = {s.lockedFiles.get(), &s.measureCodes, &s.measureImages, s.parameters.get()};
  // Registering comes last: if a step above throws, the registry still gives null.
  TKVControlRegistry::Register(&s.entries);
}

TKVControlUnits::~TKVControlUnits() {
  TKVControlRegistry::Register(nullptr);
  TState& s = *m_state;
  s.parameters.reset();
  s.baseList.clear();
  s.measureImages = {};
  s.measureCodes.clear();
  s.lockedFiles.reset();
}

}  // namespace Kvarn::Ui
