#pragma once

// Start-up work that the first window waits for without needing anything
// of it, done on worker threads while the main thread builds the
// application object, reads the reference data and builds the window. What
// they build is process-wide and thread-safe; what a worker builds for
// itself (its own font engines) goes with it. Each object waits for its
// worker when destroyed.

#include <QThread>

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

/// Reads the font database (fontconfig's configuration, the font lists and
/// the fallbacks of the default font), which the window's first text needs.
/// The Qt GUI application must exist and outlive this object.
class TFontWarmUp {
public:
  TFontWarmUp();
  ~TFontWarmUp();
  TFontWarmUp(const TFontWarmUp&) = delete;
  TFontWarmUp& operator=(const TFontWarmUp&) = delete;

private:
  std::unique_ptr<QThread> m_worker;
};
