#pragma once

// A push button and a check box whose caption wraps over as many lines as
// the width they are given needs: the catalogue of the measure wizard, the
// notices' buttons, the new-version notice's box. Both lay their caption
// out in the room their style leaves for it (for the button, the room the
// skin gives its caption instead, when it gives one) and tell a layout the
// height that takes (height for width).

#include <QCheckBox>
#include <QPushButton>

namespace Kvarn::inline Ui {

class TKVWrapButton final : public QPushButton {
  Q_OBJECT
  /// The room around the caption on every side, in pixels, which the skin
  /// may give (qproperty-captionMargin) apart from the padding that places
  /// the face's focus frame; below 0 (the default), the style's contents.
  Q_PROPERTY(int captionMargin READ CaptionMargin WRITE SetCaptionMargin)

public:
  explicit TKVWrapButton(QWidget* parent = nullptr);
  TKVWrapButton(const QString& text, QWidget* parent);

  /// The width a layout is first offered (the button's own once it has
  /// one); the caption's lines at that width give the height.
  void SetPreferredWidth(int width) { m_preferredWidth = width; }
  int CaptionMargin() const { return m_captionMargin; }
  void SetCaptionMargin(int margin);
  QSize sizeHint() const override;
  /// Room for a line of the caption.
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  /// The caption's lines at `width`, with the style's room around them.
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  /// Where the caption goes in a button of `rect`.
  QRect TextRect(const QRect& rect) const;

  int m_preferredWidth = 300;
  int m_captionMargin = -1;
};

/// The indicator stands beside the caption's first line; a click anywhere
/// on the caption toggles the box, as on a one-line box.
class TKVWrapCheckBox final : public QCheckBox {
  Q_OBJECT

public:
  TKVWrapCheckBox(const QString& text, QWidget* parent);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& position) const override { return rect().contains(position); }

private:
  QRect Indicator() const;
  int Spacing() const;
  int TextWidth(int width) const;
};

}  // namespace Kvarn::Ui
