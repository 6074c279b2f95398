#pragma once

// A step page of the main window: one layout that fills the page, which
// carries the page's help context (F1 looks it up from the focused control
// up its parents). The step pages themselves derive from it.

#include <QWidget>

namespace KV::ARN {

class TARNStepPage : public QWidget {
  Q_OBJECT

public:
  /// The layout that fills the page.
  QWidget* Layout() const { return m_layout; }
  /// Moves the focus to where the page's keyboard path begins: its first
  /// control that takes the focus by Tab (F6 comes back to the page there).
  virtual void FocusEntry();

protected:
  /// `helpContext` 0: the layout has none.
  TARNStepPage(QWidget* parent, const char* pageName, const char* layoutName, int helpContext);

private:
  QWidget* m_layout;
};

}  // namespace KV::ARN
