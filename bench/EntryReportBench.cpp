// The entry report of the project-file benchmark's project (50 buildings of
// 20 measures): its tables filled, the built-in template prepared over them
// (two passes) and the PDF written, against a bare QTextDocument of the same
// texts in the same order printed with QPdfWriter. Pairs run in alternating
// order; the counters are the medians (ours_ms, peer_ms, ours_over_peer),
// with each contender's page count and PDF size. Goal: at most 1.5 times
// the peer.
#include "ARNRapportSaisie.h"
#include "ARNRapportSaisieData.h"
#include "GrandProjetBanc.h"
#include "PairedRuns.h"
#include "ReportPdf.h"

#include <QDir>
#include <QFileInfo>
#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <stdexcept>

using namespace Kvarn::Bench;

using namespace Kvarn;

namespace {

// Fonts are laid out by the platform's font database: a Gui application,
// offscreen unless a platform is named.
QGuiApplication& GuiApplication() {
  static int argc = 1;
  static char name[] = "bench_entry_report";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QGuiApplication app(argc, argv);
  return app;
}

class Banc : private TGrandProjetBanc {
public:
  Banc() {
    GuiApplication();
    projet = NouveauProjet();
    Remplir(*projet);
    projet->SetFilename(QDir(dir.path()).filePath(QStringLiteral("projet.kvarn")));
    ours = QDir(dir.path()).filePath(QStringLiteral("ours.pdf"));
    peer = QDir(dir.path()).filePath(QStringLiteral("peer.pdf"));
    // The peer prints the texts that our report prints, in its order.
    const TPreparedReport report = Prepare();
    QStringList texts;
    for (const auto& page : report.Pages) texts << page.PlainText();
    peerText = texts.join('\n');
    oursPages = static_cast<int>(report.Pages.size());
    // The peer's page count, from the same texts laid out on a writer's
    // page, once and untimed.
    QTextDocument document;
    document.setPlainText(peerText);
    QPdfWriter writer(peer);
    document.documentLayout()->setPaintDevice(&writer);
    document.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
    peerPages = document.pageCount();
  }

  TPreparedReport Prepare() const {
    const std::optional<TReportData> tables =
        FillEntryReportTables(*projet, {QDateTime(QDate(2024, 5, 6), QTime(14, 30)), QStringLiteral("5.1")});
    if (!tables) throw std::runtime_error("no tables");
    return PrepareReport(BuiltInEntryReportTemplate(), *tables);
  }

  int Ours() const {
    const TPreparedReport report = Prepare();
    QString error;
    if (!ExportReportPdf(report, ours, QStringLiteral("Rapport de saisie"), error)) {
      throw std::runtime_error(error.toStdString());
    }
    return static_cast<int>(report.Pages.size());
  }

  int Peer() const {
    QTextDocument document;
    document.setPlainText(peerText);
    QPdfWriter writer(peer);
    writer.setTitle(QStringLiteral("Rapport de saisie"));
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    document.print(&writer);
    return 1;
  }

  QTemporaryDir dir;
  std::unique_ptr<TKVARNProject> projet;
  QString ours, peer, peerText;
  int oursPages = 0;
  int peerPages = 0;
};

void BM_EntryReport_OursAndBareDocument(benchmark::State& state) {
  std::unique_ptr<Banc> kept;
  PairedRuns::Run(
      state, "ours", "peer",
      [&kept] {
        kept = std::make_unique<Banc>();
        return std::ref(*kept);
      },
      [](Banc& b) { return b.Ours(); }, [](Banc& b) { return b.Peer(); });
  if (!kept) return;
  state.counters["ours_pages"] = kept->oursPages;
  state.counters["peer_pages"] = kept->peerPages;
  state.counters["ours_kb"] = QFileInfo(kept->ours).size() / 1024.0;
  state.counters["peer_kb"] = QFileInfo(kept->peer).size() / 1024.0;
}
BENCHMARK(BM_EntryReport_OursAndBareDocument)->Unit(benchmark::kMillisecond)->Iterations(11);

}  // namespace
