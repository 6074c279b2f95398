#include "ARNScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace Kvarn::inline Ui {
namespace {

// A title bar and thin borders, as most window managers draw them.
constexpr QMargins kFrameGuess(4, 30, 4, 4);

bool IsFitted(const QWidget& widget) {
  if (!widget.isWindow()) return false;
  switch (widget.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool: return true;
    default: return false;
  }
}

// The frame the window manager gave the window; null while unknown.
QMargins KnownFrame(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  return handle ? handle->frameMargins() : QMargins();
}

bool Frameless(const QWidget& window) { return window.windowFlags().testFlag(Qt::FramelessWindowHint); }

QScreen* ScreenOf(const QWidget& window) {
  if (QScreen* screen = QGuiApplication::screenAt(window.geometry().center())) return screen;
  return window.screen();
}

// A dialog that the program did not place opens centred on its owner: the
// dialog does it as it shows, after the fit has seen it show.
QScreen* OwnersScreen(const QWidget& window) {
  if (!qobject_cast<const QDialog*>(&window) || window.testAttribute(Qt::WA_Moved) || !window.parentWidget())
    return nullptr;
  return ScreenOf(*window.parentWidget()->window());
}

QSize RoomOn(const QScreen& screen, const QWidget& window) {
  const QRect area = screen.availableGeometry();
  const QMargins frame = TKVScreenFit::Frame(window);
  return QSize(std::max(1, area.width() - frame.left() - frame.right()),
               std::max(1, area.height() - frame.top() - frame.bottom()));
}

// One window's design sizes, and what the fit gave it last: a least or
// largest size that differs from that one is the window's own again.
class TWindowFit final : public QObject {
  Q_OBJECT

public:
  explicit TWindowFit(QWidget& window) : QObject(&window), m_window(window) {}

  void Opened() {
    Watch();
    m_opening = !Frameless(m_window) && KnownFrame(m_window).isNull();
    // Such a dialog is sized for its owner's screen and placed by itself.
    const QScreen* owners = OwnersScreen(m_window);
    Fit(!owners, owners);
  }

  // The window manager frames a window as it moves it into place.
  void Moved() {
    if (!m_opening || KnownFrame(m_window).isNull()) return;
    m_opening = false;
    Fit(true);
  }

private:
  void Watch() {
    QWindow* handle = m_window.windowHandle();
    if (!handle || handle == m_handle) return;
    m_handle = handle;
    connect(handle, &QWindow::screenChanged, this, [this](QScreen* screen) {
      WatchArea(screen);
      Fit(false, screen);
    });
    WatchArea(handle->screen());
  }

  void WatchArea(QScreen* screen) {
    disconnect(m_area);
    if (screen) m_area = connect(screen, &QScreen::availableGeometryChanged, this, [this] { Fit(false); });
  }

  // Fits the window to `screen`, else to the screen it is on.
  void Fit(bool place, const QScreen* screen = nullptr) {
    QWidget& w = m_window;
    if (w.minimumSize() != m_appliedMin) m_designMin = w.minimumSize();
    if (w.maximumSize() != m_appliedMax) m_designMax = w.maximumSize();
    const QSize room = RoomOn(screen ? *screen : *ScreenOf(w), w);
    const QSize least = m_designMin.boundedTo(room);
    // A largest size (a fixed window's) holds in the room too; no largest
    // size stays none.
    const auto most = [](int design, int room, int least) {
      return design >= QWIDGETSIZE_MAX ? design : std::max(least, std::min(design, room));
    };
    const QSize largest(most(m_designMax.width(), room.width(), least.width()),
                        most(m_designMax.height(), room.height(), least.height()));
    if (least != w.minimumSize()) w.setMinimumSize(least);
    if (largest != w.maximumSize()) w.setMaximumSize(largest);
    m_appliedMin = w.minimumSize();
    m_appliedMax = w.maximumSize();
    if (w.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) return;

    const QRect before = w.geometry();
    const QSize size = before.size().boundedTo(room).expandedTo(least);
    if (size != before.size()) w.resize(size);
    // Where the program placed the window, or the window manager did.
    if (!place || !(w.testAttribute(Qt::WA_Moved) || (w.isVisible() && !KnownFrame(w).isNull()))) return;
    const QMargins frame = TKVScreenFit::Frame(w);
    // A window that shrank keeps its centre, then comes inside the area.
    const QPoint shrunk((before.width() - size.width()) / 2, (before.height() - size.height()) / 2);
    const QRect outer(before.topLeft() + shrunk - QPoint(frame.left(), frame.top()), size.grownBy(frame));
    const QRect area = ScreenOf(w)->availableGeometry();
    const QPoint inside(std::clamp(outer.left(), area.left(), std::max(area.left(), area.right() + 1 - outer.width())),
                        std::clamp(outer.top(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height())));
    if (inside != outer.topLeft() || !shrunk.isNull()) w.move(inside);
  }

  QWidget& m_window;
  QSize m_designMin, m_designMax, m_appliedMin, m_appliedMax;
  bool m_opening = false;
  QPointer<QWindow> m_handle;
  QMetaObject::Connection m_area;
};

}  // namespace

TKVScreenFit::TKVScreenFit(QObject* parent) : QObject(parent) { QCoreApplication::instance()->installEventFilter(this); }

TKVScreenFit::~TKVScreenFit() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

QMargins TKVScreenFit::Frame(const QWidget& window) {
  if (Frameless(window)) return {};
  if (const QMargins known = KnownFrame(window); !known.isNull()) return known;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &window || !other->isVisible() || !IsFitted(*other) || Frameless(*other)) continue;
    if (const QMargins known = KnownFrame(*other); !known.isNull()) return known;
  }
  return kFrameGuess;
}

QSize TKVScreenFit::Room(const QWidget& window) { return RoomOn(*ScreenOf(window), window); }

bool TKVScreenFit::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type != QEvent::Show || event->spontaneous()) && type != QEvent::Move) return false;
  auto* window = qobject_cast<QWidget*>(watched);
  if (!window || !IsFitted(*window)) return false;
  auto* fit = window->findChild<TWindowFit*>(QString(), Qt::FindDirectChildrenOnly);
  if (type == QEvent::Show) {
    if (!fit) fit = new TWindowFit(*window);
    fit->Opened();
  } else if (fit) {
    fit->Moved();
  }
  return false;
}

}  // namespace Kvarn::Ui

#include "ARNScreenFit.moc"
