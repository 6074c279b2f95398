#pragma once

#include "KVDesktop.h"

namespace Kvarn::inline Platform {

/// The system desktop, opening addresses through Qt Gui's desktop services
/// while a GUI application runs; otherwise, and for starting programs and
/// the handler query, the system desktop's own way.
class TKVQtDesktop final : public IKVDesktop {
public:
  bool OpenUrl(const QUrl& url) override;
  bool StartDetached(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
  TKVRunOutcome Run(const QString& program, const QStringList& arguments, int watchMs) override;
  QString DefaultHandler(const QString& mimeType) override;

private:
  TKVSystemDesktop m_system;
};

}  // namespace Kvarn::Platform
