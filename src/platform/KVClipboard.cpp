/*
 * Keeps the process's one clipboard in a function-local shared pointer that starts as the
 * no-clipboard object and never becomes null, and implements the in-memory clipboard as a list of
 * format and bytes pairs searched from the front.
 */
#include "KVClipboard.h"

#include <algorithm>

namespace Kvarn::inline Platform {

void TKVMemoryClipboard::SetData(const QString& mimeType, const QByteArray& bytes) {
  m_formats.clear();
  m_formats.emplace_back(mimeType, bytes);
}

void TKVMemoryClipboard::AddData(const QString& mimeType, const QByteArray& bytes) {
  m_formats.emplace_back(mimeType, bytes);
}

bool TKVMemoryClipboard::HasFormat(const QString& mimeType) const {
  return std::any_of(m_formats.begin(), m_formats.end(), [&](const auto& f) { return f.first == mimeType; });
}

QByteArray TKVMemoryClipboard::Data(const QString& mimeType) const {
  // The first match wins: after two AddData calls under the same type, the bytes of the earlier
  // one are returned.
  for (const auto& [format, bytes] : m_formats)
    if (format == mimeType) return bytes;
  return {};
}

QStringList TKVMemoryClipboard::Formats() const {
  QStringList formats;
  for (const auto& format : m_formats) formats.append(format.first);
  return formats;
}

namespace {
std::shared_ptr<IKVClipboard>& Installed() {
  static std::shared_ptr<IKVClipboard> clipboard = std::make_shared<TKVNoClipboard>();
  return clipboard;
}
}  // namespace

IKVClipboard& Clipboard() { return *Installed(); }

std::shared_ptr<IKVClipboard> SetClipboard(std::shared_ptr<IKVClipboard> clipboard) {
  if (!clipboard) clipboard = std::make_shared<TKVNoClipboard>();
  // The swap leaves the previous clipboard in the parameter, which then goes back to the caller.
  std::swap(Installed(), clipboard);
  return clipboard;
}

}  // namespace Kvarn::Platform
