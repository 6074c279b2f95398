/*
 * Exports small reports to PDF and reads the files back with poppler's command-line tools, so the
 * checks rest on the finished document and not on the exporter's own account of it. JSON templates
 * and data go through PrepareReport, and its result goes through ExportReportPdf into a temporary
 * folder. The tools' text is then matched against patterns or parsed into word boxes with
 * coordinates. The failure cases compare the exact message and the content of the folder instead.
 * Each test has its own temporary folder, so no files pass between them.
 */
#include "FileFaults.h"
#include "ReportPdf.h"
#include "ReportTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace Kvarn::inline Report {
namespace {

// The output of a poppler tool; the tools are in the tests' dependencies.
QString Poppler(const QString& tool, const QStringList& arguments) {
  // The checks here are EXPECTs, so a failed run is reported with the tool's name and the caller
  // still gets whatever text there was. The arguments go as a list, with no shell between, so
  // paths with spaces need no quoting.
  QProcess process;
  process.start(tool, arguments);
  EXPECT_TRUE(process.waitForFinished(60000)) << tool.toStdString();
  EXPECT_EQ(process.exitCode(), 0) << tool.toStdString() << ": " << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Three pages come from two page templates: one Letter page with fixed text, then a Legal page
// whose band starts a new page for each row, so two buildings give pages 2 and 3. This lets one
// document test mixed sizes and a page total that spans both templates.
TPreparedReport TwoSizes() {
  TReportData data;
  // The first name holds tags and is printed by an object without "rich", so they must come out as
  // plain characters. The object with "rich" on the first page must have its sup tag interpreted
  // instead.
  data.DataSets.push_back(Testing::Buildings({{1, "Usine <b>A</b>"}, {2, "Entrepôt"}}));
  const QByteArray json = R"({"styles": {"Data": {"font": "DejaVu Sans", "size": 11}, "Titre": {"font": "DejaVu Sans", "size": 14, "bold": true, "align": "center"}},
    "pages": [
      {"size": "Letter", "header": [{"height": 12, "objects": [{"width": 195, "height": 8, "style": "Titre", "text": "Rapport de saisie du progiciel ARN"}]}],
       "footer": [{"height": 8, "objects": [{"x": 150, "width": 45, "height": 6, "style": "Data", "text": "Page [PAGE#] de [TotalPages#]"}]}],
       "body": [{"bands": [{"height": 10, "objects": [{"width": 150, "height": 8, "style": "Data", "rich": true, "text": "Appui financier<sup>1</sup>"}]}]}]},
      {"size": "Legal", "footer": [{"height": 8, "objects": [{"x": 150, "width": 45, "height": 6, "style": "Data", "text": "Page [PAGE#] de [TotalPages#]"}]}],
       "body": [{"dataset": "frdBatiment", "newPage": true,
                 "bands": [{"height": 10, "objects": [{"width": 150, "height": 8, "style": "Data", "text": "Nom du bâtiment saisi : [frdBatiment.\"Nom\"]"}]}]}]}]})";
  return PrepareReport(TReportTemplate::FromJson(json, QStringLiteral("test.json")), data, QLocale::c());
}

TEST(ReportPdf, WritesTitlePagesAtTheirSizesTextsAndEmbeddedFonts) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("Usine A-Rapport de saisie.pdf"));
  QString error;
  std::vector<std::pair<int, int>> progress;
  ASSERT_TRUE(ExportReportPdf(TwoSizes(), path, QStringLiteral("Rapport de saisie"), error,
                              [&](int done, int count) { progress.emplace_back(done, count); }))
      << error.toStdString();
  // The callback runs once a page, with the count of pages done starting at 1, and the last call
  // has both numbers equal.
  EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));

  // With a page range, pdfinfo gives a size line for each page in it; without one it would
  // describe a single size and the mixed formats could not be checked.
  const QString info = Poppler(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                           QStringLiteral("3"), path});
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("^Title: +Rapport de saisie$"),
                                               QRegularExpression::MultilineOption)))
      << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("^Pages: +3$"), QRegularExpression::MultilineOption)));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("^PDF version: +1.6$"), QRegularExpression::MultilineOption)));
  // Sizes are in points, 72 to the inch: Letter is 8.5 x 11 inches, so 612 x 792, and Legal is 14
  // inches high, so 1008.
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +1 size: +612 x 792 pts"))));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +2 size: +612 x 1008 pts"))));
  EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page +3 size: +612 x 1008 pts"))));

  // pdftotext ends each page with a form feed, so three pages split into three texts and an empty
  // remainder. The size is asserted before the indexes below are used.
  const QStringList pages = Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
                                .split(QChar('\f'));
  ASSERT_GE(pages.size(), 3);
  EXPECT_TRUE(pages[0].contains("Rapport de saisie du progiciel ARN"));
  // The font may join "fi" into one ligature character, and the raised 1 may be read with or
  // without a space before it, so both forms are accepted.
  EXPECT_TRUE(pages[0].contains(QRegularExpression(QStringLiteral("Appui (fi|\uFB01)nancier *1")))) << pages[0].toStdString();
  EXPECT_TRUE(pages[1].contains("Nom du bâtiment saisi : Usine <b>A</b>")) << pages[1].toStdString();
  EXPECT_TRUE(pages[2].contains("Nom du bâtiment saisi : Entrepôt"));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 de 3").arg(i + 1)));

  // The first two lines are the column titles and the rule under them.
  const QStringList fonts = Poppler(QStringLiteral("pdffonts"), {path}).split('\n', Qt::SkipEmptyParts).mid(2);
  ASSERT_FALSE(fonts.isEmpty());
  for (const QString& font : fonts) {
    // Columns: name type encoding emb sub uni object ID.
    const QStringList columns = font.split(' ', Qt::SkipEmptyParts);
    ASSERT_GE(columns.size(), 7);
    // Counted from the end, because a type such as "CID TrueType" contains a space and shifts the
    // columns from the left. The object ID takes the last two parts, then come uni, sub and emb,
    // which puts emb fifth from the end.
    EXPECT_EQ(columns[columns.size() - 5], "yes") << font.toStdString();
  }
}

// A folder that does not exist, a path that is a folder, a disk that fills
// up: a message with the cause, and nothing left behind.
TEST(ReportPdf, AFailureSaysWhyAndLeavesNoFile) {
  QTemporaryDir dir;
  // This folder has the name of a PDF file, so the path exists but cannot be opened for writing.
  QDir(dir.path()).mkdir(QStringLiteral("dossier.pdf"));
  const struct {
    QString path;
    rlim_t room;  // what the disk takes, 0 for all
    const char* cause;
  } cases[] = {
      {dir.filePath(QStringLiteral("absent/rapport.pdf")), 0, "le fichier ou le dossier n’existe pas"},
      {dir.filePath(QStringLiteral("dossier.pdf")), 0, "c’est un dossier"},
      {dir.filePath(QStringLiteral("plein.pdf")), 2048, "le fichier dépasse la taille permise"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    QString error;
    bool written = true;
    {
      // Built only for a case with a limit, and destroyed at the end of the block, so it covers
      // the export alone and not the checks after it.
      std::optional<Testing::DisqueLimite> disque;
      if (c.room) disque.emplace(c.room);
      written = ExportReportPdf(TwoSizes(), c.path, QStringLiteral("Rapport de saisie"), error);
    }
    EXPECT_FALSE(written);
    // Both values are put in by one arg call, so a percent sign with a digit in the path would not
    // be taken for a placeholder.
    EXPECT_EQ(error, QStringLiteral("Impossible d’enregistrer le fichier « %1 » : %2").arg(c.path, QString::fromUtf8(c.cause)));
  }
  // Hidden entries are listed too, so a temporary file with a leading dot would be noticed. The
  // only entry left must be the folder made above: no "absent" folder and no partial "plein.pdf".
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("dossier.pdf")});
  EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("dossier.pdf"))).isEmpty());
}

// A list of a rich text prints as a form sets it: each marker in the
// indent, a clear gap after it, the item's lines under one another, the
// items in from the text around them.
TEST(ReportPdf, ListItemsHangTheirMarkers) {
  // The first item is long enough to wrap, which gives further lines to measure, and the second
  // starts in bold, so its alignment is tested with another font.
  const QByteArray json = R"({"styles": {"Texte": {"font": "DejaVu Sans", "size": 10}}, "pages": [{"body": [{"bands": [
    {"height": 6, "objects": [{"x": 10, "width": 100, "height": 6, "style": "Texte", "rich": true, "grow": true,
     "text": "<p>Avant</p><ul><li>Alpha premier point assez long pour occuper deux lignes de la page entre ses marges, voire trois</li><li><b>Bravo</b> second point</li></ul>"}]}]}]}]})";
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("liste.pdf"));
  QString error;
  ASSERT_TRUE(ExportReportPdf(PrepareReport(TReportTemplate::FromJson(json, QStringLiteral("test.json")), {}, QLocale::c()),
                              path, QStringLiteral("Liste"), error))
      << error.toStdString();
  // One word box of pdftotext, in points. The vertical position grows down the page, so a larger
  // top is a lower line.
  struct Word {
    QString text;
    double left, right, top;
  };
  std::vector<Word> words;
  const QString boxes = Poppler(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
  static const QRegularExpression word(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="[\d.]+">([^<]*)</word>)re"));
  for (auto it = word.globalMatch(boxes); it.hasNext();) {
    const auto m = it.next();
    // The captures come in the order left, top, right, text, which is not the order of the fields.
    words.push_back({m.captured(4), m.captured(1).toDouble(), m.captured(3).toDouble(), m.captured(2).toDouble()});
  }
  // Gives the first word with exactly this text. A missing word is reported and replaced by an
  // empty one, as an ASSERT cannot be used in a lambda that returns a value.
  const auto find = [&](const QString& text) {
    const auto it = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.text == text; });
    EXPECT_NE(it, words.end()) << text.toStdString() << "\n" << boxes.toStdString();
    return it == words.end() ? Word{} : *it;
  };
  // The first word of each line of the document.
  std::vector<Word> lineStarts;
  // Needs the words in reading order. A word starts a line when it lies more than a point below
  // the last line start: tops of 100, 100.3 and 112 give two lines, so slight differences between
  // fonts do not split one.
  for (const Word& w : words)
    if (lineStarts.empty() || w.top > lineStarts.back().top + 1) lineStarts.push_back(w);
  std::vector<Word> markers;
  for (const Word& w : words)
    if (w.text == QStringLiteral("\u2022")) markers.push_back(w);
  ASSERT_EQ(markers.size(), 2u) << boxes.toStdString();
  const Word before = find(QStringLiteral("Avant"));
  const Word alpha = find(QStringLiteral("Alpha"));
  const Word bravo = find(QStringLiteral("Bravo"));
  // Points in a millimetre, about 2.83, so the gap of 2.5 to 6 mm required below is about 7.1 to
  // 17 points.
  constexpr double mm = 72 / 25.4;
  for (const Word& marker : markers) EXPECT_GE(marker.left, before.left + 2 * mm);
  for (const auto& [marker, text] : {std::pair{markers[0], alpha}, std::pair{markers[1], bravo}}) {
    SCOPED_TRACE(text.text.toStdString());
    EXPECT_NEAR(marker.top, text.top, 1);
    EXPECT_GE(text.left - marker.right, 2.5 * mm);
    EXPECT_LE(text.left - marker.right, 6 * mm);
  }
  // The item's further lines start under its first word, not under its marker.
  std::vector<Word> alphaLines;
  // Keeps the lines strictly between the two items' first lines; the margin of one point leaves
  // those lines themselves out.
  for (const Word& w : lineStarts)
    if (w.top > alpha.top + 1 && w.top < bravo.top - 1) alphaLines.push_back(w);
  // Without a wrapped line the loop below would pass without checking anything.
  ASSERT_FALSE(alphaLines.empty()) << boxes.toStdString();
  for (const Word& line : alphaLines) EXPECT_NEAR(line.left, alpha.left, 0.5) << line.text.toStdString();
  EXPECT_NEAR(bravo.left, alpha.left, 0.5);
}

}  // namespace
}  // namespace Kvarn::Report
