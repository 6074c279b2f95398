#include "StartupWarmUp.h"

#include "PageCipher.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

TCipherWarmUp::TCipherWarmUp() : m_worker([] { Kvarn::Storage::PrepareCipherLibrary(); }) {}

TCipherWarmUp::~TCipherWarmUp() { m_worker.join(); }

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
