#pragma once

// A step page of the main window: one layout that fills the page, which
// carries the page's help context (F1 looks it up from the focused control
// up its parents). The step pages themselves derive from it.
//
// A page may make its controls the first time they are needed rather than
// with the window (BuildControls): when it first shows, or when one of its
// operations first needs them. Until then it has the layout alone.

#include <QWidget>

namespace Kvarn::inline Ui {

class TARNStepPage : public QWidget {
  Q_OBJECT

public:
  /// The layout that fills the page.
  QWidget* Layout() const { return m_layout; }
  /// Moves the focus to where the page's keyboard path begins: its first
  /// control that takes the focus by Tab (F6 comes back to the page there).
  virtual void FocusEntry();

  /// Makes the page's controls if they are not made yet. Const: making
  /// them changes nothing that the page answers, and its const accessors
  /// make them too.
  void EnsureBuilt() const;
  bool IsBuilt() const { return m_built; }

  /// Showing the page makes its controls first.
  void setVisible(bool visible) override;

protected:
  /// `helpContext` 0: the layout has none.
  TARNStepPage(QWidget* parent, const char* pageName, const char* layoutName, int helpContext);

  /// Makes the page's controls in Layout(); runs once. A page that makes
  /// them in its constructor leaves it empty.
  virtual void BuildControls() {}

private:
  QWidget* m_layout;
  bool m_built = false;
};

}  // namespace Kvarn::Ui
