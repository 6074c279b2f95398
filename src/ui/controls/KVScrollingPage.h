#pragma once

// A page, or the body of a window, that scrolls only where the room it is
// given is smaller than what it needs: the content takes the whole room and
// never less than its least size, beyond which the area scrolls. The area
// has no frame and no background of its own (the window's shows through),
// and no stop on the Tab path. It follows the focus into its content as
// every scroll area of the program does (application/ARNFocusCues.h).

#include <QScrollArea>
#include <QString>

namespace Kvarn::inline Ui {

/// `content` in a new scroll area named `name`, a child of `parent`.
QScrollArea* ScrollingPage(QWidget* content, const QString& name, QWidget* parent = nullptr);

}  // namespace Kvarn::Ui
