#pragma once

// The desktop's clipboard, behind an interface so that the program's own
// code needs no GUI library: the real one (src/platform/gui) is installed by
// the program; until then, and in tools and tests that install none, the
// process has no clipboard.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace Kvarn::inline Platform {

class IKVClipboard {
public:
  virtual ~IKVClipboard() = default;
  /// False when the process has no clipboard; every other call then does
  /// nothing and reads give nothing.
  virtual bool IsAvailable() const = 0;
  /// Replaces everything the clipboard holds by `bytes` under `mimeType`.
  virtual void SetData(const QString& mimeType, const QByteArray& bytes) = 0;
  virtual bool HasFormat(const QString& mimeType) const = 0;
  /// The bytes held under `mimeType`; empty when there are none.
  virtual QByteArray Data(const QString& mimeType) const = 0;
};

/// A process without a clipboard.
class TKVNoClipboard final : public IKVClipboard {
public:
  bool IsAvailable() const override { return false; }
  void SetData(const QString&, const QByteArray&) override {}
  bool HasFormat(const QString&) const override { return false; }
  QByteArray Data(const QString&) const override { return {}; }
};

/// A clipboard in memory: what was last placed, format by format.
class TKVMemoryClipboard final : public IKVClipboard {
public:
  bool IsAvailable() const override { return true; }
  void SetData(const QString& mimeType, const QByteArray& bytes) override;
  bool HasFormat(const QString& mimeType) const override;
  QByteArray Data(const QString& mimeType) const override;

  /// Adds a format beside those held, as another program may place several.
  void AddData(const QString& mimeType, const QByteArray& bytes);
  /// The formats held, in the order they were placed.
  QStringList Formats() const;

private:
  std::vector<std::pair<QString, QByteArray>> m_formats;
};

/// The process's clipboard: none until SetClipboard installs one.
IKVClipboard& Clipboard();
/// Installs `clipboard` (null: none) and returns the one it replaces, so
/// that a test can put it back.
std::shared_ptr<IKVClipboard> SetClipboard(std::shared_ptr<IKVClipboard> clipboard);

}  // namespace Kvarn::Platform
