#pragma once

#include "ARNApp.h"

namespace Kvarn::inline Ui {

// Raises the application's display counter while a window writes model
// values into its controls, so that no change handler writes them back.
class TDisplayingData {
public:
  TDisplayingData() { AppARN()->SetDisplayingData(true); }
  ~TDisplayingData() { AppARN()->SetDisplayingData(false); }
  TDisplayingData(const TDisplayingData&) = delete;
  TDisplayingData& operator=(const TDisplayingData&) = delete;
};

}  // namespace Kvarn::Ui
