#pragma once

// The data a report reads: named data sets of typed rows, and variables.

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <vector>

namespace Kvarn::inline Report {

enum class TReportFieldType { Integer, Text, Boolean, DateTime, Currency };

struct TReportColumn {
  QString Name;
  TReportFieldType Type = TReportFieldType::Text;
};

/// An amount in ten-thousandths, as the currency columns hold it.
struct TReportCurrency {
  std::int64_t TenThousandths = 0;
  double ToDouble() const { return static_cast<double>(TenThousandths) / 10000.0; }
  /// `value` to the nearest ten-thousandth, half away from zero.
  static TReportCurrency FromDouble(double value);
};

/// A table of rows; a cell is a null QVariant when left empty, else a
/// qint64 (integer), QString, bool, QDateTime or TReportCurrency.
class TReportDataSet {
public:
  TReportDataSet() = default;
  TReportDataSet(QString name, std::vector<TReportColumn> columns);

  const QString& Name() const { return m_name; }
  const std::vector<TReportColumn>& Columns() const { return m_columns; }
  /// The index of the column `name`, compared exactly, or -1.
  int ColumnIndex(const QString& name) const;

  /// Appends an empty row and returns its index.
  int AppendRow();
  /// Sets a cell; throws when the column is unknown or the value's kind does
  /// not match the column's type.
  void Set(int row, const QString& column, const QVariant& value);
  const QVariant& Value(int row, int column) const { return m_rows[row][column]; }
  int RowCount() const { return static_cast<int>(m_rows.size()); }
  void Clear() { m_rows.clear(); }

private:
  QString m_name;
  std::vector<TReportColumn> m_columns;
  std::vector<std::vector<QVariant>> m_rows;
};

/// What a report is prepared from. Variables are plain texts, printed as
/// they are: they are never read as an expression or as markup.
struct TReportData {
  std::vector<TReportDataSet> DataSets;
  QHash<QString, QString> Variables;

  const TReportDataSet* Find(const QString& name) const;
};

}  // namespace Kvarn::Report

Q_DECLARE_METATYPE(Kvarn::TReportCurrency)
