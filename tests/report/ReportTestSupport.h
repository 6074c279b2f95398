/*
 * Builds small in-memory data sets for the tests, each with a fixed list of fields and one row for
 * each pair given, in the order given. The two sets are linked only by equal BatimentID values,
 * which the caller has to choose to match.
 */
#pragma once

#include "ReportData.h"

#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

namespace Kvarn::Testing {

// The buildings and measures that the layout tests print: measures linked to
// their building by BatimentID.
inline TReportDataSet Buildings(std::initializer_list<std::pair<qlonglong, QString>> rows) {
  // AppuiFinancier and AdresseRequise are declared but get no value in the loop; only the
  // identifier and the name are filled.
  TReportDataSet set(QStringLiteral("frdBatiment"),
                     {{QStringLiteral("BatimentID"), TReportFieldType::Integer},
                      {QStringLiteral("Nom"), TReportFieldType::Text},
                      {QStringLiteral("AppuiFinancier"), TReportFieldType::Currency},
                      {QStringLiteral("AdresseRequise"), TReportFieldType::Boolean}});
  for (const auto& [id, name] : rows) {
    // The row must be appended first, as its index is what Set takes.
    const int row = set.AppendRow();
    set.Set(row, QStringLiteral("BatimentID"), QVariant::fromValue(id));
    set.Set(row, QStringLiteral("Nom"), name);
  }
  return set;
}

inline TReportDataSet Measures(std::initializer_list<std::pair<qlonglong, qlonglong>> buildingAndNumber) {
  TReportDataSet set(QStringLiteral("frdMesure"),
                     {{QStringLiteral("BatimentID"), TReportFieldType::Integer},
                      {QStringLiteral("MesureNo"), TReportFieldType::Integer},
                      {QStringLiteral("AppuiFinancier"), TReportFieldType::Currency}});
  for (const auto& [building, number] : buildingAndNumber) {
    // Several pairs may repeat a building, which gives it several measures.
    const int row = set.AppendRow();
    set.Set(row, QStringLiteral("BatimentID"), QVariant::fromValue(building));
    set.Set(row, QStringLiteral("MesureNo"), QVariant::fromValue(number));
  }
  return set;
}

}  // namespace Kvarn::Testing
