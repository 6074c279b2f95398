#include "KVLimitedEdit.h"

#include <QValidator>

#include <algorithm>

namespace Kvarn::inline Ui {
namespace {

qsizetype NonDigits(const QString& text) {
  return std::count_if(text.begin(), text.end(), [](QChar c) { return c < u'0' || c > u'9'; });
}

}  // namespace

TKVLimitedEdit::TKVLimitedEdit(int maxTyped, QWidget* parent) : QLineEdit(parent), m_maxTyped(maxTyped) {
  // A change is measured against the text it changes: an edit of a longer
  // (or non-digit) text given by code may shorten it, never lengthen it.
  struct TLimit final : QValidator {
    explicit TLimit(TKVLimitedEdit* edit) : QValidator(edit), edit(edit) {}
    State validate(QString& input, int&) const override {
      const QString& before = edit->m_accepted;
      if (input.size() > edit->m_maxTyped && input.size() > before.size()) return Invalid;
      if (edit->m_digitsOnly && NonDigits(input) > NonDigits(before)) return Invalid;
      return Acceptable;
    }
    TKVLimitedEdit* edit;
  };
  setValidator(new TLimit(this));
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) { m_accepted = text; });
}

}  // namespace Kvarn::Ui
