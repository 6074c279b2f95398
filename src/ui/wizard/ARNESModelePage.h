#pragma once

// The heat-pump lookup's first page of the measure wizard: the product's
// ENERGY STAR identifier, seven digits.

#include <QWidget>

class QLineEdit;

namespace Kvarn::inline Ui {

class TARNESModelePage final : public QWidget {
  Q_OBJECT

public:
  explicit TARNESModelePage(QWidget* parent = nullptr);

  QLineEdit* UniqueIDEdit() const { return meESWizUniqueID; }
  /// The identifier as typed.
  QString UniqueID() const;
  void Clear();
  /// "Suivant" may go on: all seven digits are typed.
  bool NextEnabled() const;

private:
  QLineEdit* meESWizUniqueID = nullptr;
};

}  // namespace Kvarn::Ui
