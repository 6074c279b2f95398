#pragma once

// Start-up work that the first window waits for without needing anything
// of it, done on worker threads while the main thread builds the
// application object, reads the reference data and builds the window. What
// they build is process-wide and thread-safe; what a worker builds for
// itself (its own font engines) goes with it. Each object waits for its
// worker when destroyed.

#include <QThread>

#include <future>
#include <memory>
#include <thread>

/// Prepares the cipher library (configuration, algorithm tables, random
/// generator), which the reference database's key needs first. Needs no Qt
/// application.
class TCipherWarmUp {
public:
  TCipherWarmUp();
  ~TCipherWarmUp();
  TCipherWarmUp(const TCipherWarmUp&) = delete;
  TCipherWarmUp& operator=(const TCipherWarmUp&) = delete;

private:
  std::thread m_worker;
};

/// Reads fontconfig's configuration and font caches, the slowest part of
/// Qt's font database, which reads them on its first use. Needs no Qt
/// application: it runs while the Qt application is made. Nothing happens
/// where the font database is not fontconfig's.
class TFontConfigWarmUp {
public:
  TFontConfigWarmUp();
  ~TFontConfigWarmUp();
  TFontConfigWarmUp(const TFontConfigWarmUp&) = delete;
  TFontConfigWarmUp& operator=(const TFontConfigWarmUp&) = delete;

  /// Returns once the reading is over (at once when it never started).
  void Wait() const;

private:
  std::shared_future<void> m_done;
  std::thread m_worker;
};

/// Reads the font database (the font lists and the fallbacks of the default
/// font), which the window's first text needs, once `config` is done. The Qt
/// GUI application must exist and outlive this object, and `config` must
/// outlive it.
class TFontWarmUp {
public:
  explicit TFontWarmUp(const TFontConfigWarmUp& config);
  ~TFontWarmUp();
  TFontWarmUp(const TFontWarmUp&) = delete;
  TFontWarmUp& operator=(const TFontWarmUp&) = delete;

private:
  std::unique_ptr<QThread> m_worker;
};
