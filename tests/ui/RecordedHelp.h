#pragma once

// The help viewer of a window test: a recorder of the pages it is asked to
// show, in place of the process's viewer while the object lives. The viewer
// before comes back when it goes, also when an assertion ends the test
// early.

#include "KVHelpFolder.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace Kvarn::Testing {

class TRecordedHelp {
public:
  TRecordedHelp() : m_previous(Kvarn::Platform::SetHelpViewer(m_recorder)) {}
  ~TRecordedHelp() { Kvarn::Platform::SetHelpViewer(m_previous); }
  TRecordedHelp(const TRecordedHelp&) = delete;
  TRecordedHelp& operator=(const TRecordedHelp&) = delete;

  const std::vector<QUrl>& Pages() const { return m_recorder->Pages(); }
  void Clear() { m_recorder->Clear(); }

  /// The page that `act` asked the viewer to show, when it asked exactly
  /// once; empty otherwise.
  QUrl Opened(const std::function<void()>& act) {
    m_recorder->Clear();
    act();
    return m_recorder->Pages().size() == 1 ? m_recorder->Pages()[0] : QUrl();
  }

private:
  std::shared_ptr<Kvarn::Platform::TKVHelpRecorder> m_recorder = std::make_shared<Kvarn::Platform::TKVHelpRecorder>();
  std::shared_ptr<Kvarn::Platform::IKVHelpViewer> m_previous;
};

}  // namespace Kvarn::Testing
