#pragma once

// A report template, read from its declarative JSON form (ReportTemplate.md
// gives the schema). Lengths are in millimetres.

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QMarginsF>
#include <QPageSize>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace Kvarn::inline Report {

/// Holds when the field is True (a Boolean field) or equals `Equals` (an
/// integer field). The row read is the one being printed when the data set is
/// iterated, else the data set's first one; no row never holds.
struct TReportCondition {
  QString DataSet;
  QString Field;
  std::optional<qint64> Equals;
  QString Place;
};

struct TReportStyle {
  QFont Font;
  Qt::Alignment Alignment = Qt::AlignLeft;
};

struct TReportObject {
  QRectF Rect;
  QString Text;
  QString Style;
  QString Format;
  bool Rich = false;
  bool Grow = false;
  /// The font is made smaller, down to a floor, until the text fits.
  bool Shrink = false;
  /// A picture of the program's resources (":/..."), drawn in `Rect` with
  /// its proportions kept, in place of a text.
  QString Picture;
  /// A horizontal rule across `Rect`, at its middle, in place of a text.
  bool Rule = false;
  /// The object's own alignment, over its style's.
  std::optional<Qt::Alignment> Alignment;
  std::optional<TReportCondition> Condition;
  QString Place;
};

struct TReportBand {
  double Height = 0;
  std::vector<TReportObject> Objects;
  std::optional<TReportCondition> Condition;
};

/// The details a group may hold one inside the other.
inline constexpr int kMaxDetailDepth = 4;

/// Bands printed once (no data set) or once per row of a data set, with an
/// optional detail group for the rows linked to each of them, itself holding
/// at most kMaxDetailDepth - 1 further details.
struct TReportGroup {
  QString DataSet;
  QString Link;
  bool NewPage = false;
  bool KeepTogether = false;
  std::vector<TReportBand> Bands;
  std::unique_ptr<TReportGroup> Detail;
  std::vector<TReportBand> Footer;
  QString Place;
};

struct TReportPageTemplate {
  QPageSize::PageSizeId Size = QPageSize::Letter;
  QMarginsF Margins{10, 10, 10, 10};
  std::optional<TReportCondition> Condition;
  std::vector<TReportBand> Header;
  std::vector<TReportBand> Footer;
  std::vector<TReportGroup> Body;
};

class TReportTemplate {
public:
  /// Reads a template; throws Kvarn::Framework::EVeskException naming `source` and the
  /// place of the fault (line and column for a syntax error, the JSON path of
  /// the member otherwise).
  static TReportTemplate FromJson(const QByteArray& json, const QString& source);
  /// Reads the template of the regular file `path` (or of a resource
  /// ":/…"); anything else of that name, a folder, a pipe or a device, is
  /// refused as a file that cannot be read, without waiting on it.
  static TReportTemplate FromFile(const QString& path);

  std::vector<TReportPageTemplate> Pages;
  QHash<QString, TReportStyle> Styles;
  QString Source;
};

}  // namespace Kvarn::Report
