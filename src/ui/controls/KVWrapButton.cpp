/*
 * Measures and paints word-wrapped captions for a push button and a check box. Each class takes
 * its caption's room from its own private helpers, both to answer heightForWidth() and to paint,
 * so the height told to the layout matches the lines drawn. A change to the room must go through
 * those helpers, or the caption is cut or leaves a gap.
 */
#include "KVWrapButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace Kvarn::inline Ui {

namespace {
constexpr int kButtonAlignment = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
// Without Qt::TextShowMnemonic, a "&" in the box's caption is drawn as it stands.
constexpr int kBoxAlignment = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
// Taller than any caption: the room a style leaves around it does not
// depend on the height.
constexpr int kTall = 100000;
// A word or two of a caption.
constexpr int kLeastWidth = 80;
}  // namespace

TKVWrapButton::TKVWrapButton(QWidget* parent) : QPushButton(parent) {}

TKVWrapButton::TKVWrapButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void TKVWrapButton::SetCaptionMargin(int margin) {
  m_captionMargin = margin;
  // The margin counts in heightForWidth(), so the layout has to ask for the height again, besides
  // the repaint.
  updateGeometry();
  update();
}

QRect TKVWrapButton::TextRect(const QRect& rect) const {
  // The skin's rules, its caption room among them, apply from the polish.
  ensurePolished();
  if (m_captionMargin >= 0) return rect.adjusted(m_captionMargin, m_captionMargin, -m_captionMargin, -m_captionMargin);
  QStyleOptionButton option;
  initStyleOption(&option);
  option.rect = rect;
  const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
  // Half the style's button margin comes off the left and the right only: a margin of 6 narrows
  // the contents by 3 pixels on each side and leaves their height alone.
  return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(margin / 2, 0, -margin / 2, 0);
}

QSize TKVWrapButton::sizeHint() const {
  return {width() > 0 ? width() : m_preferredWidth, heightForWidth(m_preferredWidth)};
}

QSize TKVWrapButton::minimumSizeHint() const {
  // The height is that of one line plus the style's vertical room, however long the caption.
  return {kLeastWidth, kTall - TextRect(QRect(0, 0, kLeastWidth, kTall)).height() + fontMetrics().height()};
}

int TKVWrapButton::heightForWidth(int width) const {
  // Measured in a button kTall high, the room falls short of kTall by just what the style keeps
  // above and below. With 8 pixels on each side it is 99984 high, so two lines of 17 give 100000 -
  // 99984 + 34 = 50.
  const QRect room = TextRect(QRect(0, 0, width, kTall));
  const QRect lines = fontMetrics().boundingRect(QRect(0, 0, std::max(1, room.width()), kTall), kButtonAlignment, text());
  return kTall - room.height() + lines.height();
}

void TKVWrapButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // Only the bevel is left to the style: CE_PushButton would draw the caption too, without
  // wrapping it.
  painter.drawControl(QStyle::CE_PushButtonBevel, option);
  // The caption over the focus frame: a style that fills the frame does not
  // veil it.
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
  painter.drawItemText(TextRect(option.rect), kButtonAlignment, palette(), isEnabled(), text(), QPalette::ButtonText);
}

// ---------------------------------------------------------------------------

TKVWrapCheckBox::TKVWrapCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {}

int TKVWrapCheckBox::heightForWidth(int width) const {
  // At least 1 pixel wide, as a box narrower than its indicator and spacing would give a negative
  // width; the height is only a bound no caption reaches.
  const QRect lines = fontMetrics().boundingRect(QRect(0, 0, std::max(1, TextWidth(width)), 1 << 20), Qt::TextWordWrap, text());
  return std::max(Indicator().height(), lines.height());
}

QSize TKVWrapCheckBox::sizeHint() const {
  // A short caption keeps its one-line width; a long one wraps at about 40 characters. With an
  // average of 7 pixels, a hint of 900 becomes 280 and one of 200 stays.
  const int width = std::min(QCheckBox::sizeHint().width(), 40 * fontMetrics().averageCharWidth());
  return {width, heightForWidth(width)};
}

QSize TKVWrapCheckBox::minimumSizeHint() const {
  const int width = 20 * fontMetrics().averageCharWidth();
  return {width, heightForWidth(width)};
}

void TKVWrapCheckBox::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QRect indicator = Indicator();
  option.rect = indicator;
  painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
  // right() is the indicator's last pixel, hence the 1. With an indicator of 16, a spacing of 6
  // and a box of 200, the caption starts at 22 and is 178 wide, ending at the box's edge.
  const QRect text(indicator.right() + 1 + Spacing(), 0, TextWidth(width()), height());
  painter.drawItemText(text, kBoxAlignment, palette(), isEnabled(), this->text(), QPalette::WindowText);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = fontMetrics().boundingRect(text, kBoxAlignment, this->text());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
  }
}

QRect TKVWrapCheckBox::Indicator() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  const int width = style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this);
  const int height = style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this);
  // Centred on the first line, not on the whole box: a line of 20 and an indicator of 14 give a
  // top of 3. An indicator taller than the line starts at 0.
  return {0, std::max(0, (fontMetrics().height() - height) / 2), width, height};
}

int TKVWrapCheckBox::Spacing() const { return style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, this); }

int TKVWrapCheckBox::TextWidth(int width) const { return width - Indicator().width() - Spacing(); }

}  // namespace Kvarn::Ui
