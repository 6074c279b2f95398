#pragma once

// The greenhouse-gas notice of the ribbon's "GES": a sentence that leads
// to the programme's calculation page on the web, which the link and
// "Aller sur le site Internet" open in the desktop's browser.

#include "ARNNoticeDialog.h"

class QLabel;
class QPushButton;

namespace Kvarn::inline Ui {

/// The setting GesCalculatorUrl: the address of the programme's
/// greenhouse-gas calculation page. Only an https address is ever opened.
QString GesCalculatorUrl();

class TfrmMessageGES final : public TKVNoticeDialog {
  Q_OBJECT

public:
  TfrmMessageGES();

  /// The link: opens `adresse` when it is an https address.
  void lblLienLinkClick(const QString& adresse);
  /// "Aller sur le site Internet": opens the calculation page, then closes
  /// with OK.
  void btnAllerSiteClick();

private:
  void Construire() override;

  QLabel* m_lblLien = nullptr;
  QPushButton* m_btnAllerSite = nullptr;
  QPushButton* m_btnFermer = nullptr;
};

/// The form while it exists (ARNForms.h creates it).
inline TfrmMessageGES* frmMessageGES = nullptr;

}  // namespace Kvarn::Ui
