/*
 * Builds the ribbon and the backstage view, putting off the ribbon's widgets until they are
 * needed. AddGroup only creates a parentless bar and records where it belongs. Place later wraps
 * the bar in a group inside its tab's panel, either when the ribbon is polished or when
 * SetBarVisible first shows it, and the bar turns its queued actions into buttons as it becomes
 * visible. Tabs must be added before their groups. Both views choose pages through checkable
 * buttons in an exclusive group, whose toggled signal switches a stacked widget. The backstage
 * does not close itself but emits CloseRequested.
 */
#include "ARNRibbon.h"

#include "ARNGuard.h"
#include "ARNKeyTips.h"
#include "ARNUiApplication.h"

#include <QAction>
#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace Kvarn::inline Ui {
namespace {

constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
constexpr int kSmallPerColumn = 3;
// Tooltips stay up long enough to be read.
constexpr int kHintHidePauseMs = 5000;

QString NameOf(const QAction* action) { return action->objectName(); }

// The backstage column is at least this wide, wider when its items need it.
constexpr int kNavColumnWidth = 190;

// A tab of the ribbon or of the backstage column: the skins make its
// caption bold while it is the open one. Its size is the bold caption's, so
// that opening it never cuts the caption.
template <class TButton>
class TKVTabButton final : public TButton {
public:
  using TButton::TButton;
  QSize sizeHint() const override {
    QSize hint = TButton::sizeHint();
    // Backstage commands share this class but are not checkable, so they never turn bold as an
    // open tab and keep the plain hint.
    if (!this->isCheckable()) return hint;
    QFont bold = this->font();
    bold.setBold(true);
    const QString& text = this->text();
    // Only the difference between the two captions is added, since the base hint already counts
    // the regular one: 50 pixels regular and 56 bold widen the hint by 6. A bold caption that is
    // narrower adds nothing.
    hint.rwidth() += std::max(0, QFontMetrics(bold).horizontalAdvance(text) - this->fontMetrics().horizontalAdvance(text));
    return hint;
  }
};

}  // namespace

TKVRibbonBar::TKVRibbonBar(const QString& name, const QString& caption, QWidget* parent)
    : QWidget(parent), m_caption(caption), m_layout(new QHBoxLayout(this)) {
  setObjectName(name);
  m_layout->setContentsMargins(3, 2, 3, 0);
  m_layout->setSpacing(1);
}

void TKVRibbonBar::AddButton(QAction* action, TButtonSize size) {
  // Before the first show the action only joins the queue; afterwards the queue is no longer read,
  // so the button has to be made at once.
  if (m_made)
    MakeButton(action, size);
  else
    m_pending.append({action, size});
}

void TKVRibbonBar::MakeButtons() {
  if (m_made) return;
  m_made = true;
  // The queue holds guarded pointers, so an action destroyed while it waited reads as null here
  // and is skipped.
  for (const auto& [action, size] : std::exchange(m_pending, {}))
    if (action) MakeButton(action, size);
}

void TKVRibbonBar::setVisible(bool visible) {
  // The buttons are made before the base class shows the bar, so that its first layout already
  // counts them.
  if (visible) MakeButtons();
  QWidget::setVisible(visible);
}

QToolButton* TKVRibbonBar::MakeButton(QAction* action, TButtonSize size) {
  auto* button = new QToolButton(this);
  button->setDefaultAction(action);
  button->setObjectName(QStringLiteral("btn") + NameOf(action));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolTipDuration(kHintHidePauseMs);
  button->setProperty(kKeyTipProperty, action->property(kKeyTipProperty));
  if (size == TButtonSize::Small) {
    button->setProperty("kvRibbonButton", QStringLiteral("small"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(kSmallIcon, kSmallIcon));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A fourth small button in a row finds the count at 3 and opens a second column. Each column
    // ends in a stretch, and buttons go in just before it, which keeps them packed at the top.
    if (!m_smallColumn || m_smallCount == kSmallPerColumn) {
      m_smallColumn = new QVBoxLayout;
      m_smallColumn->setSpacing(1);
      m_smallColumn->addStretch();
      m_layout->addLayout(m_smallColumn);
      m_smallCount = 0;
    }
    m_smallColumn->insertWidget(m_smallColumn->count() - 1, button);
    ++m_smallCount;
  } else {
    button->setProperty("kvRibbonButton", QStringLiteral("large"));
    button->setToolButtonStyle(size == TButtonSize::Large ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(kLargeIcon, kLargeIcon));
    button->setMinimumWidth(size == TButtonSize::Large ? 58 : 44);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_layout->addWidget(button);
    // A large button closes the current column, so that a small one added later starts a new
    // column to its right and the order added is kept on screen.
    m_smallColumn = nullptr;
  }
  // Lookup is by the action's object name: with two actions of the same name Button() finds the
  // later one, while m_order keeps both.
  m_buttons.insert(NameOf(action), button);
  m_order << button;
  // Out of the Tab path (F6 brings the focus to the bar), so that a click
  // never takes the focus from an editor.
  button->installEventFilter(this);
  return button;
}

QList<QToolButton*> TKVRibbonBar::Buttons() {
  MakeButtons();
  return m_order;
}

bool TKVRibbonBar::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const int step = key->key() == Qt::Key_Left ? -1 : key->key() == Qt::Key_Right ? 1 : 0;
  const auto at = m_order.indexOf(static_cast<QToolButton*>(watched));
  if (step == 0 || at < 0 || key->modifiers() != Qt::NoModifier) return QWidget::eventFilter(watched, event);
  // Hidden and disabled buttons are stepped over. With A, a disabled B and C, Right on A goes to
  // C.
  for (qsizetype i = at + step; i >= 0 && i < m_order.size(); i += step) {
    if (m_order[i]->isVisible() && m_order[i]->isEnabled()) {
      // setFocus works in spite of the NoFocus policy, which only shuts out Tab and clicks.
      m_order[i]->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
  // The arrow is consumed even when no button lies further on, so the focus stays on the last
  // usable one instead of moving elsewhere.
  return true;
}

QToolButton* TKVRibbonBar::Button(const QString& actionName) {
  MakeButtons();
  return m_buttons.value(actionName);
}

TKVRibbonGroup::TKVRibbonGroup(const QString& caption, TKVRibbonBar* bar, QWidget* parent)
    : QFrame(parent), m_bar(bar), m_caption(new QLabel(caption.isEmpty() ? bar->Caption() : caption, this)) {
  setProperty("kvRibbonGroup", true);
  setObjectName(QStringLiteral("grp") + bar->objectName());
  m_caption->setProperty("kvRibbonGroupCaption", true);
  m_caption->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 0);
  layout->setSpacing(0);
  // Adding the bar to the layout makes it a child of the group. From then on Qt deletes it with
  // the group, and the ribbon's destructor must leave it alone.
  layout->addWidget(m_bar, 1);
  layout->addWidget(m_caption);
  m_bar->installEventFilter(this);
}

QString TKVRibbonGroup::Caption() const { return m_caption->text(); }

bool TKVRibbonGroup::eventFilter(QObject* watched, QEvent* event) {
  // These two events report the bar's own showing and hiding, even while an ancestor is hidden.
  // Show and Hide would also arrive when the user merely switches tabs.
  if (watched == m_bar && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
    setVisible(event->type() == QEvent::ShowToParent);
  return QFrame::eventFilter(watched, event);
}

TKVRibbon::TKVRibbon(QWidget* parent)
    : QWidget(parent),
      m_applicationButton(new QToolButton(this)),
      m_tabStrip(new QHBoxLayout),
      m_tabButtons(new QButtonGroup(this)),
      m_panels(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("kvRibbon"));
  setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* strip = new QWidget(this);
  strip->setObjectName(QStringLiteral("kvRibbonTabStrip"));
  strip->setAttribute(Qt::WA_StyledBackground);
  // The layout was created without a parent; the strip takes it over here, and the widgets added
  // to it below become the strip's children.
  strip->setLayout(m_tabStrip);
  m_tabStrip->setContentsMargins(0, 0, 0, 0);
  m_tabStrip->setSpacing(2);
  m_applicationButton->setObjectName(QStringLiteral("btnFichier"));
  m_applicationButton->setText(QStringLiteral("Fichier"));
  m_applicationButton->setFocusPolicy(Qt::NoFocus);
  m_applicationButton->setProperty(kKeyTipProperty, QStringLiteral("F"));
  m_tabStrip->addWidget(m_applicationButton);
  // This stretch stays last in the strip. AddTab inserts at count - 1, so the tabs line up to the
  // left of it, after the application button.
  m_tabStrip->addStretch();
  layout->addWidget(strip);

  m_panels->setObjectName(QStringLiteral("kvRibbonPanel"));
  m_panels->setFixedHeight(96);
  layout->addWidget(m_panels);

  m_tabButtons->setExclusive(true);
  connect(m_applicationButton, &QToolButton::clicked, this, [this] { emit ApplicationButtonClicked(); });
}

void TKVRibbon::AddTab(const QString& name, const QString& caption, const QString& keyTip) {
  auto* button = new TKVTabButton<QToolButton>(this);
  button->setProperty(kKeyTipProperty, keyTip);
  button->setObjectName(QStringLiteral("tab") + name);
  button->setText(caption);
  button->setCheckable(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setProperty("kvRibbonTab", true);
  m_tabButtons->addButton(button);
  m_tabStrip->insertWidget(m_tabStrip->count() - 1, button);

  auto* panel = new QWidget(m_panels);
  panel->setObjectName(QStringLiteral("panel") + name);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(2, 0, 2, 0);
  row->setSpacing(0);
  row->addStretch();
  m_panels->addWidget(panel);
  m_tabs.insert(name, panel);
  connect(button, &QToolButton::toggled, this, [this, panel](bool on) {
    if (on) m_panels->setCurrentWidget(panel);
  });
  // The first tab opens itself. This comes after the connection above, so its toggled signal takes
  // the same path as a later click.
  if (m_tabs.size() == 1) button->setChecked(true);
}

TKVRibbon::~TKVRibbon() {
  // A bar that was never placed has no parent to delete it. Placed bars belong to their groups and
  // would otherwise be deleted twice.
  for (auto it = m_places.cbegin(); it != m_places.cend(); ++it)
    if (!it->placed) delete m_bars.value(it.key());
}

TKVRibbonBar* TKVRibbon::AddGroup(const QString& tabName, const QString& groupCaption, const QString& barName,
                                  const QString& barCaption) {
  // The tab has to exist already, because Place later uses its panel and layout without a test.
  // The bar name must be new, as it is the key in m_bars and m_places.
  Q_ASSERT(m_tabs.contains(tabName));
  auto* bar = new TKVRibbonBar(barName, barCaption);
  m_bars.insert(barName, bar);
  m_places.insert(barName, TPlace{tabName, groupCaption});
  m_barOrder << barName;
  return bar;
}

void TKVRibbon::Place(const QString& barName) {
  // The name must be one that AddGroup registered. The loop below looks up registered names only,
  // so it inserts nothing into the hash and this reference stays valid.
  TPlace& place = m_places[barName];
  if (place.placed) return;
  place.placed = true;
  // After the groups of the same tab that come before it and are placed.
  int index = 0;
  for (const QString& name : m_barOrder) {
    // Only earlier bars count. With A, B and C in one tab and A and C placed, B gets index 1 and
    // lands between them; bars of other tabs do not move the index.
    if (name == barName) break;
    const TPlace& other = m_places[name];
    if (other.placed && other.tab == place.tab) ++index;
  }
  QWidget* panel = m_tabs.value(place.tab);
  TKVRibbonBar* bar = m_bars.value(barName);
  auto* group = new TKVRibbonGroup(place.groupCaption, bar, panel);
  static_cast<QHBoxLayout*>(panel->layout())->insertWidget(index, group);
  // Showing the bar makes its buttons and, through the group's event filter, shows the group. It
  // also clears the hidden flag that IsBarVisible reads for placed bars.
  bar->setVisible(true);
}

// Bars that SetBarVisible already placed are left as they are, because Place returns at once for
// them. A bar hidden beforehand has `wanted` false and stays without a group.
bool TKVRibbon::event(QEvent* event) {
  // The ribbon is polished just before its window first shows, ahead of its
  // panels: the groups that show from the start join them then.
  if (event->type() == QEvent::Polish)
    for (const QString& name : m_barOrder)
      if (m_places[name].wanted) Place(name);
  return QWidget::event(event);
}

TKVRibbonBar* TKVRibbon::Bar(const QString& barName) const { return m_bars.value(barName); }

void TKVRibbon::SetBarVisible(const QString& barName, bool visible) {
  TKVRibbonBar* bar = Bar(barName);
  if (!bar) return;
  TPlace& place = m_places[barName];
  place.wanted = visible;
  // Hiding a bar that has no group yet only records the wish, which keeps its group and buttons
  // from being built for nothing.
  if (!place.placed && !visible) return;
  Place(barName);
  bar->setVisible(visible);
}

bool TKVRibbon::IsBarVisible(const QString& barName) const {
  const TKVRibbonBar* bar = Bar(barName);
  if (!bar) return false;
  const TPlace& place = m_places[barName];
  // isHidden tells the bar's own state. isVisible would answer false for a bar in a tab that is
  // not open, or before the window shows.
  return place.placed ? !bar->isHidden() : place.wanted;
}

QString TKVRibbon::ActiveTab() const {
  const QWidget* current = m_panels->currentWidget();
  return current ? m_tabs.key(const_cast<QWidget*>(current)) : QString();
}

QWidget* TKVRibbon::CurrentPanel() const { return m_panels->currentWidget(); }

QList<QToolButton*> TKVRibbon::TabButtons() const {
  QList<QToolButton*> buttons;
  // The cast holds because AddTab alone fills this button group, and it adds tool buttons only.
  for (QAbstractButton* b : m_tabButtons->buttons()) buttons << static_cast<QToolButton*>(b);
  return buttons;
}

void TKVRibbon::SetColorSchemeName(const QString& name) {
  m_colorScheme = name;
  setProperty("kvColorScheme", name);
  // Not polished yet, the ribbon takes the property when it first shows.
  if (!testAttribute(Qt::WA_WState_Polished)) return;
  // A style sheet rule that selects on a property is not evaluated again when the property
  // changes; unpolishing and polishing makes the new scheme take effect.
  style()->unpolish(this);
  style()->polish(this);
}

// Members are initialised in the order they are declared, so m_navColumn must stay declared before
// m_nav, whose layout is installed on it.
TKVBackstageView::TKVBackstageView(QWidget* parent)
    : QWidget(parent),
      m_layout(new QHBoxLayout(this)),
      m_navColumn(new QWidget(this)),
      m_nav(new QVBoxLayout(m_navColumn)),
      m_pages(new QStackedWidget(this)),
      m_tabButtons(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("kvBackstage"));
  setAttribute(Qt::WA_StyledBackground);
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);

  m_navColumn->setObjectName(QStringLiteral("kvBackstageNav"));
  m_navColumn->setAttribute(Qt::WA_StyledBackground);
  m_navColumn->setMinimumWidth(kNavColumnWidth);
  m_navColumn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  m_nav->setContentsMargins(0, 12, 0, 12);
  m_nav->setSpacing(0);
  auto* back = new QToolButton(m_navColumn);
  back->setObjectName(QStringLiteral("btnBackstageRetour"));
  back->setIcon(QIcon::fromTheme(QStringLiteral("go-previous")));
  back->setIconSize(QSize(22, 22));
  back->setToolTip(QStringLiteral("Retour"));
  back->setFocusPolicy(Qt::NoFocus);
  auto* backRow = new QHBoxLayout;
  backRow->setContentsMargins(16, 0, 0, 14);
  backRow->addWidget(back);
  backRow->addStretch();
  m_nav->addLayout(backRow);

  m_pages->setObjectName(QStringLiteral("kvBackstageContent"));
  m_layout->addWidget(m_navColumn);
  // The stretch of 1 gives the page all the width that the fixed column leaves.
  m_layout->addWidget(m_pages, 1);

  m_tabButtons->setExclusive(true);
  connect(back, &QToolButton::clicked, this, [this] { emit CloseRequested(); });
}

QPushButton* TKVBackstageView::AddItem(const QString& text, const char* kind) {
  auto* button = new TKVTabButton<QPushButton>(text, m_navColumn);
  button->setProperty("kvBackstageItem", QString::fromLatin1(kind));
  button->setFlat(true);
  button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Unlike the ribbon's buttons, these can be reached with Tab, though a click still does not move
  // the focus to them.
  button->setFocusPolicy(Qt::TabFocus);
  button->setIconSize(QSize(20, 20));
  button->installEventFilter(this);
  m_nav->addWidget(button);
  return button;
}

QPushButton* TKVBackstageView::AddCommand(QAction* action, const QString& keyTip) {
  QPushButton* button = AddItem(action->text(), "command");
  button->setProperty(kKeyTipProperty, keyTip);
  button->setObjectName(QStringLiteral("btn") + action->objectName());
  // The button follows its action as a tool button would.
  auto follow = [button, action] {
    button->setText(action->text());
    button->setIcon(action->icon());
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());
    // Without a tooltip of its own an action reports its caption, which would only repeat the text
    // on the button, so that case shows none.
    button->setToolTip(action->toolTip() == action->iconText() ? QString() : action->toolTip());
  };
  follow();
  // With the button as context the connection ends when the button is destroyed, so `follow` never
  // runs on a dead one.
  connect(action, &QAction::changed, button, follow);
  // The view closes first, so that the command works on the window.
  connect(button, &QPushButton::clicked, this, [this, action] {
    emit CloseRequested();
    action->trigger();
  });
  return button;
}

QPushButton* TKVBackstageView::AddTab(const QString& name, const QString& caption, QWidget* page,
                                      const QString& keyTip) {
  QPushButton* button = AddItem(caption, "tab");
  button->setProperty(kKeyTipProperty, keyTip);
  button->setObjectName(QStringLiteral("tab") + name);
  button->setCheckable(true);
  m_tabButtons->addButton(button);
  page->setObjectName(name);
  m_tabs.insert(name, button);
  m_tabPages.insert(name, page);
  // The stack becomes the page's parent and deletes it with the view.
  m_pages->addWidget(page);
  connect(button, &QPushButton::toggled, this, [this, name, page](bool on) {
    // Switching tabs toggles two buttons, one off and one on. Ignoring the first gives a single
    // TabChanged per switch.
    if (!on) return;
    m_pages->setCurrentWidget(page);
    emit TabChanged(name);
  });
  // Opening the first tab emits TabChanged from within AddTab, so only a receiver connected before
  // that call hears it.
  if (m_tabs.size() == 1) button->setChecked(true);
  return button;
}

void TKVBackstageView::AddSeparator() {
  auto* line = new QFrame(m_navColumn);
  line->setProperty("kvBackstageSeparator", true);
  line->setFrameShape(QFrame::NoFrame);
  line->setFixedHeight(1);
  m_nav->addWidget(line);
}

void TKVBackstageView::AddStretch() { m_nav->addStretch(); }

void TKVBackstageView::ActivateTab(const QString& name) {
  // An unknown name does nothing, and a tab already open emits no TabChanged because its state
  // does not change.
  if (QPushButton* button = m_tabs.value(name)) button->setChecked(true);
}

QString TKVBackstageView::ActiveTab() const {
  const QAbstractButton* checked = m_tabButtons->checkedButton();
  return checked ? m_tabs.key(static_cast<QPushButton*>(const_cast<QAbstractButton*>(checked))) : QString();
}

QWidget* TKVBackstageView::Page(const QString& name) const { return m_tabPages.value(name); }

QWidget* TKVBackstageView::CurrentPage() const { return m_pages->currentWidget(); }

bool TKVBackstageView::eventFilter(QObject* watched, QEvent* event) {
  auto* item = qobject_cast<QPushButton*>(watched);
  if (event->type() != QEvent::KeyPress || !item) return QWidget::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  // Enter on the numeric keypad arrives with the keypad modifier, so that one is let through;
  // other combinations keep their usual meaning.
  if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
    return QWidget::eventFilter(watched, event);
  if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    // A push button does not by itself answer Return outside a dialog, so the click is made here.
    // A disabled item ignores it.
    item->click();
    return true;
  }
  const int step = key->key() == Qt::Key_Up ? -1 : key->key() == Qt::Key_Down ? 1 : 0;
  if (step == 0) return QWidget::eventFilter(watched, event);
  // Children come in the order they were created, which is the order added. The back button is a
  // QToolButton and so is not among them.
  const QList<QPushButton*> items = m_navColumn->findChildren<QPushButton*>();
  for (qsizetype i = items.indexOf(item) + step; i >= 0 && i < items.size(); i += step)
    if (items[i]->isVisible() && items[i]->isEnabled()) {
      items[i]->setFocus(Qt::TabFocusReason);
      break;
    }
  return true;
}

void TKVBackstageView::keyPressEvent(QKeyEvent* event) {
  // Escape is handled and goes no further; other keys take the base class's path.
  if (event->key() == Qt::Key_Escape) {
    GuardedCall([this] { emit CloseRequested(); });
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace Kvarn::Ui
