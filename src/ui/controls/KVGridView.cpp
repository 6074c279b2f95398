#include "KVGridView.h"

#include "KVComboBox.h"
#include "KVFocusFrame.h"
#include "KVLimitedEdit.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolTip>

#include <utility>

namespace Kvarn::inline Ui {
namespace {

bool IsCtrlTab(const QKeyEvent* key) {
  return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && (key->modifiers() & Qt::ControlModifier);
}

bool IsNextTab(const QKeyEvent* key) { return key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier); }

bool IsPlainTab(const QKeyEvent* key) {
  return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
         !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

QWidget* TKVGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* self = const_cast<TKVGridDelegate*>(this);
  const QStringList choices = index.data(kChoicesRole).toStringList();
  if (!choices.isEmpty()) {
    auto* combo = new TKVComboBox(parent);
    combo->addItems(choices);
    connect(combo, &QComboBox::currentIndexChanged, self, [self, combo] { emit self->commitData(combo); });
    return combo;
  }
  const int length = index.data(kEditorLengthRole).toInt();
  if (length <= 0) return nullptr;
  auto* edit = new TKVLimitedEdit(length, parent);
  edit->SetDigitsOnly(index.data(kDigitsOnlyRole).toBool());
  edit->setFrame(false);
  const QVariant alignment = index.data(Qt::TextAlignmentRole);
  if (alignment.isValid()) edit->setAlignment(Qt::Alignment(alignment.toInt()));
  connect(edit, &QLineEdit::textEdited, self, [self, edit] { emit self->commitData(edit); });
  return edit;
}

bool TKVGridDelegate::eventFilter(QObject* editor, QEvent* event) {
  // Ctrl+Tab leaves the grid from an open editor too: the base filter would
  // take it for Tab.
  // Tab posts the value and goes on as it does from a cell, out of the grid
  // from its last one.
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* view = qobject_cast<TKVGridView*>(parent());
    auto* widget = qobject_cast<QWidget*>(editor);
    if (view && widget && IsCtrlTab(key)) {
      view->LeaveGrid(IsNextTab(key));
      return true;
    }
    if (view && widget && IsPlainTab(key)) {
      emit commitData(widget);
      emit closeEditor(widget, QAbstractItemDelegate::NoHint);
      view->TabFrom(IsNextTab(key));
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(editor, event);
}

void TKVGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  const QString text = index.data(Qt::EditRole).toString();
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    const QSignalBlocker blocker(combo);
    combo->setCurrentIndex(combo->findText(text));
  } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
    if (edit->text() != text) edit->setText(text);
  }
}

void TKVGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor))
    model->setData(index, combo->currentIndex() < 0 ? QString() : combo->currentText(), Qt::EditRole);
  else if (auto* edit = qobject_cast<QLineEdit*>(editor))
    model->setData(index, edit->text(), Qt::EditRole);
}

void TKVGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem opt(option);
  // The view marks its current cell while the focus is in it; the
  // selection shows as nothing. The view's own highlight is transparent
  // (see its style sheet): the fill takes the application's.
  const auto* view = qobject_cast<const TKVGridView*>(opt.widget);
  const bool focused = view && view->currentIndex() == index && view->HasFocusWithin();
  if (focused)
    painter->fillRect(opt.rect, PaleSelection(QApplication::palette(view).color(QPalette::Active, QPalette::Highlight),
                                              opt.palette.color(QPalette::Active, QPalette::Base)));
  opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
  if (!IsBoxOnly(index)) {
    QStyledItemDelegate::paint(painter, opt, index);
  } else {
    // A box alone in its cell stands in the middle of it.
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    QStyleOptionViewItem box(opt);
    box.rect = BoxRect(opt);
    box.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    box.state &= ~(QStyle::State_On | QStyle::State_Off);
    box.state |= box.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    if (!(index.flags() & Qt::ItemIsUserCheckable)) box.state &= ~QStyle::State_Enabled;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
  }
  if (focused) DrawFocusFrame(*painter, option.rect, opt.palette);
}

void TKVGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const {
  editor->setGeometry(option.rect.adjusted(kFocusFrameWidth, kFocusFrameWidth, -kFocusFrameWidth, -kFocusFrameWidth));
}

bool TKVGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
  if (!IsBoxOnly(index) || event->type() != QEvent::MouseButtonRelease)
    return QStyledItemDelegate::editorEvent(event, model, option, index);
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton || !(index.flags() & Qt::ItemIsUserCheckable) ||
      !BoxRect(option).contains(mouse->position().toPoint()))
    return false;
  const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
  return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

bool TKVGridDelegate::IsBoxOnly(const QModelIndex& index) {
  return index.data(Qt::CheckStateRole).isValid() && index.data(Qt::DisplayRole).toString().isEmpty();
}

QRect TKVGridDelegate::BoxRect(const QStyleOptionViewItem& option) {
  const QWidget* widget = option.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
  const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
  return QRect(option.rect.center().x() - w / 2, option.rect.center().y() - h / 2, w, h);
}

TKVGridView::TKVGridView(QWidget* parent) : QTableView(parent) {
  setItemDelegate(new TKVGridDelegate(this));
  // The view paints a selected row's panel itself: the selection shows as
  // nothing, and a cell keeps its own text colour.
  setStyleSheet(QStringLiteral("QTableView { selection-background-color: transparent; selection-color: palette(text); }"));
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                  QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  setTabKeyNavigation(true);
  setSortingEnabled(false);
  setWordWrap(false);
  setAlternatingRowColors(false);
  verticalHeader()->setVisible(false);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(24);
  horizontalHeader()->setSectionsMovable(false);
  horizontalHeader()->setSectionsClickable(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // A caption wider than its column ends with an ellipsis, its start shown.
  horizontalHeader()->setTextElideMode(Qt::ElideRight);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_focusChanges = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    const auto inside = [this](const QWidget* w) { return w && (w == this || isAncestorOf(w)); };
    if (inside(old) && !inside(now)) emit Left();
  });
}

TKVGridView::~TKVGridView() { disconnect(m_focusChanges); }

void TKVGridView::SetColumnWidths(const QList<TColumnWidth>& widths) {
  m_widths = widths;
  m_hidden = QList<bool>(widths.size(), false);
  for (int c = 0; c < widths.size(); ++c) m_hidden[c] = widths[c].Width <= 0;
  FitColumns();
}

void TKVGridView::SetColumnShown(int column, bool shown) {
  if (column < 0 || column >= m_hidden.size() || m_hidden[column] == !shown) return;
  m_hidden[column] = !shown;
  FitColumns();
}

void TKVGridView::setModel(QAbstractItemModel* model) {
  if (QAbstractItemModel* old = this->model()) disconnect(old, nullptr, this, nullptr);
  QTableView::setModel(model);
  if (!model) return;
  // The widths follow the texts: fitted again once the changes are in.
  const auto refit = [this] {
    if (m_refitQueued) return;
    m_refitQueued = true;
    QMetaObject::invokeMethod(this, [this] {
      m_refitQueued = false;
      FitColumns();
    }, Qt::QueuedConnection);
  };
  connect(model, &QAbstractItemModel::dataChanged, this, refit);
  connect(model, &QAbstractItemModel::rowsInserted, this, refit);
  connect(model, &QAbstractItemModel::rowsRemoved, this, refit);
  connect(model, &QAbstractItemModel::modelReset, this, refit);
  connect(model, &QAbstractItemModel::headerDataChanged, this, refit);
  FitColumns();
}

int TKVGridView::NeededWidth(int column) const {
  const QAbstractItemModel* m = model();
  if (!m) return 0;
  const QStyle* s = style();
  // The caption whole, between the header's margins.
  const QString caption = m->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
  int needed = horizontalHeader()->fontMetrics().horizontalAdvance(caption) +
               2 * s->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 2;
  // Each text whole between the delegate's margins; a box alone its box.
  // The grid line takes a pixel of the column, and a pixel more keeps the
  // rounding of the text's advance off the edge.
  const int margin = 2 * (s->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + (showGrid() ? 1 : 0) + 1;
  for (int row = 0; row < m->rowCount(); ++row) {
    const QModelIndex index = m->index(row, column);
    int cell = fontMetrics().horizontalAdvance(index.data(Qt::DisplayRole).toString()) + margin;
    if (index.data(Qt::CheckStateRole).isValid())
      cell += s->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + margin;
    needed = std::max(needed, cell);
  }
  return needed;
}

void TKVGridView::FitColumns() {
  // The designed widths hold digits six pixels wide: a wider font widens
  // the fixed columns alike, so that a number shows whole.
  const double scale = std::max(1.0, fontMetrics().horizontalAdvance(QLatin1Char('0')) / 6.0);
  const auto fixedWidth = [scale](int width) { return int(width * scale + 0.5); };
  int fixed = 0, shared = 0;
  for (int c = 0; c < m_widths.size(); ++c) {
    if (m_hidden[c]) continue;
    if (m_widths[c].Fixed)
      fixed += fixedWidth(m_widths[c].Width);
    else
      shared += m_widths[c].Width;
  }
  const int available = viewport()->width();
  const int room = std::max(0, available - fixed);
  int lastShared = -1;
  for (int c = 0; c < m_widths.size(); ++c)
    if (!m_hidden[c] && !m_widths[c].Fixed) lastShared = c;
  // First the designed widths: the fixed ones as they are, the others
  // sharing what remains in proportion.
  QList<int> widths(m_widths.size(), 0);
  QList<int> needed(m_widths.size(), 0);
  int given = 0;
  for (int c = 0; c < m_widths.size(); ++c) {
    setColumnHidden(c, m_hidden[c]);
    if (m_hidden[c]) continue;
    int width = m_widths[c].Fixed ? fixedWidth(m_widths[c].Width) : m_widths[c].Width;
    if (!m_widths[c].Fixed && shared > 0) {
      // The last shared column takes what rounding left over.
      width = c == lastShared ? room - given : room * m_widths[c].Width / shared;
      width = std::max(width, 40);
      given += width;
    }
    widths[c] = width;
    needed[c] = NeededWidth(c);
  }
  // Then the texts: a column too narrow for its caption or a cell widens,
  // taking the room the others have to spare beyond their own texts. What
  // then still does not fit scrolls.
  int missing = 0, spare = 0;
  for (int c = 0; c < widths.size(); ++c) {
    if (m_hidden[c]) continue;
    missing += std::max(0, needed[c] - widths[c]);
    spare += std::max(0, widths[c] - needed[c]);
  }
  if (missing > 0) {
    const int taken = std::min(missing, spare);
    int takenSoFar = 0;
    int lastSpare = -1;
    for (int c = 0; c < widths.size(); ++c)
      if (!m_hidden[c] && widths[c] > needed[c]) lastSpare = c;
    for (int c = 0; c < widths.size(); ++c) {
      if (m_hidden[c]) continue;
      if (widths[c] < needed[c]) {
        widths[c] = needed[c];
      } else if (widths[c] > needed[c] && spare > 0) {
        const int part = c == lastSpare ? taken - takenSoFar : int(qint64(taken) * (widths[c] - needed[c]) / spare);
        widths[c] -= part;
        takenSoFar += part;
      }
    }
  }
  int total = 0;
  for (int c = 0; c < widths.size(); ++c)
    if (!m_hidden[c]) total += widths[c];
  setHorizontalScrollBarPolicy(total > available ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  for (int c = 0; c < widths.size(); ++c)
    if (!m_hidden[c]) setColumnWidth(c, widths[c]);
}

void TKVGridView::LeaveGrid(bool next) {
  // An open editor posts its value and closes as it loses the focus.
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
  QWidget::focusNextPrevChild(next);
}

bool TKVGridView::TakesInput(const QModelIndex& index) {
  const Qt::ItemFlags flags = index.flags();
  return (flags & Qt::ItemIsEnabled) && (flags & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable));
}

QModelIndex TKVGridView::Neighbour(const QModelIndex& from, bool next) const {
  const QAbstractItemModel* m = model();
  if (!m) return {};
  const int rows = m->rowCount(rootIndex()), columns = m->columnCount(rootIndex());
  if (rows <= 0 || columns <= 0) return {};
  // Visual places; an invalid `from` stands before the first cell (after
  // the last), so that the first step lands on it.
  int row = from.isValid() ? verticalHeader()->visualIndex(from.row()) : next ? 0 : rows - 1;
  int column = from.isValid() ? horizontalHeader()->visualIndex(from.column()) : next ? -1 : columns;
  for (;;) {
    column += next ? 1 : -1;
    if (column >= columns) {
      column = 0;
      ++row;
    } else if (column < 0) {
      column = columns - 1;
      --row;
    }
    if (row < 0 || row >= rows) return {};
    const int r = verticalHeader()->logicalIndex(row), c = horizontalHeader()->logicalIndex(column);
    if (!isRowHidden(r) && !isColumnHidden(c)) return m->index(r, c, rootIndex());
  }
}

void TKVGridView::TabFrom(bool next) {
  const QModelIndex to = moveCursor(next ? MoveNext : MovePrevious, Qt::NoModifier);
  if (!to.isValid()) {
    LeaveGrid(next);
    return;
  }
  if (!hasFocus()) setFocus(Qt::OtherFocusReason);
  setCurrentIndex(to);
}

QModelIndex TKVGridView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) {
  if (cursorAction != MoveNext && cursorAction != MovePrevious) return QTableView::moveCursor(cursorAction, modifiers);
  // Tab goes over the cells that take no input, and the ends of the grid
  // are its way out (the table's own cursor would wrap round).
  const bool next = cursorAction == MoveNext;
  for (QModelIndex at = Neighbour(currentIndex(), next); at.isValid(); at = Neighbour(at, next))
    if (TakesInput(at)) return at;
  return {};
}

void TKVGridView::focusInEvent(QFocusEvent* event) {
  // Entered by Tab at its first cell that takes input, by Shift+Tab at its
  // last; at its first (last) cell when none does.
  const bool forward = event->reason() == Qt::TabFocusReason;
  if (forward || event->reason() == Qt::BacktabFocusReason) {
    QModelIndex entry;
    for (QModelIndex at = Neighbour({}, forward); at.isValid() && !entry.isValid(); at = Neighbour(at, forward))
      if (TakesInput(at)) entry = at;
    if (!entry.isValid()) entry = Neighbour({}, forward);
    if (entry.isValid()) setCurrentIndex(entry);
  }
  QTableView::focusInEvent(event);
  if (currentIndex().isValid()) update(currentIndex());
}

void TKVGridView::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  // An editor taking the focus keeps the frame.
  if (currentIndex().isValid()) update(currentIndex());
}

void TKVGridView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  QTableView::scrollTo(index, hint);
  if (!index.isValid()) return;
  // Every scroll area around the grid shows the cell, the innermost first.
  const QRect cell = visualRect(index);
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
    auto* area = qobject_cast<QScrollArea*>(w);
    if (!area || !area->widget() || !area->widget()->isAncestorOf(this)) continue;
    const QRect inContent(viewport()->mapTo(area->widget(), cell.topLeft()), cell.size());
    area->ensureVisible(inContent.center().x(), inContent.center().y(), inContent.width() / 2 + 16,
                        inContent.height() / 2 + 16);
  }
}

bool TKVGridView::OpenChoices() {
  const QModelIndex current = currentIndex();
  if (!current.isValid() || current.data(kChoicesRole).toStringList().isEmpty() || !TakesInput(current)) return false;
  if (state() != EditingState) edit(current);
  if (auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget()); combo && isAncestorOf(combo)) {
    combo->showPopup();
    return true;
  }
  return false;
}

void TKVGridView::TellNoInput() {
  const QModelIndex current = currentIndex();
  const QString why = current.data(kNoInputRole).toString();
  if (why.isEmpty()) {
    QApplication::beep();
    return;
  }
  const QRect cell = visualRect(current);
  QToolTip::showText(viewport()->mapToGlobal(cell.bottomLeft()), why, viewport(), cell);
}

int TKVGridView::FocusedRow() const { return currentIndex().isValid() ? currentIndex().row() : -1; }

bool TKVGridView::HasFocusWithin() const {
  const QWidget* focused = QApplication::focusWidget();
  return focused && (focused == this || isAncestorOf(focused));
}

void TKVGridView::keyPressEvent(QKeyEvent* event) {
  if (IsCtrlTab(event)) {
    LeaveGrid(IsNextTab(event));
    event->accept();
    return;
  }
  if (IsPlainTab(event) && state() != EditingState) {
    TabFrom(IsNextTab(event));
    event->accept();
    return;
  }
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (((event->key() == Qt::Key_Down && modifiers == Qt::AltModifier) ||
       (event->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)) &&
      OpenChoices()) {
    event->accept();
    return;
  }
  if ((event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) && event->modifiers() == Qt::NoModifier &&
      state() != EditingState && currentIndex().isValid()) {
    emit ClearRequested(currentIndex());
    event->accept();
    return;
  }
  // A key that types, in a cell that takes none: said, not searched for in
  // the other rows.
  const bool types = !event->text().isEmpty() && event->text().at(0).isPrint() &&
                     !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (types && state() != EditingState && currentIndex().isValid() && !TakesInput(currentIndex())) {
    TellNoInput();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void TKVGridView::resizeEvent(QResizeEvent* event) {
  QTableView::resizeEvent(event);
  FitColumns();
}

}  // namespace Kvarn::Ui
