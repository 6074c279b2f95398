#pragma once

// The control library started for one test, under the French (Canada)
// locale that the program's users have.

#include "KVCtrlBase.h"
#include "KVCtrlUnits.h"
#include "VeskException.h"

#include <QLocale>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace Kvarn::Testing {

/// The message of the framework exception that `f` raises, or "(no error)".
inline QString ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Kvarn::Framework::EVeskException& e) {
    return e.Message();
  }
  return QStringLiteral("(no error)");
}

class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
    units = std::make_unique<Kvarn::TKVControlUnits>();
  }
  void TearDown() override {
    units.reset();
    QLocale::setDefault(previousLocale);
  }
  Kvarn::TKVGAVControlParameters& Params() { return Kvarn::GAVControlParameters(); }

  QLocale previousLocale;
  std::unique_ptr<Kvarn::TKVControlUnits> units;
};

}  // namespace Kvarn::Testing
