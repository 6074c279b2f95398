/*
 * Finds the curve row that applies to a measure and a building by querying the reference database.
 * TKVARNCleCalcul::Pour turns the building and the measure's values into a key, SqlCourbeCalcul
 * writes the statement for one curve kind, and Chercher binds the key to it and copies the first
 * row out. The select list, the Colonne positions and the reads in Chercher must stay in step.
 */
#include "CourbesCalcul.h"

#include "Database.h"

namespace Kvarn::inline Model {

using Kvarn::Storage::TDbConnection;
using Kvarn::Storage::TDbQuery;

namespace {

// The same constants go into the SQL text and the binding calls, so a placeholder and its bound
// name cannot drift apart.
const QString kParamMesureID = QStringLiteral(":pMesureID");
const QString kParamNatureID = QStringLiteral(":pNatureID");
const QString kParamMarcheID = QStringLiteral(":pMarcheID");
const QString kParamTarifID = QStringLiteral(":pTarifID");
const QString kParamSourceID = QStringLiteral(":pSourceID");
const QString kParamValeurLimite = QStringLiteral(":pValeurLimite");

// The result columns, in the order of the select list.
enum Colonne {
  // Used as column indexes from 0, so a column added to or moved in SqlCourbeCalcul must change
  // here too. The savings lines come as slope then intercept, one line after the other.
  cID,
  cPourcentage,
  cMultipleX,
  cMultipleY,
  cNiveauAppui,
  cNiveauAppuiBonifie,
  cAppuiFixe,
  cAppuiFixeBonifie,
  cAppuiUnitaire,
  cAppuiUnitaireBonifie,
  cValeurM0,
  cValeurB0,
  cValeurM1,
  cValeurB1,
};

QString Entite(TKVARNTypeCourbe type) {
  switch (type) {
    case TKVARNTypeCourbe::Energie: return QStringLiteral("MesureCourbe");
    case TKVARNTypeCourbe::Puissance: return QStringLiteral("MesureCourbePuissance");
    case TKVARNTypeCourbe::PuissanceGDP: return QStringLiteral("MesureCourbePuissanceGDP");
  }
  return {};
}

// A key value of 0 matches only rows whose column is 0 or NULL, that is, the rows open to every
// building.
QString Selection(const QString& e, const char* colonne, const QString& param) {
  const QString c = e + u'_' + QLatin1String(colonne);
  return QStringLiteral("  AND ((%1 = %2) OR (%1 = 0) OR (%1 IS NULL))").arg(c, param);
}

}  // namespace

// The zero test comes before the division: X = 100 with a factor of 4 gives a limit of 25, while a
// factor of 0 gives the integer 0.
TKVARNCleCalcul TKVARNCleCalcul::Pour(int mesureID, const TKVARNCaracteristiquesSite& site, double valeurX,
                                      double facteurRecherche) {
  TKVARNCleCalcul cle;
  cle.Courbe = TKVARNCleCourbe::Pour(mesureID, site);
  cle.ValeurLimiteEntiere = facteurRecherche == 0.0;
  cle.ValeurLimite = cle.ValeurLimiteEntiere ? 0.0 : valeurX / facteurRecherche;
  return cle;
}

QString SqlCourbeCalcul(TKVARNTypeCourbe type) {
  const QString e = Entite(type);
  const bool energie = type == TKVARNTypeCourbe::Energie;
  const QString m0 = energie ? QStringLiteral("EcoElec_ValeurM") : QStringLiteral("Eco_ValeurM");
  const QString b0 = energie ? QStringLiteral("EcoElec_ValeurB") : QStringLiteral("Eco_ValeurB");
  // Power tables have one line, so its columns are selected twice; all three statements then have
  // the same 14 columns and one set of positions serves them.
  const QString m1 = energie ? QStringLiteral("EcoAdm_ValeurM") : m0;
  const QString b1 = energie ? QStringLiteral("EcoAdm_ValeurB") : b0;
  QString sql = QStringLiteral(" SELECT id_%1, %1_AppuiFixeUnitairePourcentage, %1_AppuiUnitaireMultipleX,"
                               " %1_AppuiUnitaireMultipleY, %1_NiveauAppui, %1_NiveauAppuiBonifie,"
                               " %1_AppuiFixe, %1_AppuiFixeBonifie, %1_AppuiUnitaire, %1_AppuiUnitaireBonifie,")
                    .arg(e);
  sql += QStringLiteral(" %1_%2, %1_%3, %1_%4, %1_%5").arg(e, m0, b0, m1, b1);
  sql += QStringLiteral("  FROM tbl%1  WHERE (%1_MesureID = %2)").arg(e, kParamMesureID);
  sql += Selection(e, "NatureID", kParamNatureID);
  sql += Selection(e, "MarcheID", kParamMarcheID);
  sql += Selection(e, "TarifID", kParamTarifID);
  sql += Selection(e, "SourceEnergieID", kParamSourceID);
  // The ascending order makes the first row the tightest limit: with limits 10, 50 and 100, a key
  // of 25 takes 50. A row with a NULL limit never passes the comparison.
  sql += QStringLiteral("  AND (%1_ValeurLimite >= %2)  ORDER BY %1_ValeurLimite").arg(e, kParamValeurLimite);
  return sql;
}

TKVARNCourbesCalculDb::TKVARNCourbesCalculDb(TDbConnection& connection) {
  for (std::size_t i = 0; i < kNbTypesCourbe; ++i) {
    // The loop index is cast to the curve kind, and Chercher indexes the array by that kind, so
    // the enumerators must stay numbered from 0 without gaps.
    m_queries[i] = std::make_unique<TDbQuery>(connection, SqlCourbeCalcul(static_cast<TKVARNTypeCourbe>(i)));
    m_queries[i]->SetFetchLimit(1);
  }
}

// Defined here because the header only declares TDbQuery, and unique_ptr needs the complete type
// to delete it.
TKVARNCourbesCalculDb::~TKVARNCourbesCalculDb() = default;

bool TKVARNCourbesCalculDb::Chercher(TKVARNTypeCourbe type, const TKVARNCleCalcul& cle, TKVARNLigneCourbe& ligne) {
  TDbQuery& q = *m_queries[static_cast<std::size_t>(type)];
  if (!q.IsPrepared()) {
    q.Prepare();
    ++m_preparations;
  }
  // Closes a result that an earlier lookup may have left open by raising before its own Close, so
  // that new values are bound to a closed query.
  q.Close();
  q.SetInteger(kParamMesureID, cle.Courbe.MesureID);
  q.SetInteger(kParamNatureID, cle.Courbe.NatureID);
  q.SetInteger(kParamMarcheID, cle.Courbe.MarcheID);
  q.SetInteger(kParamTarifID, cle.Courbe.TarifID);
  q.SetInteger(kParamSourceID, cle.Courbe.SourceID);
  if (cle.ValeurLimiteEntiere)
    q.SetInteger(kParamValeurLimite, 0);
  else
    q.SetFloat(kParamValeurLimite, cle.ValeurLimite);
  q.Open();
  const bool trouve = !q.Eof();
  if (trouve) {
    ligne.ID = q.AsInteger(cID);
    ligne.Pourcentage = q.AsInteger(cPourcentage);
    ligne.MultipleX = q.AsBoolean(cMultipleX);
    ligne.MultipleY = q.AsBoolean(cMultipleY);
    ligne.NiveauAppui = q.AsFloat(cNiveauAppui);
    ligne.NiveauAppuiBonifie = q.AsFloat(cNiveauAppuiBonifie);
    ligne.AppuiFixe = q.AsFloat(cAppuiFixe);
    ligne.AppuiFixeBonifie = q.AsFloat(cAppuiFixeBonifie);
    ligne.AppuiUnitaire = q.AsFloat(cAppuiUnitaire);
    ligne.AppuiUnitaireBonifie = q.AsFloat(cAppuiUnitaireBonifie);
    // Regroups the interleaved columns by savings kind: index 0 takes the first line, index 1 the
    // second.
    ligne.ValeurM = {q.AsFloat(cValeurM0), q.AsFloat(cValeurM1)};
    ligne.ValeurB = {q.AsFloat(cValeurB0), q.AsFloat(cValeurB1)};
  }
  q.Close();
  return trouve;
}

}  // namespace Kvarn::Model
