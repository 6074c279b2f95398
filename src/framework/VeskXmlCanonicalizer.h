#pragma once

#include "VeskXmlDebug.h"

#include <cstdint>

namespace Kvarn::inline Framework {

class TVeskXMLDoc;

/// `TsdXmlCanonicalizer`: removes a document's declaration and replaces the
/// references to the entities its doctype declares, in text nodes only.
class TsdXmlCanonicalizer : public TDebugComponent {
public:
  /// How deep replaced text may hold further references, and how many bytes
  /// replacement may add to the document in all; beyond either, a Fail.
  static constexpr int kMaxPasses = 8;
  static constexpr std::int64_t kMaxGrowth = 4 * 1024 * 1024;

  explicit TsdXmlCanonicalizer(TDebugComponent* owner = nullptr) : TDebugComponent(owner) {}
  /// The number of references replaced.
  int Canonicalize(TVeskXMLDoc& xml);
};

}  // namespace Kvarn::Framework
