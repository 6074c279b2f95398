/*
 * Stands in for the two product lookups with plain values: a test sets the public fields, then
 * hands the object to code that takes the interface. The getters read the field at the moment of
 * the call, so a change made between two calls shows in the next one. No field is checked against
 * another, so the test itself must keep a combination coherent.
 */
#pragma once

// Product lookups whose answers a test sets field by field.

#include "ARNModeleWiz.h"

namespace Kvarn::Testing {

struct FakeDLCModeleWiz final : IDLCModeleWiz {
  QString productID;
  bool dateRequise = false;
  // Null until set, whatever dateRequise says: requiring a date does not supply one.
  QDateTime dateDebut;
  QString json;
  QString fabricant;
  QString marque;
  QString modele;
  double flux = 0;
  int mesureID = 0;
  QString mesureSuggeree;
  bool acceptee = true;
  QString note;
  bool dlcDown = false;

  QString GetProductID() const override { return productID; }
  bool GetDateDebutTravauxRequise() const override { return dateRequise; }
  QDateTime GetDateDebutTravaux() const override { return dateDebut; }
  QString GetJSON() const override { return json; }
  QString GetFabricant() const override { return fabricant; }
  QString GetMarque() const override { return marque; }
  QString GetModele() const override { return modele; }
  double GetFlux() const override { return flux; }
  int GetMesureID() const override { return mesureID; }
  QString GetMesureSuggeree() const override { return mesureSuggeree; }
  bool GetMesureSuggereeAcceptee() const override { return acceptee; }
  QString GetNoteJustificative() const override { return note; }
  // Derived from mesureID, with no field of its own: the default 0 and negative numbers mean no
  // measure, 7 means one was found.
  bool IsMeasureFound() const override { return mesureID > 0; }
  bool GetDLCDown() const override { return dlcDown; }
};

struct FakeESModeleWiz final : IESModeleWiz {
  QString uniqueID;
  QString json;
  QString marque;
  QString modele;
  double cooling = 0;
  double heating = 0;
  int mesureID = 0;
  QString reponseFrom;
  bool coldClimate = false;

  QString GetUniqueID() const override { return uniqueID; }
  QString GetJSON() const override { return json; }
  QString GetMarque() const override { return marque; }
  QString GetModele() const override { return modele; }
  double GetCoolingCapacity() const override { return cooling; }
  double GetHeatingCapacity() const override { return heating; }
  int GetMesureID() const override { return mesureID; }
  QString GetReponseFrom() const override { return reponseFrom; }
  bool GetColdClimate() const override { return coldClimate; }
};

}  // namespace Kvarn::Testing
