/*
 * Takes a product code and brings it to one form, trimmed and in capitals. This is done both when
 * editing ends and in TakeCode, so the text shown and the text returned agree.
 */
#include "ARNDLCModelePage.h"

#include "ARNGuard.h"
#include "ARNSaisieMesure.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

TARNDLCModelePage::TARNDLCModelePage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* box = new QGroupBox(this);
  auto* row = new QHBoxLayout(box);
  auto* caption = new QLabel(QStringLiteral("Code DLC (Product ID)"), box);
  teDLCWizCodeDLC = new QLineEdit(box);
  teDLCWizCodeDLC->setObjectName(QStringLiteral("teDLCWizCodeDLC"));
  // The limit counts the characters typed, including spaces that are trimmed later.
  teDLCWizCodeDLC->setMaxLength(20);
  SetHelpContext(teDLCWizCodeDLC, 11022);
  caption->setBuddy(teDLCWizCodeDLC);
  teDLCWizCodeDLC->setMaximumWidth(240);
  row->addWidget(caption);
  row->addWidget(teDLCWizCodeDLC);
  row->addWidget(HelpButton(box, "btnAideDLCWizCodeDLC", 11022));
  row->addStretch(1);
  layout->addWidget(box);
  layout->addStretch(1);
  // Runs on Enter or when the edit loses focus. Setting the text from code does not emit
  // editingFinished, so the handler does not call itself.
  connect(teDLCWizCodeDLC, &QLineEdit::editingFinished, this, [this] {
    GuardedCall([this] { teDLCWizCodeDLC->setText(teDLCWizCodeDLC->text().trimmed().toUpper()); });
  });
}

// Repeats the clean-up so that the result does not depend on editingFinished having run: " ab12 "
// is returned, and shown, as "AB12".
QString TARNDLCModelePage::TakeCode() {
  const QString code = teDLCWizCodeDLC->text().trimmed().toUpper();
  teDLCWizCodeDLC->setText(code);
  return code;
}

void TARNDLCModelePage::Clear() { teDLCWizCodeDLC->clear(); }

// Trimmed before the test, so spaces alone do not count as a code.
bool TARNDLCModelePage::NextEnabled() const { return !teDLCWizCodeDLC->text().trimmed().isEmpty(); }

}  // namespace Kvarn::Ui
