#pragma once

// The lighting lookup's failure page of the measure wizard: the code looked
// up, the works start date given, the result of the validation and the
// cause of a failed request.

#include <QWidget>

class QLabel;

namespace Kvarn::inline Ui {

class TKVARNDLCModeleWiz;

class TARNDLCErreurPage final : public QWidget {
  Q_OBJECT

public:
  explicit TARNDLCErreurPage(QWidget* parent = nullptr);

  /// What `lookup` found: its code; its works start date when the product
  /// exists, needs one and one was given; the result ("Non vérifié",
  /// "Non admissible", "Non valide", "Non disponible", else the state's
  /// description) and the request's cause.
  void ShowLookup(const TKVARNDLCModeleWiz& lookup);

private:
  QLabel* lblDLCWizErrCodeDLC = nullptr;
  QLabel* lblDLCWizErrDateDebutCaption = nullptr;
  QLabel* lblDLCWizErrDateDebut = nullptr;
  QLabel* lblDLCWizErrResultat = nullptr;
  QLabel* lblDLCWizErrCause = nullptr;
};

}  // namespace Kvarn::Ui
