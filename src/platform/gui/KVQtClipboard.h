#pragma once

#include "KVClipboard.h"

namespace Kvarn::inline Platform {

/// The desktop's clipboard through Qt Gui: available while a GUI application
/// runs, none otherwise.
class TKVQtClipboard final : public IKVClipboard {
public:
  bool IsAvailable() const override;
  void SetData(const QString& mimeType, const QByteArray& bytes) override;
  bool HasFormat(const QString& mimeType) const override;
  QByteArray Data(const QString& mimeType) const override;
};

}  // namespace Kvarn::Platform
