#pragma once

// The desktop of a window test: a recorder of what it is asked to open, in
// place of the process's desktop while the object lives. The desktop before
// comes back when it goes, also when an assertion ends the test early.

#include "KVDesktop.h"

#include <QUrl>

#include <functional>
#include <memory>

namespace Kvarn::Testing {

class TRecordedDesktop {
public:
  TRecordedDesktop() : m_previous(Kvarn::Platform::SetDesktop(m_recorder)) {}
  ~TRecordedDesktop() { Kvarn::Platform::SetDesktop(m_previous); }
  TRecordedDesktop(const TRecordedDesktop&) = delete;
  TRecordedDesktop& operator=(const TRecordedDesktop&) = delete;

  const std::vector<Kvarn::Platform::TKVDesktopRecorder::Call>& Calls() const { return m_recorder->Calls(); }
  void Clear() { m_recorder->Clear(); }

  /// The address that `act` asked the desktop to open, when it asked
  /// exactly once; empty otherwise.
  QUrl Opened(const std::function<void()>& act) {
    m_recorder->Clear();
    act();
    return m_recorder->Calls().size() == 1 ? m_recorder->Calls()[0].url : QUrl();
  }

private:
  std::shared_ptr<Kvarn::Platform::TKVDesktopRecorder> m_recorder =
      std::make_shared<Kvarn::Platform::TKVDesktopRecorder>();
  std::shared_ptr<Kvarn::Platform::IKVDesktop> m_previous;
};

}  // namespace Kvarn::Testing
