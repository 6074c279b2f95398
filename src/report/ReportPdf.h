#pragma once

#include "ReportEngine.h"

#include <QString>

#include <functional>

namespace Kvarn::inline Report {

/// Writes `report` as a PDF file at `path` with the document title `title`,
/// fonts embedded, each page at its own size, with no dialog. The file is
/// replaced only once complete: on failure no file, and no part of one, is
/// left at `path`, and the result is false with a French message in
/// `error`. `progress`, when given, hears (pages done, page count).
bool ExportReportPdf(const TPreparedReport& report, const QString& path, const QString& title, QString& error,
                     const std::function<void(int, int)>& progress = {});

}  // namespace Kvarn::Report
