// The preview of a prepared report: where each page stands, and what a
// repaint at any page shows.
#include "ARNReportPreview.h"

#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Kvarn;

namespace {

// `count` blank pages, Letter and Legal in turn.
TPreparedReport Pages(int count) {
  TPreparedReport report;
  for (int i = 0; i < count; ++i) {
    TReportPage page;
    page.Size = i % 2 ? QPageSize::Legal : QPageSize::Letter;
    page.SizePoints = QPageSize(page.Size).size(QPageSize::Point);
    report.Pages.push_back(page);
  }
  return report;
}

}  // namespace

// Ten thousand pages of two sizes: each stands under the one before at
// every zoom, and a repaint at the last page shows it where it stands.
TEST(ReportPreview, EveryPageStandsUnderTheOneBefore) {
  const TPreparedReport report = Pages(10000);
  TKVReportPreview preview;
  preview.resize(900, 700);
  preview.SetReport(&report);
  preview.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
  for (const double zoom : {1.0, 0.25, 0.5}) {
    SCOPED_TRACE(zoom);
    preview.SetZoom(zoom);
    const double scale = zoom * preview.widget()->logicalDpiX() / 72.0;
    const int letter = qRound(report.Pages[0].SizePoints.height() * scale);
    const int legal = qRound(report.Pages[1].SizePoints.height() * scale);
    for (const int i : {0, 1, 2, 5001, 9999}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(preview.PageTop(i), 12 + (i + 1) / 2 * (letter + 12) + i / 2 * (legal + 12));
    }
    EXPECT_EQ(preview.widget()->height(), preview.PageTop(9999) + legal + 12);
  }

  // The last page, scrolled to: white from its top, grey above it.
  preview.SetZoom(1.0);
  preview.verticalScrollBar()->setValue(preview.PageTop(9999) - 20);
  const QImage shown = preview.viewport()->grab().toImage();
  const int top = preview.PageTop(9999) - preview.verticalScrollBar()->value();
  ASSERT_EQ(top, 20);
  const int x = shown.width() / 2;
  EXPECT_EQ(shown.pixelColor(x, top - 1), QColor(0x80, 0x80, 0x80));
  EXPECT_EQ(shown.pixelColor(x, top), QColor(Qt::white));
  EXPECT_EQ(shown.pixelColor(x, shown.height() - 1), QColor(Qt::white));
}
