// The savings and support calculation of an implemented measure.
//
// Savings come from the curve row that covers the measure's key: for each
// savings kind, v = (X·M + B·F)·Y·Z·S·Kg·Pg·Ng + 0.0001 in extended precision
// (long double), truncated toward zero, where M and B are the row's line, F
// the Y search factor and Kg, Pg, Ng the gains. The 0.0001 keeps a value a
// hair below a whole number, as decimal inputs give in binary, from losing a
// unit. Energy is whole kWh in 32 bits; power and GDP power are whole kW held
// as doubles. A negative result becomes 0.
//
// Support is not stored: each getter derives it from the savings and the
// parameters that the computation left, amounts rounded half up to the cent,
// the unit total truncated to the cent and the fixed support to the dollar.
// The unit total truncates the decimal amount: a product of decimal inputs
// that is a whole number of cents often lands a hair below it in binary
// (0.30 × 17 gives 5.0999…), so the same 0.0001 as the savings formula's is
// added to the cents before the truncation.

#include "ARNProjet.h"
#include "ContexteProjet.h"
#include "CourbesCalcul.h"
#include "ARNErrors.h"
#include "Batiment.h"
#include "DevLog.h"
#include "MesureImplantee.h"

#include <cmath>
#include <limits>

namespace Kvarn::inline Model {
namespace {

// A dollar factor applies unless it is zero, within the resolution of a
// double's comparisons.
bool FacteurApplicable(double facteur) { return std::abs(facteur) > 1e-12; }

// Half up to the cent: times 100, plus 0.5, the whole part taken downwards,
// divided by 100. For amounts of 0 and above that is truncation; a negative
// amount (from a negative support level) truncated would lose a cent, -5.00
// becoming -4.99.
double ArrondiCent(double montant) { return std::floor(montant * 100.0 + 0.5) / 100.0; }

// Toward zero to the cent, a whole number of cents staying whole.
double TronqueCent(double montant) {
  const long double cents = static_cast<long double>(montant) * 100;
  return static_cast<double>(std::trunc(cents < 0 ? cents - 0.0001L : cents + 0.0001L)) / 100.0;
}

QString MessagePasDeCourbe(TKVARNTypeCourbe type) {
  const QString base = QStringLiteral("Aucune information trouvée dans la base de données (pas de courbe)");
  return type == TKVARNTypeCourbe::PuissanceGDP ? base + QStringLiteral(" Puissance GDP") : base;
}

QString MessageNegatif(TKVARNTypeCourbe type) {
  switch (type) {
    case TKVARNTypeCourbe::Energie: return QStringLiteral("Calcul des économies Energie < 0");
    case TKVARNTypeCourbe::Puissance: return QStringLiteral("Calcul des économies Puissance < 0");
    case TKVARNTypeCourbe::PuissanceGDP: break;
  }
  return QStringLiteral("Calcul des économies Puissance GDP < 0");
}

}  // namespace

void TKVARNMesureImplantee::UpdateEconomie(IKVARNProjet* prj) {
  const TKVARNBatiment* site = FaLst ? FaLst->Site() : nullptr;
  if (!site) throw EKVARNAssertionFailed(QStringLiteral("Mesure sans bâtiment : économies non calculables"));
  // Every computation asks the reference connection of the project's context.
  const IKVARNProjet* projet = prj ? prj : site->Projet();
  if (!projet || !projet->Reference().Courbes)
    throw Kvarn::Framework::EVeskException(QStringLiteral("Base de données de référence non ouverte"));
  TKVARNCourbesCalculDb& courbes = projet->Reference().Courbes();
  for (TKVARNTypeCourbe type : {TKVARNTypeCourbe::Energie, TKVARNTypeCourbe::Puissance, TKVARNTypeCourbe::PuissanceGDP})
    Calculer(type, courbes, *site);
}

void TKVARNMesureImplantee::Calculer(TKVARNTypeCourbe type, TKVARNCourbesCalculDb& courbes, const TKVARNBatiment& site) {
  TKVARNAppuiCourbe& a = Appui(type);
  a.AppuiFixe = 0.0;
  a.NiveauAppui = 0.0;
  a.MesureCourbeID = 0;
  StockerEconomies(type, {0.0L, 0.0L});
  if (type != TKVARNTypeCourbe::Energie)
    FExclusIncitatifAgricole = FxMesureInfo && FxMesureInfo->ExclusIncitatifAgricole();

  const TKVARNCleCalcul cle =
      TKVARNCleCalcul::Pour(FxMesureInfo ? FxMesureInfo->ID() : 0, site.Caracteristiques(), FValeurX, FValeurYFactRecherche);
  TKVARNLigneCourbe ligne;
  if (!courbes.Chercher(type, cle, ligne)) {
    a = TKVARNAppuiCourbe{};
    Kvarn::Framework::DevLog::Error(MessagePasDeCourbe(type));
    return;
  }

  a.MesureCourbeID = ligne.ID;
  a.PctAppuiUnitaire = ligne.Pourcentage;
  a.AppuiUnitaireMultX = ligne.MultipleX;
  a.AppuiUnitaireMultY = ligne.MultipleY;
  const bool bonifie = site.EstBonifie();
  a.NiveauAppui = bonifie ? ligne.NiveauAppuiBonifie : ligne.NiveauAppui;
  a.AppuiFixe = (bonifie ? ligne.AppuiFixeBonifie : ligne.AppuiFixe) * ligne.Pourcentage / 100.0;
  a.NiveauAppuiUnitaire = bonifie ? ligne.AppuiUnitaireBonifie : ligne.AppuiUnitaire;

  // Left to right, as the formula reads, every step in extended precision.
  std::array<long double, 2> valeurs{};
  for (std::size_t k = 0; k < valeurs.size(); ++k) {
    long double v = static_cast<long double>(FValeurX) * ligne.ValeurM[k] +
                    static_cast<long double>(ligne.ValeurB[k]) * FValeurYFactRecherche;
    for (double facteur : {FValeurY, FValeurZ, FValeurS, FValeurK_Gain, FValeurP_Gain, FValeurN_Gain}) v *= facteur;
    valeurs[k] = std::trunc(v + 0.0001L);
  }
  StockerEconomies(type, valeurs);
}

// Stores the truncated savings of one curve kind, [Electrique] then
// [Admissible]; a negative one becomes 0 and is logged.
void TKVARNMesureImplantee::StockerEconomies(TKVARNTypeCourbe type, const std::array<long double, 2>& valeurs) {
  for (std::size_t k = 0; k < valeurs.size(); ++k) {
    long double v = valeurs[k];
    if (type == TKVARNTypeCourbe::Energie &&
        !(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()))
      throw EKVARNRangeError();
    if (v < 0) {
      Kvarn::Framework::DevLog::Error(MessageNegatif(type));
      v = 0;
    }
    const double economie = v == 0 ? 0.0 : static_cast<double>(v);  // never -0
    switch (type) {
      case TKVARNTypeCourbe::Energie: FEnergieEcono[k] = static_cast<int>(v); break;
      case TKVARNTypeCourbe::Puissance: FPuissanceEcono[k] = economie; break;
      case TKVARNTypeCourbe::PuissanceGDP: FPuissanceGDPEcono[k] = economie; break;
    }
  }
}

int TKVARNMesureImplantee::GetEnergieEconomie(TKVARNTypeEconomie t) const { return Compte() ? FEnergieEcono[Idx(t)] : 0; }
double TKVARNMesureImplantee::GetPuissanceEconomie(TKVARNTypeEconomie t) const {
  return Compte() ? FPuissanceEcono[Idx(t)] : 0.0;
}
double TKVARNMesureImplantee::GetPuissanceGDPEconomie(TKVARNTypeEconomie t) const {
  return Compte() ? FPuissanceGDPEcono[Idx(t)] : 0.0;
}

double TKVARNMesureImplantee::NiveauAppuiGain(TKVARNTypeCourbe type) const {
  if (!Compte()) return 0.0;
  double niveau = Appui(type).NiveauAppui;
  for (double facteur : {FValeurK_Dollars, FValeurP_Dollars, FValeurN_Dollars})
    if (niveau > 0 && FacteurApplicable(facteur)) niveau *= facteur;
  return niveau;
}

double TKVARNMesureImplantee::GetNiveauAppuiGainEnergie() const { return NiveauAppuiGain(TKVARNTypeCourbe::Energie); }
double TKVARNMesureImplantee::GetNiveauAppuiGainPuissance() const { return NiveauAppuiGain(TKVARNTypeCourbe::Puissance); }
double TKVARNMesureImplantee::GetNiveauAppuiGainPuissanceGDP() const {
  return NiveauAppuiGain(TKVARNTypeCourbe::PuissanceGDP);
}

double TKVARNMesureImplantee::MontantAppui(TKVARNTypeCourbe type, double economieAdmissible) const {
  if (!Compte()) return 0.0;
  return ArrondiCent(economieAdmissible * NiveauAppuiGain(type));
}

double TKVARNMesureImplantee::GetEnergieAppui() const {
  return MontantAppui(TKVARNTypeCourbe::Energie, FEnergieEcono[Idx(TKVARNTypeEconomie::Admissible)]);
}
double TKVARNMesureImplantee::GetPuissanceAppui() const {
  return MontantAppui(TKVARNTypeCourbe::Puissance, FPuissanceEcono[Idx(TKVARNTypeEconomie::Admissible)]);
}
double TKVARNMesureImplantee::GetPuissanceGDPAppui() const {
  return MontantAppui(TKVARNTypeCourbe::PuissanceGDP, FPuissanceGDPEcono[Idx(TKVARNTypeEconomie::Admissible)]);
}

double TKVARNMesureImplantee::UnitaireAppui(TKVARNTypeCourbe type) const {
  if (!Compte()) return 0.0;
  const TKVARNAppuiCourbe& a = Appui(type);
  double valeur = 0.0;
  if (a.NiveauAppuiUnitaire > 0) {
    const double multiple = (a.AppuiUnitaireMultX ? FValeurX : 1.0) * (a.AppuiUnitaireMultY ? FValeurY : 1.0);
    // Written only when it changes: a total read again leaves the line clean.
    if (FAppuiUnitaireMultiple[Ix(type)] != multiple) FAppuiUnitaireMultiple[Ix(type)] = multiple;
    valeur = a.NiveauAppuiUnitaire * multiple * a.PctAppuiUnitaire / 100.0;
  }
  if (valeur > 0 && FacteurApplicable(FValeurK_Dollars)) valeur *= FValeurK_Dollars;
  return valeur;
}

double TKVARNMesureImplantee::GetUnitaireAppuiEnergie() const { return UnitaireAppui(TKVARNTypeCourbe::Energie); }
double TKVARNMesureImplantee::GetUnitaireAppuiPuissance() const { return UnitaireAppui(TKVARNTypeCourbe::Puissance); }
double TKVARNMesureImplantee::GetUnitaireAppuiPuissanceGDP() const {
  return UnitaireAppui(TKVARNTypeCourbe::PuissanceGDP);
}

double TKVARNMesureImplantee::GetUnitaireAppui() const {
  return TronqueCent(GetUnitaireAppuiEnergie() + GetUnitaireAppuiPuissance());
}

double TKVARNMesureImplantee::GetFixeAppui() const {
  if (!Compte()) return 0.0;
  const double energie = Appui(TKVARNTypeCourbe::Energie).AppuiFixe;
  const double puissance = Appui(TKVARNTypeCourbe::Puissance).AppuiFixe;
  return std::trunc((energie > 0 ? energie : 0.0) + (puissance > 0 ? puissance : 0.0));
}

double TKVARNMesureImplantee::GetAppuiTotal() const {
  return GetPuissanceAppui() + GetEnergieAppui() + GetPuissanceGDPAppui() + GetUnitaireAppui() + GetFixeAppui();
}

double TKVARNMesureImplantee::GetEnergieAppuiTotal() const { return GetEnergieAppui() + GetUnitaireAppuiEnergie(); }
double TKVARNMesureImplantee::GetPuissanceAppuiTotal() const { return GetPuissanceAppui() + GetUnitaireAppuiPuissance(); }
double TKVARNMesureImplantee::GetPuissanceGDPAppuiTotal() const {
  return GetPuissanceGDPAppui() + GetUnitaireAppuiPuissanceGDP();
}

}  // namespace Kvarn::Model
