/*
 * Holds the data of one building and derives from it the summary characteristics, the support and
 * savings totals, the incentive and the completeness of the administrative data. Setters store a
 * value and raise the modified flag only when it differs; the detailed setters then pass the
 * derived summary to the plain ones. Totals are recomputed from the owned measures at each call,
 * so nothing has to be refreshed after a measure changes. `ValiderMesures` is the one calculation
 * here that writes back, into the states of the measures.
 */
#include "Batiment.h"

#include "ContexteProjet.h"
#include "ARNErrors.h"
#include "ARNProjet.h"
#include "ARNUtils.h"
#include "DevLog.h"
#include "Sommes.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Kvarn::inline Model {
namespace {

// Stores `valeur` and reports whether it differed; texts compare with
// regard to case, so a correction of capitals is a change.
template <typename T>
bool Changer(T& champ, const T& valeur) {
  if (champ == valeur) return false;
  champ = valeur;
  return true;
}

bool MemeReel(double a, double b) {
  // The tolerance is relative to the smaller magnitude, with a floor for values near zero. For
  // 1000 it is 1e-9, so 1000 and 1000.0000000005 are the same; 0 and 1e-13 are the same through
  // the floor.
  const double tolerance = std::max(std::min(std::abs(a), std::abs(b)) * 1e-12, 1e-12);
  return std::abs(a - b) <= tolerance;
}

}  // namespace

// Fields that `Clear` leaves alone, such as the detailed values and the tariffs, get their
// starting values from the initializers in the class.
TKVARNBatiment::TKVARNBatiment(IKVARNProjet* prj) : FxProj(prj), FMesureImplantee(prj, this) { Clear(); }

TKVARNBatiment::~TKVARNBatiment() = default;

void TKVARNBatiment::Clear() {
  FValeurModifiee = false;
  FNom.clear();
  FSource = TKVARNSourceEnergie::NonDefini;
  FNature = TKVARNNature::NonDefini;
  FMarche = TKVARNMarche::NonDefini;
  FMesureImplantee.Clear();
}

// `|=` evaluates `Changer` even when the flag is already up, so the value is stored each time, and
// an unchanged value never lowers the flag. A short-circuiting `||` with the flag first would lose
// the second change.
void TKVARNBatiment::SetNo(int v) { FValeurModifiee |= Changer(FNo, v); }
void TKVARNBatiment::SetNom(const QString& v) { FValeurModifiee |= Changer(FNom, v); }
void TKVARNBatiment::SetSource(TKVARNSourceEnergie v) { FValeurModifiee |= Changer(FSource, v); }
void TKVARNBatiment::SetNature(TKVARNNature v) { FValeurModifiee |= Changer(FNature, v); }
void TKVARNBatiment::SetMarche(TKVARNMarche v) { FValeurModifiee |= Changer(FMarche, v); }
void TKVARNBatiment::SetTarif(TKVARNTarif v) { FValeurModifiee |= Changer(FTarif, v); }
// Suppliers compare by address: they are shared reference items, not copies.
void TKVARNBatiment::SetFournisseurElectricite(const TKVARNFournisseurElectricite* v) {
  FValeurModifiee |= Changer(FFournisseurElectricite, v);
}
void TKVARNBatiment::SetNoCompteFournElec(const QString& v) { FValeurModifiee |= Changer(FNoCompteFournElec, v); }
void TKVARNBatiment::SetKVNoContrat(const QString& v) { FValeurModifiee |= Changer(FKVNoContrat, v); }
void TKVARNBatiment::SetKVNoCompteur(const QString& v) { FValeurModifiee |= Changer(FKVNoCompteur, v); }
void TKVARNBatiment::SetDateFinTravaux(const QDate& v) { FValeurModifiee |= Changer(FDateFinTravaux, v); }
void TKVARNBatiment::SetAdresse(const QString& v) { FValeurModifiee |= Changer(FAdresse, v); }

void TKVARNBatiment::SetAppuiParKwh(double v) {
  // A value within the tolerance is not stored. The next one is compared with the old stored
  // value, so small steps add up until they count as a change.
  if (MemeReel(FAppuiParKwh, v)) return;
  FAppuiParKwh = v;
  FValeurModifiee = true;
}

// A new detailed nature is a change even when the nature it gives stays the
// same (Agrandissement to NouvelleUsine): the main window must see it to
// offer saving it.
void TKVARNBatiment::SetNatureDetaillee(TKVARNNatureDetaillee v) {
  if (v == FNatureDetaillee) return;
  // Derived before anything is stored, because the conversion raises for a value outside the
  // enumeration; the old nature and the flag then stay intact.
  const TKVARNNature nature = NatureDeNatureDetaillee(v);
  FNatureDetaillee = v;
  FValeurModifiee = true;
  SetNature(nature);
}

void TKVARNBatiment::SetMarcheDetaille(TKVARNMarcheDetaille v) {
  // An unchanged detailed market also skips the derivation, so a summary set separately through
  // `SetMarche` is kept.
  if (v == FMarcheDetaille) return;
  FMarcheDetaille = v;
  FValeurModifiee = true;
  SetMarche(MarcheDeMarcheDetaille(v));
}

void TKVARNBatiment::SetTarifDetaille(TKVARNTarifDetaille v) {
  if (v == FTarifDetaille) return;
  FTarifDetaille = v;
  // Raised here because the summary may not move: going from detailed tariff 2 to 3 leaves the
  // summary at 2, and `SetTarif` would see no change.
  FValeurModifiee = true;
  SetTarif(TarifDeTarifDetaille(v));
}

bool TKVARNBatiment::InfoKVRequise() const {
  if (!FFournisseurElectricite || !FFournisseurElectricite->EstKV()) return false;
  bool grosClient = false;
  // "299 123 456 789" qualifies: 12 digits once the blanks are gone, and "299" as the first three
  // characters.
  return TKVARNUtils::KVNoCompteValide(FNoCompteFournElec, grosClient) && !grosClient;
}

double TKVARNBatiment::GetAppuiTotal() const {
  return Somme(FMesureImplantee.Values(), [](const TKVARNMesureImplantee& m) { return m.GetAppuiTotal(); });
}
double TKVARNBatiment::GetEnergieAppuiTotal() const {
  return Somme(FMesureImplantee.Values(), [](const TKVARNMesureImplantee& m) { return m.GetEnergieAppuiTotal(); });
}
double TKVARNBatiment::GetPuissanceRDPAppuiTotal() const {
  // The RDP total reads the measure's power support method that has no RDP in its name; the GDP
  // total below has a method of its own.
  return Somme(FMesureImplantee.Values(), [](const TKVARNMesureImplantee& m) { return m.GetPuissanceAppuiTotal(); });
}
double TKVARNBatiment::GetPuissanceGDPAppuiTotal() const {
  return Somme(FMesureImplantee.Values(), [](const TKVARNMesureImplantee& m) { return m.GetPuissanceGDPAppuiTotal(); });
}

int TKVARNBatiment::GetEconomiesElectrique() const {
  return SommeEntiere(FMesureImplantee.Values(),
                      [](const TKVARNMesureImplantee& m) { return m.GetEnergieEconomie(TKVARNTypeEconomie::Electrique); });
}
int TKVARNBatiment::GetEconomiesAdmissibles() const {
  return SommeEntiere(FMesureImplantee.Values(),
                      [](const TKVARNMesureImplantee& m) { return m.GetEnergieEconomie(TKVARNTypeEconomie::Admissible); });
}
double TKVARNBatiment::GetEconomiesPuissanceRDPTotal() const {
  return Somme(FMesureImplantee.Values(),
               [](const TKVARNMesureImplantee& m) { return m.GetPuissanceEconomie(TKVARNTypeEconomie::Admissible); });
}
double TKVARNBatiment::GetEconomiesPuissanceGDPTotal() const {
  return Somme(FMesureImplantee.Values(),
               [](const TKVARNMesureImplantee& m) { return m.GetPuissanceGDPEconomie(TKVARNTypeEconomie::Admissible); });
}

double TKVARNBatiment::GetBaseRemunerationIncitative() const {
  // Detailed tariff 14 removes the whole base, whatever the measures. Otherwise an excluded
  // measure counts as 0 here but stays in `GetAppuiTotal`: supports of 1000 and 500, the second
  // excluded, give a base of 1000 and a total of 1500.
  if (FTarifDetaille == 14) return 0.0;
  return Somme(FMesureImplantee.Values(), [](const TKVARNMesureImplantee& m) {
    return m.ExclusIncitatifAgricole() ? 0.0 : m.GetAppuiTotal();
  });
}

double TKVARNBatiment::GetRemunerationIncitative() const {
  if (!FxProj || !FxProj->GetRemunerationIncitativeAdmissible()) return 0.0;
  // The percentage is a whole number, hence the division: a base of 1000 gives 100 with the bonus
  // and 50 without.
  return GetPctRemunerationIncitative() * GetBaseRemunerationIncitative() / 100.0;
}

bool TKVARNBatiment::InfoAdministrativesCompletes(bool& ContientDonneesErronees) const {
  ContientDonneesErronees = false;
  // Without a supplier item, only report mode can be complete, on the strength of the supplier
  // name kept from the file.
  bool complet;
  if (FFournisseurElectricite)
    complet = !FNoCompteFournElec.isEmpty();
  else
    complet = ModeRapport() && !FFournisseurElectriciteTXT.isEmpty();
  // Past this point there is a supplier and a filled account number; the checks below rely on
  // both.
  if (!complet || !FFournisseurElectricite) return complet;

  // Other suppliers need an address and no number check; the address is not asked for in the
  // branch below.
  if (!FFournisseurElectricite->EstKV()) return !FAdresse.isEmpty();

  bool grosClient = false;
  // This call also fills `grosClient`, so it has to come before the test that follows.
  ContientDonneesErronees = !TKVARNUtils::KVNoCompteValide(FNoCompteFournElec, grosClient);
  if (grosClient) return true;  // contract and meter numbers are not required
  // An empty number makes the data incomplete, a filled one that fails its check makes them
  // erroneous. With a valid "299" account, contract "123" and an 11-character meter number, the
  // result is true and `ContientDonneesErronees` is true as well.
  if (FKVNoContrat.isEmpty())
    complet = false;
  else
    ContientDonneesErronees = ContientDonneesErronees || !TKVARNUtils::KVNoContratValide(FKVNoContrat);
  if (FKVNoCompteur.isEmpty())
    complet = false;
  else
    ContientDonneesErronees = ContientDonneesErronees || !TKVARNUtils::KVNoCompteurValide(FKVNoCompteur);
  return complet;
}

QString TKVARNBatiment::GetKVNoCompteurTexte(const QString& sNonApplicable) const {
  // An empty number fails the check too and gives `sNonApplicable`. For another supplier, or none,
  // the stored text is returned as it is, even empty.
  if (FFournisseurElectricite && FFournisseurElectricite->EstKV() && !TKVARNUtils::KVNoCompteurValide(FKVNoCompteur))
    return sNonApplicable;
  return FKVNoCompteur;
}

QString TKVARNBatiment::GetNoEtNom() const {
  // The two blanks pad a single digit: 7 gives " 7", 12 gives "12", and 123 keeps only "23".
  return (QStringLiteral("  ") + QString::number(FNo)).right(2) + QStringLiteral(" - ") + FNom;
}

bool TKVARNBatiment::ModeRapport() const { return FxProj && FxProj->Reference().ModeRapport; }

QString TKVARNBatiment::GetSourceTXT() const { return ModeRapport() ? FSourceTXT : SourceEnergieTXT(FSource); }

// A chain of conditions needs several passes. If a valid A activates what B requires and B
// activates what C requires, with B and C waiting, the first pass validates B, the second C, and
// the third returns false.
bool TKVARNBatiment::ValiderMesures() {
  // The conditions activated before the pass, by every measure that counts
  // (the lighting lookup's states too): a measure that becomes valid during
  // it activates nothing for the others until the next pass.
  std::set<int> activees;
  for (const auto& m : FMesureImplantee.Values())
    if (EtatCompte(m->Etat()) && m->MesureInfo())
      for (int id : m->MesureInfo()->ConditionsActivees().Keys()) activees.insert(id);

  bool changed = false;
  for (TKVARNMesureImplantee* m : FMesureImplantee.GetEnumerator()) {
    const TKVARNEtatMesure etat = m->Etat();
    if (etat == TKVARNEtatMesure::NonDefini) {
      Kvarn::Framework::DevLog::Error(QStringLiteral("Etat Mesure = Non Défini"));
      continue;
    }
    // Measures in other states are not moved, though their conditions may have been collected
    // above.
    if (etat != TKVARNEtatMesure::Valide && etat != TKVARNEtatMesure::EnAttente) continue;
    // A measure that requires nothing keeps its state, even `EnAttente`: this pass does not
    // promote it.
    if (!m->MesureInfo() || m->MesureInfo()->ConditionsRequises().Count() == 0) continue;
    // Kept in one local vector so that `begin` and `end` below belong to the same container.
    const std::vector<int> requises = m->MesureInfo()->ConditionsRequises().Keys();
    const bool satisfaite =
        std::all_of(requises.begin(), requises.end(), [&](int id) { return activees.contains(id); });
    // Works both ways: a valid measure falls back to `EnAttente` as soon as one required condition
    // is no longer activated.
    const TKVARNEtatMesure apres = satisfaite ? TKVARNEtatMesure::Valide : TKVARNEtatMesure::EnAttente;
    changed = changed || apres != etat;
    m->SetEtat(apres);
  }
  return changed;
}

}  // namespace Kvarn::Model
