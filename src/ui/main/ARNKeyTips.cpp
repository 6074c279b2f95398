#include "ARNKeyTips.h"

#include "ARNGuard.h"
#include "ARNRibbon.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace Kvarn::inline Ui {
namespace {

QString TipOf(const QWidget* widget) { return widget->property(kKeyTipProperty).toString(); }

// The widgets of `area` that have a tip and show, in the order they were made.
QList<QWidget*> TippedIn(const QWidget* area) {
  QList<QWidget*> found;
  if (!area || !area->isVisible()) return found;
  for (QWidget* w : area->findChildren<QWidget*>())
    if (w->isVisible() && !TipOf(w).isEmpty()) found << w;
  return found;
}

bool IsLetter(const QString& text) { return text.size() == 1 && text[0].isLetter(); }

// The size a button draws its picture at, in its own pixels: a picture
// that has no size as large as the button's shows smaller. Taken at the
// button's own screen's ratio, not the largest of all the screens.
QSize PictureSize(const QAbstractButton& button) {
  if (button.icon().isNull()) return {};
  return button.icon().pixmap(button.iconSize(), button.devicePixelRatio()).deviceIndependentSize().toSize();
}

// Where a tip of `size` goes, in `target`: over or beside the command's own
// picture, never over a text (its own caption, a group's below it, a
// neighbour's).
QPoint TipCorner(const QWidget& target, const QSize& size) {
  const QRect area = target.rect();
  const int middle = (area.height() - size.height()) / 2;
  if (const auto* button = qobject_cast<const QToolButton*>(&target)) {
    const QString kind = button->property("kvRibbonButton").toString();
    // A small button's picture is at its left.
    if (kind == QLatin1String("small")) return QPoint(0, middle);
    if (kind == QLatin1String("large")) {
      const int left = (area.width() - size.width()) / 2;
      // The picture alone: under it, inside the button.
      if (button->toolButtonStyle() == Qt::ToolButtonIconOnly) return QPoint(left, area.bottom() - 1 - size.height());
      // The picture over the caption (at the top of the frame, as the
      // styles lay it out): on the picture's lower edge, above the
      // caption's first line.
      const int top = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button) + 1;
      const int pictureBottom = top + 2 + PictureSize(*button).height();
      const int captionArea = pictureBottom + 1;
      const int lines = int(button->text().count(u'\n')) + 1;
      const int captionTop =
          captionArea + std::max(0, (area.bottom() - captionArea - lines * button->fontMetrics().height()) / 2);
      return QPoint(left, std::max(top, std::min(pictureBottom - size.height() / 2, captionTop - 2 - size.height())));
    }
  }
  if (const auto* box = qobject_cast<const QAbstractButton*>(&target); box && (qobject_cast<const QCheckBox*>(box) || qobject_cast<const QRadioButton*>(box))) {
    // Beside the box: before it where its parent leaves the room, else
    // after its text.
    if (target.x() >= size.width() + 2) return QPoint(-size.width() - 2, middle);
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect text = box->style()->subElementRect(
        qobject_cast<const QCheckBox*>(box) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &option, box);
    return QPoint(text.left() + box->fontMetrics().size(Qt::TextShowMnemonic, box->text()).width() + 4, middle);
  }
  if (const auto* button = qobject_cast<const QPushButton*>(&target)) {
    // The picture (as large as it shows) leads the caption in the middle.
    const int picture = PictureSize(*button).width();
    const int gap = picture > 0 ? 4 : 0;
    const int textLeft =
        (area.width() - picture - gap - button->fontMetrics().size(Qt::TextShowMnemonic, button->text()).width()) / 2 +
        picture + gap;
    // Over the picture; without one, before the caption where it leaves
    // the room.
    if (picture > 0) return QPoint(std::max(0, textLeft - gap - picture / 2 - size.width() / 2), middle);
    if (textLeft - size.width() - 2 >= 2) return QPoint(textLeft - size.width() - 2, middle);
  }
  // A list: inside its top left corner, over its first entry's picture.
  if (qobject_cast<const QAbstractItemView*>(&target)) return QPoint(4, 4);
  // A tab, another button: under its middle, on its lower edge and below
  // its text's lowest line.
  const int textBottom = (area.height() + target.fontMetrics().height()) / 2;
  return QPoint((area.width() - size.width()) / 2, std::max(area.bottom() - size.height() / 2, textBottom + 1));
}

// -1 for Left and Up, 1 for Right and Down, else 0.
int ArrowStep(int key) {
  switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
      return -1;
    case Qt::Key_Right:
    case Qt::Key_Down:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

TKVKeyTips::TKVKeyTips(QWidget* window, TKVRibbon* ribbon, THooks hooks)
    : QObject(window), m_window(window), m_ribbon(ribbon), m_hooks(std::move(hooks)) {
  qApp->installEventFilter(this);
}

TKVKeyTips::~TKVKeyTips() { ClearLabels(); }

bool TKVKeyTips::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride &&
      type != QEvent::MouseButtonPress)
    return false;
  auto* receiver = qobject_cast<QWidget*>(watched);
  if (!receiver || receiver->window() != m_window || !m_window->isEnabled()) return false;
  if (type == QEvent::MouseButtonPress) {
    if (m_level != TLevel::None) End(false);
    m_altAlone = false;
    return false;
  }
  const auto* key = static_cast<QKeyEvent*>(event);
  // Only the focused widget's copy of a key counts: an event filter sees it
  // again each time it goes up to a parent.
  if (receiver != QApplication::focusWidget() && QApplication::focusWidget() &&
      QApplication::focusWidget()->window() == m_window && type != QEvent::ShortcutOverride)
    return false;
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  if (type == QEvent::KeyRelease) {
    if (key->key() == Qt::Key_Alt && m_altAlone && !key->isAutoRepeat()) {
      m_altAlone = false;
      GuardedCall([this] {
        if (m_level == TLevel::None)
          Show(TLevel::Ribbon);
        else
          End(true);
      });
    }
    return false;
  }
  if (type == QEvent::KeyPress && key->key() == Qt::Key_Alt) {
    m_altAlone = !key->isAutoRepeat() || m_altAlone;
    return false;
  }
  if (type == QEvent::KeyPress) m_altAlone = false;
  // Alt+F is the application button's, never a mnemonic of the page; the
  // keys the tips take are no shortcut of the window while they show.
  const bool fileKey = key->key() == Qt::Key_F && modifiers == Qt::AltModifier;
  if (type == QEvent::ShortcutOverride) {
    const bool tipsKey = m_level != TLevel::None && (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier);
    if (!fileKey && !tipsKey) return false;
    event->accept();
    return true;
  }
  bool taken = false;
  GuardedCall([&] { taken = KeyPress(key->key(), modifiers, key->text()); });
  return taken;
}

bool TKVKeyTips::KeyPress(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  if (key == Qt::Key_F && modifiers == Qt::AltModifier) {
    if (!m_return && m_level == TLevel::None) m_return = QApplication::focusWidget();
    End(false);
    m_hooks.OpenBackstage();
    Show(TLevel::Backstage);
    return true;
  }
  if (key == Qt::Key_F10 && modifiers == Qt::NoModifier) {
    if (m_level == TLevel::None)
      Show(TLevel::Ribbon);
    else
      End(true);
    return true;
  }
  const bool plain = modifiers == Qt::NoModifier;
  QWidget* focused = QApplication::focusWidget();
  const bool onCommand = focused && IsCommand(focused);
  if (m_level == TLevel::None) {
    // The focus among the ribbon's commands.
    if (!onCommand || !plain) return false;
    if (const int step = ArrowStep(key); step != 0) {
      MoveAmongCommands(focused, step);
      return true;
    }
    switch (key) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space:
        Choose(focused);
        return true;
      case Qt::Key_Escape:
        ReturnFocus();
        return true;
      default:
        return false;
    }
  }
  if (key == Qt::Key_Escape && plain) {
    Back();
    return true;
  }
  if (plain && (m_level == TLevel::Ribbon || m_level == TLevel::Tab)) {
    if (ArrowStep(key) != 0) {
      // Into the commands of the tab shown, the tips gone.
      const QList<QWidget*> commands = Commands();
      ClearLabels();
      m_tips.clear();
      m_level = TLevel::None;
      if (!commands.isEmpty()) commands.first()->setFocus(Qt::ShortcutFocusReason);
      return true;
    }
  }
  if ((plain || modifiers == Qt::ShiftModifier) && IsLetter(text)) {
    const QString letter = text.toUpper();
    for (const TTip& tip : m_tips)
      if (tip.Letter == letter) {
        if (tip.Target && tip.Target->isEnabled()) Choose(tip.Target);
        return true;
      }
    return true;  // no tip of that letter: nothing happens
  }
  // Any other key ends the tips and goes on its way.
  End(false);
  m_return = nullptr;
  return false;
}

void TKVKeyTips::Show(TLevel level) {
  if (m_level == TLevel::None && level == TLevel::Ribbon && !m_return) m_return = QApplication::focusWidget();
  ClearLabels();
  m_tips.clear();
  m_level = level;
  for (QWidget* target : Targets(level)) {
    const QString letter = TipOf(target).toUpper();
    m_tips.append({letter, target});
    m_targetsGone << connect(target, &QObject::destroyed, this, [this] { End(false); });
    auto* label = new QLabel(letter, m_window);
    label->setObjectName(QStringLiteral("keyTip") + target->objectName());
    label->setProperty("kvKeyTip", true);
    label->setEnabled(target->isEnabled());
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->adjustSize();
    label->resize(std::max(label->width(), label->height()), label->height());
    TKVBackstageView* backstage = m_hooks.Backstage();
    const QPoint corner = backstage && backstage->NavColumn()->isAncestorOf(target)
                              // In the column's left margin, before the item's picture.
                              ? QPoint(2 - target->x(), (target->height() - label->height()) / 2)
                              : TipCorner(*target, label->size());
    QPoint at = target->mapTo(m_window, corner);
    at.setX(std::clamp(at.x(), 0, std::max(0, m_window->width() - label->width())));
    at.setY(std::clamp(at.y(), 0, std::max(0, m_window->height() - label->height())));
    label->move(at);
    label->show();
    label->raise();
    m_labels << label;
  }
}

void TKVKeyTips::ClearLabels() {
  for (const QMetaObject::Connection& gone : std::exchange(m_targetsGone, {})) disconnect(gone);
  for (QLabel* label : std::exchange(m_labels, {})) delete label;
}

void TKVKeyTips::End(bool restoreFocus) {
  ClearLabels();
  m_tips.clear();
  m_level = TLevel::None;
  if (restoreFocus) ReturnFocus();
}

void TKVKeyTips::ReturnFocus() {
  QWidget* back = std::exchange(m_return, nullptr);
  if (back && back->isVisible() && back->isEnabled()) back->setFocus(Qt::OtherFocusReason);
}

void TKVKeyTips::Back() {
  switch (m_level) {
    case TLevel::Tab:
      Show(TLevel::Ribbon);
      break;
    case TLevel::Backstage:
      m_hooks.CloseBackstage();
      Show(TLevel::Ribbon);
      break;
    case TLevel::Page:
      if (TKVBackstageView* backstage = m_hooks.Backstage()) backstage->setFocus(Qt::OtherFocusReason);
      Show(TLevel::Backstage);
      break;
    default:
      End(true);
      break;
  }
}

void TKVKeyTips::Choose(QWidget* target) {
  TKVBackstageView* backstage = m_hooks.Backstage();
  if (target == m_ribbon->ApplicationButton()) {
    m_hooks.OpenBackstage();
    Show(TLevel::Backstage);
    return;
  }
  auto* button = qobject_cast<QAbstractButton*>(target);
  if (auto* tab = qobject_cast<QToolButton*>(target); tab && m_ribbon->TabButtons().contains(tab)) {
    tab->setChecked(true);
    Show(TLevel::Tab);
    return;
  }
  if (backstage && backstage->NavColumn()->isAncestorOf(target) && button && button->isCheckable()) {
    // A tab of the backstage view: its page, the focus on the first of it.
    button->setChecked(true);
    ClearLabels();
    if (QWidget* page = backstage->CurrentPage()) {
      const QList<QWidget*> inside = TippedIn(page);
      if (!inside.isEmpty())
        inside.first()->setFocus(Qt::ShortcutFocusReason);
      else
        button->setFocus(Qt::ShortcutFocusReason);
    }
    Show(TLevel::Page);
    return;
  }
  const bool inPage = backstage && backstage->CurrentPage() && backstage->CurrentPage()->isAncestorOf(target);
  End(false);
  if (inPage) {
    // The backstage view stays: a list takes the focus, a button is pressed.
    target->setFocus(Qt::ShortcutFocusReason);
    if (button) button->click();
    return;
  }
  // A command runs where the focus was: a command that moves it has the
  // last word.
  ReturnFocus();
  if (button) button->click();
}

QList<QWidget*> TKVKeyTips::Targets(TLevel level) const {
  QList<QWidget*> targets;
  TKVBackstageView* backstage = m_hooks.Backstage();
  switch (level) {
    case TLevel::Ribbon:
      targets << m_ribbon->ApplicationButton();
      for (QToolButton* tab : m_ribbon->TabButtons())
        if (tab->isVisible()) targets << tab;
      targets << Commands();
      break;
    case TLevel::Tab:
      targets = Commands();
      break;
    case TLevel::Backstage:
      if (backstage) targets = TippedIn(backstage->NavColumn());
      break;
    case TLevel::Page:
      if (backstage) targets = TippedIn(backstage->CurrentPage());
      break;
    case TLevel::None:
      break;
  }
  return targets;
}

QList<QWidget*> TKVKeyTips::Commands() const {
  QList<QWidget*> commands;
  QWidget* panel = m_ribbon->CurrentPanel();
  for (QWidget* w : TippedIn(panel))
    if (qobject_cast<QToolButton*>(w)) commands << w;
  // In the order they show: the groups are placed as their bars first show.
  const auto place = [panel](const QWidget* w) {
    const QPoint at = w->mapTo(panel, QPoint(0, 0));
    return std::pair(at.x(), at.y());
  };
  std::stable_sort(commands.begin(), commands.end(),
                   [&](const QWidget* a, const QWidget* b) { return place(a) < place(b); });
  return commands;
}

bool TKVKeyTips::IsCommand(const QWidget* widget) const {
  const QWidget* panel = m_ribbon->CurrentPanel();
  return panel && panel->isAncestorOf(widget) && qobject_cast<const QToolButton*>(widget);
}

void TKVKeyTips::MoveAmongCommands(QWidget* from, int step) {
  QList<QWidget*> commands;
  for (QWidget* w : Commands())
    if (w->isEnabled() || w == from) commands << w;
  const qsizetype at = commands.indexOf(from);
  if (at < 0) return;
  const qsizetype to = at + step;
  if (to >= 0 && to < commands.size()) commands[to]->setFocus(Qt::ShortcutFocusReason);
}

}  // namespace Kvarn::Ui
