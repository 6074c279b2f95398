#include "ARNEditStart.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QStyle>

namespace Kvarn::inline Ui {
namespace {

// What QLineEdit keeps between its frame and its text, on each side.
constexpr int kTextMargin = 2;
// Set on a field whose cursor went to its start while the user was
// elsewhere.
const char* const kStartShown = "kvStartShown";
// Set on a grid's cell editor, which the grid looks after.
const char* const kInCell = "kvInCell";

// The field the user works in: its window's focus, even while another
// window is active.
bool InUse(const QLineEdit& edit) { return edit.window()->focusWidget() == &edit; }

// A grid's cell editor lives only while its cell is edited: it is never
// seen without the focus, and the grid sets its text and selection.
bool InCell(const QLineEdit& edit) {
  for (const QWidget* w = edit.parentWidget(); w && !w->isWindow(); w = w->parentWidget())
    if (qobject_cast<const QAbstractItemView*>(w)) return true;
  return false;
}

void ShowStart(QLineEdit& edit) {
  if (edit.cursorPosition() == 0 || edit.fontMetrics().horizontalAdvance(edit.text()) <= TextRoom(edit)) return;
  edit.setCursorPosition(0);
  edit.setProperty(kStartShown, true);
}

}  // namespace

int TextRoom(const QLineEdit& edit) {
  const int frame = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &edit) : 0;
  const QMargins text = edit.textMargins();
  return edit.contentsRect().width() - 2 * frame - text.left() - text.right() - 2 * kTextMargin;
}

TKVEditStart::TKVEditStart(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }

TKVEditStart::~TKVEditStart() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TKVEditStart::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::Polish && type != QEvent::FocusIn && type != QEvent::FocusOut && type != QEvent::Resize)
    return false;
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (!edit || edit->property(kInCell).toBool()) return false;
  if (type == QEvent::FocusIn) {
    // The program that gives the focus to such a field finds its cursor at
    // the end, where setting its text left it; Tab and mnemonics select the
    // text whole, a click puts the cursor where it is.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (edit->property(kStartShown).toBool() && reason == Qt::OtherFocusReason && !edit->hasSelectedText())
      edit->end(false);
    edit->setProperty(kStartShown, QVariant());
    return false;
  }
  if (type == QEvent::Polish) {
    // Once per field, before it first shows.
    if (InCell(*edit)) {
      edit->setProperty(kInCell, true);
      return false;
    }
    connect(edit, &QLineEdit::textChanged, this, [edit] {
      if (!InUse(*edit)) ShowStart(*edit);
    });
  } else if (type == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return false;
  } else if (InUse(*edit)) {
    return false;
  }
  // A field set before it was laid out is measured once it has its width.
  ShowStart(*edit);
  return false;
}

}  // namespace Kvarn::Ui
