/*
 * Runs a blocking request on behalf of a form. Run disables the form, opens a cancellation scope
 * and calls the request, while a single-shot timer shows the progress window if the wait lasts.
 * The window itself stops nothing: it emits CancelRequested, which Run connects to the
 * cancellation. Two globals hold the busy state and the visible window, and Run resets both on its
 * way out.
 */
#include "ARNWebRequest.h"

#include "ARNHttpClient.h"
#include "VeskNetwork.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {
namespace {

bool gBusy = false;
TKVWebRequestProgress* gProgress = nullptr;

}  // namespace

TKVWebRequestProgress::TKVWebRequestProgress(const QString& text) {
  setObjectName(QStringLiteral("frmWebRequestProgress"));
  setWindowTitle(QStringLiteral("ARN"));
  // Above every other window: while it shows, it alone takes the user's input.
  setWindowModality(Qt::ApplicationModal);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 16, 20, 12);
  m_text = new QLabel(text, this);
  m_text->setObjectName(QStringLiteral("lblWebRequest"));
  layout->addWidget(m_text);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_cancel = new QPushButton(QStringLiteral("Annuler"), this);
  m_cancel->setObjectName(QStringLiteral("btnAnnulerRequete"));
  m_cancel->setDefault(true);
  buttons->addWidget(m_cancel);
  layout->addLayout(buttons);
  connect(m_cancel, &QPushButton::clicked, this, &TKVWebRequestProgress::CancelRequested);
  setMinimumWidth(280);
}

// The base method is not called, so Escape or the close button leaves the window open until the
// request has really ended and Run hides it.
void TKVWebRequestProgress::reject() { emit CancelRequested(); }

bool TKVWebRequestRunner::Busy() { return gBusy; }

TKVWebRequestProgress* TKVWebRequestRunner::Progress() { return gProgress; }

TKVWebRequestRunner::TResult TKVWebRequestRunner::Run(QWidget& form, const std::function<void()>& request,
                                                      const QString& text) {
  if (gBusy) return TResult::Refused;
  gBusy = true;
  // Remembered so that a form already disabled by its owner is not enabled afterwards.
  const bool wasEnabled = form.isEnabled();
  form.setEnabled(false);

  Kvarn::Framework::TVeskCancellation cancel;
  // Without a parent: a window of a disabled form would be disabled with it.
  TKVWebRequestProgress progress(text);
  QObject::connect(&progress, &TKVWebRequestProgress::CancelRequested, &progress, [&cancel] { cancel.Cancel(); });
  QTimer delay;
  delay.setSingleShot(true);
  QObject::connect(&delay, &QTimer::timeout, &progress, [&] {
    progress.adjustSize();
    const QRect area = form.window()->geometry();
    progress.move(area.center() - QPoint(progress.width() / 2, progress.height() / 2));
    gProgress = &progress;
    progress.show();
    progress.CancelButton()->setFocus();
  });
  // Has to run before each return or rethrow below: with gBusy left set, every later Run would
  // answer Refused.
  const auto finish = [&] {
    delay.stop();
    gProgress = nullptr;
    progress.hide();
    form.setEnabled(wasEnabled);
    gBusy = false;
  };

  try {
    const TKVHTTPCancelScope scope(cancel);
    delay.start(kProgressDelayMs);
    request();
  } catch (const EKVHTTPCancelled&) {
    finish();
    return TResult::Cancelled;
  } catch (...) {
    finish();
    throw;
  }
  finish();
  // Also covers a cancel that came too late to stop the request.
  return cancel.IsCancelled() ? TResult::Cancelled : TResult::Done;
}

}  // namespace Kvarn::Ui
