#pragma once

#include "ARNErrors.h"

#include <QHash>

#include <memory>
#include <vector>

namespace Kvarn::inline Model {

/// Whether a dictionary owns its items (`Master`) or only refers to items
/// that something else owns (`Reference`).
enum class TKVZEPDictionnaryType { Master, Reference };

/// A dictionary of objects keyed by their 32-bit database id. It keeps the
/// order in which items were added: "the first met" in a look-up means the
/// first added. A `Master` dictionary owns its items (each through a unique
/// pointer, freed with the dictionary or by Clear); a `Reference` dictionary
/// is a view that lists items another owns. The index and the listing are
/// non-owning views in both. The reference data of the application is held
/// in `Master` dictionaries and shared by pointer with every project.
template <typename T>
class TKVARNObjectDict {
public:
  explicit TKVARNObjectDict(TKVZEPDictionnaryType type = TKVZEPDictionnaryType::Master) : m_type(type) {}

  TKVARNObjectDict(const TKVARNObjectDict&) = delete;
  TKVARNObjectDict& operator=(const TKVARNObjectDict&) = delete;

  TKVZEPDictionnaryType DictionnaryType() const { return m_type; }

  /// Stores `item` under `id` and returns it. A `Master` dictionary takes
  /// ownership; when `id` is already used, EKVARNDuplicate is raised and the
  /// item is freed with the unique pointer.
  T& Add(int id, std::unique_ptr<T> item) {
    if (m_type != TKVZEPDictionnaryType::Master)
      throw Kvarn::Framework::EVeskException(QStringLiteral("Add: a reference dictionary takes no ownership"));
    T& stored = Store(id, item.get());
    try {
      m_owned.push_back(std::move(item));
    } catch (...) {
      Unstore(id);
      throw;
    }
    return stored;
  }

  /// Stores a reference to `item`, owned elsewhere, in a `Reference`
  /// dictionary.
  T& AddReference(int id, T& item) {
    if (m_type != TKVZEPDictionnaryType::Reference)
      throw Kvarn::Framework::EVeskException(QStringLiteral("AddReference: a master dictionary owns its items"));
    return Store(id, &item);
  }

  /// The item of `id`, or nullptr.
  T* Find(int id) const { return m_index.value(id, nullptr); }
  /// The item of `id`; EKVARNItemNotFound when absent.
  T& Items(int id) const {
    T* item = Find(id);
    if (!item) throw EKVARNItemNotFound();
    return *item;
  }
  bool ContainsKey(int id) const { return m_index.contains(id); }
  int Count() const { return static_cast<int>(m_values.size()); }

  /// The items in the order they were added (unsorted; the sorted listings
  /// go through GetEnumerator of each dictionary).
  const std::vector<T*>& Values() const { return m_values; }

  void Clear() {
    m_values.clear();
    m_index.clear();
    m_owned.clear();
  }

private:
  T& Store(int id, T* item) {
    if (m_index.contains(id)) throw EKVARNDuplicate();
    m_values.push_back(item);
    try {
      m_index.insert(id, item);
    } catch (...) {
      m_values.pop_back();
      throw;
    }
    return *item;
  }

  void Unstore(int id) {
    m_index.remove(id);
    m_values.pop_back();
  }

  TKVZEPDictionnaryType m_type;
  // Declared first, freed last: the views never point at a freed item.
  std::vector<std::unique_ptr<T>> m_owned;
  std::vector<T*> m_values;
  QHash<int, T*> m_index;
};

}  // namespace Kvarn::Model
