#pragma once

// The confirmation of completion and the submission: previews the
// confirmation report of a project, collects the acknowledgements of the
// warnings, stamps the date and time of confirmation and then prepares the
// submission mail (the report as PDF and a final copy of the project
// attached, never sent) or, when no mail can be prepared, writes the same
// documents and an instructions page into a folder beside the project and
// says so. Created at start-up with the other forms; its widgets are made
// the first time it is shown.
//
// The mail's files are written into a private folder of the user (mode
// 0700: the copy holds the participant's data), from which the PDF and the
// copy are deleted once the mail holds them; the instructions page stays.

#include "ARNReportForm.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Kvarn::inline Model {
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {

class TfrmMessageErreurOutlook;
class TfrmMessagePartExterne;

/// The built-in template of the confirmation report, from the program's
/// resources.
const TReportTemplate& BuiltInConfirmationTemplate();

/// The setting SubmissionMailbox: the address of the programme's office
/// that receives the submissions.
QString SubmissionMailbox();

/// "Velor-Maudin/ARN/Transmission" in the user's local data folder: where
/// the mail's files are written.
QString DefaultSubmissionMailFolder();

/// What the form asks of its surroundings; a member left empty takes its
/// default.
struct TConfirmationServices {
  /// Whether Shift is held down now (default: the keyboard's state).
  std::function<bool()> ShiftHeld;
  /// The private folder of the mail's files (default:
  /// DefaultSubmissionMailFolder).
  QString MailFolder;
};

class TfrmConfirmationRealisation final : public TKVReportForm {
  Q_OBJECT

public:
  explicit TfrmConfirmationRealisation(TConfirmationServices services = {});
  ~TfrmConfirmationRealisation() override;

  /// Prepares the report of `xProjet` in preview and shows the form
  /// modally; true when the submission was prepared, by mail or in the
  /// submission folder. The report is let go when the form closes.
  /// `avantRechargement` is told just before the final export reads the
  /// project again in place, making its buildings and people anew: whoever
  /// points at them lets them go then.
  bool Afficher(TKVARNProject& xProjet, std::function<void()> avantRechargement = {});

  /// "Confirmer et Envoyer": the acknowledgements, the report stamped with
  /// the moment of confirmation, then the mail or the submission folder.
  /// A failure to write the folder raises: the form stays open and nothing
  /// is reported as sent.
  void btnEnvoyerClick() override;

  /// The submission was prepared.
  bool Envoyer() const { return FEnvoyer; }

private:
  void PrepareConfirmationReport(TKVARNProject& xProjet, bool bPreview);
  bool SendByOutlook();
  // The people's e-mails that are addresses; the others are told.
  QStringList CopyAddresses() const;
  void WriteSubmissionFiles(const QString& folder);
  // The program's notices, else ones of this form (made when first needed).
  TfrmMessagePartExterne& Avertissements();
  TfrmMessageErreurOutlook& AvisDossier();

  TConfirmationServices m_services;
  TKVARNProject* FxProjet = nullptr;
  std::function<void()> m_avantRechargement;
  bool FEnvoyer = false;
  std::unique_ptr<TfrmMessagePartExterne> m_ownAvertissements;
  std::unique_ptr<TfrmMessageErreurOutlook> m_ownAvisDossier;
};

/// The form while it exists (ARNForms.h creates it).
inline TfrmConfirmationRealisation* frmConfirmationRealisation = nullptr;

}  // namespace Kvarn::Ui
