#include "ARNActionStates.h"

#include "Projet.h"
#include "Responsable.h"

namespace Kvarn::inline Ui {
namespace {

// Removing a person needs another one on the same side, and never takes the
// principal one.
bool CanRemove(const TKVARNResponsable* focused, int count) {
  return count > 1 && focused && !focused->EstPrincipal();
}

}  // namespace

TARNActionStates ComputeActionStates(const TARNActionInputs& in) {
  TARNActionStates s;
  const TKVARNProject* prj = in.Project;
  // Steps without a project stay off, but the commands that act on the
  // pages keep their own rules: their pages show nothing then.
  s.BatimentSupprimer = in.SiteShown && prj && prj->Sites().Count() > 1;
  s.MesureModifier = in.MeasureRowSelected;
  s.GrilleExpandCollapse = in.GridHasRows;
  s.PartenaireAjouter = in.PartnerOptionTicked;
  if (!prj) return s;

  s.SaveProject = prj->IsModified();
  s.SaveAsProject = s.CloseProject = true;
  s.Etape1 = true;
  s.Etape2 = prj->DefiniCompletement();
  s.Etape3 = prj->ValidePourEtapeAdm();
  bool erronees = false;  // not a reason to refuse here
  s.EtapeEnvoi = prj->ValidePourEnvoi(erronees);
  s.RapportSaisie = prj->ValidePourRapport(erronees);
  s.ResponsableSupprimer = CanRemove(in.FocusedParticipant, prj->Responsables().NbParticipant());
  s.PartenaireSupprimer = CanRemove(in.FocusedPartner, prj->Responsables().NbPartenaire());

  s.BarValidation = in.ModeAnalyseAllowed;
  s.BarBatiments = in.Step == 1;
  s.BarMesures = in.Step == 2;
  s.BarResponsables = in.Step == 3;
  return s;
}

}  // namespace Kvarn::Ui
