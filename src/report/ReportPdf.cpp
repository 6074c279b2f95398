#include "ReportPdf.h"

#include "FailureCauses.h"
#include "FileReplace.h"

#include <QBuffer>
#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace Kvarn::inline Report {

bool ExportReportPdf(const TPreparedReport& report, const QString& path, const QString& title, QString& error,
                     const std::function<void(int, int)>& progress) {
  const auto failed = [&](const QString& reason) {
    error = QStringLiteral("Impossible d’enregistrer le fichier « %1 » : %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
  };
  if (report.Pages.empty()) return failed(QStringLiteral("le rapport n’a aucune page."));
  // Made whole in memory, then written by the call that tells why a write
  // failed: a file device's own reports lose the cause of a short write.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("ARN"));
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
    // One unit a point: the unit the pages were laid out in.
    writer.setResolution(72);
    const auto setPage = [&](const TReportPage& page) {
      return writer.setPageLayout(
          QPageLayout(QPageSize(page.Size), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    };
    setPage(report.Pages.front());
    QPainter painter;
    if (!painter.begin(&writer)) return failed(QStringLiteral("le document PDF n’a pu être commencé."));
    const int count = static_cast<int>(report.Pages.size());
    for (int i = 0; i < count; ++i) {
      if (i > 0) {
        setPage(report.Pages[i]);
        writer.newPage();
      }
      report.Pages[i].Draw(painter);
      if (progress) progress(i + 1, count);
    }
    painter.end();
  }
  try {
    Kvarn::Storage::WriteFileWhole(path, bytes);
  } catch (const Kvarn::Storage::EFileError& e) {
    return failed(Kvarn::Framework::SystemErrorText(e.OsError()));
  }
  return true;
}

}  // namespace Kvarn::Report
