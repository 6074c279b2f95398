#pragma once

// The start and end of the control library: while an object of this class
// lives, the locked-file list, the measure-code table, the measure pictures
// and the control parameters exist, and the controls find them through
// TKVControlRegistry (KVCtrlRegistry.h). They start in that order and end in
// the reverse one. The pictures and the styles are made from the
// QApplication, which must outlive this object.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Kvarn::inline Ui {

class TKVControlUnits final {
public:
  /// `folder` (with a trailing separator) is where the pictures are looked
  /// for first; the executable's folder when empty. One object at a time.
  explicit TKVControlUnits(const QString& folder = {});
  ~TKVControlUnits();
  TKVControlUnits(const TKVControlUnits&) = delete;
  TKVControlUnits& operator=(const TKVControlUnits&) = delete;

  struct TState;

private:
  std::unique_ptr<TState> m_state;
};

}  // namespace Kvarn::Ui
