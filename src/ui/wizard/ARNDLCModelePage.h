#pragma once

// The lighting lookup's first page of the measure wizard: the product's
// code in the lighting list.

#include <QWidget>

class QLineEdit;

namespace Kvarn::inline Ui {

class TARNDLCModelePage final : public QWidget {
  Q_OBJECT

public:
  explicit TARNDLCModelePage(QWidget* parent = nullptr);

  QLineEdit* CodeEdit() const { return teDLCWizCodeDLC; }
  /// The code trimmed and in capitals, as leaving the edit shows it; the
  /// edit shows it so from now on.
  QString TakeCode();
  void Clear();
  /// "Suivant" may go on: a code is typed.
  bool NextEnabled() const;

private:
  QLineEdit* teDLCWizCodeDLC = nullptr;
};

}  // namespace Kvarn::Ui
