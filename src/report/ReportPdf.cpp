#include "ReportPdf.h"

#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace Kvarn::inline Report {

bool ExportReportPdf(const TPreparedReport& report, const QString& path, const QString& title, QString& error,
                     const std::function<void(int, int)>& progress) {
  const auto failed = [&](const QString& reason) {
    error = QStringLiteral("Impossible d’enregistrer le fichier « %1 » : %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
  };
  if (report.Pages.empty()) return failed(QStringLiteral("le rapport n’a aucune page."));
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return failed(file.errorString());
  {
    QPdfWriter writer(&file);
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
    if (!painter.begin(&writer)) {
      file.cancelWriting();
      return failed(QStringLiteral("le document PDF n’a pu être commencé."));
    }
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
  if (file.error() != QFileDevice::NoError) {
    const QString reason = file.errorString();
    file.cancelWriting();
    return failed(reason);
  }
  if (!file.commit()) return failed(file.errorString());
  return true;
}

}  // namespace Kvarn::Report
