/*
 * Starts the data shared by the controls and gives access to it through static functions. One
 * instance at a time owns it all; the accessors reach it through g_state and return null before
 * the start and after the end.
 */
#include "KVCtrlUnits.h"

#include "KVCtrlBase.h"
#include "KVCtrlMeasureImage.h"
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
};

namespace {
TKVControlUnits::TState* g_state = nullptr;
}  // namespace

TKVControlUnits::TKVControlUnits(const QString& folder) : m_state(std::make_unique<TState>()) {
  // A throw here leaves the running instance untouched, since the destructor does not run for an
  // object whose constructor failed.
  if (g_state) throw Kvarn::Framework::EVeskException(QStringLiteral("Les unités des contrôles sont déjà démarrées"));
  RegisterControlResources();
  TState& s = *m_state;
  s.lockedFiles = std::make_unique<TKVLockedFiles>();
  LoadMeasureCodes(s.measureCodes);
  // The codes are handed out in ascending order of line.
  std::sort(s.measureCodes.begin(), s.measureCodes.end(),
            [](const TKVMeasureCode& a, const TKVMeasureCode& b) { return a.line < b.line; });
  s.measureImages.Load(folder.isEmpty() ? QCoreApplication::applicationDirPath() + u'/' : folder);
  s.parameters = std::make_unique<TKVGAVControlParameters>();
  // Published last, so a start that throws leaves the accessors at null.
  g_state = m_state.get();
}

TKVControlUnits::~TKVControlUnits() {
  // Withdrawn first, so no accessor hands out parts being released. They then go in the reverse
  // order of TState's members.
  g_state = nullptr;
  TState& s = *m_state;
  s.parameters.reset();
  s.baseList.clear();
  s.measureImages = {};
  s.measureCodes.clear();
  s.lockedFiles.reset();
}

TKVLockedFiles* TKVControlUnits::LockedFileList() { return g_state ? g_state->lockedFiles.get() : nullptr; }

const std::vector<TKVMeasureCode>* TKVControlUnits::MeasureCodeList() {
  return g_state ? &g_state->measureCodes : nullptr;
}

const TKVMeasureImages* TKVControlUnits::MeasureImageSet() { return g_state ? &g_state->measureImages : nullptr; }

TKVGAVControlParameters* TKVControlUnits::ControlParameters() {
  return g_state ? g_state->parameters.get() : nullptr;
}

}  // namespace Kvarn::Ui
