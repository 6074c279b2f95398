#pragma once

// A drop-down list whose opened list starts from the entry chosen: that
// entry marked, Down moving on to the next; with none chosen, nothing marked
// and Down choosing the first. QComboBox's own list, opened with no entry
// chosen, takes its first row for current, unmarked, when it gets the focus,
// so that the first Down would choose the second entry.

#include <QComboBox>

namespace Kvarn::inline Ui {

class TKVComboBox : public QComboBox {
  Q_OBJECT

public:
  explicit TKVComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}

  void showPopup() override;
};

}  // namespace Kvarn::Ui
