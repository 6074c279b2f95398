#pragma once

// The editable grids of the program: a table over a model of ours, whose
// cells are edited in place and posted at once, each keystroke going to the
// model. The model says, per cell, which editor it takes (roles below): a
// drop-down list of fixed choices, or a line whose typing is limited
// (KVLimitedEdit.h); a cell it does not mark editable is read-only.
//
// Looks: the selection is not drawn, nor the style's focus rectangle; the
// current cell of a grid that has the focus (or whose editor has it) is
// framed (KVFocusFrame.h) over a pale fill, so that the keyboard always
// shows where it is; a cell's own text colour (red values) holds in the
// selected row too. A grid inside a scroll area brings its current cell
// into the area's view as it moves.
//
// Keyboard: Tab and Shift+Tab move from cell to cell, an open editor's
// value posted first, over the cells that take no input; past the last
// such cell (before the first) they leave the grid for the next (previous)
// control, and a grid entered by Tab starts on its first cell that takes
// input, by Shift+Tab on its last. Ctrl+Tab and Ctrl+Shift+Tab leave the
// grid from any cell. A key that types starts editing the focused cell, a
// drop-down list as a line, as Enter and F2 do; Alt+Down and F4 open a
// drop-down list's choices. Typed into a cell that takes no input, a key
// shows at the cell why (the model's kNoInputRole), and is dropped.

#include <QStyledItemDelegate>
#include <QTableView>

namespace Kvarn::inline Ui {

/// The typing limit of a cell's line editor (int; 0 or none: read-only).
inline constexpr int kEditorLengthRole = Qt::UserRole + 2;
/// The cell's editor takes digits only (bool).
inline constexpr int kDigitsOnlyRole = Qt::UserRole + 3;
/// The fixed choices of a cell's drop-down list (QStringList).
inline constexpr int kChoicesRole = Qt::UserRole + 4;
/// Why a cell takes no input, shown at the cell when typed into (QString).
inline constexpr int kNoInputRole = Qt::UserRole + 5;

class TKVGridDelegate final : public QStyledItemDelegate {
  Q_OBJECT

public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  /// Inside the focus frame, which stays in sight around an open editor.
  void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
  bool eventFilter(QObject* editor, QEvent* event) override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
  // A cell that holds a box and no text.
  static bool IsBoxOnly(const QModelIndex& index);
  static QRect BoxRect(const QStyleOptionViewItem& option);
};

class TKVGridView final : public QTableView {
  Q_OBJECT

public:
  explicit TKVGridView(QWidget* parent = nullptr);
  ~TKVGridView() override;
  void setModel(QAbstractItemModel* model) override;

  /// The columns' widths as designed; the grid fits them to its width: a
  /// fixed column keeps its width, the others share what remains in
  /// proportion; then a column too narrow for its caption or one of its
  /// texts widens, taking the room others have beyond their own texts, and
  /// what still does not fit scrolls. A width of 0 hides the column.
  struct TColumnWidth {
    int Width = 0;
    bool Fixed = false;
  };
  void SetColumnWidths(const QList<TColumnWidth>& widths);
  /// Shows or hides a column, the others fitted again.
  void SetColumnShown(int column, bool shown);
  /// The row of the focused cell; -1 when none.
  int FocusedRow() const;
  /// The focus is in the grid or in one of its editors.
  bool HasFocusWithin() const;
  /// Ctrl+Tab (`next`) and Ctrl+Shift+Tab: the focus goes to the widget
  /// before or after the grid, an open editor posted first.
  void LeaveGrid(bool next);
  /// Tab (`next`) or Shift+Tab from the focused cell: to the next cell that
  /// takes input, or out of the grid from its last (first) one.
  void TabFrom(bool next);
  /// The cell can be typed into or ticked.
  static bool TakesInput(const QModelIndex& index);

signals:
  /// The focus went from the grid (or one of its editors) to a widget
  /// outside it.
  void Left();
  /// Delete or Backspace on the focused cell while no editor is open.
  void ClearRequested(const QModelIndex& index);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void resizeEvent(QResizeEvent* event) override;
  /// The cell in view in the grid, and in every scroll area around it.
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
  void FitColumns();
  // The cell after (before) `from` in the Tab order, whether or not it
  // takes input; invalid past the grid's ends.
  QModelIndex Neighbour(const QModelIndex& from, bool next) const;
  // Opens the drop-down list of the current cell; false when it has none.
  bool OpenChoices();
  // Says at the current cell why it takes no input.
  void TellNoInput();
  // The width the caption and every text of `column` need.
  int NeededWidth(int column) const;

  // The application's focus changes, followed while the grid lives: the
  // focus that leaves a grid being destroyed must not reach it half made.
  QMetaObject::Connection m_focusChanges;
  QList<TColumnWidth> m_widths;
  bool m_refitQueued = false;
  QList<bool> m_hidden;
};

}  // namespace Kvarn::Ui
