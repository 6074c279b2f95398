#pragma once

// The four curve-existence queries of the catalogue, one per curve table.
// They share one form: the constant 1 from the table where the measure column
// equals :pMesureID and each of the nature, market, tariff and energy-source
// columns equals its parameter, or is 0, or is NULL (0 and NULL mean "any").
// Every parameter is an integer (see TKVARNCleCourbe for the values bound).
//
// An implementation over the reference connection prepares each text once,
// keeps the statement for the life of the connection and, for each test,
// resets it, binds the five parameters by name, steps once (one row at the
// most is fetched) and reports whether a row came back. The reference
// database is read-only, so a prepared statement never goes stale.

namespace Kvarn::inline Model::SqlCourbes {

inline constexpr char kParamMesureID[] = ":pMesureID";
inline constexpr char kParamNatureID[] = ":pNatureID";
inline constexpr char kParamMarcheID[] = ":pMarcheID";
inline constexpr char kParamTarifID[] = ":pTarifID";
inline constexpr char kParamSourceID[] = ":pSourceID";

/// Whether tblMesureCourbe (energy savings curves) holds a row for the key.
inline constexpr char kSqlExisteCourbeEnergie[] =
    " SELECT 1"
    "  FROM tblMesureCourbe"
    "  WHERE (MesureCourbe_MesureID = :pMesureID)"
    "  AND ((MesureCourbe_NatureID = :pNatureID) OR (MesureCourbe_NatureID = 0) OR (MesureCourbe_NatureID IS NULL))"
    "  AND ((MesureCourbe_MarcheID = :pMarcheID) OR (MesureCourbe_MarcheID = 0) OR (MesureCourbe_MarcheID IS NULL))"
    "  AND ((MesureCourbe_TarifID = :pTarifID) OR (MesureCourbe_TarifID = 0) OR (MesureCourbe_TarifID IS NULL))"
    "  AND ((MesureCourbe_SourceEnergieID = :pSourceID) OR (MesureCourbe_SourceEnergieID = 0) OR (MesureCourbe_SourceEnergieID IS NULL))";

/// Whether tblMesureCourbePuissance (power savings curves) holds a row for the key.
inline constexpr char kSqlExisteCourbePuissance[] =
    " SELECT 1"
    "  FROM tblMesureCourbePuissance"
    "  WHERE (MesureCourbePuissance_MesureID = :pMesureID)"
    "  AND ((MesureCourbePuissance_NatureID = :pNatureID) OR (MesureCourbePuissance_NatureID = 0) OR (MesureCourbePuissance_NatureID IS NULL))"
    "  AND ((MesureCourbePuissance_MarcheID = :pMarcheID) OR (MesureCourbePuissance_MarcheID = 0) OR (MesureCourbePuissance_MarcheID IS NULL))"
    "  AND ((MesureCourbePuissance_TarifID = :pTarifID) OR (MesureCourbePuissance_TarifID = 0) OR (MesureCourbePuissance_TarifID IS NULL))"
    "  AND ((MesureCourbePuissance_SourceEnergieID = :pSourceID) OR (MesureCourbePuissance_SourceEnergieID = 0) OR (MesureCourbePuissance_SourceEnergieID IS NULL))";

/// Whether tblMesureCourbePuissanceGDP (peak (GDP) power savings curves) holds a row for the key.
inline constexpr char kSqlExisteCourbePuissanceGDP[] =
    " SELECT 1"
    "  FROM tblMesureCourbePuissanceGDP"
    "  WHERE (MesureCourbePuissanceGDP_MesureID = :pMesureID)"
    "  AND ((MesureCourbePuissanceGDP_NatureID = :pNatureID) OR (MesureCourbePuissanceGDP_NatureID = 0) OR (MesureCourbePuissanceGDP_NatureID IS NULL))"
    "  AND ((MesureCourbePuissanceGDP_MarcheID = :pMarcheID) OR (MesureCourbePuissanceGDP_MarcheID = 0) OR (MesureCourbePuissanceGDP_MarcheID IS NULL))"
    "  AND ((MesureCourbePuissanceGDP_TarifID = :pTarifID) OR (MesureCourbePuissanceGDP_TarifID = 0) OR (MesureCourbePuissanceGDP_TarifID IS NULL))"
    "  AND ((MesureCourbePuissanceGDP_SourceEnergieID = :pSourceID) OR (MesureCourbePuissanceGDP_SourceEnergieID = 0) OR (MesureCourbePuissanceGDP_SourceEnergieID IS NULL))";

/// Whether tblMesureCourbeAppuiFixe (fixed-support curves) holds a row for the key.
inline constexpr char kSqlExisteCourbeAppuiFixe[] =
    " SELECT 1"
    "  FROM tblMesureCourbeAppuiFixe"
    "  WHERE (MesureCourbeAppuiFixe_MesureID = :pMesureID)"
    "  AND ((MesureCourbeAppuiFixe_NatureID = :pNatureID) OR (MesureCourbeAppuiFixe_NatureID = 0) OR (MesureCourbeAppuiFixe_NatureID IS NULL))"
    "  AND ((MesureCourbeAppuiFixe_MarcheID = :pMarcheID) OR (MesureCourbeAppuiFixe_MarcheID = 0) OR (MesureCourbeAppuiFixe_MarcheID IS NULL))"
    "  AND ((MesureCourbeAppuiFixe_TarifID = :pTarifID) OR (MesureCourbeAppuiFixe_TarifID = 0) OR (MesureCourbeAppuiFixe_TarifID IS NULL))"
    "  AND ((MesureCourbeAppuiFixe_SourceEnergieID = :pSourceID) OR (MesureCourbeAppuiFixe_SourceEnergieID = 0) OR (MesureCourbeAppuiFixe_SourceEnergieID IS NULL))";

/// Every measure id that one of the four tables holds a curve for under the
/// nature, market, tariff and energy-source parameters, with the conditions
/// of the four queries above: the catalogue of a building in one statement.
inline constexpr char kSqlMesuresAvecCourbe[] =
    " SELECT MesureCourbe_MesureID FROM tblMesureCourbe"
    "  WHERE ((MesureCourbe_NatureID = :pNatureID) OR (MesureCourbe_NatureID = 0) OR (MesureCourbe_NatureID IS NULL))"
    "  AND ((MesureCourbe_MarcheID = :pMarcheID) OR (MesureCourbe_MarcheID = 0) OR (MesureCourbe_MarcheID IS NULL))"
    "  AND ((MesureCourbe_TarifID = :pTarifID) OR (MesureCourbe_TarifID = 0) OR (MesureCourbe_TarifID IS NULL))"
    "  AND ((MesureCourbe_SourceEnergieID = :pSourceID) OR (MesureCourbe_SourceEnergieID = 0) OR (MesureCourbe_SourceEnergieID IS NULL))"
    " UNION"
    " SELECT MesureCourbePuissance_MesureID FROM tblMesureCourbePuissance"
    "  WHERE ((MesureCourbePuissance_NatureID = :pNatureID) OR (MesureCourbePuissance_NatureID = 0) OR (MesureCourbePuissance_NatureID IS NULL))"
    "  AND ((MesureCourbePuissance_MarcheID = :pMarcheID) OR (MesureCourbePuissance_MarcheID = 0) OR (MesureCourbePuissance_MarcheID IS NULL))"
    "  AND ((MesureCourbePuissance_TarifID = :pTarifID) OR (MesureCourbePuissance_TarifID = 0) OR (MesureCourbePuissance_TarifID IS NULL))"
    "  AND ((MesureCourbePuissance_SourceEnergieID = :pSourceID) OR (MesureCourbePuissance_SourceEnergieID = 0) OR (MesureCourbePuissance_SourceEnergieID IS NULL))"
    " UNION"
    " SELECT MesureCourbePuissanceGDP_MesureID FROM tblMesureCourbePuissanceGDP"
    "  WHERE ((MesureCourbePuissanceGDP_NatureID = :pNatureID) OR (MesureCourbePuissanceGDP_NatureID = 0) OR (MesureCourbePuissanceGDP_NatureID IS NULL))"
    "  AND ((MesureCourbePuissanceGDP_MarcheID = :pMarcheID) OR (MesureCourbePuissanceGDP_MarcheID = 0) OR (MesureCourbePuissanceGDP_MarcheID IS NULL))"
    "  AND ((MesureCourbePuissanceGDP_TarifID = :pTarifID) OR (MesureCourbePuissanceGDP_TarifID = 0) OR (MesureCourbePuissanceGDP_TarifID IS NULL))"
    "  AND ((MesureCourbePuissanceGDP_SourceEnergieID = :pSourceID) OR (MesureCourbePuissanceGDP_SourceEnergieID = 0) OR (MesureCourbePuissanceGDP_SourceEnergieID IS NULL))"
    " UNION"
    " SELECT MesureCourbeAppuiFixe_MesureID FROM tblMesureCourbeAppuiFixe"
    "  WHERE ((MesureCourbeAppuiFixe_NatureID = :pNatureID) OR (MesureCourbeAppuiFixe_NatureID = 0) OR (MesureCourbeAppuiFixe_NatureID IS NULL))"
    "  AND ((MesureCourbeAppuiFixe_MarcheID = :pMarcheID) OR (MesureCourbeAppuiFixe_MarcheID = 0) OR (MesureCourbeAppuiFixe_MarcheID IS NULL))"
    "  AND ((MesureCourbeAppuiFixe_TarifID = :pTarifID) OR (MesureCourbeAppuiFixe_TarifID = 0) OR (MesureCourbeAppuiFixe_TarifID IS NULL))"
    "  AND ((MesureCourbeAppuiFixe_SourceEnergieID = :pSourceID) OR (MesureCourbeAppuiFixe_SourceEnergieID = 0) OR (MesureCourbeAppuiFixe_SourceEnergieID IS NULL))";

}  // namespace Kvarn::Model::SqlCourbes
