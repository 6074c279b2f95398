#pragma once

// The entry report ("Rapport de saisie"): fills the report tables from the
// project, prepares the report from its template, shows it in a preview and
// exports it as a PDF file. Created at start-up with the other forms; its
// widgets are made the first time it is shown.
//
// The template is the built-in one, unless a file "RapportSaisie.fr3" (a
// template of ReportTemplate.md's form) lies in the template folder, the
// executable's by default. A file that cannot be read or prepared is
// reported through the dialog service, with its name and the place of the
// fault, and the built-in template is used.

#include "ARNRapportSaisieData.h"
#include "ARNReportForm.h"
#include "ReportTemplate.h"

#include <QString>

#include <optional>

class QProgressBar;

namespace Kvarn::inline Model {
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {


/// The built-in template of the entry report, from the program's resources.
const TReportTemplate& BuiltInEntryReportTemplate();

class TfrmRapportSaisie final : public TKVReportForm {
  Q_OBJECT

public:
  /// `templateFolder`: where "RapportSaisie.fr3" is looked for (empty: the
  /// executable's folder).
  explicit TfrmRapportSaisie(QString templateFolder = {});
  ~TfrmRapportSaisie() override;

  /// Fills the tables from `xProjet`, prepares the report and shows the form
  /// modally; the tables are closed when it closes. Always true.
  bool Afficher(TKVARNProject& xProjet);

  /// "Enregistrer": the PDF export.
  void btnEnvoyerClick() override;

private:
  void CreateWidgets();
  void FillEntryReportData(TKVARNProject& xProjet, bool bPreview);
  void ExportEntryReportPdf();
  /// The override of the template folder, or none (absent or refused).
  std::optional<TReportTemplate> LoadOverride() const;

  QString m_templateFolder;
  TKVARNProject* FxProjet = nullptr;
  std::optional<TReportTemplate> m_override;
  QProgressBar* m_progress = nullptr;
};

/// The form while it exists (ARNForms.h creates it).
inline TfrmRapportSaisie* frmRapportSaisie = nullptr;

}  // namespace Kvarn::Ui
