#pragma once

#include <QString>

namespace Kvarn::inline Ui {

/// A text taken from the model (a building, measure or family name) as a
/// caption that takes mnemonics (a button, a group box) shows it: every "&"
/// doubled, so that none is taken for the mark of a mnemonic. A label without
/// a buddy shows its text as it is: give it the text unchanged.
inline QString EscapeAmpersands(const QString& text) {
  QString escaped = text;
  return escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace Kvarn::Ui
