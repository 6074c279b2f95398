#pragma once

// The ribbon by keyboard: key tips.
//
// Alt pressed and released alone, or F10, shows a tip (a letter) on the
// application button, on each tab and on each command of the tab shown.
// A tip's letter runs its command, or opens its tab or the backstage view
// and shows the tips of what that holds; Alt+F opens the backstage view
// at once. The arrows take the focus among the commands of the tab shown,
// Enter and Space run the focused one. Escape steps back a level (the
// backstage view closes on its way back to the ribbon); from the first
// level the tips go and the focus returns where it was. A click, or a key
// that is no tip's, ends the tips.
//
// A widget takes part through its property `kvKeyTip` (its letter, unique
// among the widgets of its level): the ribbon's buttons, the backstage
// view's column and the widgets of its pages. The tips are labels of the
// window styled by the skin (`QLabel[kvKeyTip="true"]`), each over or beside
// its command's own picture (a box: beside it), never over a text. A target
// that goes while the tips show (a ribbon bar rebuilt, a window closed) ends
// them.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLabel;
class QWidget;

namespace Kvarn::inline Ui {

class TKVBackstageView;
class TKVRibbon;

/// The property that gives a widget its key tip.
inline constexpr const char* kKeyTipProperty = "kvKeyTip";

class TKVKeyTips final : public QObject {
  Q_OBJECT

public:
  enum class TLevel { None, Ribbon, Tab, Backstage, Page };
  struct TTip {
    QString Letter;
    QPointer<QWidget> Target;
  };
  /// What the window lends the tips: its backstage view (null until made,
  /// built by `OpenBackstage`) and how it opens and closes.
  struct THooks {
    std::function<TKVBackstageView*()> Backstage;
    std::function<void()> OpenBackstage;
    std::function<void()> CloseBackstage;
    std::function<bool()> BackstageShown;
  };

  TKVKeyTips(QWidget* window, TKVRibbon* ribbon, THooks hooks);
  ~TKVKeyTips() override;

  TLevel Level() const { return m_level; }
  /// The tips shown, in the order of their targets.
  const QList<TTip>& Tips() const { return m_tips; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool KeyPress(int key, Qt::KeyboardModifiers modifiers, const QString& text);
  void Show(TLevel level);
  void End(bool restoreFocus);
  void Back();
  void Choose(QWidget* target);
  void ReturnFocus();
  QList<QWidget*> Targets(TLevel level) const;
  QList<QWidget*> Commands() const;
  bool IsCommand(const QWidget* widget) const;
  void MoveAmongCommands(QWidget* from, int step);
  void ClearLabels();

  QWidget* m_window;
  TKVRibbon* m_ribbon;
  THooks m_hooks;
  TLevel m_level = TLevel::None;
  QList<TTip> m_tips;
  QList<QPointer<QLabel>> m_labels;
  QList<QMetaObject::Connection> m_targetsGone;
  QPointer<QWidget> m_return;  // where the focus was when the tips came
  bool m_altAlone = false;
};

}  // namespace Kvarn::Ui
