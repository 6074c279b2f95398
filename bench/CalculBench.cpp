// The savings calculation of 10,000 measures on an encrypted reference
// database, against the same three indexed curve queries run bare through
// the database wrapper (bound, run, every column read) in the same process.
// The two run in pairs, in alternating order, so that the load of the
// machine falls on both alike; the ratio is the median of the pairs' ratios.
#include "ARNReference.h"
#include "Batiment.h"
#include "CourbesCalcul.h"
#include "Database.h"
#include "MesureCatalogue.h"
#include "PairedRuns.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

using namespace KV::ARN;
using Kvarn::Storage::TDbConnection;
using Kvarn::Storage::TDbQuery;

namespace {

constexpr int kMesures = 10000;
constexpr int kMesuresCatalogue = 300;

QString Entite(TKVARNTypeCourbe type) {
  switch (type) {
    case TKVARNTypeCourbe::Energie: return QStringLiteral("MesureCourbe");
    case TKVARNTypeCourbe::Puissance: return QStringLiteral("MesureCourbePuissance");
    case TKVARNTypeCourbe::PuissanceGDP: break;
  }
  return QStringLiteral("MesureCourbePuissanceGDP");
}

constexpr std::array<TKVARNTypeCourbe, 3> kTypes = {TKVARNTypeCourbe::Energie, TKVARNTypeCourbe::Puissance,
                                                    TKVARNTypeCourbe::PuissanceGDP};

// A reference database with the three curve tables and their index: for each
// catalogue measure, rows at four limits, one for any building and one for
// tariff 13 at each, so that every lookup finds a row.
void Remplir(TDbConnection& db) {
  Kvarn::Storage::TDbTransaction transaction(db);
  for (TKVARNTypeCourbe type : kTypes) {
    const QString e = Entite(type);
    const bool energie = type == TKVARNTypeCourbe::Energie;
    const QString lignes = energie ? QStringLiteral("%1_EcoElec_ValeurM REAL, %1_EcoElec_ValeurB REAL, "
                                                    "%1_EcoAdm_ValeurM REAL, %1_EcoAdm_ValeurB REAL")
                                   : QStringLiteral("%1_Eco_ValeurM REAL, %1_Eco_ValeurB REAL");
    db.Execute(QStringLiteral("CREATE TABLE tbl%1 (id_%1 INTEGER PRIMARY KEY, %1_MesureID INTEGER, "
                              "%1_NatureID INTEGER, %1_MarcheID INTEGER, %1_TarifID INTEGER, "
                              "%1_SourceEnergieID INTEGER, %1_ValeurLimite REAL, %1_NiveauAppui REAL, "
                              "%1_NiveauAppuiBonifie REAL, %1_AppuiFixe REAL, %1_AppuiFixeBonifie REAL, "
                              "%1_AppuiFixeUnitairePourcentage INTEGER, %1_AppuiUnitaire REAL, "
                              "%1_AppuiUnitaireBonifie REAL, %1_AppuiUnitaireMultipleX BIT, "
                              "%1_AppuiUnitaireMultipleY BIT, ")
                   .arg(e) +
               lignes.arg(e) + QStringLiteral(")"));
    db.Execute(QStringLiteral("CREATE INDEX idx%1 ON tbl%1 (%1_MesureID, %1_ValeurLimite)").arg(e));
    TDbQuery insert(db, QStringLiteral("INSERT INTO tbl%1 VALUES (NULL, :m, NULL, NULL, :t, NULL, :l, 0.05, 0.06, "
                                       "100, 120, 50, 0.5, 0.6, 1, 0, 1.5, 2%2)")
                            .arg(e, energie ? QStringLiteral(", 1.2, 1") : QString()));
    for (int m = 1; m <= kMesuresCatalogue; ++m)
      for (double limite : {10.0, 100.0, 1000.0, 1e9})
        for (QVariant tarif : {QVariant(), QVariant(13)}) {
          insert.SetInteger(QStringLiteral("m"), m);
          insert.SetValue(QStringLiteral("t"), tarif);
          insert.SetFloat(QStringLiteral("l"), limite);
          insert.ExecSQL();
        }
  }
  transaction.Commit();
}

class Banc {
public:
  Banc() {
    db.SetParams({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + dir.path() + QStringLiteral("/ref.sdb"),
                  QStringLiteral("OpenMode=CreateUTF8"), QStringLiteral("Password=banc-calcul")});
    db.Open();
    Remplir(db);
    DefinirReferenceApplication(&db, false);

    famille = std::make_unique<TKVARNFamilleMesureInfo>(familles);
    for (int id = 1; id <= kMesuresCatalogue; ++id) {
      auto info = std::make_unique<TKVARNMesureInfo>(famille->Mesures());
      info->SetID(id);
      famille->Mesures().Add(id, std::move(info));
    }
    // Four buildings of different characteristics share the measures.
    const std::array<TKVARNTarifDetaille, 4> tarifs = {11, 12, 13, 14};
    for (TKVARNTarifDetaille tarif : tarifs) {
      auto b = std::make_unique<TKVARNBatiment>(nullptr);
      b->SetNatureDetaillee(TKVARNNatureDetaillee::BatimentExistant);
      b->SetMarcheDetaille(TKVARNMarcheDetaille::Commercial);
      b->SetSource(TKVARNSourceEnergie::Electrique);
      b->SetTarifDetaille(tarif);
      sites.push_back(std::move(b));
    }
    std::mt19937 aleatoire(20240601);
    std::uniform_int_distribution<int> mesure(1, kMesuresCatalogue);
    std::uniform_real_distribution<double> x(1, 2000);
    for (int i = 0; i < kMesures; ++i) {
      auto m = std::make_unique<TKVARNMesureImplantee>(i + 1);
      m->SetMesureInfo(famille->Mesures().Find(mesure(aleatoire)));
      m->ViderTousLesValeurs();
      m->SetValeurX(x(aleatoire));
      m->SetEtat(TKVARNEtatMesure::Valide);
      sites[static_cast<size_t>(i) % sites.size()]->MesuresImplantees().Add(std::move(m));
    }
    for (TKVARNTypeCourbe type : kTypes) {
      auto q = std::make_unique<TDbQuery>(db, SqlCourbeCalcul(type));
      q->SetFetchLimit(1);
      nues.push_back(std::move(q));
    }
  }
  ~Banc() { DefinirReferenceApplication(nullptr, false); }

  double Calcul() {
    double somme = 0;
    for (const auto& site : sites)
      for (const auto& m : site->MesuresImplantees().Values()) {
        m->UpdateEconomie(nullptr);
        somme += m->EnergieEcono(TKVARNTypeEconomie::Admissible);
      }
    return somme;
  }

  // The same lookups, each bound by name, run, and every column read by index.
  double Nues() {
    double somme = 0;
    for (const auto& site : sites) {
      const TKVARNCaracteristiquesSite car = site->Caracteristiques();
      for (const auto& m : site->MesuresImplantees().Values()) {
        const TKVARNCleCourbe cle = TKVARNCleCourbe::Pour(m->MesureInfo()->ID(), car);
        for (const auto& q : nues) {
          q->Close();
          q->SetInteger(QStringLiteral(":pMesureID"), cle.MesureID);
          q->SetInteger(QStringLiteral(":pNatureID"), cle.NatureID);
          q->SetInteger(QStringLiteral(":pMarcheID"), cle.MarcheID);
          q->SetInteger(QStringLiteral(":pTarifID"), cle.TarifID);
          q->SetInteger(QStringLiteral(":pSourceID"), cle.SourceID);
          q->SetFloat(QStringLiteral(":pValeurLimite"), m->ValeurX() / m->ValeurYFactRecherche());
          q->Open();
          if (q->Eof()) throw std::runtime_error("courbe absente");
          for (int c = 0; c < q->FieldCount(); ++c) somme += q->AsFloat(c);
          q->Close();
        }
      }
    }
    return somme;
  }

private:
  QTemporaryDir dir;
  TDbConnection db;
  TKVARNFamilleMesureList familles{TKVZEPDictionnaryType::Master};
  std::unique_ptr<TKVARNFamilleMesureInfo> famille;
  std::vector<std::unique_ptr<TKVARNBatiment>> sites;
  std::vector<std::unique_ptr<TDbQuery>> nues;
};

void BM_UpdateEconomie_CalculAndBareQueries(benchmark::State& state) {
  PairedRuns::Run(
      state, "calcul", "bare", [] { return Banc(); }, [](Banc& b) { return b.Calcul(); },
      [](Banc& b) { return b.Nues(); });
}
BENCHMARK(BM_UpdateEconomie_CalculAndBareQueries)->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace
