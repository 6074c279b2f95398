#pragma once

// The main window's ribbon and its backstage view.
//
// The ribbon is a strip of tabs headed by the application button "Fichier",
// over the panel of the current tab. A tab holds groups side by side; each
// group shows one bar of buttons, and the group shows and hides with its bar
// (a bar can be hidden by name). Buttons take their caption, picture, hint,
// enabled and checked state from their actions, and their key tip from
// the action's property `kvKeyTip` (ARNKeyTips.h).
//
// The backstage view covers the window's ribbon and pages while it is open:
// a column of commands and tabs on the left, the page of the current tab on
// the right. It closes with its back button, Escape, or a command.

#include <QFrame>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <utility>

class QAction;
class QBoxLayout;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace Kvarn::inline Ui {

/// A ribbon bar: the buttons of one group. They are made the first time
/// the bar is about to show (a bar never shown makes none), or when asked
/// for.
class TKVRibbonBar final : public QWidget {
  Q_OBJECT

public:
  enum class TButtonSize { Large, Small, LargeNoCaption };

  TKVRibbonBar(const QString& name, const QString& caption, QWidget* parent = nullptr);
  const QString& Caption() const { return m_caption; }
  /// A button for `action`: large (picture over caption), large with the
  /// picture alone, or small (picture beside caption, stacked three high).
  void AddButton(QAction* action, TButtonSize size = TButtonSize::Large);
  /// The bar's button for the action named `actionName`; null when none.
  QToolButton* Button(const QString& actionName);
  /// The bar's buttons, in the order added. Left and Right move the focus
  /// between them; Space runs the focused one.
  QList<QToolButton*> Buttons();
  void setVisible(bool visible) override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void MakeButtons();
  QToolButton* MakeButton(QAction* action, TButtonSize size);

  QString m_caption;
  QHBoxLayout* m_layout;
  QVBoxLayout* m_smallColumn = nullptr;
  int m_smallCount = 0;
  QHash<QString, QToolButton*> m_buttons;
  QList<QToolButton*> m_order;
  QList<std::pair<QPointer<QAction>, TButtonSize>> m_pending;
  bool m_made = false;
};

/// A group of a ribbon tab: one bar over the group's caption (the bar's
/// caption when the group has none). It is shown exactly while its bar is.
class TKVRibbonGroup final : public QFrame {
  Q_OBJECT

public:
  /// A group that takes `bar` in.
  TKVRibbonGroup(const QString& caption, TKVRibbonBar* bar, QWidget* parent = nullptr);
  TKVRibbonBar* Bar() const { return m_bar; }
  QString Caption() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TKVRibbonBar* m_bar;
  QLabel* m_caption;
};

/// The ribbon. A group joins its tab the first time its bar is to show:
/// with the ribbon when the bar was not hidden before, else when it is
/// shown; a bar hidden from the start and never shown makes no group.
class TKVRibbon final : public QWidget {
  Q_OBJECT

public:
  explicit TKVRibbon(QWidget* parent = nullptr);
  ~TKVRibbon() override;

  /// Adds a tab (shown as `caption`, with the key tip `keyTip`).
  void AddTab(const QString& name, const QString& caption, const QString& keyTip = {});
  /// Adds a group at the end of tab `tabName`, holding a new bar.
  TKVRibbonBar* AddGroup(const QString& tabName, const QString& groupCaption, const QString& barName,
                         const QString& barCaption);
  /// The bar named `barName`; null when none.
  TKVRibbonBar* Bar(const QString& barName) const;
  /// Shows or hides a bar, and its group with it.
  void SetBarVisible(const QString& barName, bool visible);
  bool IsBarVisible(const QString& barName) const;
  /// The names of the bars, in the order added.
  QStringList BarNames() const { return m_barOrder; }
  QString ActiveTab() const;
  /// The panel of the tab shown.
  QWidget* CurrentPanel() const;
  /// The tabs' buttons, in the order added.
  QList<QToolButton*> TabButtons() const;

  /// The application button, "Fichier".
  QToolButton* ApplicationButton() const { return m_applicationButton; }
  /// The skin the ribbon is drawn with (its colour scheme).
  QString ColorSchemeName() const { return m_colorScheme; }
  void SetColorSchemeName(const QString& name);

signals:
  void ApplicationButtonClicked();

protected:
  bool event(QEvent* event) override;

private:
  struct TPlace {
    QString tab;
    QString groupCaption;
    bool placed = false;
    bool wanted = true;  // shown, once placed
  };
  void Place(const QString& barName);

  QToolButton* m_applicationButton;
  QHBoxLayout* m_tabStrip;
  QButtonGroup* m_tabButtons;
  QStackedWidget* m_panels;
  QHash<QString, QWidget*> m_tabs;
  QHash<QString, TKVRibbonBar*> m_bars;  // a bar not placed yet is the ribbon's own
  QHash<QString, TPlace> m_places;
  QStringList m_barOrder;
  QString m_colorScheme;
};

/// The backstage view: a column of commands and tabs, and the page of the
/// tab chosen.
class TKVBackstageView final : public QWidget {
  Q_OBJECT

public:
  explicit TKVBackstageView(QWidget* parent = nullptr);

  /// A command button for `action`, with the key tip `keyTip`; choosing
  /// it closes the view first.
  QPushButton* AddCommand(QAction* action, const QString& keyTip = {});
  /// A tab named `name`, shown as `caption`, with its page and key tip.
  QPushButton* AddTab(const QString& name, const QString& caption, QWidget* page, const QString& keyTip = {});
  void AddSeparator();
  /// Pushes what follows to the bottom of the column.
  void AddStretch();

  void ActivateTab(const QString& name);
  /// The name of the tab chosen.
  QString ActiveTab() const;
  QWidget* Page(const QString& name) const;
  /// The column of commands and tabs.
  QWidget* NavColumn() const { return m_navColumn; }
  /// The page of the tab chosen.
  QWidget* CurrentPage() const;

signals:
  /// The user asked to close the view (back button or Escape).
  void CloseRequested();
  void TabChanged(const QString& name);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPushButton* AddItem(const QString& text, const char* kind);

  QHBoxLayout* m_layout;
  QWidget* m_navColumn;
  QVBoxLayout* m_nav;
  QStackedWidget* m_pages;
  QButtonGroup* m_tabButtons;
  QHash<QString, QPushButton*> m_tabs;
  QHash<QString, QWidget*> m_tabPages;
};

}  // namespace Kvarn::Ui
