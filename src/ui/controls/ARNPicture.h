#pragma once

// Pictures of the windows: an SVG drawing or a raster image, drawn at the
// size of their place.

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QSvgRenderer;

namespace Kvarn::inline Ui {

/// A picture that fills its widget: scaled to cover it without distortion,
/// centred, the overflow cut off.
class TKVPictureView final : public QWidget {
  Q_OBJECT

public:
  explicit TKVPictureView(QWidget* parent = nullptr);
  ~TKVPictureView() override;

  /// Loads an SVG drawing or a raster image (PNG, JPEG...); false when the
  /// data is neither, which leaves the view empty.
  bool LoadFromData(const QByteArray& data);
  /// Keeps the data of an SVG drawing or a raster image, read only when
  /// the view is first painted or asked whether it is empty: a window's
  /// picture is read once the window shows, not while it is made.
  void SetData(const QByteArray& data);
  bool IsEmpty() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  // Reads the data kept by SetData, if any.
  void ReadPending() const;

  // An SVG drawing, else a raster image; neither when the view is empty.
  mutable std::unique_ptr<QSvgRenderer> m_svg;
  mutable QImage m_image;
  mutable std::optional<QByteArray> m_pending;
  QImage m_rendered;
};

/// The built-in picture `path` (an SVG or raster resource) at `size` device-
/// independent pixels; a null pixmap when it cannot be read.
QPixmap PicturePixmap(const QString& path, const QSize& size, qreal devicePixelRatio = 1.0);
/// The same as an image.
QImage PictureImage(const QString& path, const QSize& size, qreal devicePixelRatio = 1.0);

/// The built-in picture `path` as an icon with its renderings at 16, 32 and
/// 48 pixels, each drawn (PicturePixmap) the first time a size asks for it:
/// an icon is drawn only at the sizes it is shown at, a hidden button's not
/// at all. It chooses, scales and greys its renderings as an icon made of
/// the three pixmaps would; null when the picture does not exist.
QIcon PictureIcon(const QString& path);

/// The icon `name` of the desktop's icon theme (QIcon::fromTheme), looked up
/// the first time it is drawn or measured.
QIcon ThemeIcon(const QString& name);

}  // namespace Kvarn::Ui
