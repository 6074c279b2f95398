#pragma once

// The control library started for one test, under the French (Canada)
// locale that the program's users have.

#include "KVCtrlBase.h"
#include "KVCtrlUnits.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <memory>

class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    previousLocale = QLocale();
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
    units = std::make_unique<KV::ARN::TKVControlUnits>();
  }
  void TearDown() override {
    units.reset();
    QLocale::setDefault(previousLocale);
  }
  KV::ARN::TKVGAVControlParameters& Params() { return KV::ARN::GAVControlParameters(); }

  QLocale previousLocale;
  std::unique_ptr<KV::ARN::TKVControlUnits> units;
};
