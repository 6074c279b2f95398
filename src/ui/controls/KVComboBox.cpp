#include "KVComboBox.h"

#include <QAbstractItemView>

namespace Kvarn::inline Ui {

void TKVComboBox::showPopup() {
  QComboBox::showPopup();
  // Set on the view itself, the empty current row stays when the list gets
  // the focus afterwards.
  if (currentIndex() < 0) view()->setCurrentIndex(QModelIndex());
}

}  // namespace Kvarn::Ui
