#pragma once

// What the idle pass of the main window writes in its task-help area (the
// text beside the step page and the validation line under it) and which
// help topic F1 opens, from the page shown, the focused control and the
// project. Kept apart from the widgets so that the rules read, and are
// checked, as one table.

#include <QString>
#include <QStringView>

#include <optional>

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {

// Declared with the step-3 page (ARNEtape3Page.h).
enum class TChampEtape3;

/// The controls whose task help is their own: the task-help editor and
/// controls of the step-3 page. Every other control is `Autre`.
enum class TARNControleAide {
  Autre,
  reAideALaTache,
  chkPrjParAgregateur,
  chkPrjParPartenaire,
  chkPrjParParticipant,
  btnedNumeroReference,
  lcboIdentificationParticipant,
  lcboIdentificationPartenaire,
  edParticipantNomEntreprise,
  edParticipantNoIdentification,
  chkOrganismeExemptImpot,
  chkPartenaireOrganismeExemptImpot,
  edPartenaireNomEntreprise,
  edPartenaireNoIdentification,
  deProjetDebutTravaux,
};

/// The control of that object name; `Autre` for any other.
TARNControleAide ControleAideNomme(QStringView objectName);

struct TARNTaskHelpInputs {
  /// The open project; null when none.
  const TKVARNProject* Project = nullptr;
  /// The page shown: 0 the background page, 1 to 3 the step pages.
  int Step = 0;
  /// The progression line says that the next step can be reached.
  bool NextStepPossible = false;
  /// The focused control (the owner of an inner editor).
  TARNControleAide Focused = TARNControleAide::Autre;
  /// The focused field of the step-3 page.
  TChampEtape3 Champ3{};
  /// The building of the focused row of the step-3 buildings grid; null
  /// when no row is focused.
  const TKVARNBatiment* FocusedBuilding = nullptr;
  /// The address of the maker's assistance form (the first transition
  /// rule gives it).
  QString AssistanceFormUrl;
};

/// What to write; an empty optional leaves the area as it was.
struct TARNTaskHelpTexts {
  std::optional<QString> TaskHelp;
  std::optional<QString> TaskError;
};

/// The task help and the validation line of the page shown; "\n" stands
/// for a line break. Nothing without a project and on the background page.
TARNTaskHelpTexts ComputeTaskHelp(const TARNTaskHelpInputs& in);

/// The threshold as the step-2 task help writes it: rounded to a whole
/// number, "#,##0" with the French (France) separators.
QString SeuilTexte(double seuil);

/// The task help as the editor shows it: rich text of ours, the text
/// escaped with its line breaks and blanks kept, each web address in it a
/// link to itself.
QString TaskHelpHtml(const QString& text);

/// The help topic that F1 opens: the focused control's context when above
/// 0, else the page's (on step 3 the focused field's); 0 for the table of
/// contents (the background page).
int OnlineHelpTopic(int step, int focusedContext, TChampEtape3 champ3);

}  // namespace Kvarn::Ui
