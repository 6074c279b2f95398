#include "KVWait.h"

#include "ARNUiApplication.h"
#include "VelorCaptions.h"
#include "VeskDebug.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_LINE(Wait, VESK_HEADER_LINE("KV.Wait"))

constexpr QSize kClientSize(339, 84);
constexpr QSize kLabelSize(307, 18);
constexpr int kTimerIntervalMs = 250;

}  // namespace

QPoint WaitWindowPosition(const QWidget* parent, const QSize& size) {
  QRect area;
  if (!parent) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
  } else if (parent->isWindow()) {
    area = parent->frameGeometry();
  } else {
    // A control's own position is relative to its container: what counts is
    // where it is on the screen.
    area = QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size());
  }
  return {area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2};
}

TfrmAttendre::TfrmAttendre()
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      cxLabel1(new QLabel(this)),
      Timer1(new QTimer(this)) {
  setObjectName(QStringLiteral("frmAttendre"));
  setFixedSize(kClientSize);
  cxLabel1->setObjectName(QStringLiteral("cxLabel1"));
  cxLabel1->setAlignment(Qt::AlignCenter);
  cxLabel1->setGeometry(QRect(QPoint((kClientSize.width() - kLabelSize.width()) / 2,
                                     (kClientSize.height() - kLabelSize.height()) / 2),
                              kLabelSize));
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(kTimerIntervalMs);
  KVLoc().RegisterLocalizerListener(this);
  UpdateCaptions();
}

TfrmAttendre::~TfrmAttendre() {
  DisplayEnd();
  KVLoc().UnRegisterLocalizerListener(this);
}

void TfrmAttendre::DisplayStart(QObject* parent) {
  DisplayEnd();
  QWidget* over = qobject_cast<QWidget*>(parent);
  if (!parent) {
    if (const Kvarn::TKVUiApplication* ui = Kvarn::TKVUiApplication::Instance()) over = ui->MainForm();
  }
  // Made now, so that its frame counts in its size where the platform knows
  // it before the first show.
  (void)winId();
  move(WaitWindowPosition(over, frameGeometry().size()));
  FParent = over;
  if (over) {
    FParentWasDisabled = over->testAttribute(Qt::WA_ForceDisabled);
    over->setEnabled(false);
    // Kept above the window it covers.
    if (QWindow* own = windowHandle()) own->setTransientParent(over->window()->windowHandle());
  }
  Timer1->start();
  FShown = true;
  // A click already queued must not start a second command meanwhile.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  show();
}

void TfrmAttendre::DisplayEnd() {
  if (!FShown) return;
  FShown = false;
  if (FParent && !FParentWasDisabled) FParent->setEnabled(true);
  FParent = nullptr;
  Timer1->stop();
  hide();
}

void TfrmAttendre::LocalizerChanged() { UpdateCaptions(); }

void TfrmAttendre::UpdateCaptions() {
  setWindowTitle(KVLoc().GetRessString(Captions::STRTraitementEnCours));
  cxLabel1->setText(KVLoc().GetRessString(Captions::STRUnInstant));
}

}  // namespace Kvarn::Framework
