#pragma once

// The heat-pump lookup's failure page of the measure wizard: the identifier
// looked up, the result of the validation and the cause of a failed request.

#include <QWidget>

class QLabel;

namespace Kvarn::inline Ui {

class TKVARNESModeleWiz;

class TARNESErreurPage final : public QWidget {
  Q_OBJECT

public:
  explicit TARNESErreurPage(QWidget* parent = nullptr);

  /// The result while a lookup runs: not verified yet.
  void ShowPending();
  /// What `lookup` found: its identifier, the result ("Non vérifié" when the
  /// request failed, "inexistant" when the service answered without the
  /// model, else the state's description) and the request's cause.
  void ShowLookup(const TKVARNESModeleWiz& lookup);

private:
  QLabel* lblESWizErrUniqueID = nullptr;
  QLabel* lblESWizErrResultat = nullptr;
  QLabel* lblESWizErrCause = nullptr;
};

}  // namespace Kvarn::Ui
