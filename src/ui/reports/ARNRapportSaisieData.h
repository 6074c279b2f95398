#pragma once

// The four tables of the entry report, filled from a project: frdProjet,
// frdResponsableExterne, frdBatiment and frdMesure, under the names the
// report templates use. Widget-free, so the tables are checked without a
// window.

#include "ReportData.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Kvarn::inline Model {
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {


/// What the fill takes beside the project.
struct TEntryReportContext {
  /// The report's date and time.
  QDateTime Now;
  /// The program's major and minor version numbers, joined by a point.
  QString VersionOutil;
};

/// "<Non saisi>" for an empty text, else the text.
QString EntryReportText(const QString& text);
/// "yyyy-mm-dd" for a moment after 1 January 2010 at 00:00, else
/// "<Non saisi>" (a null moment included).
QString EntryReportDate(const QDateTime& moment);

/// The tables of `project`; none when it has no participation option, so
/// no report is shown rather than the previous one.
std::optional<TReportData> FillEntryReportTables(const TKVARNProject& project, const TEntryReportContext& context);

}  // namespace Kvarn::Ui
