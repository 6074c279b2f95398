#pragma once

// The lighting lookup's date page of the measure wizard: the works start
// date, asked when the product's classification changed or it was delisted.

#include <QDate>
#include <QWidget>

class QLabel;

namespace Kvarn::inline Ui {

class TKVDateEdit;

class TARNDLCDatePage final : public QWidget {
  Q_OBJECT

public:
  explicit TARNDLCDatePage(QWidget* parent = nullptr);

  TKVDateEdit* DateEdit() const { return deDLCWizDebutTravaux; }
  /// No date, and dates accepted from the day after the first allowed one
  /// to today.
  void Clear();
  /// Asks the date for the product `code`: the code shown, no date.
  void AskDate(const QString& code);
  QDate Date() const;
  /// "Suivant" may go on: a date after the first allowed one is entered.
  bool NextEnabled() const;

private:
  QLabel* lblDLCWiz2CodeDLC = nullptr;
  TKVDateEdit* deDLCWizDebutTravaux = nullptr;
};

}  // namespace Kvarn::Ui
