#pragma once

// The notice that the submission mail could not be prepared and that its
// documents were written into a folder instead, which a button opens.

#include "ARNNoticeDialog.h"

class QPushButton;

namespace Kvarn::inline Ui {

class TfrmMessageErreurOutlook final : public TKVNoticeDialog {
  Q_OBJECT

public:
  TfrmMessageErreurOutlook();

  /// Shows the notice of the folder `Dossier` modally.
  void Afficher(const QString& Dossier);
  const QString& Dossier() const { return m_Dossier; }

  /// "Ouvrir le dossier": opens the folder with the desktop's handler and
  /// leaves the notice open; a folder that is gone opens nothing.
  void btnOuvrirDossierClick();

private:
  void Construire() override;

  QString m_Dossier;
  QPushButton* m_btnOuvrirDossier = nullptr;
  QPushButton* m_btnFermer = nullptr;
};

/// The form while it exists (ARNForms.h creates it).
inline TfrmMessageErreurOutlook* frmMessageErreurOutlook = nullptr;

}  // namespace Kvarn::Ui
