/*
 * Runs small JSON templates and in-memory data sets through the report engine and checks the pages
 * that come out: their number, text, item rectangles, fonts and, in two tests, drawn pixels.
 * Prepare parses a template and lays it out in one call, and the tests read the pages it returns
 * or pass one on to Drawn. Templates measure in millimetres while item rectangles are in points,
 * hence the factor 72 / 25.4 in the expected values. Faults come back as EVeskException, whose
 * message is compared word for word. The tests share no state: each builds its own data, so they
 * can run in any order.
 */
#include "ReportEngine.h"
#include "ReportTestSupport.h"
#include "VeskException.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTextLayout>

namespace Kvarn::inline Report {
namespace {

using Kvarn::Testing::Buildings;
using Kvarn::Testing::Measures;

// The source name given here is the « test.json » that the expected error messages quote, so
// changing it breaks the error cases. The C locale as default keeps number and date output
// independent of the machine; tests that check French formatting pass their own locale.
TPreparedReport Prepare(const QByteArray& json, const TReportData& data, const QLocale& locale = QLocale::c()) {
  return PrepareReport(TReportTemplate::FromJson(json, QStringLiteral("test.json")), data, locale);
}

// The page drawn on white at 72 dots an inch, a point a pixel.
QImage Drawn(const TReportPage& page) {
  QImage image(page.SizePoints.toSize(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it must be filled before painting; tests count or
  // compare pixels against this white.
  image.fill(Qt::white);
  // 72 dots an inch is 72 / 0.0254 = 2834.6 dots a metre, rounded to 2835. Fonts sized in points
  // depend on this value, so at another resolution text would no longer match the rectangles laid
  // out in points.
  image.setDotsPerMeterX(2835);
  image.setDotsPerMeterY(2835);
  QPainter painter(&image);
  page.Draw(painter);
  // The painter has to let go of the image before the image is returned, since a QImage must not
  // be handed on while a painter is still active on it.
  painter.end();
  return image;
}

// Pages of mixed sizes, one of them a page per building: every footer
// counts all of them.
TEST(ReportEngine, PageNumbersHoldAcrossPagesOfMixedSizes) {
  TReportData data;
  data.DataSets.push_back(Buildings({{1, "A"}, {2, "B"}, {3, "C"}}));
  // The first template page gives one page, the second one per building through newPage, and the
  // third one although it has no body: 1 + 3 + 1 = 5. Both spellings, PAGE# and Page#, are used,
  // so placeholder names must match whatever their case.
  const QByteArray json = R"({
    "pages": [
      {"size": "Letter", "footer": [{"height": 8, "objects": [{"width": 100, "height": 6, "text": "Page [PAGE#] de [TotalPages#]"}]}],
       "body": [{"bands": [{"height": 10, "objects": [{"width": 100, "height": 6, "text": "Sommaire"}]}]}]},
      {"size": "Legal", "footer": [{"height": 8, "objects": [{"width": 100, "height": 6, "text": "Page [Page#] de [TotalPages#]"}]}],
       "body": [{"dataset": "frdBatiment", "newPage": true,
                 "bands": [{"height": 10, "objects": [{"width": 100, "height": 6, "text": "Bâtiment [frdBatiment.\"Nom\"]"}]}]}]},
      {"size": "Letter", "footer": [{"height": 8, "objects": [{"width": 100, "height": 6, "text": "Page [PAGE#] de [TotalPages#]"}]}]}
    ]})";
  const TPreparedReport report = Prepare(json, data);
  // Stops the test here on a wrong count, because the checks below index the pages directly.
  ASSERT_EQ(report.Pages.size(), 5u);
  const std::vector<QPageSize::PageSizeId> sizes{QPageSize::Letter, QPageSize::Legal, QPageSize::Legal,
                                                 QPageSize::Legal, QPageSize::Letter};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(report.Pages[i].Size, sizes[i]);
    // The footer comes last in the page's plain text. The first page must end in "Page 1 de 5",
    // which needs the total of pages laid out after it.
    EXPECT_TRUE(report.Pages[i].PlainText().endsWith(QStringLiteral("Page %1 de 5").arg(i + 1)))
        << report.Pages[i].PlainText().toStdString();
  }
  EXPECT_TRUE(report.Pages[1].PlainText().startsWith("Bâtiment A"));
  EXPECT_TRUE(report.Pages[3].PlainText().startsWith("Bâtiment C"));
  // The footer sits at the bottom margin of its own page size.
  const double legalBottom = QPageSize(QPageSize::Legal).size(QPageSize::Point).height();
  // Looks for the item whose top is furthest down the page, which is the footer. A Legal page is
  // 14 inches, 1008 points high, so that top must lie beyond 936; a footer placed for a Letter
  // page, 792 points high, could not get there.
  double lowest = 0;
  for (const auto& item : report.Pages[2].Items) lowest = std::max(lowest, item.Rect.top());
  EXPECT_GT(lowest, legalBottom - 72);
}

// A body of 100 mm: after two buildings of 6 mm and two measures of three
// 12 mm bands, 16 mm are left; the third measure moves whole to the next
// page, or, not kept together, leaves its first band behind.
TEST(ReportEngine, KeepTogetherMovesAMeasureWholeToTheNextPage) {
  TReportData data;
  data.DataSets.push_back(Buildings({{1, "A"}, {2, "B"}}));
  data.DataSets.push_back(Measures({{1, 1}, {1, 2}, {2, 3}, {2, 4}}));
  // The same data and bands run with the flag on and off, so a difference between the two results
  // can only come from keepTogether.
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    // Letter paper is 279.4 mm high, so no top margin and a bottom margin of 179.4 leave exactly
    // 100 mm. The bands used before the break take 2 x 6 + 2 x 36 = 84 mm. The 16 mm left hold one
    // band of 12 mm but not a measure of 36, which is what separates the two cases.
    const QByteArray json = QByteArray(R"({"pages": [{"size": "Letter", "margins": {"top": 0, "bottom": 179.4},
      "body": [{"dataset": "frdBatiment", "bands": [{"height": 6, "objects": [{"width": 50, "height": 6, "text": "B [frdBatiment.\"Nom\"]"}]}],
                "detail": {"dataset": "frdMesure", "link": "BatimentID", "keepTogether": )") +
                               (keep ? "true" : "false") + R"(, "bands": [
                  {"height": 12, "objects": [{"width": 50, "height": 6, "text": "M[frdMesure.\"MesureNo\"] a"}]},
                  {"height": 12, "objects": [{"width": 50, "height": 6, "text": "M[frdMesure.\"MesureNo\"] b"}]},
                  {"height": 12, "objects": [{"width": 50, "height": 6, "text": "M[frdMesure.\"MesureNo\"] c"}]}]}}]}]})";
    const TPreparedReport report = Prepare(json, data);
    ASSERT_EQ(report.Pages.size(), 2u);
    // Only the rows linked to each building follow it.
    EXPECT_EQ(report.Pages[0].PlainText().left(20), "B A\nM1 a\nM1 b\nM1 c\nM");
    const QString second = report.Pages[1].PlainText();
    if (keep) {
      // The line of building B stays at the foot of the page although its measures all move on:
      // keepTogether on a detail binds the bands of one detail row, not the master row to its
      // details.
      EXPECT_EQ(report.Pages[0].PlainText(), "B A\nM1 a\nM1 b\nM1 c\nM2 a\nM2 b\nM2 c\nB B");
      EXPECT_TRUE(second.startsWith("M3 a\nM3 b\nM3 c\nM4 a")) << second.toStdString();
    } else {
      EXPECT_EQ(report.Pages[0].PlainText(), "B A\nM1 a\nM1 b\nM1 c\nM2 a\nM2 b\nM2 c\nB B\nM3 a");
      EXPECT_TRUE(second.startsWith("M3 b\nM3 c\nM4 a")) << second.toStdString();
    }
  }
}

// Condition is a bare JSON member without a leading comma; the test adds the comma when it splices
// the member into a page, a band or an object. Printed tells whether the text "Partenaire" must
// then appear.
struct TConditionCase {
  const char* Name;
  const char* Condition;
  bool Printed;
};

class ReportCondition : public ::testing::TestWithParam<TConditionCase> {};

// A page, a band and an object condition, each on a Boolean or integer
// field, read from the row being printed or the data set's first row.
TEST_P(ReportCondition, PrintsOnlyWhatHolds) {
  TReportData data;
  // The field Vide is declared but never set below, so it stays null, and a null Boolean must
  // count as a condition that does not hold.
  TReportDataSet project(QStringLiteral("frdProjet"), {{QStringLiteral("PartenaireVisibile"), TReportFieldType::Boolean},
                                                       {QStringLiteral("OptionCode"), TReportFieldType::Integer},
                                                       {QStringLiteral("Vide"), TReportFieldType::Boolean}});
  project.AppendRow();
  project.Set(0, QStringLiteral("PartenaireVisibile"), true);
  project.Set(0, QStringLiteral("OptionCode"), QVariant::fromValue(qlonglong{3}));
  data.DataSets.push_back(std::move(project));
  // A data set with a field but no row: its condition has no first row to read, and must count as
  // not holding rather than raise an error.
  data.DataSets.push_back(TReportDataSet(QStringLiteral("frdAucun"), {{QStringLiteral("Oui"), TReportFieldType::Boolean}}));
  const QString condition = QString::fromUtf8(GetParam().Condition);
  // Each case runs three times, with the condition at one level and an empty string spliced in at
  // the other two. The trace names the level in a failure.
  for (const QString& where : {QStringLiteral("page"), QStringLiteral("band"), QStringLiteral("object")}) {
    SCOPED_TRACE(where.toStdString());
    const QString object = QStringLiteral(R"({"width": 50, "height": 6, "text": "Partenaire"%1})")
                               .arg(where == "object" ? ", " + condition : QString());
    // The form of arg with two arguments fills both places in one pass, so a percent sign inside
    // the object's text could not be taken for a place marker.
    const QString band = QStringLiteral(R"({"height": 8, "objects": [%1]%2})").arg(object, where == "band" ? ", " + condition : QString());
    const QString json = QStringLiteral(R"({"pages": [{"body": [{"bands": [{"height": 8, "objects": [{"width": 50, "height": 6, "text": "Début"}]}]}]},
      {"body": [{"bands": [%1]}]%2}]})").arg(band, where == "page" ? ", " + condition : QString());
    const TPreparedReport report = Prepare(json.toUtf8(), data);
    QString all;
    for (const auto& page : report.Pages) all += page.PlainText() + '\n';
    EXPECT_EQ(all.contains("Partenaire"), GetParam().Printed) << all.toStdString();
    // A page whose condition fails is left out altogether, so only the opening page remains. A
    // band or an object that fails leaves its page in place, empty or not, and the count stays at
    // two.
    EXPECT_EQ(report.Pages.size(), where == "page" && !GetParam().Printed ? 1u : 2u);
  }
}

// The last argument names each case after its Name field. Google Test requires these names to be
// unique and made of letters and digits, or it refuses the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportCondition,
    ::testing::Values(TConditionCase{"BooleanTrue", R"("condition": {"dataset": "frdProjet", "field": "PartenaireVisibile"})", true},
                      TConditionCase{"BooleanNull", R"("condition": {"dataset": "frdProjet", "field": "Vide"})", false},
                      TConditionCase{"IntegerEqual", R"("condition": {"dataset": "frdProjet", "field": "OptionCode", "equals": 3})", true},
                      TConditionCase{"IntegerOther", R"("condition": {"dataset": "frdProjet", "field": "OptionCode", "equals": 1})", false},
                      TConditionCase{"NoRow", R"("condition": {"dataset": "frdAucun", "field": "Oui"})", false}),
    [](const auto& info) { return std::string(info.param.Name); });

// The total of a master's rows after them, and a detail footer's total of the
// rows linked to its building only; amounts add up in ten-thousandths.
TEST(ReportEngine, SumsTheRowsOfTheirGroup) {
  TReportData data;
  data.DataSets.push_back(Buildings({{1, "A"}, {2, "B"}}));
  data.DataSets.push_back(Measures({{1, 1}, {1, 2}, {2, 3}}));
  auto& buildings = data.DataSets[0];
  buildings.Set(0, QStringLiteral("AppuiFinancier"), QVariant::fromValue(TReportCurrency::FromDouble(1234.5)));
  // Half a ten-thousandth rounds up to 0.0001 when stored. It prints as 0,00 with two decimals in
  // its own band, yet shows in the total, 1234.5 + 0.0001 = 1234.5001, which proves that sums add
  // the stored amounts and not the printed ones.
  buildings.Set(1, QStringLiteral("AppuiFinancier"), QVariant::fromValue(TReportCurrency::FromDouble(0.00005)));
  auto& measures = data.DataSets[1];
  for (int row = 0; row < 3; ++row) {
    // The rows get 0.1, 0.2 and 0.3. The first two belong to building A and sum to 0.3, the third
    // to building B and is 0.3 alone; a band outside both groups sums the three to 0.6.
    measures.Set(row, QStringLiteral("AppuiFinancier"), QVariant::fromValue(TReportCurrency::FromDouble(0.1 * (row + 1))));
  }
  // The detail has a footer and no bands, so its rows print nothing themselves but still count in
  // the sum. The format belongs to the whole object, which is why the sum of the building numbers,
  // 1 + 2, also comes out as 3,0000 $.
  const QByteArray json = R"({"pages": [{"body": [
    {"dataset": "frdBatiment",
     "bands": [{"height": 8, "objects": [{"width": 80, "height": 6, "format": "#,##0.00 $", "text": "[frdBatiment.\"Nom\"] [frdBatiment.\"AppuiFinancier\"]"}]}],
     "detail": {"dataset": "frdMesure", "link": "BatimentID",
                "footer": [{"height": 8, "objects": [{"width": 80, "height": 6, "format": "0.0000", "text": "Mesures [SUM(frdMesure.\"AppuiFinancier\")]"}]}]},
     "footer": [{"height": 8, "objects": [{"width": 80, "height": 6, "format": "#,##0.0000 $", "text": "Total [SUM(frdBatiment.\"AppuiFinancier\")] pour [SUM(frdBatiment.\"BatimentID\")]"}]}]},
    {"bands": [{"height": 8, "objects": [{"width": 80, "height": 6, "format": "0.0", "text": "Toutes [SUM(frdMesure.\"AppuiFinancier\")]"}]}]}]}]})";
  // The group separator of Canadian French is a kind of space that depends on Qt's locale data, so
  // the expected text asks the same locale for it instead of spelling it out.
  const QString text = Prepare(json, data, QLocale(QLocale::French, QLocale::Canada)).Pages.at(0).PlainText();
  EXPECT_EQ(text, QStringLiteral("A 1%10234,50 $\nMesures 0,3000\nB 0,00 $\nMesures 0,3000\nTotal 1%10234,5001 $ pour 3,0000 $\nToutes 0,6")
                      .arg(QLocale(QLocale::French, QLocale::Canada).groupSeparator()))
      << text.toStdString();
}

// User texts are data, never markup or placeholders, in plain and rich
// objects alike; the template's own markup still applies.
TEST(ReportEngine, PrintsUserTextsAsTyped) {
  TReportData data;
  data.DataSets.push_back(Buildings({{1, "<b>[PAGE#]</b> & [varTitre]"}}));
  // The value of the variable itself holds a placeholder, and the building's name holds one for
  // this variable. A second pass of replacement over substituted values would therefore change the
  // printed text.
  data.Variables.insert(QStringLiteral("varTitre"), QStringLiteral("L’usine <sup>1</sup> [TotalPages#]"));
  const QByteArray json = R"({"pages": [{"body": [{"dataset": "frdBatiment", "bands": [{"height": 30, "objects": [
    {"y": 0, "width": 150, "height": 6, "text": "[frdBatiment.\"Nom\"]"},
    {"y": 8, "width": 150, "height": 6, "rich": true, "text": "<b>Nom</b> [frdBatiment.\"Nom\"]"},
    {"y": 16, "width": 150, "height": 6, "rich": true, "text": "[varTitre] Appui<sup>1</sup>"}]}]}]}]})";
  const TReportPage page = Prepare(json, data).Pages.at(0);
  // The only superscript that takes effect is the one in the template, after Appui: the plain text
  // loses its tags and keeps the 1. The tags typed by the user stay visible as characters.
  EXPECT_EQ(page.PlainText(), "<b>[PAGE#]</b> & [varTitre]\nNom <b>[PAGE#]</b> & [varTitre]\nL’usine <sup>1</sup> [TotalPages#] Appui1");
  // The content of a rich item is HTML, so the user's angle brackets have to be stored as
  // entities, next to the template's bold tag left as it is.
  EXPECT_TRUE(page.Items[1].Content.startsWith("<b>Nom</b> &lt;b&gt;"));
}

// Dates and amounts go through the display formats; a text object that
// grows makes its band taller and pushes the next band down.
TEST(ReportEngine, FormatsFieldsAndGrowsBands) {
  TReportDataSet project(QStringLiteral("frdProjet"), {{QStringLiteral("DateHeureRapport"), TReportFieldType::DateTime},
                                                       {QStringLiteral("Note"), TReportFieldType::Text}});
  project.AppendRow();
  project.Set(0, QStringLiteral("DateHeureRapport"), QDateTime(QDate(2024, 3, 5), QTime(9, 7)));
  // Forty letters, each replaced by a word of three letters and a space, make 160 characters with
  // a break after every word, far more than one line of 30 mm holds.
  project.Set(0, QStringLiteral("Note"), QString(40, 'x').replace("x", "mot "));
  TReportData data;
  data.DataSets.push_back(std::move(project));
  const QByteArray json = R"({"styles": {"Data": {"font": "DejaVu Sans", "size": 10}}, "pages": [{"body": [{"bands": [
    {"height": 8, "objects": [{"width": 80, "height": 6, "format": "d mmm yyy @ hh:nn", "text": "[frdProjet.\"DateHeureRapport\"]"}]},
    {"height": 6, "objects": [{"width": 30, "height": 6, "style": "Data", "grow": true, "text": "[frdProjet.\"Note\"]"}]},
    {"height": 6, "objects": [{"width": 30, "height": 6, "text": "Après"}]}]}]}]})";
  const TReportPage page = Prepare(json, data, QLocale(QLocale::French, QLocale::Canada)).Pages.at(0);
  ASSERT_EQ(page.Items.size(), 3u);
  // The short month name comes from the locale because its spelling and final point depend on Qt's
  // data. The hour and minute keep their leading zeros, 09:07, while the day has none.
  EXPECT_EQ(page.Items[0].Content, QStringLiteral("5 %1 2024 @ 09:07").arg(QLocale(QLocale::French, QLocale::Canada).monthName(3, QLocale::ShortFormat)));
  // Four times the designed height of 6 mm is 24 mm, about 68 points. The exact height depends on
  // the font and is left open.
  EXPECT_GT(page.Items[1].Rect.height(), 4 * 6 * 72 / 25.4);
  EXPECT_GE(page.Items[2].Rect.top(), page.Items[1].Rect.bottom());
}

// A growing plain text takes the height that a document without margins
// gives the same text, font and width at 72 dots an inch.
TEST(ReportEngine, APlainTextGrowsAsADocumentLaysItOut) {
  // The single pixel is never drawn on; the image only gives the reference document font metrics
  // at the same 72 dots an inch as the report.
  QImage device(1, 1, QImage::Format_ARGB32);
  device.setDotsPerMeterX(2835);
  device.setDotsPerMeterY(2835);
  const QString longWord(120, QLatin1Char('m'));
  for (const char* align : {"left", "right", "center"}) {
    // The texts cover an empty value, a single word, wrapping at spaces, line feeds with an empty
    // line, a paragraph separator, words wider than a line that must break inside, and long runs
    // mixed with short words and a hyphen, where both ways of breaking meet.
    for (const QString& text : {QString(), QStringLiteral("Un"), QString(30, 'x').replace("x", "mot "),
                                QStringLiteral("Première ligne\nseconde ligne\n\nquatrième"), longWord,
                                QStringLiteral("Bâtiment\u2029« Entrepôt » : 12 345,67 $"), QString(900, QChar(0xE9)),
                                QStringLiteral("un deux ") + QString(700, 'm') + QStringLiteral(" trois quatre ") +
                                    QString(400, 'w') + '-' + QString(300, 'i') + QStringLiteral(" fin")}) {
      TReportDataSet set(QStringLiteral("frdProjet"), {{QStringLiteral("Note"), TReportFieldType::Text}});
      set.AppendRow();
      // The text goes in as a field value and not as part of the template, so its line feeds and
      // quotation marks need no JSON escapes.
      set.Set(0, QStringLiteral("Note"), text);
      TReportData data;
      data.DataSets.push_back(std::move(set));
      // Object and band are only 1 mm high, lower than a line of 9 points, so the height found
      // comes from growth and not from the design.
      const QByteArray json = QByteArray(R"({"styles": {"Data": {"font": "Liberation Sans", "size": 9, "align": ")") +
                              align +
                              R"("}}, "pages": [{"body": [{"bands": [{"height": 1, "objects": [
        {"width": 45, "height": 1, "style": "Data", "grow": true, "text": "[frdProjet.\"Note\"]"}]}]}]}]})";
      const TReportPage page = Prepare(json, data).Pages.at(0);
      ASSERT_EQ(page.Items.size(), 1u);
      QTextDocument document;
      document.documentLayout()->setPaintDevice(&device);
      // A QTextDocument has a margin by default, which would narrow its lines and add to its
      // height.
      document.setDocumentMargin(0);
      // Font, alignment and width are read back from the prepared item, so the comparison still
      // holds where the named font is missing and another takes its place.
      document.setDefaultFont(page.Items[0].Font);
      QTextOption option(page.Items[0].Alignment);
      // The wrap mode must be the engine's own: break at spaces where possible and inside a word
      // only when it is wider than the line. Any other mode gives a different number of lines for
      // the long runs.
      option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
      document.setDefaultTextOption(option);
      document.setPlainText(text);
      document.setTextWidth(page.Items[0].Rect.width());
      // A growing object never gets lower than its design, here 1 mm or about 2.83 points, hence
      // the maximum.
      EXPECT_DOUBLE_EQ(page.Items[0].Rect.height(), std::max(72 / 25.4, document.size().height()))
          << align << " " << text.toStdString();
    }
  }
}

// A run of a million letters without a break, as a growing, a clipped and a
// shrunk object: the grown one holds every line of the width the run makes,
// the clipped one draws its first line, the shrunk one ends at the floor.
TEST(ReportEngine, BreaksALongRunWithoutABreakIntoLinesOfTheWidth) {
  const qsizetype length = 1 << 20;
  const QString run(length, QChar(0xE9));
  TReportDataSet set(QStringLiteral("frdProjet"), {{QStringLiteral("ProjetTitre"), TReportFieldType::Text}});
  set.AppendRow();
  set.Set(0, QStringLiteral("ProjetTitre"), run);
  TReportData data;
  data.DataSets.push_back(std::move(set));
  const QByteArray json = R"({"styles": {"Data": {"font": "Liberation Sans", "size": 10}}, "pages": [{"body": [{"bands": [
    {"height": 6, "objects": [{"width": 117.9, "height": 5, "style": "Data", "grow": true, "text": "[frdProjet.\"ProjetTitre\"]"}]},
    {"height": 12, "objects": [{"width": 117.9, "height": 5, "style": "Data", "text": "[frdProjet.\"ProjetTitre\"]"},
                               {"y": 6, "width": 117.9, "height": 5, "style": "Data", "shrink": true, "text": "[frdProjet.\"ProjetTitre\"]"}]}]}]}]})";
  const TPreparedReport report = Prepare(json, data);
  // The grown object is far taller than a page but stays whole on the first one, and the band
  // after it starts the second.
  ASSERT_EQ(report.Pages.size(), 2u);
  const TReportItem& grown = report.Pages[0].Items.at(0);
  EXPECT_EQ(grown.Content, run);

  // The lines of a run are those of its first line, as many as it takes.
  QImage device(1, 1, QImage::Format_ARGB32);
  device.setDotsPerMeterX(2835);
  device.setDotsPerMeterY(2835);
  // A thousand letters are enough to fill one line of this width, and laying out only that line
  // spares the test a second layout of the whole run.
  QTextLayout sample(QString(1000, QChar(0xE9)), grown.Font, &device);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  sample.setTextOption(option);
  sample.beginLayout();
  // Qt allows createLine only between beginLayout and endLayout, and the line holds its share of
  // the text only once its width is set.
  QTextLine first = sample.createLine();
  first.setLineWidth(grown.Rect.width());
  sample.endLayout();
  // These two checks guard the reference itself: a line that is empty or wider than the object
  // would make the division below meaningless.
  ASSERT_GT(first.textLength(), 10);
  ASSERT_LE(first.naturalTextWidth(), grown.Rect.width());
  // Division rounded up, so that a last line partly filled counts. With 60 letters a line, for
  // example, 1048576 letters give (1048576 + 59) / 60 = 17477 lines.
  const qsizetype lines = (length + first.textLength() - 1) / first.textLength();
  // Half a line of tolerance absorbs rounding over thousands of lines, yet one line too many or
  // too few still fails.
  EXPECT_NEAR(grown.Rect.height(), lines * first.height(), first.height() / 2);

  const TReportPage& second = report.Pages[1];
  ASSERT_EQ(second.Items.size(), 2u);
  // Five points is the floor for shrinking; a run this long cannot fit even there, so the size
  // must stop at it.
  EXPECT_EQ(second.Items[1].Font.pointSizeF(), 5);
  const QImage image = Drawn(second);
  const QRect box = second.Items[0].Rect.toAlignedRect();
  // Counts the pixels in the clipped object's box that are not white. More of them than the box is
  // wide means a line of letters was drawn, where a few stray marks or an empty box would fail.
  int inked = 0;
  for (int y = box.top(); y < box.bottom(); ++y)
    for (int x = box.left(); x < box.right(); ++x) inked += image.pixelColor(x, y) != QColor(Qt::white);
  EXPECT_GT(inked, box.width());
}

// A text too long for its object is made smaller until it fits, down to a
// floor; a text that fits keeps its size.
TEST(ReportEngine, ShrinksATextToFitItsObject) {
  TReportData data;
  // At 12 points in 40 mm the first name fits, the second, 32 characters, fits only at a smaller
  // size, and the third, 1600 characters, does not fit at any size allowed. They stand for the
  // three outcomes checked below.
  data.DataSets.push_back(Buildings({{1, "Appui"},
                                     {2, QString(4, 'x').replace("x", "Montant ")},
                                     {3, QString(200, 'x').replace("x", "Montant ")}}));
  const QByteArray json = R"({"styles": {"Data": {"font": "DejaVu Sans", "size": 12}}, "pages": [{"body": [
    {"dataset": "frdBatiment", "bands": [{"height": 6, "objects": [
      {"width": 40, "height": 6, "style": "Data", "shrink": true, "text": "[frdBatiment.\"Nom\"]"}]}]}]}]})";
  const TReportPage page = Prepare(json, data).Pages.at(0);
  ASSERT_EQ(page.Items.size(), 3u);
  EXPECT_EQ(page.Items[0].Font.pointSizeF(), 12);
  EXPECT_LT(page.Items[1].Font.pointSizeF(), 12);
  EXPECT_GT(page.Items[1].Font.pointSizeF(), 5);
  EXPECT_EQ(page.Items[2].Font.pointSizeF(), 5);
  // Shrinking changes the font alone: the rectangle keeps its 6 mm, about 17 points.
  EXPECT_EQ(page.Items[1].Rect.height(), 6 * 72 / 25.4);
}

// Pictures and rules are placed like texts and print no text of their own.
TEST(ReportEngine, PlacesResourcePicturesAndRules) {
  const QByteArray json = R"({"pages": [{"header": [{"height": 20, "objects": [
      {"x": 5, "width": 20, "height": 10, "picture": ":/test/mark.svg"},
      {"y": 12, "width": 100, "height": 2, "rule": true},
      {"x": 30, "width": 60, "height": 6, "align": "right", "text": "Page [PAGE#]"}]}]}]})";
  // The template names no field or variable, so empty data is enough.
  const TReportPage page = Prepare(json, TReportData()).Pages.at(0);
  ASSERT_EQ(page.Items.size(), 3u);
  EXPECT_EQ(page.Items[0].Picture, ":/test/mark.svg");
  EXPECT_TRUE(page.Items[1].Rule);
  EXPECT_EQ(page.Items[2].Alignment, Qt::AlignRight);
  EXPECT_EQ(page.PlainText(), "Page 1");
  const QImage image = Drawn(page);
  // The drawing keeps its proportions: 20 x 10 mm from the left margin.
  const QPoint inside(static_cast<int>((10 + 15) * 72 / 25.4), static_cast<int>((10 + 5) * 72 / 25.4));
  // The point lies 25 mm across and 15 mm down: 10 mm of margin, then the middle of a box 20 by 10
  // mm that starts 5 mm further in. At 72 / 25.4 pixels a millimetre, cut to whole numbers, that
  // is pixel (70, 42), which must show the picture's colour.
  EXPECT_EQ(image.pixelColor(inside), QColor(0x0b, 0x66, 0x80));
}

struct TErrorCase {
  const char* Name;
  const char* Json;
  const char* Message;
};

class ReportTemplateError : public ::testing::TestWithParam<TErrorCase> {};

// A faulty template names its source and the place of the fault.
TEST_P(ReportTemplateError, NamesThePlace) {
  TReportData data;
  data.DataSets.push_back(Buildings({{1, "A"}}));
  try {
    Prepare(GetParam().Json, data);
    // Reached only when the faulty template is accepted. An exception of another type is not
    // caught below and fails the test as well.
    FAIL() << "no error";
  } catch (const Kvarn::Framework::EVeskException& e) {
    EXPECT_EQ(e.Message().toStdString(), std::string(GetParam().Message));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportTemplateError,
    ::testing::Values(
        // A syntax fault at the character that is wrong, saying what was due there.
        TErrorCase{"SyntaxAfterComma", "{\"pages\": [\n  {\"size\": \"Letter\",}\n]}",
                   "Modèle de rapport « test.json », ligne 2, colonne 21 : un nom entre guillemets est attendu après la virgule"},
        TErrorCase{"SyntaxNoValue", "{\"pages\": [\n {\"size\": }]}",
                   "Modèle de rapport « test.json », ligne 2, colonne 11 : une valeur est attendue après « : »"},
        TErrorCase{"SyntaxAccents", "{\"pages\": [{\"body\": [{\"dataset\": \"frdBâtiment\" \"x\"}]}]}",
                   "Modèle de rapport « test.json », ligne 1, colonne 48 : « , » ou « } » est attendu"},
        TErrorCase{"SyntaxEarlyEnd", "{\"pages\": [\n  {\"size\": \"Letter\"}\n",
                   "Modèle de rapport « test.json », ligne 2, colonne 21 : le document s’arrête avant sa fin"},
        TErrorCase{"UnknownStyle", R"({"pages": [{"header": [{"height": 1, "objects": [{"width": 1, "height": 1, "text": "", "style": "Titre"}]}]}]})",
                   "Modèle de rapport « test.json », pages[0].header[0].objects[0].style : style inconnu « Titre »"},
        TErrorCase{"UnknownMember", R"({"pages": [{"sise": "Legal"}]})",
                   "Modèle de rapport « test.json », pages[0].sise : membre inconnu"},
        TErrorCase{"PageSize", R"({"pages": [{"size": "A4"}]})",
                   "Modèle de rapport « test.json », pages[0].size : Letter ou Legal est attendu"},
        TErrorCase{"UnknownDataSet", R"({"pages": [{"body": [{"dataset": "frdBatiments"}]}]})",
                   "Modèle de rapport « test.json », pages[0].body[0] : jeu de données inconnu « frdBatiments »"},
        TErrorCase{"UnknownField", R"({"pages": [{"body": [{"bands": [{"height": 1, "objects": [{"width": 1, "height": 1, "text": "[frdBatiment.\"Adresse\"]"}]}]}]}]})",
                   "Modèle de rapport « test.json », pages[0].body[0].bands[0].objects[0] : champ inconnu « frdBatiment.\"Adresse\" »"},
        TErrorCase{"UnknownVariable", R"({"pages": [{"body": [{"bands": [{"height": 1, "objects": [{"width": 1, "height": 1, "text": "[varTitreProjet]"}]}]}]}]})",
                   "Modèle de rapport « test.json », pages[0].body[0].bands[0].objects[0] : variable inconnue « varTitreProjet »"},
        TErrorCase{"PictureFromDisk", R"({"pages": [{"header": [{"height": 1, "objects": [{"width": 1, "height": 1, "picture": "/tmp/logo.png"}]}]}]})",
                   "Modèle de rapport « test.json », pages[0].header[0].objects[0].picture : seules les images des ressources (« :/ ») sont admises"},
        TErrorCase{"UnknownPicture", R"({"pages": [{"header": [{"height": 1, "objects": [{"width": 1, "height": 1, "picture": ":/test/logo.png"}]}]}]})",
                   "Modèle de rapport « test.json », pages[0].header[0].objects[0].picture : image inconnue « :/test/logo.png »"},
        TErrorCase{"TextConditionField", R"({"pages": [{"condition": {"dataset": "frdBatiment", "field": "Nom"}}]})",
                   "Modèle de rapport « test.json », pages[0].condition : le champ « Nom » n’est pas booléen"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Details counts the groups nested under the body's own group, so the template has Details + 1
// levels. Rows is the size of the one data set that every level prints.
struct TNestingCase {
  const char* Name;
  int Details;
  int Rows;
  const char* Message;  // nullptr: printed
};

class ReportNesting : public ::testing::TestWithParam<TNestingCase> {};

// Buildings of one name, each detail linking every building to all of them:
// the rows printed grow as a power of the depth. Details nest four deep and
// a report prints at most ten times its rows and a thousand more.
TEST_P(ReportNesting, BoundsTheDepthAndTheRowsPrinted) {
  TReportDataSet set(QStringLiteral("frdBatiment"), {{QStringLiteral("Nom"), TReportFieldType::Text}});
  // The same name in every row makes the link on Nom match all rows, so each level multiplies the
  // rows by Rows.
  for (int i = 0; i < GetParam().Rows; ++i) set.Set(set.AppendRow(), QStringLiteral("Nom"), QStringLiteral("A"));
  TReportData data;
  data.DataSets.push_back(std::move(set));
  QString group = QStringLiteral(R"({"dataset": "frdBatiment", %1"bands": [{"height": 4, "objects": [{"width": 50, "height": 4, "text": "%2"}]}]%3})");
  // The template is built from the inside out, starting with the deepest group. The nested text is
  // put in last, at the third marker, so no later arg call can touch its contents.
  QString json = group.arg(QStringLiteral(R"("link": "Nom", )")).arg(GetParam().Details).arg(QString());
  for (int level = GetParam().Details - 1; level >= 0; --level) {
    // Level 0 is the body's group and has no master, hence no link.
    json = group.arg(level == 0 ? QString() : QStringLiteral(R"("link": "Nom", )")).arg(level).arg(QStringLiteral(R"(, "detail": )") + json);
  }
  json = QStringLiteral(R"({"pages": [{"body": [%1]}]})").arg(json);
  try {
    const TPreparedReport report = Prepare(json.toUtf8(), data);
    ASSERT_EQ(GetParam().Message, nullptr) << "no error";
    // Rows * (1 + Rows * (1 + ...)): every level prints Rows times the one above.
    qsizetype expected = 0;
    // Adds Rows, Rows squared and so on, one term a level. Four details of three rows give 3 + 9 +
    // 27 + 81 + 243 = 363.
    for (int level = 0, count = GetParam().Rows; level <= GetParam().Details; ++level, count *= GetParam().Rows) expected += count;
    qsizetype printed = 0;
    // Each band holds one object, so the items on the pages are as many as the rows printed.
    for (const auto& page : report.Pages) printed += page.Items.size();
    EXPECT_EQ(printed, expected);
  } catch (const Kvarn::Framework::EVeskException& e) {
    ASSERT_NE(GetParam().Message, nullptr) << e.Message().toStdString();
    EXPECT_EQ(e.Message().toStdString(), std::string(GetParam().Message));
  }
}

// The limit is ten times the rows of data plus 1000: 30 rows may print 1300 and need 30 + 900 =
// 930, while 40 rows may print 1400 and need 1640. Rows count one by one as they are reached,
// depth first. With three details of ten rows the count is 1 + 9 x 111 + 1 + 9 x 11 = 1100 when
// the next row of the second detail passes the limit, so the message names that detail. The depth
// limit applies even to a single row.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportNesting,
    ::testing::Values(
        TNestingCase{"FourDetailsOfThreeRows", 4, 3, nullptr},
        TNestingCase{"FiveDetails", 5, 1,
                     "Modèle de rapport « test.json », pages[0].body[0].detail.detail.detail.detail.detail : "
                     "plus de 4 détails imbriqués les uns dans les autres"},
        TNestingCase{"TenDetails", 10, 3,
                     "Modèle de rapport « test.json », pages[0].body[0].detail.detail.detail.detail.detail : "
                     "plus de 4 détails imbriqués les uns dans les autres"},
        TNestingCase{"OneDetailOfThirtyRows", 1, 30, nullptr},
        TNestingCase{"OneDetailOfFortyRows", 1, 40,
                     "Modèle de rapport « test.json », pages[0].body[0].detail : le rapport imprime plus de 1400 lignes de données"},
        TNestingCase{"ThreeDetailsOfTenRows", 3, 10,
                     "Modèle de rapport « test.json », pages[0].body[0].detail.detail : le rapport imprime plus de 1100 lignes de données"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ReportData, RefusesAValueOfAnotherType) {
  TReportDataSet set = Buildings({{1, "A"}});
  // A text that reads as a number is not converted for an integer field; it is refused.
  EXPECT_THROW(set.Set(0, QStringLiteral("BatimentID"), QStringLiteral("1")), Kvarn::Framework::EVeskException);
  // An unknown field name is refused even when the value is null.
  EXPECT_THROW(set.Set(0, QStringLiteral("Inconnu"), QVariant()), Kvarn::Framework::EVeskException);
  // Halves round away from zero on both sides: -0.5 ten-thousandths become -1, and 123456.5 become
  // 123457.
  EXPECT_EQ(TReportCurrency::FromDouble(-0.00005).TenThousandths, -1);
  EXPECT_EQ(TReportCurrency::FromDouble(12.34565).TenThousandths, 123457);
}

}  // namespace
}  // namespace Kvarn::Report
