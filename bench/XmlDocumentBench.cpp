// The XML document model against three peers on the same 10 MB documents,
// in one process:
//  - parsing the text into a tree: ours (whitespace kept, as the caption
//    loader reads), pugixml (whitespace text kept too), QDomDocument (its
//    defaults) and QXmlStreamReader, which builds no tree and only hands
//    each token's name and text to the caller;
//  - writing a loaded tree back to UTF-8 text: ours, pugixml, QDomDocument.
// Then our binary form against our text, loading and saving.
// Two documents: caption-like (an indented file of entries of three short
// text elements) and small elements with attributes.
//
// Each iteration runs every contender once, in an order that turns from one
// iteration to the next, so that the load of the machine falls on all alike.
// The counters are medians: ms and minor page faults of each contender's
// timed part (building or destroying the objects it works on is left out),
// and our time over each peer's. The allocator keeps freed memory in the
// process for every contender alike, so that page faults measure what each
// one touches, not what the allocator gave back to the system before.
#include "VeskXmlDoc.h"
#include "VeskXmlStreams.h"
#include "PairedRuns.h"

#include <QByteArray>
#include <QDomDocument>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <pugixml.hpp>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr qsizetype kDocumentSize = 10 * 1000 * 1000;

[[maybe_unused]] const bool kAllocatorKeepsMemory = [] {
  mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_ARENA_MAX, 1);
  return true;
}();

QByteArray CaptionDocument() {
  QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskLocalization>\n  <CaptionsRes>\n";
  for (int i = 0; text.size() < kDocumentSize; ++i) {
    const QByteArray n = QByteArray::number(i);
    text += "    <String>\n      <Nom>frmProjet.edtMontant" + n + ".Caption</Nom>\n      <Fr>Montant des travaux n\xC2\xB0" +
            n + " &amp; l\xE2\x80\x99isolation</Fr>\n      <En>Amount of works no. " + n +
            " &amp; insulation</En>\n    </String>\n";
  }
  return text + "  </CaptionsRes>\n</VeskLocalization>\n";
}

QByteArray AttributeDocument() {
  QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Mesures>\n";
  for (int i = 0; text.size() < kDocumentSize; ++i) {
    const QByteArray n = QByteArray::number(i);
    text += "<m id=\"" + n + "\" poste=\"P" + QByteArray::number(i % 97) + "\" surface=\"" +
            QByteArray::number(i % 1000) + ".25\" unite=\"m2\" ok=\"" + (i % 3 ? "true" : "false") + "\"/>\n";
  }
  return text + "</Mesures>\n";
}

const QByteArray& Document(int which) {
  static const QByteArray captions = CaptionDocument();
  static const QByteArray attributes = AttributeDocument();
  return which == 0 ? captions : attributes;
}

struct Sample {
  double ms = 0;
  double faults = 0;
};

long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

/// The time and the minor page faults of one call of `f`. The small blocks
/// freed before (the previous contender's tree) are merged first, outside
/// the timed part: the allocator merges them at the next large request, which
/// would charge one contender's frees to whichever comes next and asks first.
template <typename F>
Sample Measure(F&& f) {
  void* settle = std::malloc(1 << 20);
  benchmark::DoNotOptimize(settle);
  std::free(settle);
  const long faults = MinorFaults();
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(f());
  const auto stop = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(stop - start).count(), double(MinorFaults() - faults)};
}

using Kvarn::Bench::PairedRuns::Median;

struct Contender {
  std::string name;
  std::function<Sample()> run;
};

/// Runs every contender once to warm it, then once per iteration in turning
/// order. The first contender is ours: the ratios are its time over each
/// other's, pair by pair.
void RunAll(benchmark::State& state, const std::vector<Contender>& contenders) {
  std::map<std::string, std::vector<double>> ms, faults, ratios;
  for (const Contender& c : contenders) c.run();
  size_t turn = 0;
  for (auto _ : state) {
    std::vector<Sample> samples(contenders.size());
    for (size_t k = 0; k < contenders.size(); ++k) {
      const size_t i = (turn + k) % contenders.size();
      samples[i] = contenders[i].run();
    }
    ++turn;
    for (size_t i = 0; i < contenders.size(); ++i) {
      ms[contenders[i].name].push_back(samples[i].ms);
      faults[contenders[i].name].push_back(samples[i].faults);
      if (i > 0) ratios[contenders[i].name].push_back(samples[0].ms / samples[i].ms);
    }
  }
  for (size_t i = 0; i < contenders.size(); ++i) {
    const std::string& name = contenders[i].name;
    state.counters[name + "_ms"] = Median(ms[name]);
    state.counters[name + "_faults"] = Median(faults[name]);
    if (i > 0) state.counters[contenders[0].name + "_over_" + name] = Median(ratios[name]);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * Document(int(state.range(0))).size());
}

// Whitespace text is kept by ours in `Preserve`; pugixml is asked for the
// same tree.
constexpr unsigned kPugiParse = pugi::parse_default | pugi::parse_ws_pcdata;

struct PugiString : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

void BM_XmlParse(benchmark::State& state) {
  const QByteArray& text = Document(int(state.range(0)));
  RunAll(state, {
                    {"ours",
                     [&] {
                       Kvarn::Framework::TVeskXMLDoc doc;
                       return Measure([&] {
                         doc.ReadFromString(text);
                         return doc.RootNodeCount();
                       });
                     }},
                    {"pugixml",
                     [&] {
                       pugi::xml_document doc;
                       return Measure([&] { return bool(doc.load_buffer(text.constData(), text.size(), kPugiParse)); });
                     }},
                    {"qstream",
                     [&] {
                       return Measure([&] {
                         QXmlStreamReader reader(text);
                         qsizetype seen = 0;
                         while (!reader.atEnd()) {
                           reader.readNext();
                           seen += reader.name().size() + reader.text().size();
                         }
                         return seen;
                       });
                     }},
                    {"qdom",
                     [&] {
                       QDomDocument doc;
                       return Measure([&] { return bool(doc.setContent(text)); });
                     }},
                });
}

void BM_XmlWrite(benchmark::State& state) {
  const QByteArray& text = Document(int(state.range(0)));
  Kvarn::Framework::TVeskXMLDoc ours;
  ours.ReadFromString(text);
  pugi::xml_document pugiDoc;
  pugiDoc.load_buffer(text.constData(), text.size(), kPugiParse);
  QDomDocument domDoc;
  domDoc.setContent(text);
  RunAll(state, {
                    {"ours", [&] { return Measure([&] { return ours.WriteToLocalString().size(); }); }},
                    {"pugixml",
                     [&] {
                       return Measure([&] {
                         PugiString out;
                         pugiDoc.save(out, "", pugi::format_raw);
                         return out.text.size();
                       });
                     }},
                    {"qdom", [&] { return Measure([&] { return domDoc.toByteArray(-1).size(); }); }},
                });
}

QByteArray BinaryForm(Kvarn::Framework::TVeskXMLDoc& doc) {
  Kvarn::Framework::TsdStringStream stream;
  doc.SaveToBinaryStream(stream);
  return stream.DataString();
}

// The binary form against the text, both ours: loading and saving the same
// tree, with the sizes of both forms.
void BM_XmlBinaryLoad(benchmark::State& state) {
  const QByteArray& text = Document(int(state.range(0)));
  Kvarn::Framework::TVeskXMLDoc source;
  source.ReadFromString(text);
  const QByteArray binary = BinaryForm(source);
  RunAll(state, {
                    {"binary",
                     [&] {
                       Kvarn::Framework::TVeskXMLDoc doc;
                       return Measure([&] {
                         Kvarn::Framework::TsdStringStream stream(binary);
                         doc.LoadFromBinaryStream(stream);
                         return doc.RootNodeCount();
                       });
                     }},
                    {"text",
                     [&] {
                       Kvarn::Framework::TVeskXMLDoc doc;
                       return Measure([&] {
                         doc.ReadFromString(text);
                         return doc.RootNodeCount();
                       });
                     }},
                });
  state.counters["binary_bytes"] = double(binary.size());
  state.counters["text_bytes"] = double(text.size());
}

void BM_XmlBinarySave(benchmark::State& state) {
  const QByteArray& text = Document(int(state.range(0)));
  Kvarn::Framework::TVeskXMLDoc doc;
  doc.ReadFromString(text);
  RunAll(state, {
                    {"binary", [&] { return Measure([&] { return BinaryForm(doc).size(); }); }},
                    {"text", [&] { return Measure([&] { return doc.WriteToLocalString().size(); }); }},
                });
}

// 0: caption-like, 1: elements with attributes.
BENCHMARK(BM_XmlParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_XmlWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_XmlBinaryLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK(BM_XmlBinarySave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace
