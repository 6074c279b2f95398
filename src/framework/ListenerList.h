#pragma once

#include <algorithm>
#include <vector>

namespace Kvarn::inline Framework {

/// A list of listeners that it does not own. Notification walks a snapshot
/// taken when it starts, and skips a listener that was removed meanwhile, so a
/// listener may add or remove listeners (itself included) while it is notified.
template <typename Listener>
class TVeskListenerList {
public:
  /// Adds `listener` once; adding it again does nothing.
  void Add(Listener* listener) {
    if (listener && !Contains(listener)) m_items.push_back(listener);
  }
  void Remove(Listener* listener) { std::erase(m_items, listener); }
  bool Contains(const Listener* listener) const {
    return std::find(m_items.begin(), m_items.end(), listener) != m_items.end();
  }
  int Count() const { return static_cast<int>(m_items.size()); }
  void Clear() { m_items.clear(); }

  template <typename Fn>
  void Notify(Fn&& fn) const {
    const std::vector<Listener*> snapshot = m_items;
    for (Listener* listener : snapshot) {
      if (Contains(listener)) fn(*listener);
    }
  }

private:
  std::vector<Listener*> m_items;
};

}  // namespace Kvarn::Framework
