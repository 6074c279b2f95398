/*
 * Keeps the captions in two macro lists that apply a macro X, supplied by the user of the list, to
 * each entry, so that declarations, definitions, registration and the unit lookup all come from
 * one place. Below, the lists become extern declarations; VelorCaptions.cpp expands them into the
 * objects and their registration table, and VelorLocalizer.cpp expands the unit list into an array
 * indexed by the kind of quantity. At run time a caption is known by its address, which leads to
 * its name and from there to its text in a language. The name is also what a saved XML file
 * stores, so renaming an entry cuts it off from texts saved earlier.
 */
#pragma once

#include "VelorLocalizer.h"

// The caption table: every caption with its name and built-in French text,
// registered with the process-wide localiser while the program starts.

// The unit captions, one line per kind of quantity in the order of
// TKVMeasuringUnitsType: the kind's name without "kmut", the metric text and
// the imperial text. They are named "zStrUnit_<kind>_SI" and "_IP".
#define VELOR_UNIT_CAPTIONS(X)                                           \
  X(ChaleurparOccupant, u"W / occupant", u"BTU/h / occupant")            \
  X(ConductiviteThermique, u"W/m²-°C", u"BTU/h-pi²-°F")                  \
  X(ConductiviteThermiquePerimetrique, u"W/m-°C", u"BTU/h-pi-°F")        \
  X(Consommation, u"kWh", u"kWh")                                        \
  X(ConsommationSpecifique, u"kWh/m²", u"kWh/pi²")                       \
  X(CoutauVolume, u"$/m3", u"$/pi3")                                     \
  X(CoutauVolumeGazNaturel, u"$/m³", u"$/m³")                            \
  X(CoutauVolumeMazout, u"$/litre", u"$/litre")                          \
  X(CoutauVolumePropane, u"$/litre", u"$/litre")                         \
  X(DebitdAir, u"l/s", u"PCM")                                           \
  X(DebitdInfiltration, u"l/s /m² de mur extérieur", u"PCM/pi² de mur extérieur") \
  X(DebitparOccupant, u"l/s / occupant", u"PCM / occupant")              \
  X(DebitSpecifique, u"l/s /m²", u"PCM/pi²")                             \
  X(DensitedeChargeElectrique, u"W/m²", u"W/pi²")                        \
  X(DensitedeChargeThermique, u"W/m²", u"BTU/h / pi²")                   \
  X(DensitedOccupation, u"m² / occupant", u"pi² / occupant")             \
  X(Distance, u"m", u"pi")                                               \
  X(Pression, u"kPa", u"pouces d'eau")                                   \
  X(PuissanceElectrique, u"kW", u"kW")                                   \
  X(PuissanceElectriqueLineaire, u"W/m", u"W/pi")                        \
  X(PuissanceThermique, u"kW", u"BTU/h")                                 \
  X(Rendement, u"%", u"%")                                               \
  X(RendementEnergetique, u"EER", u"EER")                                \
  X(ResitanceThermique, u"RSI", u"R")                                    \
  X(Superficie, u"m²", u"pi²")                                           \
  X(Temperature, u"°C", u"°F")                                           \
  X(Volume, u"m3", u"pi3")                                               \
  X(VolumeGazNaturel, u"m³", u"m³")                                      \
  X(VolumeMazout, u"l", u"l")                                            \
  X(VolumePropane, u"l", u"l")

// The other captions: name and built-in text.
#define VELOR_CAPTIONS(X)                                                               \
  X(STRBeta, u"bêta 2")                                                                 \
  X(STRMsgConf_ReinitialiserValeurDefaut, u"Réinitialiser à la valeur par défaut ?")    \
  X(zSTRMoisJan, u"janvier")                                                            \
  X(zSTRMoisFev, u"février")                                                            \
  X(zSTRMoisMar, u"mars")                                                               \
  X(zSTRMoisAvr, u"avril")                                                              \
  X(zSTRMoisMai, u"mai")                                                                \
  X(zSTRMoisJui, u"juin")                                                               \
  X(zSTRMoisJul, u"juillet")                                                            \
  X(zSTRMoisAou, u"août")                                                               \
  X(zSTRMoisSep, u"septembre")                                                          \
  X(zSTRMoisOct, u"octobre")                                                            \
  X(zSTRMoisNov, u"novembre")                                                           \
  X(zSTRMoisDec, u"décembre")                                                           \
  X(zSTRMoisJanShort, u"jan")                                                           \
  X(zSTRMoisFevShort, u"fév")                                                           \
  X(zSTRMoisMarShort, u"mars")                                                          \
  X(zSTRMoisAvrShort, u"avr")                                                           \
  X(zSTRMoisMaiShort, u"mai")                                                           \
  X(zSTRMoisJuiShort, u"juin")                                                          \
  X(zSTRMoisJulShort, u"jui")                                                           \
  X(zSTRMoisAouShort, u"août")                                                          \
  X(zSTRMoisSepShort, u"sep")                                                           \
  X(zSTRMoisOctShort, u"oct")                                                           \
  X(zSTRMoisNovShort, u"nov")                                                           \
  X(zSTRMoisDecShort, u"déc")                                                           \
  X(zSTRMois, u"Mois")                                                                  \
  X(zStrUnit_Dollards, u"$")                                                            \
  X(zStrUnitPiedCarre, u"pi²")                                                          \
  X(zSTRUnitsFormat, u"[%s]")                                                           \
  X(zSTRUnitDegF, u"°F")                                                                \
  X(zSTRUnitOffOn, u"0 ou 1")                                                           \
  X(zSTRUnitPercent, u"%")                                                              \
  X(zSTRUnitPied, u"pi")                                                                \
  X(zSTRFmtStrAStr, u"%s au %s")                                                        \
  X(zSTRFmtDuStrAuStr, u"du %s au %s")                                                  \
  X(zSTRImpressionAct, u"Impression...")                                                \
  X(zSTRImpression, u"Impression")                                                      \
  X(zSTREdition, u"Édition")                                                            \
  X(zSTRFont, u"Police")                                                                \
  X(zSTRStrNonDisponible, u"N/D")                                                       \
  X(zSTROui, u"oui")                                                                    \
  X(zSTRNon, u"non")                                                                    \
  X(zSTRDayLun, u"lundi")                                                               \
  X(zSTRDayMar, u"mardi")                                                               \
  X(zSTRDayMer, u"mercredi")                                                            \
  X(zSTRDayJeu, u"jeudi")                                                               \
  X(zSTRDayVen, u"vendredi")                                                            \
  X(zSTRDaySam, u"samedi")                                                              \
  X(zSTRDayDim, u"dimanche")                                                            \
  X(zSTRDayFerie, u"férié")                                                             \
  X(zSTRPointCardinalNord, u"Nord")                                                     \
  X(zSTRPointCardinalSud, u"Sud")                                                       \
  X(zSTRPointCardinalEst, u"Est")                                                       \
  X(zSTRPointCardinalOuest, u"Ouest")                                                   \
  X(zSTRPointCardinalNordEst, u"Nord-Est")                                              \
  X(zSTRPointCardinalSudEst, u"Sud-Est")                                                \
  X(zSTRPointCardinalSudOuest, u"Sud-Ouest")                                            \
  X(zSTRPointCardinalNordOuest, u"Nord-Ouest")                                          \
  X(zSTRScheduleTypeTolvaOccupation, u"Occupation")                                     \
  X(zSTRScheduleTypeTolvaEclairage, u"Éclairage")                                       \
  X(zSTRScheduleTypeTolvaChargesAuxPrises, u"Charges aux prises")                       \
  X(zSTRScheduleTypeTolvaProcedes, u"Procédés")                                         \
  X(zSTRScheduleTypeTolvaVentilation, u"Ventilation")                                   \
  X(zSTRScheduleTypeTolvaPointConsigneClimatisation, u"Point de consigne climatisation") \
  X(zSTRScheduleTypeTolvaPointConsigneChauffage, u"Point de consigne chauffage")        \
  X(zSTRScheduleTypeTolvaDisponibiliteAirNeuf, u"Disponibilité air neuf")               \
  X(zSTRScheduleTypeTolvaEauChaudeSanitaire, u"Eau chaude sanitaire")                   \
  X(String1, u"N/D")                                                                    \
  X(String11, u"à")                                                                     \
  X(String12, u"m³")                                                                    \
  X(String13, u"(m³)")                                                                  \
  X(String14, u"(l)")                                                                   \
  X(String15, u"(°C)")                                                                  \
  X(String18, u"N.D.")                                                                  \
  X(STRTraitementEnCours, u"Traitement en cours")                                       \
  X(STRUnInstant, u"Un instant s.v.p...")

namespace Kvarn::inline Framework::Captions {

// extern is essential: a namespace-scope const otherwise has internal linkage, and the uses in
// other source files would not refer to the single object that VelorCaptions.cpp defines and
// registers. The localiser looks captions up by address, so a second object with the same text
// would raise "Item not found". The text is dropped here: X(zSTRMoisJan, u"janvier") becomes just
// "extern const TVelorCaption zSTRMoisJan;". The semicolon belongs to the macro because the lists
// have none. One new line in the list is enough to declare, define and register a caption.
#define VELOR_DECLARE_CAPTION(name, text) extern const TVelorCaption name;
// Builds two names from the kind by token pasting: Distance gives zStrUnit_Distance_SI, whose text
// is "m", and zStrUnit_Distance_IP, whose text is "pi". The kind therefore has to be usable inside
// an identifier, and code that names a unit caption must spell it exactly as the list does. Both
// captions exist even where the two texts are equal, as for Rendement with "%" twice, so the
// lookup by units mode needs no special case and either text can be translated on its own.
#define VELOR_DECLARE_UNIT_CAPTIONS(kind, metric, imperial) \
  extern const TVelorCaption zStrUnit_##kind##_SI;          \
  extern const TVelorCaption zStrUnit_##kind##_IP;
VELOR_CAPTIONS(VELOR_DECLARE_CAPTION)
VELOR_UNIT_CAPTIONS(VELOR_DECLARE_UNIT_CAPTIONS)
#undef VELOR_DECLARE_CAPTION
#undef VELOR_DECLARE_UNIT_CAPTIONS

/// The number of captions the table registers.
int RegisteredCount();

}  // namespace Kvarn::Framework::Captions
