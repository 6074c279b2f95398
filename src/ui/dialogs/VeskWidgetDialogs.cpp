/*
 * Shows message boxes, command-link choices and one-line text questions as modal Qt dialogs over
 * the active window, and hands the user's answer back to the caller. Each call builds its dialog
 * on the stack and blocks until it closes, so no state is kept between calls. The last function
 * registers the factory that makes this display.
 */
#include "VeskWidgetDialogs.h"

#include "VeskTaskDialog.h"

#include <QApplication>
#include <QInputDialog>

namespace Kvarn::inline Framework {
namespace {

// Every box in the program is modal; the first command link's result.
constexpr int kFirstLinkResult = 100;

}  // namespace

int TVeskWidgetDialogDisplay::ShowBox(const TVeskDialogBox& box) {
  TVeskTaskDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(box.caption);
  dialog.SetKind(box.kind);
  dialog.SetMainInstruction(box.title);
  dialog.SetContent(box.text);
  for (TMsgDlgButton button : box.buttons) dialog.AddButton(button);
  dialog.SetVerificationText(box.verification);
  if (box.defaultButton) dialog.SetDefaultButton(*box.defaultButton);
  return dialog.Execute();
}

int TVeskWidgetDialogDisplay::ShowCommandLinks(const QString& caption, const QString& title, const QString& text,
                                               const std::vector<TVeskCommandLink>& links) {
  TVeskTaskDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(caption);
  dialog.SetMainInstruction(title);
  dialog.SetContent(text);
  for (std::size_t i = 0; i < links.size(); ++i) dialog.AddCommandLink(links[i], kFirstLinkResult + int(i));
  const int result = dialog.Execute();
  // Link i was given the id 100 + i, so a result of 102 is the third link, index 2. A result below
  // 100 is no link and becomes -1.
  return result >= kFirstLinkResult ? result - kFirstLinkResult : -1;
}

bool TVeskWidgetDialogDisplay::ShowInputQuery(const QString& caption, const QString& prompt, QString& value) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(value);
  // The caller's string is written only on acceptance; after a cancel it still holds the initial
  // text.
  if (dialog.exec() != QDialog::Accepted) return false;
  value = dialog.textValue();
  return true;
}

void InstallWidgetDialogDisplay() {
  SetDialogDisplayFactory([] { return std::make_unique<TVeskWidgetDialogDisplay>(); });
}

}  // namespace Kvarn::Framework
