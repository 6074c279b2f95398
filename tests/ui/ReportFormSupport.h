#pragma once

// What the tests of the report forms share: the form's layout as shown,
// and the PDF files they write, read back with poppler's tools.

#include "ARNReportForm.h"
#include "ARNReportPreview.h"

#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace Kvarn::Testing {

/// The standard output of `program` (a poppler-utils tool); a failure is
/// the test's and gives the empty text.
inline QString RunTool(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " (poppler-utils) failed: "
                  << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

/// The PDF's pages as text, in reading order.
inline QStringList PdfPages(const QString& pdf) {
  QStringList pages = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                        QStringLiteral("UTF-8"), pdf, QStringLiteral("-")})
                          .split(QChar('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

/// The shown form `form`: its caption, size and window buttons, the action
/// button `action` and "Annuler" at their widths, their captions whole,
/// right of each other under
/// the preview, which shows the report prepared; the wheel's handlers
/// scroll it by 20 pixels.
inline void ExpectReportFormLayout(Kvarn::TKVReportForm& form, const QString& caption, const QString& action) {
  EXPECT_EQ(form.windowTitle(), caption);
  EXPECT_EQ(form.size(), QSize(1063, 556));
  EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowSystemMenuHint);
  auto* act = form.findChild<QPushButton*>(QStringLiteral("btnEnvoyer"));
  auto* cancel = form.findChild<QPushButton*>(QStringLiteral("cxButton1"));
  ASSERT_TRUE(act && cancel);
  EXPECT_EQ(act->text(), action);
  EXPECT_EQ(act->width(), 150);
  EXPECT_EQ(cancel->text(), "Annuler");
  EXPECT_EQ(cancel->width(), 75);
  // Each caption whole inside its button's padding, under the skin the
  // application has.
  for (QPushButton* button : {act, cancel}) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), contents.width()) << button->text().toStdString();
  }
  EXPECT_GT(act->geometry().top(), form.Preview()->geometry().bottom());
  EXPECT_LT(act->geometry().right(), cancel->geometry().left());
  ASSERT_TRUE(form.PreparedReport().has_value());
  EXPECT_EQ(form.Preview()->Report(), &*form.PreparedReport());
  QScrollBar* bar = form.Preview()->verticalScrollBar();
  EXPECT_EQ(bar->value(), 0);
  form.FormMouseWheelDown();
  EXPECT_EQ(bar->value(), 20);
  form.FormMouseWheelUp();
  EXPECT_EQ(bar->value(), 0);
}

}  // namespace Kvarn::Testing
