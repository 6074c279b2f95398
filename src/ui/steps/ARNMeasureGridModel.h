#pragma once

// The rows of the step-2 measures grid: one per implemented measure, each
// holding its building and its measure, every cell written from those two
// by Fill. The rows show as a tree: group rows by the grouping columns
// (building, then category; any the user drags in the analysis mode), the
// measures sorted within them; without grouping columns the list is flat.
//
// A cell keeps its value (a number, a text, or nothing), the text the grid
// shows and that text's width in the grid's font. Fill writes the text and
// measures it again only when the value changed.
//
// A bulk change is one model reset: between BeginUpdate and EndUpdate
// nothing is announced, and EndUpdate rebuilds the tree once. Outside a bulk
// change, one row added or removed, or the rows of a few buildings filled
// again (FillSites), change the tree in place: the row goes where a rebuild
// would put it, with the model's own insert and remove notices, the groups
// it opens or empties with it, and its groups' texts and totals as a
// rebuild would write them; the other rows and their cells stay. The model
// never keeps a row of a measure that was freed: the window removes the rows
// first (RemoveMeasureRow, RemoveBuildingRows, Clear).

#include "ARNEnums.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QIcon>
#include <QLocale>
#include <QQueue>
#include <QString>
#include <QVariant>

#include <array>
#include <optional>
#include <vector>

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNMesureImplantee;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {


/// The grid's columns, in display order; the grouping columns and the two
/// columns that hold the row's building and measure, all hidden, come last.
enum class TMesureColonne : int {
  NumSeqMesure,  // "Id."
  EtatMesure,
  MesureNom,
  CatMain,
  CatSaufMain,
  NumBatiment,
  NomBatiment,
  ElementSaisi1,
  ElementSaisi2,
  ElementSaisi3,
  ElementSaisi4,
  ElementSaisi5,
  ElementSaisi6,
  ElementSaisi7,
  MontantCalcule,
  NoteMesure,
  EtatDetail,
  AppuiMode,
  EcoElectrique,
  EcoAdmissible,
  NiveauAppui,
  MontantAppui,
  MontantAppuiUnitaireEnergie,
  EcoPuissance,
  NiveauAppuiPuissance,
  MontantAppuiPuiss,
  MontantAppuiUnitairePuissance,
  EcoPuissanceGDP,
  NiveauAppuiPuissanceGDP,
  MontantAppuiPuissGDP,
  MontantAppuiUnitairePuissanceGDP,
  MontantAppuiTotal,
  MesureBatiment,
  MesureCategorie,
  SiteInfo,
  MesureInfo,
};
inline constexpr int kNbMesureColonnes = static_cast<int>(TMesureColonne::MesureInfo) + 1;
inline constexpr int kNbElementsSaisis = 7;

inline constexpr int Col(TMesureColonne c) { return static_cast<int>(c); }
inline constexpr TMesureColonne ElementSaisi(int position) {  // 1 to 7
  return static_cast<TMesureColonne>(Col(TMesureColonne::ElementSaisi1) + position - 1);
}

/// The bands over the columns, in display order.
enum class TMesureBande : int { Mesure, Energie, PuissanceRDP, PuissanceGDP, Total };
inline constexpr int kNbMesureBandes = 5;

/// How a column writes its value.
enum class TFormatCellule {
  Aucun,    // the hidden link columns: nothing
  Texte,    // the text as it is
  Entier,   // digits alone
  Etat,     // a state picture
  Note,     // the note picture
  Monnaie,  // the locale's currency form
  Montant,  // ",#0.00 $"
  Energie,  // "#,##0"
  Niveau,   // ",0.0000 $;(,0.0000 $)"
  Reel,     // the shortest text that reads back
};

struct TMesureColonneInfo {
  const char* Name;     // the column's object name
  const char* Caption;  // its header
  TMesureBande Band;
  TFormatCellule Format;
  bool Centered;
};
const TMesureColonneInfo& ColonneInfo(TMesureColonne c);
inline const TMesureColonneInfo& ColonneInfo(int c) { return ColonneInfo(static_cast<TMesureColonne>(c)); }
/// "Mesure", "Énergie", "Puissance RDP", "Puissance GDP", "TOTAL".
QString BandeCaption(TMesureBande b);

/// The state code of a measure: 1 valid (or a lighting suggestion
/// accepted), 2 not valid, 3 waiting, 4 a lighting check bypassed, down or
/// horticultural, -1 otherwise (no picture). `NonDefini` also sends the
/// developer diagnostic "Etat Mesure = Non Défini".
int EtatMesureCode(TKVARNEtatMesure etat);
/// "DLC Bypassed", "DLCDown", "Horti", or empty.
QString EtatMesureDetail(TKVARNEtatMesure etat);
/// 0 when the measure has a complementary note or a lighting-product
/// justification note, -1 when it has neither.
int MesureSansNote(const TKVARNMesureImplantee& mesure);
/// The index in the state pictures of a state code (codes 1, 2, 3, 4 show
/// pictures 2, 0, 1, 3); -1 for no picture.
int EtatPictureIndex(int code);
/// The four state pictures, by index, and the note picture.
QIcon EtatPicture(int index);
QIcon NotePicture();

/// The sort comparison of the grid: two numbers by value, other values as
/// texts without regard to case; a missing value (null or empty text) comes
/// before any other. Negative, zero or positive.
int CompareGridValues(const QVariant& a, const QVariant& b);

/// The texts of the seven "Élément saisi" cells from a measure's grid
/// values, in order: " - - - " for a null value, the value's text for any
/// other; no text where the values ran out; values beyond the seventh are
/// dropped.
std::array<std::optional<QString>, kNbElementsSaisis> ElementSaisiTexts(QQueue<QVariant> valeurs);

/// `value` as a column of `format` writes it with `locale`.
QString FormatCellValue(TFormatCellule format, double value, const QLocale& locale);
/// A group row's text: « caption : value (total",#0.00$") ».
QString GroupRowText(const QString& caption, const QString& value, double total, const QLocale& locale);

class TARNMeasureGridModel final : public QAbstractItemModel {
  Q_OBJECT

public:
  /// The roles of the cells besides the display text.
  enum Role : int {
    ValueRole = Qt::UserRole + 1,  // the cell's value
    IsGroupRole,                   // true on a group row
  };

  struct TCell {
    QVariant Value;
    QString Text;
    int Width = 0;  // of Text in the grid's font, 0 when empty
  };

  explicit TARNMeasureGridModel(QObject* parent = nullptr);
  ~TARNMeasureGridModel() override;

  /// The locale of the numbers and amounts and the font of the widths; a
  /// change writes every text again.
  void SetLocale(const QLocale& locale);
  const QLocale& Locale() const { return m_locale; }
  void SetFont(const QFont& font);

  // Bulk changes: one reset for all that happens between them (nested).
  void BeginUpdate();
  void EndUpdate();

  // Rows, in the order added.
  void ClearRows();
  void ReserveRows(int count);
  /// A row of `mesure`, owned by `site`, at the end of the rows. Inside a
  /// bulk change its cells stay empty until filled; outside one it is
  /// filled and shown in its place at once.
  void AppendRow(TKVARNBatiment* site, TKVARNMesureImplantee* mesure);
  /// Drops the row of `mesure`; nothing when it has none.
  void RemoveMeasureRow(const TKVARNMesureImplantee* mesure);
  /// Drops every row of `site`.
  void RemoveBuildingRows(const TKVARNBatiment* site);
  int MeasureRowCount() const { return static_cast<int>(m_rows.size()); }
  TKVARNBatiment* SiteOfRow(int row) const { return m_rows[static_cast<size_t>(row)].Site; }
  TKVARNMesureImplantee* MesureOfRow(int row) const { return m_rows[static_cast<size_t>(row)].Mesure; }
  const TCell& Cell(int row, TMesureColonne column) const {
    return m_rows[static_cast<size_t>(row)].Cells[static_cast<size_t>(Col(column))];
  }

  /// Writes every cell of every row from its building and measure.
  void Fill();
  /// Writes the cells of the rows of `sites` alone; outside a bulk change a
  /// row whose grouping or sort values changed moves to its new place.
  void FillSites(const std::vector<const TKVARNBatiment*>& sites);
  /// For each "Élément saisi" position, whether some row received a
  /// non-null value there at its last fill.
  std::array<bool, kNbElementsSaisis> ElementsSaisis() const;
  /// Some row holds a value above 0 in `column`.
  bool ColumnHasPositiveValue(TMesureColonne column) const;

  // The tree.
  /// The grouping columns, outermost first; none: a flat list.
  void SetGrouping(const std::vector<TMesureColonne>& columns);
  const std::vector<TMesureColonne>& Grouping() const { return m_grouping; }
  /// The column that orders the measures within their group (ascending).
  void SetSortColumn(TMesureColonne column);
  TMesureColonne SortColumn() const { return m_sort; }

  /// The row of a measure index; -1 for a group row or an invalid index.
  int RowOf(const QModelIndex& index) const;
  QModelIndex IndexOfRow(int row, int column = 0) const;
  QModelIndex IndexOf(const TKVARNMesureImplantee* mesure) const;
  int RowOfMeasure(const TKVARNMesureImplantee* mesure) const;
  bool IsGroup(const QModelIndex& index) const;
  /// The depth of the index: 0 for a top-level row.
  int Depth(const QModelIndex& index) const;
  /// The group row's column, value text and total support.
  TMesureColonne GroupColumn(const QModelIndex& index) const;
  double GroupTotal(const QModelIndex& index) const;
  /// The group rows, in display order (each before its own groups).
  QModelIndexList GroupIndexes() const;
  /// The widest text of each column over every measure row.
  std::array<int, kNbMesureColonnes> WidestTexts() const;

  // QAbstractItemModel.
  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
  struct TRow {
    TKVARNBatiment* Site;
    TKVARNMesureImplantee* Mesure;
    std::array<TCell, kNbMesureColonnes> Cells;
    // The "Élément saisi" positions that received a non-null value.
    std::array<bool, kNbElementsSaisis> Saisis{};
  };
  // A node removed in place stays, unreachable, until the next rebuild: the
  // ids of the others, which their model indexes carry, never change.
  struct TNode {
    int Parent = -1;    // node id; -1 for the root
    int Row = -1;       // a measure row; -1 for a group or the root
    int Position = 0;   // among the parent's children
    TMesureColonne Column = TMesureColonne::MesureNom;  // a group's column
    QVariant Key;       // a group's value: that of its first measure
    QString Text;       // a group's value text
    double Total = 0;   // a group's total support
    std::vector<int> Children;
  };

  void BuildTree();
  bool FillRow(TRow& row);
  bool SetCell(TCell& cell, QVariant value, const QString& text);
  int TextWidth(const QString& text);
  const TNode& NodeOf(const QModelIndex& index) const;
  const QVariant& Value(int row, TMesureColonne column) const {
    return m_rows[static_cast<size_t>(row)].Cells[static_cast<size_t>(Col(column))].Value;
  }
  QModelIndex NodeIndex(int node, int column = 0) const;
  // The row's place in the tree, with the notices of the nodes it adds or
  // empties; the groups above it written again.
  void PlaceRow(int row);
  void UnplaceRow(int row);
  int AddNode(int parent, int position);
  void DetachNode(int node);
  // The group's value, text and total from its measures; true when its
  // text or total changed.
  bool WriteGroup(int group);
  void UpdateGroups(int node);

  QLocale m_locale;
  QFont m_font;
  // Made when first drawn, then kept: an icon made at each paint reads and
  // draws its picture again.
  mutable std::array<QIcon, 4> m_etatPictures;
  mutable QIcon m_notePicture;
  std::vector<TRow> m_rows;
  std::vector<TNode> m_nodes;   // m_nodes[0] is the root
  std::vector<int> m_leafNode;  // the node of each row
  std::vector<TMesureColonne> m_grouping;
  TMesureColonne m_sort = TMesureColonne::MesureNom;
  int m_updates = 0;
  bool m_resetting = false;
  // The width of each distinct text measured in m_font, which measuring a
  // text is the costly part of a fill; forgotten with the font and the rows.
  QHash<QString, int> m_widths;
};

}  // namespace Kvarn::Ui
