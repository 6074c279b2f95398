#pragma once

#include "ARNDictionary.h"
#include "ARNEnums.h"
#include "ARNTypes.h"
#include "CurveExistence.h"
#include "SortedEnumerator.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace Kvarn::inline Model {

class TKVARNFamilleMesureInfo;
class TKVARNFamilleMesureList;
class TKVARNMesureInfo;
class TKVARNMesureList;

/// The separator of family paths: a blank, an en dash and a blank.
inline const QString kSeparateurFamille = QStringLiteral(" \u2013 ");

using TKVARNCategorieMesureEnumerator = TKVARNSortedEnumerator<TKVARNFamilleMesureInfo>;
using TKVARNMesureListEnumerator = TKVARNSortedEnumerator<TKVARNMesureInfo>;

/// The condition ids that a catalogue measure requires or activates. The
/// loader stores True for each; membership is what counts.
class TKVARNConditionIDDict {
public:
  /// EKVARNDuplicate when `conditionID` is already there.
  void Add(int conditionID, bool value = true);
  bool ContainsKey(int conditionID) const { return FItems.contains(conditionID); }
  int Count() const { return static_cast<int>(FItems.size()); }
  /// The ids in ascending order.
  std::vector<int> Keys() const;

private:
  std::map<int, bool> FItems;
};

/// The catalogue measures of one family by id; the family owns them.
class TKVARNMesureList : public TKVARNObjectDict<TKVARNMesureInfo> {
public:
  TKVARNMesureList(TKVARNFamilleMesureInfo& famille, TKVZEPDictionnaryType type)
      : TKVARNObjectDict(type), FxFamille(famille) {}

  TKVARNFamilleMesureInfo& Famille() const { return FxFamille; }
  /// By order number, then name without regard to case or accents.
  TKVARNMesureListEnumerator GetEnumerator() const;

private:
  TKVARNFamilleMesureInfo& FxFamille;
};

/// All measure families by id: the nodes of the catalogue tree. The parent
/// of a family is held as an id, so the tree needs no particular load order.
class TKVARNFamilleMesureList : public TKVARNObjectDict<TKVARNFamilleMesureInfo> {
public:
  explicit TKVARNFamilleMesureList(TKVZEPDictionnaryType type) : TKVARNObjectDict(type) {}

  /// The catalogue measure of `MesureID` in any family; nullptr when none.
  TKVARNMesureInfo* FindMesureByID(int MesureID) const;
  /// By order number, then name without regard to case or accents.
  TKVARNCategorieMesureEnumerator GetEnumerator() const;
};

/// What families and catalogue measures share: identity, order, name, help
/// topic and the availability in the measure wizard, which the application
/// computes.
class TKVARNElementCatalogue {
public:
  bool CurrentlyActive() const { return m_CurrentlyActive; }
  void SetCurrentlyActive(bool value) { m_CurrentlyActive = value; }
  int ID() const { return FID; }
  void SetID(int value) { FID = value; }
  int Ordre() const { return FOrdre; }
  void SetOrdre(int value) { FOrdre = value; }
  const QString& Nom() const { return FNom; }
  void SetNom(const QString& value) { FNom = value; }
  int NoHelpTopic() const { return FNoHelpTopic; }
  void SetNoHelpTopic(int value) { FNoHelpTopic = value; }

private:
  bool m_CurrentlyActive = false;
  int FID = 0;
  int FOrdre = 0;
  QString FNom;
  int FNoHelpTopic = 0;
};

/// The product lookups a family may open (its AssistantNo): the lighting
/// products of the qualified list, the heat pumps of the product data.
inline constexpr int kAssistantDLC = 1;
inline constexpr int kAssistantEnergyStar = 2;

/// A measure family. A family whose parent id is 0 or below is a top-level
/// family.
class TKVARNFamilleMesureInfo : public TKVARNElementCatalogue {
public:
  explicit TKVARNFamilleMesureInfo(TKVARNFamilleMesureList& lst);
  ~TKVARNFamilleMesureInfo();

  TKVARNFamilleMesureInfo(const TKVARNFamilleMesureInfo&) = delete;
  TKVARNFamilleMesureInfo& operator=(const TKVARNFamilleMesureInfo&) = delete;

  /// Never filled from the catalogue: 0.
  int ValidationID() const { return FValidationID; }
  int ParentCatID() const { return FParentCatID; }
  void SetParentCatID(int value) { FParentCatID = value; }
  /// The product lookup that the family opens: kAssistantDLC,
  /// kAssistantEnergyStar, or none for any other number.
  int AssistantNo() const { return FAssistantNo; }
  void SetAssistantNo(int value) { FAssistantNo = value; }
  TKVARNMesureList& Mesures() { return FMesures; }
  const TKVARNMesureList& Mesures() const { return FMesures; }
  /// The dictionary that holds the family.
  TKVARNFamilleMesureList& SubCat() const { return FLst; }

  bool EstPremierNiveau() const { return FParentCatID <= 0; }
  /// The parent family; nullptr for a top-level family, EKVARNItemNotFound
  /// when the parent id is not in the dictionary.
  TKVARNFamilleMesureInfo* Parent() const;

  /// Whether the family or a descendant holds a measure for nature 1 or 2,
  /// as marked after loading; any other nature raises EKVARNRangeError.
  bool IsActifFor(TKVARNNature Nat) const;
  void SetActifFor(TKVARNNature Nat, bool value);
  /// Every measure of the family, whatever its availability.
  int MeasureAvailableCount() const { return FMesures.Count(); }

  /// The path from the top-level family down to this one, joined by
  /// kSeparateurFamille: "A – B – C".
  QString GetFamilleFullDesc() const;
  /// The path limited to this family and at most `nbLevel` - 1 ancestors;
  /// 1, 0 and below give the family's own name.
  QString GetFamilleNbLevelDesc(int nbLevel) const;
  /// The path without its top-level family; empty for a top-level family.
  QString GetFamilleFullSaufMainDesc() const;
  /// The name of the top-level family.
  QString GetFamilleMainDesc() const;

private:
  static int IndexNature(TKVARNNature Nat);

  int FValidationID = 0;
  int FParentCatID = 0;
  TKVARNMesureList FMesures;
  TKVARNFamilleMesureList& FLst;
  std::array<bool, 2> FTypeActif{};
  int FAssistantNo = 0;
};

/// One input of a catalogue measure (X, Y, Z, K, N, P or S).
template <typename Code>
struct TKVARNEntreeMesure {
  bool Actif = false;  // the input is asked
  Code TypeSaisiCODE{};
  int ListeChoixID = 0;  // 0: no choice list
  double ValeurMin = 0.0;
  double ValeurMax = 0.0;
};

/// A catalogue entry: a measure that a project may implement, with its
/// inputs, bounds and conditions.
class TKVARNMesureInfo : public TKVARNElementCatalogue {
public:
  explicit TKVARNMesureInfo(TKVARNMesureList& lst) : FLst(lst) {}

  TKVARNMesureInfo(const TKVARNMesureInfo&) = delete;
  TKVARNMesureInfo& operator=(const TKVARNMesureInfo&) = delete;

  /// The owning family's id as read from the catalogue row.
  int FamilleID() const { return FFamilleID; }
  void SetFamilleID(int value) { FFamilleID = value; }
  /// The measure this entry duplicates under another family; 0 or below
  /// when it is not a duplicate.
  int MesureCalculID() const { return FMesureCalculID; }
  void SetMesureCalculID(int value) { FMesureCalculID = value; }

  TKVARNEntreeMesure<TKVARNTypeSaisiX::TKVType>& X() { return FX; }
  const TKVARNEntreeMesure<TKVARNTypeSaisiX::TKVType>& X() const { return FX; }
  TKVARNEntreeMesure<TKVARNTypeSaisiY::TKVType>& Y() { return FY; }
  const TKVARNEntreeMesure<TKVARNTypeSaisiY::TKVType>& Y() const { return FY; }
  TKVARNEntreeMesure<TKVARNTypeSaisiZ::TKVType>& Z() { return FZ; }
  const TKVARNEntreeMesure<TKVARNTypeSaisiZ::TKVType>& Z() const { return FZ; }
  TKVARNEntreeMesure<TKVARNTypeSaisiK::TKVType>& K() { return FK; }
  const TKVARNEntreeMesure<TKVARNTypeSaisiK::TKVType>& K() const { return FK; }
  TKVARNEntreeMesure<TKVARNTypeSaisiN::TKVType>& N() { return FN; }
  const TKVARNEntreeMesure<TKVARNTypeSaisiN::TKVType>& N() const { return FN; }
  TKVARNEntreeMesure<TKVARNTypeSaisiP::TKVType>& P() { return FP; }
  const TKVARNEntreeMesure<TKVARNTypeSaisiP::TKVType>& P() const { return FP; }
  TKVARNEntreeMesure<TKVARNTypeSaisiS::TKVType>& S() { return FS; }
  const TKVARNEntreeMesure<TKVARNTypeSaisiS::TKVType>& S() const { return FS; }

  /// Not read from the catalogue: tma_Aucun.
  TKVARNModeAppui::TKVType AppuiModeCODE() const { return FAppuiModeCODE; }
  void SetAppuiModeCODE(TKVARNModeAppui::TKVType value) { FAppuiModeCODE = value; }
  /// Fixed support as currency, in ten-thousandths of a dollar; not read
  /// from the catalogue: 0.
  std::int64_t AppuiFixe() const { return FAppuiFixe; }
  void SetAppuiFixe(std::int64_t value) { FAppuiFixe = value; }

  /// Whether the additional field `numero` (1 to 12) of the measure wizard is
  /// asked; another number raises EKVARNRangeError.
  bool AActif(int numero) const;
  void SetAActif(int numero, bool value);

  /// Left out of the incentive remuneration.
  bool ExclusIncitatifAgricole() const { return FExclusIncitatifAgricole; }
  void SetExclusIncitatifAgricole(bool value) { FExclusIncitatifAgricole = value; }
  /// A building may hold the measure only once.
  bool DoublonInterdit() const { return FDoublonInterdit; }
  void SetDoublonInterdit(bool value) { FDoublonInterdit = value; }

  TKVARNConditionIDDict& ConditionsRequises() { return FConditionsRequises; }
  const TKVARNConditionIDDict& ConditionsRequises() const { return FConditionsRequises; }
  TKVARNConditionIDDict& ConditionsActivees() { return FConditionsActivees; }
  const TKVARNConditionIDDict& ConditionsActivees() const { return FConditionsActivees; }

  /// The list, and so the family, that holds the measure.
  TKVARNMesureList& Lst() const { return FLst; }
  TKVARNFamilleMesureInfo& Famille() const { return FLst.Famille(); }
  /// The owning family's name and id (from the list, not from FamilleID).
  QString FamilleMesureDesc() const;
  int FamilleMesureID() const;
  bool EstMesureDuplicat() const { return FMesureCalculID > 0; }

  /// The key of the curve tests for a building: the duplicated measure's id
  /// when this entry duplicates one, otherwise its own.
  TKVARNCleCourbe CleCourbe(const TKVARNCaracteristiquesSite& xSite) const;
  /// Offered for the building: always when additional field 4 is asked,
  /// otherwise when a curve exists for it, tried in the order energy, power,
  /// GDP power and fixed support, stopping at the first found.
  bool IsActifFor(const TKVARNCaracteristiquesSite& xSite, IKVARNCurveExistence& courbes) const;
  bool ExisteCourbeEnergie(const TKVARNCaracteristiquesSite& xSite, IKVARNCurveExistence& courbes) const;
  bool ExisteCourbePuissance(const TKVARNCaracteristiquesSite& xSite, IKVARNCurveExistence& courbes) const;
  bool ExisteCourbePuissanceGDP(const TKVARNCaracteristiquesSite& xSite, IKVARNCurveExistence& courbes) const;
  bool ExisteCourbeAppuiFixe(const TKVARNCaracteristiquesSite& xSite, IKVARNCurveExistence& courbes) const;

  /// Whether input S must be entered for a building of `source`: for the
  /// input types 1 to 3, only for a multi-source building; for any other
  /// type, whenever S is asked.
  bool EstRequisS(TKVARNSourceEnergie source) const;
  /// The horticultural lighting measures, catalogue ids 263 and 268.
  bool IsMesureHorticole() const { return ID() == 263 || ID() == 268; }

  QString GetFamilleFullDesc() const;
  QString GetFamilleMainDesc() const;
  QString GetFamilleNbLevelDesc(int nbLevel) const;
  QString GetFamilleFullSaufMainDesc() const;

private:
  int FFamilleID = 0;
  int FMesureCalculID = 0;
  TKVARNEntreeMesure<TKVARNTypeSaisiX::TKVType> FX;
  TKVARNEntreeMesure<TKVARNTypeSaisiY::TKVType> FY;
  TKVARNEntreeMesure<TKVARNTypeSaisiZ::TKVType> FZ;
  TKVARNEntreeMesure<TKVARNTypeSaisiK::TKVType> FK;
  TKVARNEntreeMesure<TKVARNTypeSaisiN::TKVType> FN;
  TKVARNEntreeMesure<TKVARNTypeSaisiP::TKVType> FP;
  TKVARNEntreeMesure<TKVARNTypeSaisiS::TKVType> FS;
  TKVARNModeAppui::TKVType FAppuiModeCODE = TKVARNModeAppui::TKVType::tma_Aucun;
  std::int64_t FAppuiFixe = 0;
  std::array<bool, 12> FAActif{};
  TKVARNMesureList& FLst;
  TKVARNConditionIDDict FConditionsRequises;
  TKVARNConditionIDDict FConditionsActivees;
  bool FExclusIncitatifAgricole = false;
  bool FDoublonInterdit = false;
};

/// The sort key of an implemented measure: its catalogue measure's full
/// family path immediately followed by its name, without regard to case or
/// accents. A measure without a catalogue entry (its id was not in the
/// reference data) has no place among the others; it sorts after them.
struct TKVARNCleMesureImplantee {
  bool SansCatalogue = true;
  QByteArray Texte;

  static TKVARNCleMesureImplantee De(const TKVARNMesureInfo* mesureInfo);
  friend bool operator<(const TKVARNCleMesureImplantee& a, const TKVARNCleMesureImplantee& b) {
    if (a.SansCatalogue != b.SansCatalogue) return b.SansCatalogue;
    return a.Texte < b.Texte;
  }
};

/// The enumerator of the implemented measures of a building.
template <typename TMesureImplantee>
using TKVARNMesureImplanteeListEnumerator = TKVARNSortedEnumerator<TMesureImplantee>;

/// Sorts the implemented measures of `mesures` (a range of raw or smart
/// pointers to TMesureImplantee, whose `MesureInfo()` gives its catalogue
/// measure or nullptr) by family path and name.
template <typename TMesureImplantee, typename Range>
TKVARNMesureImplanteeListEnumerator<TMesureImplantee> TrierMesuresImplantees(const Range& mesures) {
  return TrierSnapshot<TMesureImplantee>(
      mesures, [](const TMesureImplantee& m) { return TKVARNCleMesureImplantee::De(m.MesureInfo()); });
}

}  // namespace Kvarn::Model
