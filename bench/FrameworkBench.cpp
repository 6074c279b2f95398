// Encoding the log and output files: our code page against Qt's own Latin-1
// conversion of the same text, as the peer.
#include "AnsiCodec.h"

#include <benchmark/benchmark.h>

namespace {

QString SampleText() {
  QString line = QStringLiteral("INFO - Économie d’énergie du bâtiment « Entrepôt » : 12 345 kWh, 1 234,56 $\r\n");
  QString text;
  for (int i = 0; i < 2000; ++i) text += line;
  return text;
}

void BM_AnsiFromUnicode(benchmark::State& state) {
  const QString text = SampleText();
  for (auto _ : state) benchmark::DoNotOptimize(Kvarn::Framework::Ansi::FromUnicode(text));
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_AnsiFromUnicode);

void BM_PeerQtToLatin1(benchmark::State& state) {
  const QString text = SampleText();
  for (auto _ : state) benchmark::DoNotOptimize(text.toLatin1());
  state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_PeerQtToLatin1);

}  // namespace
