#pragma once

// The texts of a window that do not fit their room: what the command
// "clipped" writes. Each visible label, button, check box, radio button,
// combo box and group title of the window, each column header in view and
// each cell in view of its grids and lists is measured with the font it is
// drawn in now (a style sheet may give a state its own: bold when checked)
// against the room its style gives the text; one that needs more is an
// entry. So is a field without the focus whose text is wider than the field
// and that does not show its start, a button that the window or a parent
// that does not scroll cuts off (a row of buttons below the window's edge),
// and the window itself where its frame goes beyond its screen's free area.
//
// An entry: "widget" (the object name, else the nearest named parent and
// the class), "kind" ("label", "button", "check", "radio", "combo",
// "group", "header", "cell", "edit", "outside", "window"), "text" (the
// text whole, as it would show; a window's title), "needed" and "room"
// (pixels; for wrapped texts, a button cut in its height and a window too
// tall the height), "elided" (true where the control ends a cut text with
// « … » or cuts it in its middle), "hint" (what the control's hint shows
// there, empty for none), and for a header "section", for a cell "row" and
// "column".
//
// Texts that scroll (text browsers, fields with the focus) and columns
// scrolled partly out of view are not measured.

#include <QJsonArray>
#include <QString>

class QWidget;

namespace Kvarn::inline Ui {

/// A button's or group box's caption as it shows: "&&" one "&", a single
/// "&" (the mnemonic) none.
QString ShownCaption(const QString& caption);

/// The entries of `window` (a window, or any widget with its children), in
/// the order of its widgets.
QJsonArray DescribeClippedTexts(const QWidget& window);

}  // namespace Kvarn::Ui
