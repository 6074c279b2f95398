#pragma once

// The desktop's handlers: what opens a document or an address with the
// program the user chose for it, and what starts another program. Nothing in
// the program opens a document or starts a program any other way, so tests
// swap the whole desktop for the recorder below.
//
// No shell ever sees a name or an argument: programs are started with their
// argument list as it stands.

#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <vector>

namespace Kvarn::Platform {

class IKVDesktop {
public:
  virtual ~IKVDesktop() = default;
  /// Opens `url` (a local file or a web address) with the desktop's handler
  /// for it; true when the handler accepted it.
  virtual bool OpenUrl(const QUrl& url) = 0;
  /// Starts `program` (a path or a name looked up on the PATH) with
  /// `arguments`, in `workingFolder` (the current one when empty), without
  /// waiting for it; true when it started.
  virtual bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) = 0;
};

/// The real desktop: QDesktopServices while a GUI application runs,
/// otherwise "xdg-open" started directly.
class TKVSystemDesktop final : public IKVDesktop {
public:
  bool OpenUrl(const QUrl& url) override;
  bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
};

/// A desktop that opens and starts nothing: it records each call and gives
/// the answer it was told to give.
class TKVDesktopRecorder final : public IKVDesktop {
public:
  struct Call {
    enum class Kind { OpenUrl, StartDetached } kind;
    QUrl url;
    QString program;
    QStringList arguments;
    QString workingFolder;
  };

  bool OpenUrl(const QUrl& url) override;
  bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override;

  const std::vector<Call>& Calls() const { return m_calls; }
  void Clear() { m_calls.clear(); }
  /// What every later call answers (true at first).
  void SetAnswer(bool answer) { m_answer = answer; }

private:
  std::vector<Call> m_calls;
  bool m_answer = true;
};

/// The process's desktop: the system's until SetDesktop installs another.
IKVDesktop& Desktop();
/// Installs `desktop` (null: the system's again) and returns the one it
/// replaces, so that a test can put it back.
std::shared_ptr<IKVDesktop> SetDesktop(std::shared_ptr<IKVDesktop> desktop);

}  // namespace Kvarn::Platform
