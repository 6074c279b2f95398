#include "StartupWarmUp.h"

#include "PageCipher.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

#include <dlfcn.h>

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

TFontConfigWarmUp::TFontConfigWarmUp() {
  // Qt's font database starts with FcInit, which reads everything once per
  // process; the library is loaded with Qt's.
  using FcInitFunction = int (*)();
  const auto fcInit = reinterpret_cast<FcInitFunction>(dlsym(RTLD_DEFAULT, "FcInit"));
  if (!fcInit) return;
  std::packaged_task<void()> task([fcInit] { fcInit(); });
  m_done = task.get_future().share();
  try {
    m_worker = std::thread(std::move(task));
  } catch (const std::system_error&) {
    m_done = {};
  }
}

TFontConfigWarmUp::~TFontConfigWarmUp() {
  if (m_worker.joinable()) m_worker.join();
}

void TFontConfigWarmUp::Wait() const {
  if (m_done.valid()) m_done.wait();
}

TFontWarmUp::TFontWarmUp(const TFontConfigWarmUp& config) {
  if (!QGuiApplication::instance()) return;
  m_worker.reset(QThread::create([&config] {
    config.Wait();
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
