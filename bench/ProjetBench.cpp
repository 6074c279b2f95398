// The submission validation that the main window's idle handler runs on
// every pass, on a large project (200 buildings of 50 measures, 10 people
// responsible, every check passing so that none is skipped), against the
// project's total support, which the same window computes at every refresh:
// the least any validation has to do. The two run in pairs, in alternating
// order; the ratio is the median of the pairs' ratios. Goal: under 2 ms.
#include "PairedRuns.h"
#include "Projet.h"
#include "ReferenceBanc.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

using namespace Kvarn::Bench;

using namespace Kvarn;

namespace {

constexpr int kBatiments = 200;
constexpr int kMesuresParBatiment = 50;
constexpr int kResponsables = 10;

class Banc : private TReferenceBanc {
public:
  Banc() {
    projet = std::make_unique<TKVARNProject>(TKVARNProjetReference{roles, options, dialogs, {}, false, {}});
    TKVARNProject& p = *projet;
    for (int b = 0; b < kBatiments; ++b) {
      auto site = BatimentCommercial(p, b, fournisseurs.Items(1), QStringLiteral("Bâtiment"));
      site->SetAdresse(QStringLiteral("12, rue des Érables"));
      for (int i = 0; i < kMesuresParBatiment; ++i) {
        auto m = std::make_unique<TKVARNMesureImplantee>(p.GetProchainNoMesure());
        m->ViderTousLesValeurs();
        m->SetValeurX(10 + i);
        m->SetEtat(TKVARNEtatMesure::Valide);
        for (auto t : {TKVARNTypeEconomie::Electrique, TKVARNTypeEconomie::Admissible}) {
          m->SetEnergieEcono(t, 1000 + i);
          m->SetPuissanceEcono(t, 2);
          m->SetPuissanceGDPEcono(t, 1);
        }
        m->SetEnergieNiveauAppui(0.05);
        m->SetPuissanceNiveauAppui(50);
        m->SetEnergieNiveauAppuiUnitaire(25);
        m->SetEnergiePctAppuiUnitaire(100);
        m->SetEnergieAppuiUnitaireMultX(true);
        m->SetEnergieAppuiFixe(120);
        site->MesuresImplantees().Add(std::move(m));
      }
      p.Sites().Add(std::move(site));
    }
    p.SealIt();
    p.ChangerOptionParticipation(&options.Items(1));
    p.SetTitre(QStringLiteral("Grand projet"));
    p.SetIdentificationParticipant(&identifications.Items(1));
    p.SetParticipantNoIdentification(QStringLiteral("9999999999"));
    p.SetParticipantNomEntreprise(QStringLiteral("Entreprise"));
    p.SetDateDebutTravaux(QDate(2018, 2, 1));
    p.SetDateFinTravaux(QDate(2018, 6, 30));
    p.SetSoumisAnalyseEnergetique(true);
    p.SetNoProjetsAnalyseEnergetique(QStringLiteral("WOQ-1234567;WOQ-7654321"));
    for (int r = 0; r < kResponsables; ++r) {
      TKVARNResponsable& resp = p.Responsables().Ajouter();
      resp.SetNomPrenom(QStringLiteral("Responsable %1").arg(r));
      resp.SetTelephone(QStringLiteral("819 555-0100"));
      resp.SetCourriel(QStringLiteral("r@exemple.qc"));
      resp.SetRole(&roles.ResponsableInterne());
      if (r == 0) p.Responsables().SetResponsablePrincipale(resp);
    }
    bool erronees = false;
    if (!p.ValidePourEnvoi(erronees) || erronees) throw std::runtime_error("the project should validate");
  }

  bool Validation() const {
    bool erronees = false;
    return projet->ValidePourEnvoi(erronees);
  }
  double Total() const { return projet->GetAppuiTotal(); }

private:
  std::unique_ptr<TKVARNProject> projet;
};

void BM_ValidePourEnvoi_ValidationAndTotal(benchmark::State& state) {
  PairedRuns::Run(
      state, "validation", "total", [] { return Banc(); }, [](const Banc& b) { return b.Validation(); },
      [](const Banc& b) { return b.Total(); });
}
BENCHMARK(BM_ValidePourEnvoi_ValidationAndTotal)->Unit(benchmark::kMillisecond)->Iterations(101);

}  // namespace
