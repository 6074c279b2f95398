#pragma once

// The PDF files the report forms write, read back with poppler's tools.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace kvarn::test {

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

}  // namespace kvarn::test
