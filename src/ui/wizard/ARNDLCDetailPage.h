#pragma once

// The lighting lookup's confirmation page of the measure wizard: what the
// lookup found and the measure chosen for it, whether they describe the
// product presented ("Oui" or "Non"), and with "Non" a justification note.

#include <QWidget>

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QPlainTextEdit;

namespace Kvarn::inline Ui {

class TKVARNDLCModeleWiz;

class TARNDLCDetailPage final : public QWidget {
  Q_OBJECT

public:
  explicit TARNDLCDetailPage(QWidget* parent = nullptr);

  /// Neither answer checked, no note.
  void Clear();
  void ClearNote();
  /// Shows what `lookup` found and the measure it chose.
  void FillDetail(const TKVARNDLCModeleWiz& lookup);
  /// "Suivant" may go on: "Oui", or "Non" with a note.
  bool NextEnabled() const;

private:
  QLabel* lblDLCWizDetailCodeDLC = nullptr;
  QLabel* lblDLCWizDetailDateDebut = nullptr;
  QLabel* lblDLCWizDetailFabricant = nullptr;
  QLabel* lblDLCWizDetailMarque = nullptr;
  QLabel* lblDLCWizDetailModele = nullptr;
  QLabel* lblDLCWizDetailMesure = nullptr;
  QAction* actDLCWizAccepteOui = nullptr;
  QAction* actDLCWizAccepteNon = nullptr;
  QActionGroup* m_acceptationGroup = nullptr;
  QGroupBox* lgDLCWizJustificatif = nullptr;
  QPlainTextEdit* memDLCWizJustificatif = nullptr;
};

}  // namespace Kvarn::Ui
