/*
 * Turns a label's option, its required flag and its design look into visibility, enabled state,
 * colour and font style. The option and required setters store their value and call UpdateVisual,
 * which picks a case from EffectiveOption and sends a colour and styles through ApplyLook and
 * SetFontColor to ApplyControlLook, where the colours become a style sheet. TakeDesign records the
 * look that the normal case goes back to, so it has to run before UpdateVisual.
 */
#include "KVCtrlLabels.h"

#include "VeskDebug.h"

#include <QApplication>
#include <QPalette>

VESK_REGISTER_UNIT(CtrlCustomLabels, "KV.PX.Ctrl.dxCustomLabels", "KV.PX.Ctrl.dxCustomLabels")
VESK_REGISTER_UNIT(CtrlLabels, "KV.PX.Ctrl.dxLabels", "KV.PX.Ctrl.dxLabels")

namespace Kvarn::inline Ui {

QColor SysWindowColor() { return QApplication::palette().color(QPalette::Base); }
QColor SysWindowTextColor() { return QApplication::palette().color(QPalette::Text); }
QColor SysButtonFaceColor() { return QApplication::palette().color(QPalette::Button); }
QColor SysHotLightColor() { return QApplication::palette().color(QPalette::Link); }
QColor SysInactiveCaptionColor() { return QApplication::palette().color(QPalette::PlaceholderText); }

namespace {

// The palette's placeholder colour is translucent: the sheet keeps it so.
QString CssColor(const QColor& c) {
  if (c.alpha() == 255) return c.name();
  // Alpha is written as an integer from 0 to 255: black at alpha 128 gives "rgba(0, 0, 0, 128)".
  return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

}  // namespace

void ApplyControlLook(QWidget* widget, const char* className, const TKVControlLook& look) {
  // The widget's own style sheet wins over the skin's, which colours every
  // widget; an empty one gives the skin back.
  QString rules;
  if (look.font.isValid()) rules += QStringLiteral("color: %1; ").arg(CssColor(look.font));
  if (look.background.isValid()) rules += QStringLiteral("background-color: %1; ").arg(CssColor(look.background));
  if (look.border == TKVControlLook::bThreeD)
    rules += QStringLiteral("border: 1px solid #7b8a95; border-top-color: #5b6770; border-radius: 2px; padding: 1px 2px; ");
  else if (look.border == TKVControlLook::bFlat)
    rules += QStringLiteral("border: 1px solid #d3d9de; border-radius: 2px; padding: 1px 2px; ");
  // The class name is the selector, which keeps the rules off child widgets of other classes. A
  // red font alone on a QLabel gives "QLabel { color: #ff0000; }".
  const QString sheet = rules.isEmpty() ? QString() : QString::fromLatin1(className) + QStringLiteral(" { ") + rules + u'}';
  // Qt restyles a widget each time its sheet is set, so an unchanged sheet is skipped.
  if (widget->styleSheet() != sheet) widget->setStyleSheet(sheet);
}

TKVdxCustomLabel::TKVdxCustomLabel(QWidget* parent) : QLabel(parent), TKVFormCtrlOptions(this) { TakeDesign(); }

TKVdxCustomLabel::~TKVdxCustomLabel() = default;

void TKVdxCustomLabel::TakeDesign() {
  // A label without a palette of its own records an invalid colour; ApplyControlLook writes no
  // rule for it.
  m_OrigFgColor = testAttribute(Qt::WA_SetPalette) ? palette().color(foregroundRole()) : QColor();
  m_OrigBgColor = testAttribute(Qt::WA_SetPalette) && autoFillBackground() ? palette().color(backgroundRole()) : QColor();
  m_OrigFontStyles = TKVFontStyles::Of(font());
  m_FontColor = m_OrigFgColor;
}

void TKVdxCustomLabel::Loaded() {
  TakeDesign();
  UpdateVisual();
}

void TKVdxCustomLabel::SetControlOptionByAssociate(TKVControlOption value) {
  if (value == FControlOptionByAssociate) return;
  FControlOptionByAssociate = value;
  UpdateVisual();
}

void TKVdxCustomLabel::SetRequired(bool value) {
  if (value == FRequired) return;
  FRequired = value;
  UpdateVisual();
}

void TKVdxCustomLabel::SetFontColor(const QColor& value) {
  m_FontColor = value;
  // The sheet is replaced as a whole, so the design background has to be passed again with each
  // font colour.
  ApplyControlLook(this, "QLabel", {m_FontColor, m_OrigBgColor});
}

void TKVdxCustomLabel::ApplyLook(const QColor& fontColor, const TKVFontStyles& styles) {
  QFont f = font();
  styles.ApplyTo(f);
  if (f != font()) setFont(f);
  SetFontColor(fontColor);
}

TKVControlOption TKVdxCustomLabel::EffectiveOption() const {
  // The edit's option wins outright; the label's own options, its ancestors' and the rule count
  // only while it is undefined.
  if (FControlOptionByAssociate != TKVControlOption::coUndefined) return FControlOptionByAssociate;
  return ResolveControlOption(FControlOptions, FControlOptionByAncestors, RuleOption());
}

void TKVdxCustomLabel::UpdateVisual() {
  using enum TKVControlOption;
  const TKVFontStyles plain;
  switch (EffectiveOption()) {
    case coInexistant:
    case coDeleted:
    case coHidden:
      // Colour and font stay as they were; the visible cases below set visibility, enabled state
      // and look afresh.
      setVisible(false);
      break;
    case coNormal:
      setVisible(true);
      setEnabled(true);
      // Only the normal case shows the required red; the other visible cases override it with
      // their own colour.
      ApplyLook(FRequired ? QColor(255, 0, 0) : m_OrigFgColor, m_OrigFontStyles);
      break;
    case coFreezed:
      setVisible(true);
      setEnabled(true);
      ApplyLook(SysInactiveCaptionColor(), plain);
      break;
    case coNotUsed:
      setVisible(true);
      setEnabled(false);
      ApplyLook(SysWindowTextColor(), plain);
      break;
    case coPrescribed:
    case coComputed:
      setVisible(true);
      setEnabled(true);
      ApplyLook(SysHotLightColor(), plain);
      break;
    default:
      break;
  }
}

}  // namespace Kvarn::Ui
