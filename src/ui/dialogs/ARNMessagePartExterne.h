#pragma once

// The warnings that the user acknowledges before a project is submitted:
// the partner's undertaking (when a partner submits for the participant)
// and the supporting documents. Each shown warning has its box, and the
// submission goes on only once every shown box is ticked.

#include "ARNNoticeDialog.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QPushButton;

namespace Kvarn::inline Ui {

class TfrmMessagePartExterne final : public TKVNoticeDialog {
  Q_OBJECT

public:
  TfrmMessagePartExterne();

  /// The partner warning applies; the caller sets it before Confimer.
  bool FPartenaire = false;
  /// The project belongs to the agricultural component. The supporting
  /// documents are asked of every project, so the notice does not read it.
  bool FAgricole = false;

  /// Shows the warnings with their boxes unticked, numbered in the order
  /// shown; true when the user pressed "Poursuivre".
  bool Confimer();

  /// "Poursuivre": enabled when every shown warning has its box ticked;
  /// closes with OK.
  QAction* actPoursuivre() const { return m_actPoursuivre; }
  /// Enables actPoursuivre from the boxes.
  void actPoursuivreUpdate();

private:
  void Construire() override;
  QGroupBox* Groupe(const char* name, const QString& titre, const QStringList& textes, QWidget* parent);
  QCheckBox* CaseAvertissement(const char* name, QWidget* parent);

  QWidget* m_partenaire = nullptr;
  QGroupBox* m_lgPartenaire = nullptr;
  QCheckBox* m_chkPartenaire = nullptr;
  QWidget* m_pieces = nullptr;
  QGroupBox* m_lgPieces = nullptr;
  QCheckBox* m_chkPieces = nullptr;
  QAction* m_actPoursuivre = nullptr;
  QPushButton* m_btnPoursuivre = nullptr;
  QPushButton* m_btnAnnuler = nullptr;
};

/// The form while it exists (ARNForms.h creates it).
inline TfrmMessagePartExterne* frmMessagePartExterne = nullptr;

}  // namespace Kvarn::Ui
