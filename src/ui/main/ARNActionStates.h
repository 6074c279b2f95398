#pragma once

// What the action update of the main window decides: which commands are
// enabled and which ribbon bars show, from the open project and from what
// the window shows. Kept apart from the widgets so that the rules can be
// read, and checked, as one table.

namespace Kvarn::inline Model {
class TKVARNProject;
class TKVARNResponsable;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {


/// What the rules look at. Everything but the project describes the
/// window's pages; a page that shows nothing leaves its member at its
/// default.
struct TARNActionInputs {
  /// The open project; null when none.
  const TKVARNProject* Project = nullptr;
  /// The page shown: 0 the background page, 1 to 3 the step pages.
  int Step = 0;
  /// The analysis mode may be offered on this computer.
  bool ModeAnalyseAllowed = false;
  /// A building is shown on the step-1 page.
  bool SiteShown = false;
  /// A measure row (not a group row) of the measures grid is focused and
  /// selected.
  bool MeasureRowSelected = false;
  /// The measures grid has rows.
  bool GridHasRows = false;
  /// The person of the focused row of each responsibles grid; null when no
  /// row is focused.
  const TKVARNResponsable* FocusedParticipant = nullptr;
  const TKVARNResponsable* FocusedPartner = nullptr;
  /// The partner option box of the step-3 page is ticked.
  bool PartnerOptionTicked = false;
};

struct TARNActionStates {
  // Commands that depend on the state.
  bool SaveProject = false;    // "Enregistrer": the project is modified
  bool SaveAsProject = false;  // "Enregistrer sous...": a project is open
  bool CloseProject = false;   // "Fermer"
  bool Etape1 = false;
  bool Etape2 = false;
  bool Etape3 = false;
  bool EtapeEnvoi = false;
  bool RapportSaisie = false;
  bool BatimentSupprimer = false;
  bool MesureModifier = false;  // "Modifier" and "Supprimer" of the measures
  bool ResponsableSupprimer = false;
  bool PartenaireAjouter = false;
  bool PartenaireSupprimer = false;
  bool GrilleExpandCollapse = false;
  // Ribbon bars.
  bool BarValidation = false;
  bool BarBatiments = false;
  bool BarMesures = false;      // "Mesures" and "Grille"
  bool BarResponsables = false; // "Responsables" and "Responsables Partenaire"
};

TARNActionStates ComputeActionStates(const TARNActionInputs& in);

}  // namespace Kvarn::Ui
