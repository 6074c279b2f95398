#pragma once

// Prepares a report: lays out a template over its data, page by page, into
// pages of positioned texts that the PDF export (and a preview) draw.

#include "ReportData.h"
#include "ReportTemplate.h"

#include <QLocale>
#include <QPageSize>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace Kvarn::inline Report {

/// A text placed on a page; `Rect` in points from the page's top left.
struct TReportItem {
  QRectF Rect;
  QString Content;
  bool Rich = false;
  QFont Font;
  Qt::Alignment Alignment = Qt::AlignLeft;
  /// A resource picture drawn in `Rect` instead of `Content`.
  QString Picture;
  /// A horizontal rule across `Rect` instead of `Content`.
  bool Rule = false;
};

struct TReportPage {
  QPageSize::PageSizeId Size = QPageSize::Letter;
  QSizeF SizePoints;
  std::vector<TReportItem> Items;

  /// The page's texts as plain text, top to bottom, one item a line.
  QString PlainText() const;
  /// Draws the page on `painter`, whose device has 72 dots an inch.
  void Draw(QPainter& painter) const;
};

struct TPreparedReport {
  std::vector<TReportPage> Pages;
};

/// Lays out `report` over `data` in two passes, the second knowing the page
/// count, so "[TotalPages#]" holds across pages of mixed sizes. Throws
/// Kvarn::Framework::EVeskException for an unknown data set, field, variable or
/// placeholder, and for a layout that prints more rows than ten times those of
/// `data` and a thousand more, with the template's place.
///
/// Texts: "[dataset."Field"]", "[variable]", "[PAGE#]", "[TotalPages#]" and
/// "[SUM(dataset."Field")]" are replaced; a replacement is never read again,
/// and in a rich text it is escaped, so data is printed as typed.
TPreparedReport PrepareReport(const TReportTemplate& report, const TReportData& data,
                              const QLocale& locale = QLocale());

}  // namespace Kvarn::Report
