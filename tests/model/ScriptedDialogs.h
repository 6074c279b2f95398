#pragma once

// A dialog service answered from a script, recording the boxes it showed.

#include "VeskDialogs.h"
#include "VeskScriptedDialogs.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace Kvarn::Testing {

struct ScriptedDialogs {
  explicit ScriptedDialogs(const QString& script = {}) {
    auto owned = std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(script);
    display = owned.get();
    service = std::make_shared<Kvarn::Framework::TVeskDialogs>(std::move(owned));
  }

  /// "kind: text" of each box shown, in order.
  QStringList Boxes() const {
    QStringList boxes;
    for (const auto& r : display->Records()) boxes << r.kind + QStringLiteral(": ") + r.text;
    return boxes;
  }

  Kvarn::Framework::TVeskScriptedDialogDisplay* display = nullptr;
  std::shared_ptr<Kvarn::Framework::TVeskDialogs> service;
};

}  // namespace Kvarn::Testing
