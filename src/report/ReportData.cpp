/*
 * Builds and searches the in-memory tables a report reads. A table gets its columns at
 * construction; rows are then appended empty and filled cell by cell, by column name, with each
 * value checked against its column's type. Lookups by name signal a miss with -1 or a null
 * pointer, which callers must test.
 */
#include "ReportData.h"

#include "VeskDisplayFormat.h"
#include "VeskException.h"

#include <cmath>

namespace Kvarn::inline Report {

TReportCurrency TReportCurrency::FromDouble(double value) {
  // Rounded as the display formats round, reading the amount to 15
  // significant digits: 12.34565 is 12.3457, not the 12.3456 of its binary form.
  return TReportCurrency{static_cast<std::int64_t>(std::llround(Kvarn::Framework::VeskRoundHalfAway(value, 4) * 10000.0))};
}

TReportDataSet::TReportDataSet(QString name, std::vector<TReportColumn> columns)
    : m_name(std::move(name)), m_columns(std::move(columns)) {}

// With duplicate names the first column wins.
int TReportDataSet::ColumnIndex(const QString& name) const {
  for (std::size_t i = 0; i < m_columns.size(); ++i) {
    if (m_columns[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

int TReportDataSet::AppendRow() {
  // One null cell per column, so a valid column index fits the row.
  m_rows.emplace_back(m_columns.size());
  return RowCount() - 1;
}

namespace {

// Types must match exactly, without conversion: an Integer column refuses a variant holding an
// int.
bool Fits(TReportFieldType type, const QVariant& value) {
  if (value.isNull()) return true;
  switch (type) {
    case TReportFieldType::Integer: return value.typeId() == QMetaType::LongLong;
    case TReportFieldType::Text: return value.typeId() == QMetaType::QString;
    case TReportFieldType::Boolean: return value.typeId() == QMetaType::Bool;
    case TReportFieldType::DateTime: return value.typeId() == QMetaType::QDateTime;
    case TReportFieldType::Currency: return value.metaType() == QMetaType::fromType<TReportCurrency>();
  }
  return false;
}

}  // namespace

// All checks precede the write, so a throw leaves the table unchanged.
void TReportDataSet::Set(int row, const QString& column, const QVariant& value) {
  const int index = ColumnIndex(column);
  if (index < 0) {
    throw Kvarn::Framework::EVeskException(QStringLiteral("Champ inconnu « %1 » dans le jeu de données « %2 »").arg(column, m_name));
  }
  if (row < 0 || row >= RowCount()) {
    throw Kvarn::Framework::EVeskException(QStringLiteral("Rangée %1 hors limites dans le jeu de données « %2 »").arg(row).arg(m_name));
  }
  if (!Fits(m_columns[index].Type, value)) {
    throw Kvarn::Framework::EVeskException(QStringLiteral("Valeur d’un autre type pour le champ « %1 » du jeu de données « %2 »").arg(column, m_name));
  }
  m_rows[row][index] = value;
}

// The pointer refers into DataSets and dangles once that vector reallocates.
const TReportDataSet* TReportData::Find(const QString& name) const {
  for (const auto& set : DataSets) {
    if (set.Name() == name) return &set;
  }
  return nullptr;
}

}  // namespace Kvarn::Report
