#pragma once

#include "ARNFileDialog.h"

namespace Kvarn::inline Ui {

/// Shows the project-file dialogs of the model as Qt file dialogs over the
/// active window. The overwrite question is the model's (through the dialog
/// service), so the Qt dialog never asks its own.
class TKVARNWidgetFileDialogDisplay final : public IKVARNFileDialogDisplay {
public:
  std::optional<QString> Choose(const TKVARNFileDialog& dialog) override;
};

/// Makes the widget display the one that the model's file dialogs use.
/// Needs a QApplication before a dialog is shown.
void InstallWidgetFileDialogDisplay();

}  // namespace Kvarn::Ui
