#pragma once

// What the measure wizard's input page reads from a product lookup when it
// creates the measure: the lighting-product lookup (IDLCModeleWiz) and the
// heat-pump lookup (IESModeleWiz). The lookup pages own the objects; the
// input page only reads them, once, when the measure is created, and keeps
// what it copied in the measure.

#include <QDateTime>
#include <QString>

namespace Kvarn::inline Ui {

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

}  // namespace Kvarn::Ui
