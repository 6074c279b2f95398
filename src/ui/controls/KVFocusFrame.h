#pragma once

// How the program's grids show where the keyboard is, whatever the skin:
// a grid that has the focus frames its current cell (or row), two pixels
// wide in the text colour, over its selection; a grid without the focus
// shows its selection pale and without a frame. Both colours come from the
// grid's palette, which each skin sets.

#include <QColor>

class QModelIndex;
class QPainter;
class QPalette;
class QRect;
class QStyleOptionViewItem;
class QTreeView;

namespace Kvarn::inline Ui {

/// The width of the focus frame, in pixels.
inline constexpr int kFocusFrameWidth = 2;

/// The selection of a grid without the focus: one part of `highlight` in
/// four over `base`.
QColor PaleSelection(const QColor& highlight, const QColor& base);
/// The focus frame, inside `rect`.
void DrawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette);
/// `option`'s selection drawn pale, its text in the normal colour: the look
/// of a selected row of a grid that does not have the focus.
void UsePaleSelection(QStyleOptionViewItem& option);

/// The part of a tree view's row `index` that its columns cover, in the
/// viewport, within `row` (the row as the view draws it).
QRect RowFrameRect(const QTreeView& view, const QRect& row);
/// The row of `index` is the current row of `view`, and the view or one of
/// its editors has the focus.
bool IsFocusedRow(const QTreeView& view, const QModelIndex& index);

}  // namespace Kvarn::Ui
