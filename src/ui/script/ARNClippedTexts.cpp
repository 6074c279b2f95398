#include "ARNClippedTexts.h"

#include "ARNEditStart.h"
#include "ARNMeasureGridView.h"
#include "KVElidedLabel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <optional>

namespace Kvarn::inline Ui {

namespace {

// Rounding of the metrics against the layout's whole pixels.
constexpr int kTolerance = 1;

// The widget's object name, else its nearest named parent's and its class.
QString NameOf(const QWidget& widget) {
  if (!widget.objectName().isEmpty()) return widget.objectName();
  QString path = QString::fromLatin1(widget.metaObject()->className());
  for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget())
    if (!up->objectName().isEmpty()) return up->objectName() + QLatin1Char('/') + path;
  return path;
}

QJsonObject Entry(const QWidget& widget, const char* kind, const QString& text, int needed, int room, bool elided,
                  const QString& hint) {
  return QJsonObject{{QStringLiteral("widget"), NameOf(widget)},
                     {QStringLiteral("kind"), QString::fromLatin1(kind)},
                     {QStringLiteral("text"), text},
                     {QStringLiteral("needed"), needed},
                     {QStringLiteral("room"), room},
                     {QStringLiteral("elided"), elided},
                     {QStringLiteral("hint"), hint}};
}

// The view scrolls sideways to what it does not show.
bool CanScroll(const QWidget* widget) {
  const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
  return area && area->horizontalScrollBar()->maximum() > 0;
}

struct TNeed {
  int needed = 0;
  int room = 0;
  bool fits = true;
};

// What a text needs in `room`: its width on one line, or, wrapped, the
// height of its lines (a word wider than the room counts as its width).
// Returns the measure that exceeds, or `fits`.
TNeed Measure(const QFontMetrics& metrics, const QString& text, const QSize& room, bool wrap) {
  if (!wrap) {
    const QSize size = metrics.size(0, text);
    if (size.width() > room.width() + kTolerance) return {size.width(), room.width(), false};
    return {};
  }
  const QRect bounds =
      metrics.boundingRect(QRect(0, 0, std::max(1, room.width()), 100000), Qt::TextWordWrap, text);
  if (bounds.width() > room.width() + kTolerance) return {bounds.width(), room.width(), false};
  if (bounds.height() > room.height() + kTolerance) return {bounds.height(), room.height(), false};
  return {};
}

// A paint device that keeps the font of the first text drawn on it: the font
// a style draws a widget's text in as the widget is now (a style sheet may
// give a state a font of its own, bold when checked), where the widget's
// font is that of its plain state.
class TTextFont final : public QPaintDevice {
public:
  explicit TTextFont(const QWidget& widget)
      : m_size(widget.size()), m_dpiX(widget.logicalDpiX()), m_dpiY(widget.logicalDpiY()) {}
  QPaintEngine* paintEngine() const override { return &m_engine; }
  const std::optional<QFont>& Font() const { return m_engine.font; }

protected:
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return m_size.width();
      case PdmHeight: return m_size.height();
      case PdmDpiX:
      case PdmPhysicalDpiX: return m_dpiX;
      case PdmDpiY:
      case PdmPhysicalDpiY: return m_dpiY;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      case PdmDepth: return 32;
      default: return QPaintDevice::metric(metric);
    }
  }

private:
  // Every feature, so that the painter hands it the texts themselves, not
  // their outlines.
  class TEngine final : public QPaintEngine {
  public:
    TEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override {
      if (!font && !item.text().trimmed().isEmpty()) font = item.font();
    }
    Type type() const override { return QPaintEngine::User; }
    std::optional<QFont> font;
  };
  QSize m_size;
  int m_dpiX, m_dpiY;
  mutable TEngine m_engine;
};

// The font `widget` draws its text in now.
QFont DrawnFont(const QWidget& widget) {
  TTextFont device(widget);
  const_cast<QWidget&>(widget).render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
  return device.Font().value_or(widget.font());
}

void Label(const QLabel& label, QJsonArray& out) {
  if (label.text().isEmpty() || !label.pixmap().isNull()) return;
  if (const auto* elided = qobject_cast<const TKVElidedLabel*>(&label)) {
    const int room = elided->contentsRect().width() - 2 * elided->margin();
    if (const int needed = elided->fontMetrics().horizontalAdvance(elided->text()); needed > room + kTolerance)
      out.append(Entry(label, "label", label.text(), needed, room, true, label.toolTip()));
    return;
  }
  QRect room = label.contentsRect();
  const int margin = label.margin();
  room.adjust(margin, margin, -margin, -margin);
  if (label.indent() > 0) room.setLeft(room.left() + label.indent());
  const bool rich = label.textFormat() == Qt::RichText ||
                    (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
  if (rich) {
    QTextDocument document;
    document.setDefaultFont(label.font());
    document.setDocumentMargin(0);
    document.setHtml(label.text());
    const QString plain = document.toPlainText();
    if (label.wordWrap()) {
      document.setTextWidth(room.width());
      const int height = int(document.size().height());
      const int widest = int(document.idealWidth());
      if (widest > room.width() + kTolerance)
        out.append(Entry(label, "label", plain, widest, room.width(), false, label.toolTip()));
      else if (height > room.height() + kTolerance)
        out.append(Entry(label, "label", plain, height, room.height(), false, label.toolTip()));
    } else if (const int width = int(document.idealWidth()); width > room.width() + kTolerance) {
      out.append(Entry(label, "label", plain, width, room.width(), false, label.toolTip()));
    }
    return;
  }
  const QString shown = label.buddy() ? ShownCaption(label.text()) : label.text();
  if (const TNeed need = Measure(label.fontMetrics(), shown, room.size(), label.wordWrap()); !need.fits)
    out.append(Entry(label, "label", shown, need.needed, need.room, false, label.toolTip()));
}

void Button(const QAbstractButton& button, QJsonArray& out) {
  const QString shown = ShownCaption(button.text());
  if (shown.isEmpty()) return;
  // A button that wraps its caption needs the height of its lines.
  if (button.hasHeightForWidth()) {
    const int height = button.heightForWidth(button.width());
    if (height > button.height() + kTolerance)
      out.append(Entry(button, "button", shown, height, button.height(), false, button.toolTip()));
    return;
  }
  const QFont font = DrawnFont(button);
  const QFontMetrics metrics(font);
  if (const auto* tool = qobject_cast<const QToolButton*>(&button)) {
    // The tool button's own hint, in the font of its plain state; not one
    // that a subclass gives room for another state.
    const int width =
        tool->QToolButton::sizeHint().width() + metrics.horizontalAdvance(shown) - button.fontMetrics().horizontalAdvance(shown);
    if (width > button.width() + kTolerance)
      out.append(Entry(button, "button", shown, width, button.width(), false, button.toolTip()));
    return;
  }
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  option.icon = button.icon();
  option.iconSize = button.iconSize();
  const char* kind = "button";
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(&button)) {
    kind = "check";
    contents = QStyle::SE_CheckBoxContents;
  } else if (qobject_cast<const QRadioButton*>(&button)) {
    kind = "radio";
    contents = QStyle::SE_RadioButtonContents;
  }
  const QRect room = button.style()->subElementRect(contents, &option, &button);
  int needed = metrics.horizontalAdvance(shown);
  if (!button.icon().isNull() && contents == QStyle::SE_PushButtonContents) needed += button.iconSize().width() + 4;
  if (needed > room.width() + kTolerance)
    out.append(Entry(button, kind, shown, needed, room.width(), false, button.toolTip()));
}

// A button that its window cuts: outside the window, or outside a parent
// that does not scroll it into view (a page too small for its content).
void Outside(const QAbstractButton& button, const QWidget& window, QJsonArray& out) {
  QRect shown = button.rect();
  for (const QWidget* child = &button; child != &window && child->parentWidget(); child = child->parentWidget()) {
    const QWidget* parent = child->parentWidget();
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        area && area->viewport() == parent)
      return;
    shown = shown.translated(child->pos()).intersected(parent->rect());
  }
  if (shown.size() == button.size()) return;
  const bool height = shown.height() < button.height();
  out.append(Entry(button, "outside", ShownCaption(button.text()), height ? button.height() : button.width(),
                   std::max(0, height ? shown.height() : shown.width()), false, button.toolTip()));
}

// A field without the focus whose text is wider than the field, and that
// shows something else than its start: the field scrolls only as far as its
// cursor, so one whose text before the cursor fits shows its start.
void Edit(const QLineEdit& edit, QJsonArray& out) {
  if (edit.hasFocus() || edit.echoMode() != QLineEdit::Normal) return;
  const QString text = edit.displayText();
  const QFontMetrics metrics = edit.fontMetrics();
  const int room = TextRoom(edit);
  const int needed = metrics.horizontalAdvance(text);
  if (needed <= room + kTolerance || metrics.horizontalAdvance(text.left(edit.cursorPosition())) <= room) return;
  out.append(Entry(edit, "edit", text, needed, room, false, edit.toolTip()));
}

// A window whose frame its screen's free area does not hold whole.
void Window(const QWidget& window, QJsonArray& out) {
  const QScreen* screen = window.isWindow() ? window.screen() : nullptr;
  if (!screen) return;
  const QRect frame = window.frameGeometry();
  const QRect shown = frame.intersected(screen->availableGeometry());
  if (shown.width() < frame.width())
    out.append(Entry(window, "window", window.windowTitle(), frame.width(), shown.width(), false, {}));
  if (shown.height() < frame.height())
    out.append(Entry(window, "window", window.windowTitle(), frame.height(), shown.height(), false, {}));
}

void Combo(const QComboBox& combo, QJsonArray& out) {
  if (combo.isEditable() || combo.currentText().isEmpty()) return;
  QStyleOptionComboBox option;
  option.initFrom(&combo);
  option.editable = false;
  option.currentText = combo.currentText();
  option.currentIcon = combo.itemIcon(combo.currentIndex());
  option.iconSize = combo.iconSize();
  QRect room = combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
  if (!option.currentIcon.isNull()) room.setLeft(room.left() + combo.iconSize().width() + 4);
  const int needed = combo.fontMetrics().horizontalAdvance(combo.currentText());
  if (needed > room.width() + kTolerance)
    out.append(Entry(combo, "combo", combo.currentText(), needed, room.width(), false, combo.toolTip()));
}

void Group(const QGroupBox& group, QJsonArray& out) {
  const QString shown = ShownCaption(group.title());
  if (shown.isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(&group);
  option.text = group.title();
  option.subControls = QStyle::SC_GroupBoxLabel | (group.isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
  option.lineWidth = 1;
  option.textAlignment = group.alignment();
  // The title sits from its left offset to the frame's far side.
  const QRect label = group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
  const QRect frame = group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, &group);
  const int room = frame.right() - label.left();
  const int needed = group.fontMetrics().horizontalAdvance(shown);
  if (needed > room + kTolerance) out.append(Entry(group, "group", shown, needed, room, false, group.toolTip()));
}

void Header(const QHeaderView& header, QJsonArray& out) {
  const QAbstractItemModel* model = header.model();
  if (!model || header.orientation() != Qt::Horizontal) return;
  const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  for (int section = 0; section < header.count(); ++section) {
    if (header.isSectionHidden(section) || header.sectionSize(section) <= 0) continue;
    const int left = header.sectionViewportPosition(section);
    // A section partly out of view is cut only where the view cannot
    // scroll to it.
    int width = header.sectionSize(section);
    if (left < 0 || left + width > header.viewport()->width()) {
      if (CanScroll(header.parentWidget())) continue;
      width = std::min(left + width, header.viewport()->width()) - std::max(left, 0);
      if (width <= 0) continue;
    }
    const QString text = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
    if (text.isEmpty()) continue;
    QVariant alignment = model->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole);
    const int flags = alignment.isValid() ? alignment.toInt() : int(header.defaultAlignment());
    const bool wrap = flags & Qt::TextWordWrap;
    QFont font = header.font();
    if (const QVariant f = model->headerData(section, Qt::Horizontal, Qt::FontRole); f.canConvert<QFont>())
      font = f.value<QFont>();
    const QSize room(width - 2 * margin, header.height() - 2 * margin);
    const TNeed need = Measure(QFontMetrics(font), text, room, wrap);
    if (need.fits) continue;
    QJsonObject entry = Entry(header, "header", text, need.needed, need.room,
                              !wrap && header.textElideMode() != Qt::ElideNone,
                              model->headerData(section, Qt::Horizontal, Qt::ToolTipRole).toString());
    entry.insert(QStringLiteral("section"), section);
    out.append(entry);
  }
}

// The cells of `view` in view, row after row; a tree's expanded rows too.
void Cells(const QAbstractItemView& view, QJsonArray& out) {
  const QAbstractItemModel* model = view.model();
  if (!model) return;
  const auto* tree = qobject_cast<const QTreeView*>(&view);
  const auto* measures = qobject_cast<const TKVMeasureGridView*>(&view);
  const QRect viewport = view.viewport()->rect();
  const bool scrolls = CanScroll(&view);
  const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
  const auto* table = qobject_cast<const QTableView*>(&view);
  const auto* list = qobject_cast<const QListView*>(&view);
  const bool wrap = (table && table->wordWrap()) || (tree && tree->wordWrap()) || (list && list->wordWrap());
  const auto row = [&](const QModelIndex& first) {
    for (int column = 0; column < model->columnCount(first.parent()); ++column) {
      const QModelIndex index = model->index(first.row(), column, first.parent());
      if ((table && table->isColumnHidden(column)) || (tree && tree->isColumnHidden(column))) continue;
      // A group row of the measures grid draws its text across the row.
      if (measures && measures->GridModel() && measures->GridModel()->IsGroup(index)) return;
      QRect rect = view.visualRect(index);
      if (rect.isEmpty() || rect.bottom() < viewport.top() || rect.top() > viewport.bottom()) continue;
      // A cell partly out of view is cut only where the view cannot scroll
      // to it.
      if (rect.left() < viewport.left() || rect.right() > viewport.right()) {
        if (scrolls) continue;
        rect = rect.intersected(viewport);
        if (rect.isEmpty()) continue;
      }
      const QVariant value = index.data(Qt::DisplayRole);
      QString text = value.toString();
      if (const auto* delegate = qobject_cast<const QStyledItemDelegate*>(view.itemDelegateForIndex(index)))
        text = delegate->displayText(value, view.locale());
      if (text.isEmpty()) continue;
      QRect room = rect.adjusted(margin, 0, -margin, 0);
      if (!index.data(Qt::DecorationRole).isNull()) room.setLeft(room.left() + view.iconSize().width() + margin);
      if (index.data(Qt::CheckStateRole).isValid())
        room.setLeft(room.left() + view.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &view) + margin);
      QFont font = view.font();
      if (const QVariant f = index.data(Qt::FontRole); f.canConvert<QFont>()) font = f.value<QFont>();
      const TNeed need = Measure(QFontMetrics(font), text, room.size(), wrap);
      if (need.fits) continue;
      const QString hint = measures ? measures->CutTextAt(index) : index.data(Qt::ToolTipRole).toString();
      QJsonObject entry = Entry(view, "cell", text, need.needed, need.room, view.textElideMode() != Qt::ElideNone, hint);
      entry.insert(QStringLiteral("row"), first.row());
      entry.insert(QStringLiteral("column"), column);
      out.append(entry);
    }
  };
  if (tree) {
    for (QModelIndex i = model->index(0, 0, tree->rootIndex()); i.isValid(); i = tree->indexBelow(i)) row(i);
    return;
  }
  for (int r = 0; r < model->rowCount(view.rootIndex()); ++r) row(model->index(r, 0, view.rootIndex()));
}

}  // namespace

QString ShownCaption(const QString& caption) {
  QString shown;
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) ++i;
    shown += caption[i];
  }
  return shown;
}

QJsonArray DescribeClippedTexts(const QWidget& window) {
  QJsonArray out;
  Window(window, out);
  QList<const QWidget*> widgets{&window};
  for (const QWidget* child : window.findChildren<QWidget*>()) widgets << child;
  for (const QWidget* widget : widgets) {
    // A view's viewport covers it whole: what shows of it is what shows
    // of its viewport.
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
    if (!widget->isVisible()) continue;
    // A button wholly cut off still cuts its row.
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) Outside(*button, window, out);
    if ((area ? area->viewport() : widget)->visibleRegion().isEmpty()) continue;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      // A hint's label is not the window's.
      if (!label->inherits("QTipLabel")) Label(*label, out);
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      Button(*button, out);
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
      Edit(*edit, out);
    } else if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
      Combo(*combo, out);
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
      Group(*group, out);
    } else if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
      Header(*header, out);
    } else if (const auto* view = qobject_cast<const QAbstractItemView*>(widget)) {
      Cells(*view, out);
    }
  }
  return out;
}

}  // namespace Kvarn::Ui
