#include "StartupWarmUp.h"

#include "PageCipher.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <system_error>

TCipherWarmUp::TCipherWarmUp() {
  // Without a thread the first key prepares the library itself.
  try {
    m_worker = std::thread([] { Kvarn::Storage::PrepareCipherLibrary(); });
  } catch (const std::system_error&) {
  }
}

TCipherWarmUp::~TCipherWarmUp() {
  if (m_worker.joinable()) m_worker.join();
}

TFontWarmUp::TFontWarmUp() {
  if (!QGuiApplication::instance()) return;
  m_worker.reset(QThread::create([] {
    QFontDatabase::families();
    // The metrics resolve the default family and its fallbacks, which the
    // database keeps for every thread.
    QFontMetrics(QGuiApplication::font()).height();
  }));
  m_worker->start();
}

TFontWarmUp::~TFontWarmUp() {
  if (m_worker) m_worker->wait();
}
