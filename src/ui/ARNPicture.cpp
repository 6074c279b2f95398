/*
 * Shows a picture, vector or raster, scaled to cover a widget, and makes pixmaps of pictures
 * fitted into a given size. LoadFromData keeps the picture in one of two forms, m_svg or m_image,
 * and drops m_rendered. The next paintEvent then draws that form once into m_rendered, and later
 * paints copy it until the widget's size changes.
 */
#include "ARNPicture.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

namespace KV::ARN {
namespace {

// The rectangle of `source` proportions that covers `target`, centred.
QRectF CoverRect(const QSizeF& source, const QRectF& target) {
  // An empty size has no proportions to keep, so the picture is stretched over the target.
  if (source.isEmpty()) return target;
  // A 200x100 source on a 100x100 target stays 200x100 and starts at x = 50 - 100 = -50: the sides
  // are cut off equally.
  const QSizeF scaled = source.scaled(target.size(), Qt::KeepAspectRatioByExpanding);
  return QRectF(target.center().x() - scaled.width() / 2, target.center().y() - scaled.height() / 2, scaled.width(),
                scaled.height());
}

}  // namespace

TKVPictureView::TKVPictureView(QWidget* parent) : QWidget(parent) {}

TKVPictureView::~TKVPictureView() = default;

bool TKVPictureView::LoadFromData(const QByteArray& data) {
  m_rendered = QImage();
  m_svg.reset();
  m_image = QImage();
  auto svg = std::make_unique<QSvgRenderer>(data);
  if (svg->isValid()) {
    m_svg = std::move(svg);
  } else if (!m_image.loadFromData(data)) {
    update();
    return false;
  }
  update();
  return true;
}

bool TKVPictureView::IsEmpty() const { return !m_svg && m_image.isNull(); }

void TKVPictureView::paintEvent(QPaintEvent*) {
  if (IsEmpty()) return;
  // The drawing is rendered once per size; repaints copy it.
  const qreal ratio = devicePixelRatioF();
  if (m_rendered.isNull() || m_rendered.deviceIndependentSize() != QSizeF(size())) {
    // Covered whole, so opaque: the cheapest form to copy on the screen.
    QImage image(size() * ratio, QImage::Format_RGB32);
    // Set before the painter opens, so that drawing uses the widget's own coordinates.
    image.setDevicePixelRatio(ratio);
    image.fill(palette().color(QPalette::Window));
    QPainter render(&image);
    render.setRenderHint(QPainter::SmoothPixmapTransform);
    render.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    if (m_svg)
      m_svg->render(&render, CoverRect(m_svg->defaultSize(), area));
    else
      render.drawImage(CoverRect(m_image.size(), area), m_image);
    render.end();
    m_rendered = std::move(image);
  }
  QPainter painter(this);
  painter.drawImage(0, 0, m_rendered);
}

QPixmap PicturePixmap(const QString& path, const QSize& size, qreal devicePixelRatio) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  const QSize pixels = size * devicePixelRatio;
  QSvgRenderer svg(data);
  QPixmap pixmap;
  if (svg.isValid()) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing sits at the top left: one of 2:1 in 48x48 pixels fills the upper 48x24, and the
    // rest stays transparent.
    svg.render(&painter, QRectF(QPointF(0, 0), svg.defaultSize().scaled(pixels, Qt::KeepAspectRatio)));
    painter.end();
    pixmap = QPixmap::fromImage(image);
  } else {
    QImage image;
    if (!image.loadFromData(data)) return {};
    pixmap = QPixmap::fromImage(image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  pixmap.setDevicePixelRatio(devicePixelRatio);
  return pixmap;
}

}  // namespace KV::ARN
