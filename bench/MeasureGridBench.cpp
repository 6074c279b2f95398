// The step-2 measures grid on 200 buildings of 50 measures (10,000 rows) of
// the shipped reference database, offscreen: rows rebuilt, cells filled,
// columns fitted and the first paint, against a plain QTreeView over a
// QStandardItemModel of the same tree (buildings, categories, measures),
// its texts made by the same getters and formatter, its columns fitted by
// the view, painted once. Pairs run in alternating order; the counters are
// the medians (ours_ms, peer_ms, ours_over_peer). Goal: at most 1.5 times
// the peer.
//
// On the same rows it also times expanding and collapsing every group, the
// analysis mode on and off, and the refresh after one measure added and one
// removed (each under 100 ms: the window never freezes).
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "ARNEtape2Page.h"
#include "ARNEtape3Page.h"
#include "ARNMeasureGridModel.h"
#include "ARNMeasureGridView.h"
#include "Batiment.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "PairedRuns.h"
#include "Projet.h"
#include "VeskScriptedDialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QMap>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

using namespace Kvarn::Bench;

using namespace Kvarn;

namespace {

constexpr int kBuildings = 200;
constexpr int kPerBuilding = 50;

// Measures of the shipped curves for a commercial existing building on
// electricity (catalogue id, X, Y), of several families.
const struct {
  int id;
  double x, y;
} kMesures[] = {{30, 4000, 20}, {25, 0.6, 10}, {40, 120, 1}, {314, 36000, 1}, {315, 36000, 1},
                {220, 2000, 1}, {222, 4, 1},   {230, 21, 1}, {501, 10, 1},    {240, 4, 1}};

class Banc {
public:
  Banc() {
    Kvarn::Framework::SetDialogDisplayFactory([] { return std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString()); });
    if (!Kvarn::Framework::CreateApplication<TKVAppARN>()) throw std::runtime_error("application");
    const QString dossier = QFileInfo(QStringLiteral(KVARN_REFDATA_FILE)).absolutePath() + u'/';
    dm = std::make_unique<TARNDM>(nullptr, dossier, AppARN()->Dialogs(), TARNDM::TOpening::Now);
    AppARN()->Initialize();
    projet = std::make_unique<TKVARNProject>(AppARN()->ContexteProjet());
    for (int b = 0; b < kBuildings; ++b) {
      auto site = std::make_unique<TKVARNBatiment>(projet.get());
      site->SetNo(projet->GetProchainNoBatiment());
      site->SetNom(QStringLiteral("Entrepôt %1").arg(site->No()));
      site->SetMarcheDetaille(TKVARNMarcheDetaille::Commercial);
      site->SetNatureDetaillee(TKVARNNatureDetaillee::BatimentExistant);
      site->SetSource(TKVARNSourceEnergie::Electrique);
      site->SetTarifDetaille(11);
      TKVARNBatiment& s = projet->Sites().Add(std::move(site));
      for (int i = 0; i < kPerBuilding; ++i) Ajouter(s, i);
    }
    page = std::make_unique<TARNEtape2Page>();
    page->resize(1200, 700);
    page->SetProject(projet.get());
    page->show();
  }
  ~Banc() {
    page.reset();
    projet.reset();
    Kvarn::Framework::FreeApplication();
    dm.reset();
    Kvarn::Framework::SetDialogDisplayFactory({});
  }

  TKVARNMesureImplantee& Ajouter(TKVARNBatiment& site, int i) {
    const auto& c = kMesures[i % std::size(kMesures)];
    auto m = std::make_unique<TKVARNMesureImplantee>(projet->GetProchainNoMesure());
    m->SetMesureInfo(AppARN()->ListeFamilleMesure().FindMesureByID(c.id));
    if (!m->MesureInfo()) throw std::runtime_error("mesure absente du catalogue");
    m->ViderTousLesValeurs();
    m->SetValeurX(c.x + i);
    m->SetValeurXDesc(QString::number(c.x + i));
    m->SetValeurY(c.y);
    m->SetValeurYDesc(QStringLiteral("%1 h").arg(c.y));
    m->SetEtat(TKVARNEtatMesure::Valide);
    return site.MesuresImplantees().Ajouter(std::move(m));
  }

  // Ours: rebuild, fill (the fit comes with it), first paint.
  int Ours() {
    page->RebuildMeasureRows();
    page->FillMeasureGrid(nullptr);
    QPixmap picture(page->size());
    page->render(&picture);
    return page->Model().MeasureRowCount();
  }

  // The peer: the same tree of standard items, texts by the same getters
  // and formatter, the view's own fit, one paint.
  int Peer() {
    const QLocale locale = page->Model().Locale();
    auto model = std::make_unique<QStandardItemModel>();
    model->setColumnCount(kNbMesureColonnes);
    QMap<QString, QStandardItem*> buildings;
    QMap<QString, QStandardItem*> categories;
    int rows = 0;
    for (const auto& site : projet->Sites()) {
      auto* building = new QStandardItem(site->Nom());
      model->appendRow(building);
      categories.clear();
      for (TKVARNMesureImplantee* m : site->MesuresImplantees().GetEnumerator()) {
        const TKVARNMesureInfo& info = *m->MesureInfo();
        const QString family = info.GetFamilleFullDesc();
        QStandardItem*& category = categories[family];
        if (!category) {
          category = new QStandardItem(family);
          building->appendRow(category);
        }
        QQueue<QVariant> valeurs;
        m->GetValeurGrille(*site, valeurs);
        const auto elements = ElementSaisiTexts(valeurs);
        using T = TKVARNTypeEconomie;
        const auto money = [&](double v) { return FormatCellValue(TFormatCellule::Monnaie, v, locale); };
        const double total = m->GetAppuiTotal();
        QList<QStandardItem*> row;
        for (const QString& text :
             {QString::number(m->NoSequentiel()), QString(), info.Nom(), info.GetFamilleMainDesc(),
              info.GetFamilleFullSaufMainDesc(), QString::number(site->No()), site->Nom(), elements[0].value_or(QString()),
              elements[1].value_or(QString()), elements[2].value_or(QString()), elements[3].value_or(QString()),
              elements[4].value_or(QString()), elements[5].value_or(QString()), elements[6].value_or(QString()),
              FormatCellValue(TFormatCellule::Montant, total, locale), QString(), EtatMesureDetail(m->Etat()), QString(),
              FormatCellValue(TFormatCellule::Energie, m->GetEnergieEconomie(T::Electrique), locale),
              FormatCellValue(TFormatCellule::Energie, m->GetEnergieEconomie(T::Admissible), locale),
              FormatCellValue(TFormatCellule::Niveau, m->GetNiveauAppuiGainEnergie(), locale), money(m->GetEnergieAppui()),
              money(m->GetUnitaireAppuiEnergie()),
              FormatCellValue(TFormatCellule::Reel, m->GetPuissanceEconomie(T::Admissible), locale),
              FormatCellValue(TFormatCellule::Niveau, m->GetNiveauAppuiGainPuissance(), locale),
              money(m->GetPuissanceAppui()), money(m->GetUnitaireAppuiPuissance()),
              FormatCellValue(TFormatCellule::Reel, m->GetPuissanceGDPEconomie(T::Admissible), locale),
              FormatCellValue(TFormatCellule::Niveau, m->GetNiveauAppuiGainPuissanceGDP(), locale),
              money(m->GetPuissanceGDPAppui()), money(m->GetUnitaireAppuiPuissanceGDP()),
              FormatCellValue(TFormatCellule::Montant, total, locale), site->Nom(), family})
          row << new QStandardItem(text);
        category->appendRow(row);
        ++rows;
      }
    }
    QTreeView view;
    view.resize(page->size());
    view.setUniformRowHeights(true);
    view.setModel(model.get());
    // The peer shows the same columns as ours.
    for (int c = 0; c < kNbMesureColonnes; ++c) view.setColumnHidden(c, !page->IsColumnShown(TMesureColonne(c)));
    view.show();
    view.expandAll();
    for (int c = 0; c < kNbMesureColonnes; ++c)
      if (!view.isColumnHidden(c)) view.resizeColumnToContents(c);
    QPixmap picture(view.size());
    view.render(&picture);
    return rows;
  }

  std::unique_ptr<TARNDM> dm;
  std::unique_ptr<TKVARNProject> projet;
  std::unique_ptr<TARNEtape2Page> page;
};

void BM_MeasureGrid_OursAndStandardItems(benchmark::State& state) {
  PairedRuns::Run(
      state, "ours", "peer", [] { return std::make_unique<Banc>(); }, [](std::unique_ptr<Banc>& b) { return b->Ours(); },
      [](std::unique_ptr<Banc>& b) { return b->Peer(); });
}
BENCHMARK(BM_MeasureGrid_OursAndStandardItems)->Unit(benchmark::kMillisecond)->Iterations(5);

// The operations on the 10,000 rows once shown: medians in ms each.
void BM_MeasureGrid_Operations(benchmark::State& state) {
  std::vector<double> expand, collapse, on, off, added, removed;
  try {
    Banc b;
    b.Ours();
    TKVARNBatiment& site = b.projet->Sites().Items(0);
    // As the window refreshes after a measure of `site` changed.
    const auto refresh = [&] {
      const std::vector<const TKVARNBatiment*> sites = ValiderMesuresProjet(*b.projet, &site);
      UpdateRemunerationIncitative(*b.projet);
      b.page->RefreshMeasureRows(sites);
      QApplication::processEvents();
    };
    for (auto _ : state) {
      collapse.push_back(PairedRuns::Chrono([&] { b.page->ExpandAll(false); QApplication::processEvents(); return 0; }));
      expand.push_back(PairedRuns::Chrono([&] { b.page->ExpandAll(true); QApplication::processEvents(); return 0; }));
      on.push_back(PairedRuns::Chrono([&] {
        b.page->ModeAnalyseCommand({true, true, false});
        QApplication::processEvents();
        return 0;
      }));
      off.push_back(PairedRuns::Chrono([&] {
        b.page->ModeAnalyseCommand({false, false, false});
        QApplication::processEvents();
        return 0;
      }));
      TKVARNMesureImplantee* m = nullptr;
      added.push_back(PairedRuns::Chrono([&] {
        m = &b.Ajouter(site, 3);
        b.page->AppendMeasureRow(*m);
        refresh();
        return 0;
      }));
      removed.push_back(PairedRuns::Chrono([&] {
        const QUuid id = m->ID();
        b.page->RemoveMeasureRow(*m);
        site.MesuresImplantees().Remove(id);
        refresh();
        return 0;
      }));
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
  state.counters["expand_ms"] = PairedRuns::Median(expand);
  state.counters["collapse_ms"] = PairedRuns::Median(collapse);
  state.counters["analysis_on_ms"] = PairedRuns::Median(on);
  state.counters["analysis_off_ms"] = PairedRuns::Median(off);
  state.counters["refresh_added_ms"] = PairedRuns::Median(added);
  state.counters["refresh_removed_ms"] = PairedRuns::Median(removed);
}
BENCHMARK(BM_MeasureGrid_Operations)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The QApplication lives in main, gone before the exit handlers run: one of
// static storage would be destroyed after the Qt Gui objects it owns.
int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
