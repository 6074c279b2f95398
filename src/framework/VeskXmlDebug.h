#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace Kvarn::inline Framework {

// The XML model reports problems of the text it reads or writes as
// diagnostics: a message goes up the owner chain to the first component that
// listens, and is dropped when none does. A diagnostic never stops an
// operation by itself.

/// `TsdWarnStyle`: the severity of a diagnostic.
enum class TsdWarnStyle : std::uint8_t { Info = 0, Hint = 1, Warn = 2, Fail = 3 };

/// The common root of the model's objects, so that a diagnostic can name its
/// sender whatever its kind.
class TsdObject {
public:
  virtual ~TsdObject() = default;
};

/// `TsdDebugEvent`: (Sender, WarnStyle, AMessage in UTF-8).
using TsdDebugEvent = std::function<void(TsdObject* sender, TsdWarnStyle style, const QByteArray& message)>;

/// `TDebugComponent`: an object with an owner; the owner is not freed or
/// kept alive by it and must outlive it.
class TDebugComponent : public TsdObject {
public:
  explicit TDebugComponent(TDebugComponent* owner = nullptr) : m_owner(owner) {}
  TDebugComponent(const TDebugComponent&) = delete;
  TDebugComponent& operator=(const TDebugComponent&) = delete;

  TDebugComponent* Owner() const { return m_owner; }
  const TsdDebugEvent& OnDebugOut() const { return m_onDebugOut; }
  void SetOnDebugOut(TsdDebugEvent handler) { m_onDebugOut = std::move(handler); }

  /// Hands the message to the first of this component and its owners whose
  /// `OnDebugOut` is assigned.
  virtual void DoDebugOut(TsdObject* sender, TsdWarnStyle style, const QByteArray& message);
  /// Whether a message would reach a handler: a caller spares the making of
  /// one that nobody would hear.
  bool Listened() const;

private:
  TDebugComponent* m_owner;
  TsdDebugEvent m_onDebugOut;
};

/// `TDebugPersistent`: an object whose diagnostics go to its owner component.
class TDebugPersistent : public TsdObject {
public:
  explicit TDebugPersistent(TDebugComponent* owner) : m_owner(owner) {}
  TDebugPersistent(const TDebugPersistent&) = delete;
  TDebugPersistent& operator=(const TDebugPersistent&) = delete;

  TDebugComponent* Owner() const { return m_owner; }
  virtual void DoDebugOut(TsdObject* sender, TsdWarnStyle style, const QByteArray& message);
  bool Listened() const { return m_owner && m_owner->Listened(); }

protected:
  TDebugComponent* m_owner;
};

}  // namespace Kvarn::Framework
