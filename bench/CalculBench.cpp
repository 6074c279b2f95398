// The savings calculation of 10,000 measures on the shipped encrypted
// reference database, against the same three indexed curve queries run bare through
// the database wrapper (bound, run, every column read) in the same process.
// The two run in pairs, in alternating order, so that the load of the
// machine falls on both alike; the ratio is the median of the pairs' ratios.
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "ARNProjet.h"
#include "Batiment.h"
#include "CourbesCalcul.h"
#include "Database.h"
#include "MesureCatalogue.h"
#include "PairedRuns.h"
#include "ReferenceDatabase.h"
#include "VeskScriptedDialogs.h"
#include "VeskSettings.h"

#include <QFileInfo>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

using namespace Kvarn::Bench;

using namespace Kvarn;
using Kvarn::Storage::TDbConnection;
using Kvarn::Storage::TDbQuery;

namespace {

constexpr int kMesures = 10000;

constexpr std::array<TKVARNTypeCourbe, 3> kTypes = {TKVARNTypeCourbe::Energie, TKVARNTypeCourbe::Puissance,
                                                    TKVARNTypeCourbe::PuissanceGDP};

struct Batiment {
  TKVARNNatureDetaillee nature;
  TKVARNMarcheDetaille marche;
  TKVARNTarifDetaille tarif;
  TKVARNSourceEnergie source;
};

// The example buildings of the shipped curves' comments.
const Batiment kBatiments[] = {
    {TKVARNNatureDetaillee::BatimentExistant, TKVARNMarcheDetaille::Commercial, 11, TKVARNSourceEnergie::Electrique},
    {TKVARNNatureDetaillee::NouveauBatiment, TKVARNMarcheDetaille::Industriel, 13, TKVARNSourceEnergie::Multiple},
    {TKVARNNatureDetaillee::BatimentExistant, TKVARNMarcheDetaille::Agricole, 14, TKVARNSourceEnergie::Electrique},
    {TKVARNNatureDetaillee::NouveauBatiment, TKVARNMarcheDetaille::InstitutionnelPrive, 11, TKVARNSourceEnergie::Electrique},
    {TKVARNNatureDetaillee::BatimentExistant, TKVARNMarcheDetaille::Institutionnel, 11, TKVARNSourceEnergie::Combustible},
};

// Measures of the shipped curves on those buildings (index in kBatiments),
// with inputs in their ranges: every kind of row, and the lookups that find
// none (their developer-log lines are part of the calculation's cost).
struct Chemin {
  int mesure;
  int batiment;
  double x, y, facteur;
};
const Chemin kChemins[] = {
    {30, 0, 4000, 20, 1}, {30, 0, 5001, 1, 1},  {30, 4, 4000, 20, 1}, {25, 0, 0.6, 10, 1},  {309, 2, 6000, 50, 1},
    {40, 0, 120, 1, 1},   {314, 0, 36000, 1, 1}, {314, 3, 36000, 1, 1}, {315, 0, 36000, 1, 1}, {214, 1, 300, 1, 1},
    {220, 0, 2000, 1, 1}, {220, 1, 2000, 1, 1}, {222, 0, 4, 1, 1},     {230, 0, 21, 1, 1},    {232, 1, 4, 3, 1},
    {240, 2, 4, 1, 1},    {241, 4, 10000, 1, 1}, {300, 1, 18.6, 4, 1},  {301, 1, 200, 10, 1},  {320, 1, 20, 1, 1},
    {320, 1, 1000, 1, 1}, {403, 1, 50, 1, 1},   {501, 0, 10, 1, 1},    {502, 1, 425, 1, 1},   {510, 4, 120, 2, 2},
    {610, 2, 36, 10, 1},  {700, 1, 500, 1, 1},  {701, 2, 2000, 1, 0},  {702, 1, 1, 150, 1},   {242, 4, 10, 1, 1},
};

// The application object initialised as at start-up, over the shipped
// reference database: the calculation queries its reference connection.
class Application {
public:
  Application() {
    Kvarn::Framework::SetDialogDisplayFactory([] { return std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString()); });
    if (!Kvarn::Framework::CreateApplication<TKVAppARN>()) throw std::runtime_error("application");
    const QString dossier = QFileInfo(QStringLiteral(KVARN_REFDATA_FILE)).absolutePath() + u'/';
    dm = std::make_unique<TARNDM>(nullptr, dossier, AppARN()->Dialogs(), Kvarn::TARNDM::TOpening::Now);
    AppARN()->Initialize();
  }
  ~Application() {
    Kvarn::Framework::FreeApplication();
    dm.reset();
    Kvarn::Framework::SetDialogDisplayFactory({});
  }

private:
  std::unique_ptr<TARNDM> dm;
};

// The buildings' project: the application's context, its curve lookups.
class ProjetBanc final : public IKVARNProjet {
public:
  explicit ProjetBanc(TKVARNProjetReference contexte) : m_contexte(std::move(contexte)) {}
  bool GetRemunerationIncitativeAdmissible() const override { return false; }
  const TKVARNProjetReference& Reference() const override { return m_contexte; }

private:
  TKVARNProjetReference m_contexte;
};

class Banc {
public:
  Banc() {
    Kvarn::Storage::TDbConnection& db = *AppARN()->DBConnection();
    for (const Batiment& caracteristiques : kBatiments) {
      auto b = std::make_unique<TKVARNBatiment>(&projet);
      b->SetNatureDetaillee(caracteristiques.nature);
      b->SetMarcheDetaille(caracteristiques.marche);
      b->SetTarifDetaille(caracteristiques.tarif);
      b->SetSource(caracteristiques.source);
      sites.push_back(std::move(b));
    }
    std::mt19937 aleatoire(20240601);
    std::uniform_int_distribution<std::size_t> chemin(0, std::size(kChemins) - 1);
    for (int i = 0; i < kMesures; ++i) {
      const Chemin& c = kChemins[chemin(aleatoire)];
      auto m = std::make_unique<TKVARNMesureImplantee>(i + 1);
      m->SetMesureInfo(AppARN()->ListeFamilleMesure().FindMesureByID(c.mesure));
      if (!m->MesureInfo()) throw std::runtime_error("mesure absente du catalogue");
      m->ViderTousLesValeurs();
      m->SetValeurX(c.x);
      m->SetValeurY(c.y);
      m->SetValeurYFactRecherche(c.facteur);
      m->SetEtat(TKVARNEtatMesure::Valide);
      sites[static_cast<std::size_t>(c.batiment)]->MesuresImplantees().Add(std::move(m));
    }
    for (TKVARNTypeCourbe type : kTypes) {
      auto q = std::make_unique<TDbQuery>(db, SqlCourbeCalcul(type));
      q->SetFetchLimit(1);
      nues.push_back(std::move(q));
    }
  }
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
        const double facteur = m->ValeurYFactRecherche();
        for (const auto& q : nues) {
          q->Close();
          q->SetInteger(QStringLiteral(":pMesureID"), cle.MesureID);
          q->SetInteger(QStringLiteral(":pNatureID"), cle.NatureID);
          q->SetInteger(QStringLiteral(":pMarcheID"), cle.MarcheID);
          q->SetInteger(QStringLiteral(":pTarifID"), cle.TarifID);
          q->SetInteger(QStringLiteral(":pSourceID"), cle.SourceID);
          if (facteur == 0)
            q->SetInteger(QStringLiteral(":pValeurLimite"), 0);
          else
            q->SetFloat(QStringLiteral(":pValeurLimite"), m->ValeurX() / facteur);
          q->Open();
          if (!q->Eof())
            for (int c = 0; c < q->FieldCount(); ++c) somme += q->AsFloat(c);
          q->Close();
        }
      }
    }
    return somme;
  }

private:
  ProjetBanc projet{AppARN()->ContexteProjet()};
  std::vector<std::unique_ptr<TKVARNBatiment>> sites;
  std::vector<std::unique_ptr<TDbQuery>> nues;
};

// The application first, so that the bench's measures go before it.
struct Contexte {
  Application application;
  Banc banc;
};

void BM_UpdateEconomie_CalculAndBareQueries(benchmark::State& state) {
  PairedRuns::Run(
      state, "calcul", "bare", [] { return std::make_unique<Contexte>(); },
      [](const std::unique_ptr<Contexte>& c) { return c->banc.Calcul(); },
      [](const std::unique_ptr<Contexte>& c) { return c->banc.Nues(); });
}
BENCHMARK(BM_UpdateEconomie_CalculAndBareQueries)->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace
