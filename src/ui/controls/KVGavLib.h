#pragma once

// The control library's helpers: a number parser that accepts what users of
// a locale type, the list of files held locked, and the table of measure
// codes.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

namespace Kvarn::inline Ui {

/// The number typed in `text` under `locale`: blanks (U+0020, U+00A0,
/// U+202F) and the locale's thousands separators are ignored, a decimal
/// separator may open the number (",5", "-,5"). An empty text, or one that is
/// not a finite number, gives 0.
double ParseLocaleFloat(const QString& text, const QLocale& locale = QLocale());

/// Names of files, each with the descriptor that holds it open (-1 for
/// none). The list closes every descriptor it holds when it ends.
class TKVLockedFiles {
public:
  TKVLockedFiles() = default;
  ~TKVLockedFiles();
  TKVLockedFiles(const TKVLockedFiles&) = delete;
  TKVLockedFiles& operator=(const TKVLockedFiles&) = delete;

  /// Appends a line; its index.
  int Add(const QString& name, int handle = -1);
  int Count() const { return int(m_lines.size()); }
  const QString& Name(int index) const { return m_lines.at(std::size_t(index)).name; }
  int Get_Handle(int index) const { return m_lines.at(std::size_t(index)).handle; }
  void Set_Handle(int index, int handle) { m_lines.at(std::size_t(index)).handle = handle; }

private:
  struct TLine {
    QString name;
    int handle = -1;
  };
  std::vector<TLine> m_lines;
};

/// One line of the measure-code table: "code=name", sorted by code. The
/// name is empty where the program knows none.
struct TKVMeasureCode {
  QString line;
  int object = 1;
  QString Code() const { return line.section(u'=', 0, 0); }
  QString Name() const { return line.section(u'=', 1); }
};

/// Fills `codes` with the 218 measure codes, in the table's order.
void LoadMeasureCodes(std::vector<TKVMeasureCode>& codes);

/// The table and the locked-file list of the started control units; throws
/// when they are not started.
const std::vector<TKVMeasureCode>& MeasureCodes();
TKVLockedFiles& LockedFiles();

}  // namespace Kvarn::Ui
