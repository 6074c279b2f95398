#include "ReportEngine.h"

#include "VeskDisplayFormat.h"
#include "VeskException.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTextOption>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

namespace Kvarn::inline Report {

namespace {

// Where "[PAGE#]" goes until the block holding it is placed on its page: a
// band is laid out before the layout knows whether it still fits. The
// character is one of the private-use area, which no user text needs.
constexpr QChar kPageMarker(0xE000);

double Points(double millimetres) { return millimetres * 72.0 / 25.4; }

// The smallest size a shrunk text takes: below it a text is no longer read,
// and one that still does not fit is clipped instead.
constexpr double kShrinkFloorPoints = 5.0;

// Texts are measured and drawn against one device of 72 dots an inch, the
// PDF writer's resolution too, so a point is a unit everywhere and a layout
// measured here is the layout drawn.
QPaintDevice& MeasureDevice() {
  static QImage device = [] {
    QImage image(1, 1, QImage::Format_ARGB32);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
  }();
  return device;
}

// A list item as a printed form sets it: its marker in a hanging indent,
// a clear gap before the text, the text's lines under one another (the
// document's own list drawing leaves a blank's width between marker and
// text). Each level moves the text in by kListIndentMm; the marker starts
// kListHangingMm before the text. The items leave their lists and keep
// their marker in a property of their block, which TTextBox draws.
constexpr double kListIndentMm = 10;
constexpr double kListHangingMm = 5;
constexpr int kListMarkerProperty = QTextFormat::UserProperty + 1;

QString ListMarker(const QTextList& list, const QTextBlock& block) {
  switch (list.format().style()) {
    case QTextListFormat::ListCircle:
      return QStringLiteral("\u25E6");
    case QTextListFormat::ListSquare:
      return QStringLiteral("\u25AA");
    case QTextListFormat::ListDisc:
      return QStringLiteral("\u2022");
    default:
      return list.itemText(block);
  }
}

void HangListItems(QTextDocument& document) {
  QList<QTextBlock> items;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
    if (block.textList()) items << block;
  for (const QTextBlock& block : items) {
    QTextList* list = block.textList();
    const QString marker = ListMarker(*list, block);
    const int level = std::max(1, list->format().indent());
    list->remove(block);
    QTextBlockFormat format = block.blockFormat();
    format.setIndent(0);
    format.setLeftMargin(Points(level * kListIndentMm));
    format.setProperty(kListMarkerProperty, marker);
    QTextCursor(block).setBlockFormat(format);
  }
}

// The markers of the list items of `document`, each on its item's first
// baseline, in the font its text begins with.
void DrawListMarkers(const QTextDocument& document, QPainter& painter) {
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QString marker = block.blockFormat().stringProperty(kListMarkerProperty);
    const QTextLayout* layout = block.layout();
    if (marker.isEmpty() || !layout || layout->lineCount() == 0) continue;
    const QTextLine first = layout->lineAt(0);
    QFont font = document.defaultFont();
    if (block.begin() != block.end()) font = block.begin().fragment().charFormat().font().resolve(font);
    painter.setFont(font);
    const QPointF baseline = layout->position() + QPointF(first.x(), first.y() + first.ascent());
    painter.drawText(baseline - QPointF(Points(kListHangingMm), 0), marker);
  }
}

std::unique_ptr<QTextDocument> MakeDocument(const TReportItem& item) {
  auto document = std::make_unique<QTextDocument>();
  document->documentLayout()->setPaintDevice(&MeasureDevice());
  document->setDocumentMargin(0);
  document->setDefaultFont(item.Font);
  QTextOption option(item.Alignment);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  document->setDefaultTextOption(option);
  if (item.Rich) {
    document->setHtml(item.Content);
    HangListItems(*document);
  } else {
    document->setPlainText(item.Content);
  }
  document->setTextWidth(item.Rect.width());
  return document;
}

// Lays out the text of `layout` over `width` from the height `top` as a document lays
// it out: broken at its break opportunities, and inside a run without one only
// where the run alone is wider than the line. Lines that would begin below
// `maxHeight` are left out. Returns the height reached.
//
// The text engine finds where a run wider than the line breaks by measuring
// the rest of the run again for every line of it, which takes a time that
// grows as the square of the run. A line that begins in a long run is laid
// out breaking anywhere, which measures that line only; when it ends inside
// the same run it is the line a document makes, otherwise it is laid out
// again at the word boundaries. So a text takes a time proportional to its
// length, however long its runs.
double LayOutParagraph(QTextLayout& layout, double width, double top, double maxHeight) {
  // A run shorter than this costs no more than the line it is on.
  constexpr qsizetype kLongRun = 256;
  const QString& text = layout.text();
  std::vector<qsizetype> breaks;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
  for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) breaks.push_back(at);
  QTextOption atWords = layout.textOption();
  QTextOption anywhere = atWords;
  anywhere.setWrapMode(QTextOption::WrapAnywhere);
  double height = top;
  layout.beginLayout();
  while (height <= maxHeight) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    const qsizetype start = line.textStart();
    const auto next = std::upper_bound(breaks.begin(), breaks.end(), start);
    const qsizetype runEnd = next == breaks.end() ? text.size() : *next;
    bool laidOut = false;
    if (runEnd - start > kLongRun) {
      layout.setTextOption(anywhere);
      line.setLineWidth(width);
      laidOut = line.textStart() + line.textLength() < runEnd;
      layout.setTextOption(atWords);
    }
    if (!laidOut) line.setLineWidth(width);
    line.setPosition(QPointF(0, height));
    height += line.height();
  }
  layout.endLayout();
  return height;
}

// A text laid out over its item's width. A plain text is laid out as a
// document without margins lays it out (a paragraph a line break, lines one
// under the other), without the document's own objects, which cost more
// than the layout of a label; a rich text goes through a document. A plain
// text stops at the first line that would begin below `maxHeight`, which
// is never seen when the box is drawn clipped at that height.
class TTextBox {
public:
  explicit TTextBox(const TReportItem& item, double maxHeight = std::numeric_limits<double>::infinity())
      : m_item(item) {
    if (item.Rich) {
      m_document = MakeDocument(item);
      m_height = m_document->size().height();
      return;
    }
    QTextOption option(item.Alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QString text = item.Content;
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
      if (m_height > maxHeight) break;
      auto layout = std::make_unique<QTextLayout>(paragraph, item.Font, &MeasureDevice());
      layout->setTextOption(option);
      layout->setCacheEnabled(true);
      m_height = LayOutParagraph(*layout, item.Rect.width(), m_height, maxHeight);
      m_paragraphs.push_back(std::move(layout));
    }
  }

  double Height() const { return m_height; }

  // A line that ends inside a word: the text was too narrow for it.
  bool BreaksAWord() const {
    const auto broken = [](const QTextLayout& layout, int textLength) {
      for (int i = 0; i + 1 < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int end = line.textStart() + line.textLength();
        if (end > 0 && end <= textLength && !layout.text().at(end - 1).isSpace()) return true;
      }
      return false;
    };
    if (m_document) {
      for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        if (broken(*block.layout(), static_cast<int>(block.text().size()))) return true;
      return false;
    }
    for (const auto& layout : m_paragraphs)
      if (broken(*layout, static_cast<int>(layout->text().size()))) return true;
    return false;
  }

  // Drawn at the item's place, clipped to it.
  void Draw(QPainter& painter) const {
    painter.save();
    painter.translate(m_item.Rect.topLeft());
    const QRectF clip(QPointF(0, 0), m_item.Rect.size());
    if (m_document) {
      m_document->drawContents(&painter, clip);
      painter.setClipRect(clip, Qt::IntersectClip);
      painter.setPen(Qt::black);
      DrawListMarkers(*m_document, painter);
    } else {
      painter.setClipRect(clip, Qt::IntersectClip);
      painter.setPen(Qt::black);
      for (const auto& layout : m_paragraphs) layout->draw(&painter, QPointF(0, 0));
    }
    painter.restore();
  }

private:
  const TReportItem& m_item;
  std::unique_ptr<QTextDocument> m_document;
  std::vector<std::unique_ptr<QTextLayout>> m_paragraphs;
  double m_height = 0;
};

// A report prints each row of its data a few times (a building in the
// summary and again on its own page); details that link rows to rows of their
// own data set multiply them at every level. A layout that prints more rows
// than this many a row, and a thousand more, is refused.
constexpr qsizetype kRowPrintsPerRow = 10;
constexpr qsizetype kRowPrintsBeyond = 1000;

struct TBlock {
  double Height = 0;
  std::vector<TReportItem> Items;
};

class TLayout {
public:
  TLayout(const TReportTemplate& report, const TReportData& data, const QLocale& locale, int totalPages)
      : m_report(report), m_data(data), m_locale(locale), m_totalPages(totalPages) {
    qsizetype rows = 0;
    for (const auto& set : data.DataSets) rows += set.RowCount();
    m_rowLimit = kRowPrintsPerRow * rows + kRowPrintsBeyond;
  }

  std::vector<TReportPage> Run() {
    for (const auto& page : m_report.Pages) {
      if (page.Condition && !Holds(*page.Condition)) continue;
      m_page = &page;
      StartPage();
      for (const auto& group : page.Body) Process(group, nullptr, nullptr);
    }
    return std::move(m_pages);
  }

private:
  [[noreturn]] void Fail(const QString& place, const QString& what) const {
    throw Kvarn::Framework::EVeskException(
        QStringLiteral("Modèle de rapport « %1 », %2 : %3").arg(m_report.Source, place, what));
  }

  const TReportDataSet& DataSet(const QString& name, const QString& place) const {
    const TReportDataSet* set = m_data.Find(name);
    if (!set) Fail(place, QStringLiteral("jeu de données inconnu « %1 »").arg(name));
    return *set;
  }

  int Column(const TReportDataSet& set, const QString& field, const QString& place) const {
    const int column = set.ColumnIndex(field);
    if (column < 0) Fail(place, QStringLiteral("champ inconnu « %1.\"%2\" »").arg(set.Name(), field));
    return column;
  }

  int CurrentRow(const TReportDataSet& set) const {
    const auto it = m_rows.find(set.Name());
    if (it != m_rows.end()) return it.value();
    return set.RowCount() > 0 ? 0 : -1;
  }

  bool Holds(const TReportCondition& condition) const {
    const TReportDataSet& set = DataSet(condition.DataSet, condition.Place);
    const int column = Column(set, condition.Field, condition.Place);
    const TReportFieldType type = set.Columns()[column].Type;
    if (condition.Equals ? type != TReportFieldType::Integer : type != TReportFieldType::Boolean) {
      Fail(condition.Place, condition.Equals ? QStringLiteral("le champ « %1 » n’est pas entier").arg(condition.Field)
                                             : QStringLiteral("le champ « %1 » n’est pas booléen").arg(condition.Field));
    }
    const int row = CurrentRow(set);
    if (row < 0) return false;
    const QVariant& value = set.Value(row, column);
    if (value.isNull()) return false;
    return condition.Equals ? value.toLongLong() == *condition.Equals : value.toBool();
  }

  QString FormatValue(const QVariant& value, TReportFieldType type, const QString& format) const {
    if (value.isNull()) return {};
    switch (type) {
      case TReportFieldType::Integer:
        return format.isEmpty() ? QString::number(value.toLongLong())
                                : Kvarn::Framework::VeskFormatFloat(format, static_cast<double>(value.toLongLong()), m_locale);
      case TReportFieldType::Currency:
        return Kvarn::Framework::VeskFormatFloat(format.isEmpty() ? QStringLiteral("0.00") : format,
                                       value.value<TReportCurrency>().ToDouble(), m_locale);
      case TReportFieldType::DateTime:
        return Kvarn::Framework::VeskFormatDateTime(format.isEmpty() ? QStringLiteral("yyyy-mm-dd hh:nn") : format,
                                          value.toDateTime(), m_locale);
      case TReportFieldType::Boolean:
        return value.toBool() ? QStringLiteral("Oui") : QStringLiteral("Non");
      case TReportFieldType::Text:
        return value.toString();
    }
    return {};
  }

  // `token` is dataset."Field"; sets `set` and `column`.
  bool SplitField(const QString& token, const QString& place, const TReportDataSet*& set, int& column) const {
    const qsizetype dot = token.indexOf(QLatin1String(".\""));
    if (dot <= 0 || token.size() < dot + 3 || !token.endsWith('"')) return false;
    set = &DataSet(token.left(dot), place);
    column = Column(*set, token.mid(dot + 2, token.size() - dot - 3), place);
    return true;
  }

  QString Sum(const QString& token, const TReportObject& object) const {
    const TReportDataSet* set = nullptr;
    int column = -1;
    if (!SplitField(token, object.Place, set, column)) {
      Fail(object.Place, QStringLiteral("somme mal formée « [SUM(%1)] »").arg(token));
    }
    const TReportFieldType type = set->Columns()[column].Type;
    if (type != TReportFieldType::Integer && type != TReportFieldType::Currency) {
      Fail(object.Place, QStringLiteral("somme d’un champ qui n’est ni entier ni monétaire"));
    }
    std::vector<int> all;
    const std::vector<int>* rows = m_scopes.value(set->Name(), nullptr);
    if (!rows) {
      for (int row = 0; row < set->RowCount(); ++row) all.push_back(row);
      rows = &all;
    }
    // Amounts add up in ten-thousandths, exactly, as they are held.
    std::int64_t total = 0;
    for (int row : *rows) {
      const QVariant& value = set->Value(row, column);
      if (value.isNull()) continue;
      total += type == TReportFieldType::Currency ? value.value<TReportCurrency>().TenThousandths : value.toLongLong();
    }
    return type == TReportFieldType::Currency
               ? FormatValue(QVariant::fromValue(TReportCurrency{total}), type, object.Format)
               : FormatValue(QVariant::fromValue(static_cast<qlonglong>(total)), type, object.Format);
  }

  QString Resolve(const TReportObject& object) const {
    const QString& text = object.Text;
    QString result;
    qsizetype from = 0;
    while (true) {
      const qsizetype open = text.indexOf('[', from);
      if (open < 0) break;
      const qsizetype close = text.indexOf(']', open + 1);
      if (close < 0) Fail(object.Place, QStringLiteral("« [ » sans « ] »"));
      result += text.mid(from, open - from);
      const QString token = text.mid(open + 1, close - open - 1);
      QString value;
      bool isData = true;
      const TReportDataSet* set = nullptr;
      int column = -1;
      if (token.compare(QLatin1String("PAGE#"), Qt::CaseInsensitive) == 0) {
        value = kPageMarker;
        isData = false;
      } else if (token.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0) {
        value = QString::number(m_totalPages);
        isData = false;
      } else if (token.startsWith(QLatin1String("SUM("), Qt::CaseInsensitive) && token.endsWith(')')) {
        value = Sum(token.mid(4, token.size() - 5), object);
      } else if (SplitField(token, object.Place, set, column)) {
        const int row = CurrentRow(*set);
        if (row >= 0) value = FormatValue(set->Value(row, column), set->Columns()[column].Type, object.Format);
      } else if (m_data.Variables.contains(token)) {
        value = m_data.Variables.value(token);
      } else {
        Fail(object.Place, QStringLiteral("variable inconnue « %1 »").arg(token));
      }
      if (isData) {
        value.remove(kPageMarker);
        if (object.Rich) value = value.toHtmlEscaped();
      }
      result += value;
      from = close + 1;
    }
    result += text.mid(from);
    return result;
  }

  std::optional<TBlock> Render(const TReportBand& band) const {
    if (band.Condition && !Holds(*band.Condition)) return std::nullopt;
    TBlock block;
    block.Height = Points(band.Height);
    for (const auto& object : band.Objects) {
      if (object.Condition && !Holds(*object.Condition)) continue;
      TReportItem item;
      item.Rect = QRectF(Points(object.Rect.x()), Points(object.Rect.y()), Points(object.Rect.width()),
                         Points(object.Rect.height()));
      item.Content = Resolve(object);
      item.Rich = object.Rich;
      const TReportStyle style = m_report.Styles.value(object.Style);
      item.Font = object.Style.isEmpty() ? QFont() : style.Font;
      item.Alignment = object.Alignment.value_or(style.Alignment);
      item.Picture = object.Picture;
      item.Rule = object.Rule;
      if (object.Shrink) ShrinkToFit(item);
      if (object.Rule || !object.Picture.isEmpty()) {
        block.Items.push_back(std::move(item));
        continue;
      }
      if (object.Grow) {
        item.Rect.setHeight(std::max(item.Rect.height(), TTextBox(item).Height()));
        block.Height = std::max(block.Height, item.Rect.bottom());
      }
      block.Items.push_back(std::move(item));
    }
    return block;
  }

  // Fits when it is no taller than its object and no word had to be broken
  // over two lines: a line wrapped at a word boundary is still a fit.
  static void ShrinkToFit(TReportItem& item) {
    const auto fits = [&] {
      const double height = item.Rect.height() + 0.01;
      const TTextBox box(item, height);
      return box.Height() <= height && !box.BreaksAWord();
    };
    double size = item.Font.pointSizeF();
    while (size > kShrinkFloorPoints && !fits()) {
      size = std::max(kShrinkFloorPoints, size - 0.5);
      item.Font.setPointSizeF(size);
    }
  }

  void Add(TBlock block, double top) {
    const QString page = QString::number(m_pages.size());
    for (auto& item : block.Items) {
      item.Rect.translate(Points(m_page->Margins.left()), top);
      item.Content.replace(kPageMarker, page);
      m_pages.back().Items.push_back(std::move(item));
    }
  }

  void StartPage() {
    TReportPage page;
    page.Size = m_page->Size;
    page.SizePoints = QPageSize(m_page->Size).size(QPageSize::Point);
    m_pages.push_back(std::move(page));
    double top = Points(m_page->Margins.top());
    for (const auto& band : m_page->Header) {
      if (auto block = Render(band)) {
        const double height = block->Height;
        Add(std::move(*block), top);
        top += height;
      }
    }
    std::vector<TBlock> footer;
    double footerHeight = 0;
    for (const auto& band : m_page->Footer) {
      if (auto block = Render(band)) {
        footerHeight += block->Height;
        footer.push_back(std::move(*block));
      }
    }
    m_bottom = m_pages.back().SizePoints.height() - Points(m_page->Margins.bottom()) - footerHeight;
    double footerTop = m_bottom;
    for (auto& block : footer) {
      const double height = block.Height;
      Add(std::move(block), footerTop);
      footerTop += height;
    }
    m_top = top;
    m_y = top;
    m_fresh = true;
  }

  void Place(TBlock block) {
    if (!m_fresh && m_y + block.Height > m_bottom) StartPage();
    const double height = block.Height;
    Add(std::move(block), m_y);
    m_y += height;
    m_fresh = false;
  }

  void PlaceTogether(std::vector<TBlock> blocks) {
    double total = 0;
    for (const auto& block : blocks) total += block.Height;
    if (!m_fresh && m_y + total > m_bottom && total <= m_bottom - m_top) StartPage();
    for (auto& block : blocks) Place(std::move(block));
  }

  // Lays the group out, or, with `collect`, only renders its blocks there
  // (a unit kept together). `linkValue` selects a detail's rows.
  void Process(const TReportGroup& group, const QVariant* linkValue, std::vector<TBlock>* collect) {
    const auto output = [&](const TReportBand& band) {
      if (auto block = Render(band)) {
        if (collect) {
          collect->push_back(std::move(*block));
        } else {
          Place(std::move(*block));
        }
      }
    };
    if (group.DataSet.isEmpty()) {
      std::vector<TBlock> unit;
      std::vector<TBlock>* target = collect ? collect : group.KeepTogether ? &unit : nullptr;
      for (const auto* bands : {&group.Bands, &group.Footer}) {
        for (const auto& band : *bands) {
          if (auto block = Render(band)) {
            if (target) {
              target->push_back(std::move(*block));
            } else {
              Place(std::move(*block));
            }
          }
        }
      }
      if (!collect && group.KeepTogether) PlaceTogether(std::move(unit));
      return;
    }
    const TReportDataSet& set = DataSet(group.DataSet, group.Place);
    std::vector<int> rows;
    if (linkValue) {
      const int column = Column(set, group.Link, group.Place + QStringLiteral(".link"));
      for (int row = 0; row < set.RowCount(); ++row) {
        if (!linkValue->isNull() && set.Value(row, column) == *linkValue) rows.push_back(row);
      }
    } else {
      for (int row = 0; row < set.RowCount(); ++row) rows.push_back(row);
    }
    const int masterLink = group.Detail ? Column(set, group.Detail->Link, group.Detail->Place + QStringLiteral(".link")) : -1;
    const auto saved = m_rows.find(set.Name()) != m_rows.end() ? std::optional<int>(m_rows.value(set.Name())) : std::nullopt;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (++m_rowsPrinted > m_rowLimit) {
        Fail(group.Place, QStringLiteral("le rapport imprime plus de %1 lignes de données").arg(m_rowLimit));
      }
      m_rows.insert(set.Name(), rows[i]);
      if (group.NewPage && i > 0 && !collect && !m_fresh) StartPage();
      std::vector<TBlock> unit;
      std::vector<TBlock>* target = collect ? collect : group.KeepTogether ? &unit : nullptr;
      for (const auto& band : group.Bands) {
        if (auto block = Render(band)) {
          if (target) {
            target->push_back(std::move(*block));
          } else {
            Place(std::move(*block));
          }
        }
      }
      if (group.Detail) {
        const QVariant link = set.Value(rows[i], masterLink);
        Process(*group.Detail, &link, target);
      }
      if (!collect && group.KeepTogether) PlaceTogether(std::move(unit));
    }
    if (saved) {
      m_rows.insert(set.Name(), *saved);
    } else {
      m_rows.remove(set.Name());
    }
    const std::vector<int>* outerScope = m_scopes.value(set.Name(), nullptr);
    m_scopes.insert(set.Name(), &rows);
    for (const auto& band : group.Footer) output(band);
    m_scopes.insert(set.Name(), outerScope);
    if (!outerScope) m_scopes.remove(set.Name());
  }

  const TReportTemplate& m_report;
  const TReportData& m_data;
  const QLocale m_locale;
  const int m_totalPages;
  const TReportPageTemplate* m_page = nullptr;
  std::vector<TReportPage> m_pages;
  QHash<QString, int> m_rows;
  QHash<QString, const std::vector<int>*> m_scopes;
  qsizetype m_rowLimit = 0;
  qsizetype m_rowsPrinted = 0;
  double m_top = 0;
  double m_y = 0;
  double m_bottom = 0;
  bool m_fresh = true;
};

// Drawings stay vectors in a PDF; other pictures are drawn at their pixels.
void DrawPicture(QPainter& painter, const TReportItem& item) {
  if (item.Picture.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
    QSvgRenderer renderer(item.Picture);
    const QSizeF size = QSizeF(renderer.defaultSize()).scaled(item.Rect.size(), Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF(item.Rect.topLeft(), size));
    return;
  }
  const QImage image(item.Picture);
  if (image.isNull()) return;
  const QSizeF size = QSizeF(image.size()).scaled(item.Rect.size(), Qt::KeepAspectRatio);
  painter.drawImage(QRectF(item.Rect.topLeft(), size), image);
}

}  // namespace

QString TReportPage::PlainText() const {
  std::vector<const TReportItem*> order;
  for (const auto& item : Items) order.push_back(&item);
  std::stable_sort(order.begin(), order.end(), [](const TReportItem* a, const TReportItem* b) {
    return a->Rect.top() != b->Rect.top() ? a->Rect.top() < b->Rect.top() : a->Rect.left() < b->Rect.left();
  });
  QStringList lines;
  for (const TReportItem* item : order) {
    if (!item->Picture.isEmpty() || item->Rule) continue;
    lines << (item->Rich ? MakeDocument(*item)->toPlainText() : item->Content);
  }
  return lines.join('\n');
}

void TReportPage::Draw(QPainter& painter) const {
  for (const auto& item : Items) {
    if (!item.Picture.isEmpty()) {
      DrawPicture(painter, item);
      continue;
    }
    if (item.Rule) {
      painter.save();
      painter.setPen(QPen(QColor(0x0b, 0x66, 0x80), 0.75));
      const double y = item.Rect.center().y();
      painter.drawLine(QPointF(item.Rect.left(), y), QPointF(item.Rect.right(), y));
      painter.restore();
      continue;
    }
    // A grown text may run past the page's bottom, where nothing is seen.
    TTextBox(item, std::min(item.Rect.height(), SizePoints.height() - item.Rect.top())).Draw(painter);
  }
}

TPreparedReport PrepareReport(const TReportTemplate& report, const TReportData& data, const QLocale& locale) {
  // The first pass counts the pages; a count that moves the layout (a longer
  // total wrapping a line) is counted once more.
  int total = 0;
  std::vector<TReportPage> pages;
  for (int pass = 0; pass < 3; ++pass) {
    pages = TLayout(report, data, locale, total).Run();
    if (static_cast<int>(pages.size()) == total) break;
    total = static_cast<int>(pages.size());
  }
  return TPreparedReport{std::move(pages)};
}

}  // namespace Kvarn::Report
