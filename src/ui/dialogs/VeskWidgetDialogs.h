#pragma once

#include "VeskDialogs.h"

namespace Kvarn::inline Framework {

/// Shows the dialog service's boxes as modal windows over the active window.
class TVeskWidgetDialogDisplay final : public IVeskDialogDisplay {
public:
  int ShowBox(const TVeskDialogBox& box) override;
  int ShowCommandLinks(const QString& caption, const QString& title, const QString& text,
                       const std::vector<TVeskCommandLink>& links) override;
  bool ShowInputQuery(const QString& caption, const QString& prompt, QString& value) override;
};

/// Makes the widget display the one that CreateDialogService uses when no
/// dialog script is set. Needs a QApplication before any box is shown.
void InstallWidgetDialogDisplay();

}  // namespace Kvarn::Framework
