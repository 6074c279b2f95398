#pragma once

// The step-1 page: the project's buildings and their characteristics. It
// shows no building yet.

#include "ARNStepPage.h"

namespace KV::ARN {

class TKVARNBatiment;

class TARNEtape1Page final : public TARNStepPage {
  Q_OBJECT

public:
  explicit TARNEtape1Page(QWidget* parent = nullptr);

  /// The building shown; null when none.
  TKVARNBatiment* CurrentSite() const { return m_currentSite; }
  /// Forgets what the page showed of the project being closed.
  void Clear();

private:
  TKVARNBatiment* m_currentSite = nullptr;
};

}  // namespace KV::ARN
