#pragma once

#include "ARNDictionary.h"
#include "ARNEnums.h"
#include "SortedEnumerator.h"
#include "VeskSettings.h"

#include <QString>

namespace Kvarn::inline Model {

// The small reference items read once from the reference database and held
// by the application object in dictionaries keyed by their database id. They
// never change after loading; projects refer to them and never own them.

class TKVARNFournisseurElectricite {
public:
  TKVARNFournisseurElectricite(int dbid, QString nom, bool estKV, int ordre)
      : FDBID(dbid), FNom(std::move(nom)), FEstKV(estKV), FOrdre(ordre) {}

  int DBID() const { return FDBID; }
  const QString& Nom() const { return FNom; }
  /// The supplier is the maker.
  bool EstKV() const { return FEstKV; }
  int Ordre() const { return FOrdre; }

private:
  int FDBID;
  QString FNom;
  bool FEstKV;
  int FOrdre;
};

/// The shape shared by roles and participation options: an id, a
/// description, a side flag and an order number.
class TKVARNElementInterne {
public:
  TKVARNElementInterne(int dbid, QString description, bool estInterne, int ordre)
      : FDBID(dbid), FDescription(std::move(description)), FEstInterne(estInterne), FOrdre(ordre) {}

  int DBID() const { return FDBID; }
  const QString& Description() const { return FDescription; }
  bool EstInterne() const { return FEstInterne; }
  int Ordre() const { return FOrdre; }

private:
  int FDBID;
  QString FDescription;
  bool FEstInterne;
  int FOrdre;
};

/// Role of a person responsible; id 1 is the internal role, id 2 the
/// external one. `EstInterne`: the role belongs to the participant's side.
class TKVARNRoleResponsable : public TKVARNElementInterne {
public:
  using TKVARNElementInterne::TKVARNElementInterne;
};

/// Participation option: 1 the client alone, 2 the client with a partner, 3
/// an aggregator. `EstInterne`: the option involves no external partner.
class TKVARNOptionParticipation : public TKVARNElementInterne {
public:
  using TKVARNElementInterne::TKVARNElementInterne;

  bool EstClientSeul() const { return DBID() == 1; }
  bool EstClientAvecPartenaire() const { return DBID() == 2; }
  bool EstAgregateur() const { return DBID() == 3; }
  bool EstAdmissibleRenumerationIncitative() const { return DBID() == 2 || DBID() == 3; }
};

/// The address of the business registry's page on the enterprise number,
/// shown in the task help of identification kind 1.
extern const Kvarn::Framework::TVeskSetting kRegistraireEntreprisesNEQUrl;

/// Kind of participant identification: 1 the enterprise number (NEQ), 2 the
/// sales-tax number (TVQ), 3 another identification. Its input mask, check
/// and messages go by id; any other id has empty texts, requires no number
/// and accepts none.
class TKVARNIdentificationParticipant {
public:
  TKVARNIdentificationParticipant(int dbid, QString description, bool valideARN, bool valideAgricole,
                                  int ordre)
      : FDBID(dbid),
        FDescription(std::move(description)),
        FValidARN(valideARN),
        FValidAgricole(valideAgricole),
        FOrdre(ordre) {}

  int DBID() const { return FDBID; }
  const QString& Description() const { return FDescription; }
  /// Offered in the general programme.
  bool EstValideARN() const { return FValidARN; }
  /// Offered in the agricultural programme.
  bool EstValideAgricole() const { return FValidAgricole; }
  int Ordre() const { return FOrdre; }

  /// The regular expression of the input mask.
  QString GetMaskEdit() const;
  QString GetErrorFormatMessage() const;
  QString GetErrorValidationMessage() const;
  bool IsValid(QStringView sNoIdentification) const;
  bool RequireNoIdentification() const;
  QString GetAideALaTache() const;

private:
  int FDBID;
  QString FDescription;
  bool FValidARN;
  bool FValidAgricole;
  int FOrdre;
};

/// A condition that catalogue measures require or activate.
class TKVARNCondition {
public:
  TKVARNCondition(int dbid, QString description) : FDBID(dbid), FDescription(std::move(description)) {}

  int DBID() const { return FDBID; }
  const QString& Description() const { return FDescription; }

private:
  int FDBID;
  QString FDescription;
};

/// The columns of one value of a choice list.
struct TKVARNListeChoixValeurDonnees {
  int ID = 0;
  int Ordre = 0;
  QString Description;
  double WizValeurMax = 0.0;
  bool ActifBE = false;
  bool ActifNB = false;
  double ValeurBE = 0.0;
  double ValeurNB = 0.0;
  bool Actif2BE = false;
  bool Actif2NB = false;
  double Valeur2BE = 0.0;
  double Valeur2NB = 0.0;
};

/// One value of a choice list, with its value and visibility for each
/// building nature and an optional second value.
class TKVARNListeChoixValeur {
public:
  explicit TKVARNListeChoixValeur(TKVARNListeChoixValeurDonnees donnees) : F(std::move(donnees)) {}

  int ID() const { return F.ID; }
  int Ordre() const { return F.Ordre; }
  const QString& Description() const { return F.Description; }
  double WizValeurMax() const { return F.WizValeurMax; }
  bool ActifBE() const { return F.ActifBE; }
  bool ActifNB() const { return F.ActifNB; }
  double ValeurBE() const { return F.ValeurBE; }
  double ValeurNB() const { return F.ValeurNB; }
  bool Actif2BE() const { return F.Actif2BE; }
  bool Actif2NB() const { return F.Actif2NB; }
  double Valeur2BE() const { return F.Valeur2BE; }
  double Valeur2NB() const { return F.Valeur2NB; }

  /// Whether the value is offered for `aNature`; a nature other than 1 and 2
  /// raises EKVARNAssertionFailed("Nature non définie").
  bool VisibleNature(TKVARNNature aNature) const;
  /// The value for `aNature`; "non actif !" when it is not offered for it,
  /// "Nature non définie" for a nature other than 1 and 2.
  double Valeur(TKVARNNature aNature) const;
  /// The second value for `aNature`, 1.0 when it does not apply.
  double Valeur2(TKVARNNature aNature) const;

private:
  TKVARNListeChoixValeurDonnees F;
};

/// A choice list, owning its values keyed by value id.
class TKVARNListeChoix {
public:
  TKVARNListeChoix(int dbid, QString code) : FDBID(dbid), FCode(std::move(code)) {}

  int DBID() const { return FDBID; }
  const QString& Code() const { return FCode; }
  TKVARNObjectDict<TKVARNListeChoixValeur>& ListeChoix() { return FListeChoix; }
  const TKVARNObjectDict<TKVARNListeChoixValeur>& ListeChoix() const { return FListeChoix; }

  /// Among the values visible for `nature`, the one whose WizValeurMax is the
  /// smallest strictly above `wizValue` (the first added among equal
  /// maxima); nullptr when none.
  const TKVARNListeChoixValeur* WizFindMatchingValue(double wizValue, TKVARNNature nature) const;

private:
  TKVARNObjectDict<TKVARNListeChoixValeur> FListeChoix;
  int FDBID;
  QString FCode;
};

// The dictionaries of the application object. Their enumerators list the
// items by order number, then by name or description without regard to case
// or accents.

using TKVARNFournisseurElectriciteEnumerator = TKVARNSortedEnumerator<const TKVARNFournisseurElectricite>;
using TKVARNRoleResponsableEnumerator = TKVARNSortedEnumerator<const TKVARNRoleResponsable>;
using TKVARNOptionParticipationEnumerator = TKVARNSortedEnumerator<const TKVARNOptionParticipation>;
using TKVARNIdentificationParticipantEnumerator = TKVARNSortedEnumerator<const TKVARNIdentificationParticipant>;

class TKVARNFournisseurElectriciteDict : public TKVARNObjectDict<TKVARNFournisseurElectricite> {
public:
  /// A new building has no supplier: nullptr.
  const TKVARNFournisseurElectricite* ChoixParDefaut() const { return nullptr; }
  /// The first supplier added whose name equals `sNom` without regard to
  /// case (accents count); nullptr when none.
  const TKVARNFournisseurElectricite* FindByName(QStringView sNom) const;
  TKVARNFournisseurElectricite& AddFournisseurElectricite(int aDBID, const QString& nom, bool estKV, int aOrdre);
  TKVARNFournisseurElectriciteEnumerator GetEnumerator() const;
};

class TKVARNRoleResponsableDict : public TKVARNObjectDict<TKVARNRoleResponsable> {
public:
  /// The roles of id 1 and 2; EKVARNItemNotFound when absent.
  const TKVARNRoleResponsable& ResponsableInterne() const { return Items(1); }
  const TKVARNRoleResponsable& ResponsableExterne() const { return Items(2); }
  /// A new person responsible has no role: nullptr.
  const TKVARNRoleResponsable* ChoixParDefaut() const { return nullptr; }
  /// The first role added whose description equals `sDescription` without
  /// regard to case (accents count); nullptr when none.
  const TKVARNRoleResponsable* FindByDescription(QStringView sDescription) const;
  TKVARNRoleResponsable& AddRoleResponsable(int aDBID, const QString& description, bool estInterne, int aOrdre);
  TKVARNRoleResponsableEnumerator GetEnumerator() const;
};

class TKVARNOptionParticipationDict : public TKVARNObjectDict<TKVARNOptionParticipation> {
public:
  /// The option of id 1; EKVARNItemNotFound when absent.
  const TKVARNOptionParticipation& ChoixParDefaut() const { return Items(1); }
  TKVARNOptionParticipation& AddOptionParticipation(int aDBID, const QString& description, bool estInterne,
                                                    int aOrdre);
  TKVARNOptionParticipationEnumerator GetEnumerator() const;
};

class TKVARNIdentificationParticipantDict : public TKVARNObjectDict<TKVARNIdentificationParticipant> {
public:
  /// The kind of id 1; EKVARNItemNotFound when absent.
  const TKVARNIdentificationParticipant& ChoixParDefaut() const { return Items(1); }
  TKVARNIdentificationParticipant& AddIdentificationParticipant(int aDBID, const QString& aDescription,
                                                                bool valideArn, bool valideAgricole, int aOrdre);
  TKVARNIdentificationParticipantEnumerator GetEnumerator() const;
};

class TKVARNListeChoixDict : public TKVARNObjectDict<TKVARNListeChoix> {};
class TKVARNConditionDict : public TKVARNObjectDict<TKVARNCondition> {};

}  // namespace Kvarn::Model
