#include "ARNPicture.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <iterator>
#include <optional>
#include <utility>

namespace Kvarn::inline Ui {
namespace {

// The rectangle of `source` proportions that covers `target`, centred.
QRectF CoverRect(const QSizeF& source, const QRectF& target) {
  if (source.isEmpty()) return target;
  const QSizeF scaled = source.scaled(target.size(), Qt::KeepAspectRatioByExpanding);
  return QRectF(target.center().x() - scaled.width() / 2, target.center().y() - scaled.height() / 2, scaled.width(),
                scaled.height());
}

// The sides, in pixels, of an icon's renderings.
constexpr int kIconSides[] = {16, 32, 48};

// The icon of a built-in picture, drawn on demand. The renderings drawn so far
// sit in a pixmap icon, which chooses among them, scales them and greys them.
// For a size it draws the side that such an icon of all three renderings
// would choose (the smallest that covers the size, else the largest); as
// that choice is the same among any renderings that hold it, the icon
// answers as the icon of all three would.
class TKVPictureIconEngine final : public QIconEngine {
public:
  explicit TKVPictureIconEngine(QString path) : m_path(std::move(path)) {}

  QIconEngine* clone() const override { return new TKVPictureIconEngine(*this); }
  QString key() const override { return QStringLiteral("KVPicture"); }
  // Built-in pictures do not come and go: looked up once, as the icon asks
  // this at each size hint and paint of its buttons.
  bool isNull() override {
    if (!m_exists) m_exists = QFile::exists(m_path);
    return !*m_exists;
  }

  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    QList<QSize> sizes;
    if (mode == QIcon::Normal && state == QIcon::Off && !isNull())
      for (int side : kIconSides) sizes << QSize(side, side);
    return sizes;
  }

  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return pixmap(size, mode, state).size();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    // A ratio of 1 hands `size` to the pixmap icon's engine as it is.
    return Drawn(size).pixmap(size, 1.0, mode, state);
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QPaintDevice* device = painter->device();
    const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
  }

private:
  const QIcon& Drawn(const QSize& size) {
    const qint64 area = qint64(size.width()) * size.height();
    int side = *std::rbegin(kIconSides);
    for (int candidate : kIconSides) {
      if (qint64(candidate) * candidate >= area) {
        side = candidate;
        break;
      }
    }
    if (!m_drawnSides.contains(side)) {
      m_drawnSides << side;
      m_drawn.addPixmap(PicturePixmap(m_path, QSize(side, side)));
    }
    return m_drawn;
  }

  QString m_path;
  std::optional<bool> m_exists;
  QIcon m_drawn;
  QList<int> m_drawnSides;
};

// An icon of the desktop's theme, looked up the first time it is drawn or
// measured: a lookup reads the theme's folders, and most of the window's
// icons belong to buttons not shown yet.
class TKVThemeIconEngine final : public QIconEngine {
public:
  explicit TKVThemeIconEngine(QString name) : m_name(std::move(name)) {}

  QIconEngine* clone() const override { return new TKVThemeIconEngine(*this); }
  QString key() const override { return QStringLiteral("KVThemeIcon"); }
  QString iconName() override { return m_name; }
  bool isNull() override { return Found().isNull(); }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Found().availableSizes(mode, state);
  }
  // `size` is in device pixels, as the theme's engine takes it: the icon's
  // own actualSize would scale it for the screens a second time.
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Found().pixmap(size, 1.0, mode, state).size();
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Found().pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    // `size` is in device pixels here, as the theme's engine takes it.
    return Found().pixmap(scale > 0 ? size / scale : size, scale, mode, state);
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Found().paint(painter, rect, Qt::AlignCenter, mode, state);
  }

private:
  const QIcon& Found() {
    if (!m_icon) m_icon = QIcon::fromTheme(m_name);
    return *m_icon;
  }

  QString m_name;
  std::optional<QIcon> m_icon;
};

}  // namespace

TKVPictureView::TKVPictureView(QWidget* parent) : QWidget(parent) {}

TKVPictureView::~TKVPictureView() = default;

bool TKVPictureView::LoadFromData(const QByteArray& data) {
  SetData(data);
  return !IsEmpty();
}

void TKVPictureView::SetData(const QByteArray& data) {
  m_rendered = QImage();
  m_image = QImage();
  m_svg.reset();
  m_pending = data;
  update();
}

void TKVPictureView::ReadPending() const {
  if (!m_pending) return;
  const QByteArray data = *std::exchange(m_pending, std::nullopt);
  m_svg = std::make_unique<QSvgRenderer>(data);
  if (!m_svg->isValid()) {
    m_svg.reset();
    m_image.loadFromData(data);
  }
}

bool TKVPictureView::IsEmpty() const {
  ReadPending();
  return !m_svg && m_image.isNull();
}

void TKVPictureView::paintEvent(QPaintEvent*) {
  if (IsEmpty()) return;
  // The drawing is rendered once per size; repaints copy it.
  const qreal ratio = devicePixelRatioF();
  if (m_rendered.isNull() || m_rendered.deviceIndependentSize() != QSizeF(size())) {
    // Covered whole, so opaque: the cheapest form to copy on the screen.
    QImage image(size() * ratio, QImage::Format_RGB32);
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

QImage PictureImage(const QString& path, const QSize& size, qreal devicePixelRatio) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  const QSize pixels = size * devicePixelRatio;
  QSvgRenderer svg(data);
  QImage image;
  if (svg.isValid()) {
    image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    svg.render(&painter, QRectF(QPointF(0, 0), svg.defaultSize().scaled(pixels, Qt::KeepAspectRatio)));
    painter.end();
  } else {
    QImage raster;
    if (!raster.loadFromData(data)) return {};
    image = raster.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  image.setDevicePixelRatio(devicePixelRatio);
  return image;
}

QPixmap PicturePixmap(const QString& path, const QSize& size, qreal devicePixelRatio) {
  return QPixmap::fromImage(PictureImage(path, size, devicePixelRatio));
}

QIcon PictureIcon(const QString& path) { return QIcon(new TKVPictureIconEngine(path)); }

QIcon ThemeIcon(const QString& name) { return QIcon(new TKVThemeIconEngine(name)); }

}  // namespace Kvarn::Ui
