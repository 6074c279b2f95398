#pragma once

// What a new measure takes from a product lookup: the lighting-product
// lookup (IDLCModeleWiz) and the heat-pump lookup (IESModeleWiz). The
// measure wizard's lookup pages own the objects; the measure reads them
// once, when it is created (CopierRecherches), and keeps what it copied.

#include "ReferenceItems.h"

#include <QDateTime>
#include <QString>

namespace Kvarn::inline Model {

class TKVARNBatiment;
class TKVARNMesureImplantee;

/// A lighting-product lookup.
class IDLCModeleWiz {
public:
  virtual ~IDLCModeleWiz() = default;

  /// The product code looked up.
  virtual QString GetProductID() const = 0;
  /// A works start date was needed to choose the measure.
  virtual bool GetDateDebutTravauxRequise() const = 0;
  /// The works start date given; null until given.
  virtual QDateTime GetDateDebutTravaux() const = 0;
  /// The service's answer as text.
  virtual QString GetJSON() const = 0;
  virtual QString GetFabricant() const = 0;
  virtual QString GetMarque() const = 0;
  /// The model number.
  virtual QString GetModele() const = 0;
  /// The reported light output, in lumens.
  virtual double GetFlux() const = 0;
  /// The catalogue measure chosen for the product (0 none, negative: why none).
  virtual int GetMesureID() const = 0;
  /// The name of that catalogue measure.
  virtual QString GetMesureSuggeree() const = 0;
  /// The user accepts the chosen measure.
  virtual bool GetMesureSuggereeAcceptee() const = 0;
  virtual QString GetNoteJustificative() const = 0;
  /// A catalogue measure was chosen (GetMesureID above 0).
  virtual bool IsMeasureFound() const = 0;
  /// The service did not answer.
  virtual bool GetDLCDown() const = 0;
};

/// A heat-pump lookup.
class IESModeleWiz {
public:
  virtual ~IESModeleWiz() = default;

  /// The identifier looked up.
  virtual QString GetUniqueID() const = 0;
  /// The answering dataset's text.
  virtual QString GetJSON() const = 0;
  /// The outdoor unit's brand name and model number.
  virtual QString GetMarque() const = 0;
  virtual QString GetModele() const = 0;
  /// In Btu/h; 0 when the answer gives none.
  virtual double GetCoolingCapacity() const = 0;
  virtual double GetHeatingCapacity() const = 0;
  /// The catalogue measure chosen for the model (0 none, -99 not offered).
  virtual int GetMesureID() const = 0;
  /// The name of the dataset that answered: "Ducted Heat Pumps" or "Mini-Split".
  virtual QString GetReponseFrom() const = 0;
  /// The model is marked cold-climate.
  virtual bool GetColdClimate() const = 0;
};

/// The X input types that take the light output a lighting lookup found:
/// as the value, or as the choice whose range holds it.
inline constexpr int kTypeSaisiXFluxLumineux = 6;
inline constexpr int kTypeSaisiXChoixFluxLumineux = 25;

/// Gives the new measure `mesure` what the lookups found: the lighting
/// lookup `dlc` when there is one, else the heat-pump lookup `es` (either
/// may be null). When the user accepts the lighting lookup's measure, its
/// light output fills X by the measure's X input type, a choice of `listes`
/// picked for the nature of `site`, the first chosen building (null: no
/// choice picked, and none is when no value matches).
void CopierRecherches(TKVARNMesureImplantee& mesure, const IDLCModeleWiz* dlc, const IESModeleWiz* es,
                      const TKVARNBatiment* site, const TKVARNListeChoixDict& listes);

}  // namespace Kvarn::Model
