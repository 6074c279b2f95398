#pragma once

#include <QString>

namespace Kvarn::inline Ui {

/// A text taken from the model (a building, measure or family name) as a
/// caption shows it: every "&" doubled, so that none is taken for the mark
/// of a mnemonic.
inline QString EscapeAmpersands(const QString& text) {
  QString escaped = text;
  return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace Kvarn::Ui
