/*
 * Shows measures in a tree with custom painting, and turns mouse and key input into signals that
 * other code acts on. The view asks its model whether a row is a group or a measure, and painting,
 * hints and activation all branch on that answer. The band header stores no geometry: it reads the
 * column header's section positions each time it paints. The column header and the group-by box
 * each remember what was pressed and emit a signal on release, leaving the regrouping to the
 * receiver. SetGridModel has to run before rows, hints or the empty text can appear.
 */
#include "ARNMeasureGridView.h"

#include "KVFocusFrame.h"
#include "MesureImplantee.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace Kvarn::inline Ui {
namespace {

using C = TMesureColonne;

// HintAt returns this text for state code 2 and the next one for code 3.
const QString kHintNonValide = QStringLiteral(
    "Le résultat de la vérification automatique du code DLC pour cette mesure d’éclairage est autre que « valide ». "
    "Le montant de l’appui financier associé à cette mesure est retiré du montant total calculé pour le projet.");
const QString kHintEnAttente = QStringLiteral(
    "La mesure doit être combinée à au moins une mesure sur le chauffage réalisée dans le même Bâtiment. "
    "Le montant de l’appui financier associé à cette mesure est retiré du montant total calculé pour le projet.");

// A hint as rich text, which the hint window wraps over several lines.
QString MultiLine(const QString& hint) {
  // Escaping comes first, so that a "<" in the hint shows literally while the line-break tags
  // added afterwards still work. In the other order those tags would be escaped too and appear as
  // text.
  return QStringLiteral("<p>") + hint.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>")) +
         QStringLiteral("</p>");
}

// Pictures centred in their cell; an "Id." equal to the one of the row
// above, in the same group, is drawn once.
class TKVMeasureGridDelegate final : public QStyledItemDelegate {
public:
  // The view is also the parent, so it deletes the delegate and m_view stays valid for the
  // delegate's whole life.
  explicit TKVMeasureGridDelegate(TKVMeasureGridView* view) : QStyledItemDelegate(view), m_view(view) {}

  // Ordinary cells go straight to the base class. Picture cells and repeated ids are drawn in two
  // steps: the style draws an emptied item, which keeps the background and selection, then the
  // icon goes on top if there is one.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const TMesureColonneInfo& info = ColonneInfo(index.column());
    const bool picture = info.Format == TFormatCellule::Etat || info.Format == TFormatCellule::Note;
    if (!picture && !(index.column() == Col(C::NumSeqMesure) && SameIdAbove(index))) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Clearing has to follow initStyleOption, which fills the text and icon from the model and
    // would undo an earlier clearing.
    opt.text.clear();
    opt.icon = QIcon();
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
    if (picture) {
      const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
      if (!icon.isNull()) icon.paint(painter, option.rect, Qt::AlignCenter);
    }
  }

private:
  // The sibling has the same parent, so the comparison never crosses into another group and the
  // first row of each group keeps its id. Within one group, ids 7, 7, 8 are drawn as 7, blank, 8.
  // The raw values are compared, not the displayed text.
  bool SameIdAbove(const QModelIndex& index) const {
    if (index.row() == 0) return false;
    const QModelIndex above = index.sibling(index.row() - 1, index.column());
    const TARNMeasureGridModel* model = m_view->GridModel();
    if (!model || model->IsGroup(above)) return false;
    return CompareGridValues(above.data(TARNMeasureGridModel::ValueRole),
                             index.data(TARNMeasureGridModel::ValueRole)) == 0;
  }

  TKVMeasureGridView* m_view;
};

}  // namespace

// ---------------------------------------------------------------------------

TKVGridHeader::TKVGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  setObjectName(QStringLiteral("grdMesureHeader"));
  setDefaultAlignment(Qt::Alignment(Qt::AlignCenter | Qt::TextWordWrap));
  // Built-in section moving stays off, so a drag inside a section is left to the mouse handlers
  // below.
  setSectionsMovable(false);
  setSectionsClickable(false);
  setSortIndicatorShown(false);
  setStretchLastSection(false);
  setSectionResizeMode(QHeaderView::Interactive);
  // Allows a column to shrink to nothing; BandRects leaves out sections of size 0.
  setMinimumSectionSize(0);
}

QSize TKVGridHeader::sizeHint() const { return {QHeaderView::sizeHint().width(), kHeight}; }

void TKVGridHeader::mousePressEvent(QMouseEvent* event) {
  // Every press starts from a clean state; -1 means that no section can be dragged.
  m_pressed = -1;
  m_dragging = false;
  if (m_dragEnabled && event->button() == Qt::LeftButton) {
    const int x = event->position().toPoint().x();
    const int section = logicalIndexAt(x);
    // A press on the edge of a section resizes it.
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int left = sectionViewportPosition(section);
    // With a grip of 4, a section starting at 100 and 80 wide accepts presses from x = 105 to 175.
    // Under the same grip, a section narrower than 10 pixels has no such point and can only be
    // resized. Past the last column the section is -1, which the first test rejects.
    if (section >= 0 && x - left > grip && left + sectionSize(section) - x > grip) {
      m_pressed = section;
      m_pressPos = event->position().toPoint();
    }
  }
  // The base class gets the press in both cases, since it handles resizing at the edges.
  QHeaderView::mousePressEvent(event);
}

void TKVGridHeader::mouseMoveEvent(QMouseEvent* event) {
  // The distance is horizontal plus vertical: with a start distance of 10, moving 6 right and 4
  // down is enough to begin the drag.
  if (m_pressed >= 0 && !m_dragging &&
      (event->position().toPoint() - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
  }
  if (m_dragging) return;
  QHeaderView::mouseMoveEvent(event);
}

void TKVGridHeader::mouseReleaseEvent(QMouseEvent* event) {
  // The pressed section is copied and the state reset before anything is emitted, so a slot that
  // changes the columns finds no drag in progress.
  const int dragged = m_dragging ? m_pressed : -1;
  m_pressed = -1;
  m_dragging = false;
  QHeaderView::mouseReleaseEvent(event);
  if (dragged < 0) return;
  unsetCursor();
  // Emitted wherever the button was released; the receiver decides from the global position
  // whether the drop counts.
  emit SectionDropped(dragged, event->globalPosition().toPoint());
}

// ---------------------------------------------------------------------------

TKVMeasureGridView::TKVMeasureGridView(QWidget* parent) : QTreeView(parent), m_header(new TKVGridHeader(this)) {
  setObjectName(QStringLiteral("grdMesure"));
  setHeader(m_header);
  setItemDelegate(new TKVMeasureGridDelegate(this));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSortingEnabled(false);
  setDragEnabled(false);
  setAcceptDrops(false);
  // Lets the tree measure one row and reuse its height for the others, so rows must not differ in
  // height.
  setUniformRowHeights(true);
  setAllColumnsShowFocus(true);
  setRootIsDecorated(true);
  setExpandsOnDoubleClick(true);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setFocusPolicy(Qt::StrongFocus);
}

// m_model is the typed copy of the view's model that painting, hints and activation use. Calling
// setModel directly would leave the two out of step. The view does not take ownership of the
// model.
void TKVMeasureGridView::SetGridModel(TARNMeasureGridModel* model) {
  m_model = model;
  setModel(model);
}

QString TKVMeasureGridView::EmptyText() { return QStringLiteral("Aucune mesure"); }

// The flag is cleared before any return, so the caller can rely on it even when there is no hint.
// A negative row means the index is not a measure, and it gets no hint.
QString TKVMeasureGridView::HintAt(const QModelIndex& index, bool* stateHint) const {
  if (stateHint) *stateHint = false;
  if (!m_model) return {};
  const int row = m_model->RowOf(index);
  if (row < 0) return {};
  if (index.column() == Col(C::EtatMesure)) {
    const int code = m_model->Cell(row, C::EtatMesure).Value.toInt();
    if (code != 2 && code != 3) return {};
    if (stateHint) *stateHint = true;
    return code == 2 ? kHintNonValide : kHintEnAttente;
  }
  if (index.column() == Col(C::NoteMesure)) {
    const TKVARNMesureImplantee& m = *m_model->MesureOfRow(row);
    // The complementary note wins; the justification note is used only when the first is empty.
    return m.NoteComplementaire().isEmpty() ? m.WizDLCNoteJustificative() : m.NoteComplementaire();
  }
  return {};
}

int TKVMeasureGridView::TextRoom(const QModelIndex& index) const {
  // The delegate's text margin on each side.
  const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  // With a focus margin of 2, each side takes 3, so a cell 100 wide leaves 94 for text. A very
  // narrow column can give a negative width, and CutTextAt then treats any text as cut.
  return visualRect(index).width() - 2 * margin;
}

QString TKVMeasureGridView::CutTextAt(const QModelIndex& index) const {
  // Hidden columns are ruled out first: their cell has no width, so any text in them would count
  // as cut.
  if (!m_model || m_model->RowOf(index) < 0 || isColumnHidden(index.column())) return {};
  const QString text = index.data(Qt::DisplayRole).toString();
  if (text.isEmpty() || fontMetrics().horizontalAdvance(text) <= TextRoom(index)) return {};
  return text;
}

void TKVMeasureGridView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // The focused grid frames its current row; without the focus the
  // selection shows pale (KVFocusFrame.h).
  const bool focused = IsFocusedRow(*this, index);
  QStyleOptionViewItem look = option;
  look.state &= ~QStyle::State_HasFocus;
  if (!focused) UsePaleSelection(look);
  if (!m_model || !m_model->IsGroup(index)) {
    QTreeView::drawRow(painter, look, index);
  } else {
    // A group row reads across the whole row, after its branch.
    const QRect row = option.rect;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    // The fill covers the full row, while the branches and text below start from column 0 and so
    // move with the horizontal scroll.
    painter->fillRect(row, selected ? look.palette.highlight() : look.palette.alternateBase());
    const int indent = indentation();
    const int left = columnViewportPosition(0);
    const int depth = m_model->Depth(index);
    drawBranches(painter, QRect(left, row.y(), indent * (depth + 1), row.height()), index);
    // With an indentation of 20 and depth 1, the branches take 40 pixels and the text starts 44
    // from the left of column 0. The width is held at 0 or more for when the view is too narrow
    // for any text.
    const QRect text(left + indent * (depth + 1) + 4, row.y(),
                     std::max(0, row.right() - left - indent * (depth + 1) - 4), row.height());
    // The same painter goes on to the following rows, so the pen change must not outlive this one.
    painter->save();
    painter->setPen(selected ? look.palette.highlightedText().color() : look.palette.text().color());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                      fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    painter->restore();
  }
  // Drawn last, so that neither the cells nor the group fill cover the frame.
  if (focused) DrawFocusFrame(*painter, RowFrameRect(*this, option.rect), palette());
}

void TKVMeasureGridView::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  // Focus changes both the frame and the selection colours chosen in drawRow, so the rows have to
  // be painted again.
  viewport()->update();
}

void TKVMeasureGridView::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  viewport()->update();
}

void TKVMeasureGridView::paintEvent(QPaintEvent* event) {
  // The base class must finish first: its painter has to be closed before another opens on the
  // same viewport.
  QTreeView::paintEvent(event);
  if (!m_model || m_model->rowCount() > 0) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, EmptyText());
}

bool TKVMeasureGridView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTreeView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  bool stateHint = false;
  QString hint = HintAt(index, &stateHint);
  // A state or note hint takes precedence; the full text of a cut cell is only the fallback.
  if (hint.isEmpty()) hint = CutTextAt(index);
  if (hint.isEmpty()) {
    QToolTip::hideText();
    // The event counts as handled even without a hint, so the base class does not show a tooltip
    // of its own.
    return true;
  }
  QPoint at = help->globalPos();
  if (stateHint) at.rx() -= kStateHintShift;
  // Passing the cell's rectangle makes the hint disappear once the mouse leaves that cell.
  QToolTip::showText(at, MultiLine(hint), viewport(), visualRect(index));
  return true;
}

void TKVMeasureGridView::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
    const QModelIndex current = currentIndex();
    if (m_model && m_model->RowOf(current) >= 0) {
      emit MeasureActivated(current);
      event->accept();
      return;
    }
  }
  // Group rows and all other keys keep the tree's usual behaviour.
  QTreeView::keyPressEvent(event);
}

void TKVMeasureGridView::mouseDoubleClickEvent(QMouseEvent* event) {
  const QModelIndex index = indexAt(event->position().toPoint());
  if (event->button() == Qt::LeftButton && m_model && m_model->RowOf(index) >= 0) {
    // The base class is skipped for measures, so its own double-click signals are not emitted for
    // them.
    emit MeasureActivated(index);
    event->accept();
    return;
  }
  // A group row opens or closes.
  QTreeView::mouseDoubleClickEvent(event);
}

void TKVMeasureGridView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  // Sent after the base class has updated its layout, and also when only the height has changed.
  emit ViewportResized();
}

// ---------------------------------------------------------------------------

TKVBandHeader::TKVBandHeader(TKVMeasureGridView* view, QWidget* parent) : QWidget(parent), m_view(view) {
  setObjectName(QStringLiteral("grdMesureBands"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QHeaderView* header = view->header();
  // Rectangles are worked out again at each paint, so a repaint is all that is needed when
  // sections or the scroll position change.
  const auto repaint = [this] { update(); };
  connect(header, &QHeaderView::sectionResized, this, repaint);
  connect(header, &QHeaderView::geometriesChanged, this, repaint);
  connect(header, &QHeaderView::sectionCountChanged, this, repaint);
  connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
}

QSize TKVBandHeader::sizeHint() const { return {100, fontMetrics().height() + 8}; }

void TKVBandHeader::SetBandVisible(TMesureBande band, bool visible) {
  // Bands start hidden until this is called. The band's value is used as an index without a check,
  // so it must be below kNbMesureBandes.
  m_visible[static_cast<size_t>(band)] = visible;
  update();
}

std::vector<std::pair<TMesureBande, QRect>> TKVBandHeader::BandRects() const {
  std::vector<std::pair<TMesureBande, QRect>> rects;
  const QHeaderView* header = m_view->header();
  // The header is a separate widget with its own coordinates; going through global ones gives its
  // left edge as seen from here.
  const int origin = mapFromGlobal(header->mapToGlobal(QPoint(0, 0))).x();
  for (int b = 0; b < kNbMesureBandes; ++b) {
    if (!m_visible[static_cast<size_t>(b)]) continue;
    // These starting values leave left above right when no column of the band is visible, and the
    // band is then omitted. Columns at 100 (60 wide) and 160 (40 wide) give a band from 100 to
    // 200.
    int left = INT_MAX;
    int right = INT_MIN;
    for (int c = 0; c < kNbMesureColonnes; ++c) {
      if (static_cast<int>(ColonneInfo(c).Band) != b || header->isSectionHidden(c) || header->sectionSize(c) == 0)
        continue;
      const int x = header->sectionViewportPosition(c);
      left = std::min(left, x);
      right = std::max(right, x + header->sectionSize(c));
    }
    if (left < right) rects.emplace_back(static_cast<TMesureBande>(b), QRect(origin + left, 0, right - left, height()));
  }
  return rects;
}

void TKVBandHeader::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QHeaderView* header = m_view->header();
  // Only over the header's own width: nothing beside the scroll bar.
  const int origin = mapFromGlobal(header->mapToGlobal(QPoint(0, 0))).x();
  // Scrolling can push a band's rectangle beyond either end of the header, and the clip cuts off
  // that excess.
  painter.setClipRect(QRect(origin, 0, header->width(), height()));
  for (const auto& [band, rect] : BandRects()) {
    QStyleOptionHeader option;
    option.initFrom(this);
    option.rect = rect;
    option.text = BandeCaption(band);
    option.textAlignment = Qt::AlignCenter;
    option.orientation = Qt::Horizontal;
    option.position = QStyleOptionHeader::Middle;
    style()->drawControl(QStyle::CE_Header, &option, &painter, this);
  }
}

// ---------------------------------------------------------------------------

TKVGroupByBox::TKVGroupByBox(QWidget* parent) : QFrame(parent), m_hint(new QLabel(HintText(), this)) {
  setObjectName(QStringLiteral("grdMesureGroupByBox"));
  setFrameShape(QFrame::StyledPanel);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  m_hint->setForegroundRole(QPalette::PlaceholderText);
  layout->addWidget(m_hint);
  // The stretch stays last, which keeps the hint and captions packed to the left.
  layout->addStretch(1);
}

QString TKVGroupByBox::HintText() {
  return QStringLiteral("Glissez ici l’en-tête d’une colonne pour grouper les mesures par cette colonne");
}

void TKVGroupByBox::SetColumns(const std::vector<TMesureColonne>& columns) {
  auto* layout = static_cast<QHBoxLayout*>(this->layout());
  // A label may be the one whose release asked for the change: it goes
  // once its event is over.
  for (auto& [column, label] : m_labels) {
    layout->removeWidget(label);
    // Deletion waits for the event loop, so without hiding, the old captions could still be seen
    // beside the new ones.
    label->hide();
    label->deleteLater();
  }
  m_labels.clear();
  // It may point to one of the labels about to be deleted.
  m_pressed = nullptr;
  int at = 0;
  for (const TMesureColonne column : columns) {
    auto* label = new QLabel(QString::fromUtf8(ColonneInfo(column).Caption), this);
    label->setObjectName(QStringLiteral("grdMesureGroupBy_") + QString::fromLatin1(ColonneInfo(column).Name));
    label->setFrameShape(QFrame::StyledPanel);
    label->setMargin(3);
    label->setCursor(Qt::OpenHandCursor);
    // The box receives the labels' mouse events in eventFilter, so plain QLabel objects are
    // enough.
    label->installEventFilter(this);
    // Counting from 0 keeps the captions in grouping order and ahead of the hint: two columns take
    // places 0 and 1, and the hint moves to 2.
    layout->insertWidget(at++, label);
    // A child made in a box already shown would wait for the event loop.
    label->show();
    m_labels.emplace_back(column, label);
  }
  m_hint->setVisible(columns.empty());
}

QStringList TKVGroupByBox::Captions() const {
  QStringList captions;
  for (const auto& [column, label] : m_labels) captions << label->text();
  return captions;
}

QLabel* TKVGroupByBox::CaptionLabel(int index) const {
  return index >= 0 && index < static_cast<int>(m_labels.size()) ? m_labels[static_cast<size_t>(index)].second
                                                                 : nullptr;
}

// Qt keeps sending mouse events to the label that was pressed, even with the pointer outside it,
// so the release arrives here wherever it happens. Its position is converted to the box's
// coordinates, and a release inside the box cancels the gesture.
bool TKVGroupByBox::eventFilter(QObject* watched, QEvent* event) {
  auto* label = qobject_cast<QLabel*>(watched);
  if (!label || label == m_hint) return QFrame::eventFilter(watched, event);
  if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    m_pressed = label;
    return true;
  }
  if (event->type() == QEvent::MouseButtonRelease && m_pressed == label) {
    m_pressed = nullptr;
    const QPoint at = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
    if (rect().contains(at)) return true;
    for (const auto& [column, l] : m_labels)
      if (l == label) {
        // The labels go with the regrouping: the signal is the last use.
        const TMesureColonne dropped = column;
        // The copy matters because `column` refers into m_labels, which a directly connected slot
        // empties if it calls SetColumns.
        emit UngroupRequested(dropped);
        // The loop has to stop here, since its iterator may no longer be valid once the slot has
        // run.
        break;
      }
    return true;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace Kvarn::Ui
