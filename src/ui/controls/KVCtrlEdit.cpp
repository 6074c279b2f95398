/*
 * Implements a text edit and a number edit whose look, openness to typing and shown content follow
 * one resolved option, and which can keep their content in an XML node. A change of text runs
 * DoChange, which refreshes the label's required signal, saves to the node and tells the
 * listeners; a change of the node runs OnNodeChanged, which reads the node and shows it again.
 * Boolean members raised for the length of a scope (loading, resync, saving, changing state,
 * leaving) keep these two directions from feeding each other. The number edit holds its value in
 * FValue in one unit, converts it when SI display is on, and reads the text again only after an
 * edit. Typed, pasted, dropped and composed characters pass one at a time through the same filter.
 */
#include "KVCtrlEdit.h"

#include "KVGavLib.h"
#include "VelorCaptions.h"
#include "VeskAppCustom.h"
#include "VeskDebug.h"
#include "VeskDialogs.h"
#include "VeskDisplayFormat.h"
#include "VeskException.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>

VESK_REGISTER_UNIT(CtrlEdit, "KV.PX.Ctrl.dxEdit", "KV.PX.Ctrl.dxEdit")

namespace Kvarn::inline Ui {
namespace {

// A style of the control parameters; while the control units are not
// started, the same style made from the palette.
TKVCtrlStyle ControlStyle(TKVControlStyle style) {
  // The style is returned by value because in the fallback it belongs to a temporary that dies
  // with the return statement. Building that temporary needs a QApplication, as it takes its
  // colours from the palette.
  if (GAVControlParametersExist()) return GAVControlParameters().Style(style);
  return TKVGAVControlParameters().Style(style);
}

TKVControlLook LookOfStyle(TKVControlStyle style, TKVControlLook::TBorder border) {
  // The window colours passed here are only defaults, for a style that has no colour of its own
  // assigned.
  const TKVCtrlStyle s = ControlStyle(style);
  return {s.GetFontColor(SysWindowTextColor()), s.GetBackColor(SysWindowColor()), border};
}

// Sets a flag for the life of the guard and gives its former value back.
class TFlag {
public:
  // The former value is kept rather than assumed false, so guards nest: when SetIPValue2 runs
  // during a load, its guard ends with m_bIsLoading still true for the outer one. The flag must
  // outlive the guard.
  explicit TFlag(bool& flag, bool value = true) : m_flag(flag), m_old(flag) { m_flag = value; }
  ~TFlag() { m_flag = m_old; }
  TFlag(const TFlag&) = delete;
  TFlag& operator=(const TFlag&) = delete;

private:
  bool& m_flag;
  bool m_old;
};

QChar DecimalSeparator() {
  // The locale gives a string; only its first character is kept, since the typing rules compare
  // single characters.
  const QString point = QLocale().decimalPoint();
  return point.isEmpty() ? QChar(u'.') : point[0];
}

// Two values the same within the default tolerance of the run-time
// library's comparison of reals.
bool SameValue(double a, double b) {
  // The tolerance is 1e-12 of the smaller magnitude, but at least 1e-12. For 1000 and
  // 1000.0000000005 it is 1e-9, above the difference of 5e-10, so they are the same; near zero, 0
  // and 1e-13 are the same too. A NaN equals nothing.
  const double epsilon = std::max(std::min(std::fabs(a), std::fabs(b)) * 1e-12, 1e-12);
  return std::fabs(a - b) <= epsilon;
}

// What an option makes of an edit whatever its look: shown, enabled, open to
// typing. False when the option hides the edit, which then takes no look.
bool ApplyOptionState(QLineEdit* edit, TKVControlOption option) {
  using enum TKVControlOption;
  switch (option) {
    case coNormal:
      edit->setVisible(true);
      edit->setEnabled(true);
      edit->setReadOnly(false);
      return true;
    // Read-only but still enabled, so the user can select and copy the value; a control that is
    // not used is disabled as well.
    case coFreezed:
    case coPrescribed:
    case coToBeCompute:
    case coComputed:
      edit->setVisible(true);
      edit->setEnabled(true);
      edit->setReadOnly(true);
      return true;
    case coNotUsed:
      edit->setVisible(true);
      edit->setEnabled(false);
      edit->setReadOnly(true);
      return true;
    case coInexistant:
    case coDeleted:
    case coHidden:
      // Only the visibility changes. The enabled and read-only states stay as they were until an
      // option that shows the edit sets all three again.
      edit->setVisible(false);
      return false;
    // An undefined or error option leaves the widget untouched, and the caller applies no look.
    default:
      return false;
  }
}

}  // namespace

QString EditNumberStateText(TKVEditNumberState state) {
  switch (state) {
    case TKVEditNumberState::ensNotANumber:
      return QStringLiteral("NAN");
    case TKVEditNumberState::ensNotAvailable:
      return QStringLiteral("N/D");
    case TKVEditNumberState::ensMissingInfoToCalculate:
      return QStringLiteral("-?\?-");
    case TKVEditNumberState::ensWillBeCalculateLater:
      return QStringLiteral("(auto)");
    case TKVEditNumberState::ensNotUsed:
      return QStringLiteral("--");
    // Number edition has no fixed text: DisplayValue shows the number itself in that state.
    default:
      return {};
  }
}

// --- TKVdxEdit ---------------------------------------------------------------

TKVdxEdit::TKVdxEdit(QWidget* parent) : QLineEdit(parent), TKVFormCtrlOptions(this) {
  // actions() returns its list by value, so removing entries does not disturb the loop.
  for (QAction* a : actions()) removeAction(a);
  TakeDesign();
  // textChanged also fires for setText, so a text set by the program takes the same path as typing
  // unless m_bChangeDetached is raised.
  connect(this, &QLineEdit::textChanged, this, [this] {
    if (!m_bChangeDetached) DoChange();
  });
}

TKVdxEdit::~TKVdxEdit() {
  // The node may outlive the edit: it must not call back into it.
  m_bChangeDetached = true;
  // Clears the callback held by the node and drops both references.
  ReleaseNodes();
}

void TKVdxEdit::TakeDesign() {
  // An invalid colour records that no palette was set on this widget itself, as opposed to one
  // inherited from its parent.
  m_OrigFgColor = testAttribute(Qt::WA_SetPalette) ? palette().color(foregroundRole()) : QColor();
  m_OrigBgColor = testAttribute(Qt::WA_SetPalette) ? palette().color(backgroundRole()) : QColor();
  m_OrigFontStyles = TKVFontStyles::Of(font());
}

void TKVdxEdit::Loaded() {
  // The design is taken again because properties may have been set since the constructor ran. It
  // must come before UpdateVisual, which changes the font and the colours: taken afterwards, the
  // applied look would pass for the design.
  TakeDesign();
  // ResolveControlOption does not give coUndefined, so this value forces the next UpdateVisual
  // past its "nothing changed" test. Other methods use the same device.
  m_ControlOption = TKVControlOption::coUndefined;
  UpdateVisual();
}

int TKVdxEdit::ApplicationEventBits() const {
  // Bit n stands for event n: project changed is 1, simulation data 2, measure data 4, so project
  // and measure together give 5.
  int bits = 0;
  for (auto e : {TKVApplicationEvent::aeProjectChanged, TKVApplicationEvent::aeSimDataChanged,
                 TKVApplicationEvent::aeMeasureDataChanged})
    if (FApplicationEvents.Contains(e)) bits |= 1 << int(e);
  return bits;
}

void TKVdxEdit::SetApplicationEventBits(int bits) {
  // Replaces the whole set; bits that match no event are dropped, so 13 gives the same set as 5.
  TKVApplicationEvents events;
  for (auto e : {TKVApplicationEvent::aeProjectChanged, TKVApplicationEvent::aeSimDataChanged,
                 TKVApplicationEvent::aeMeasureDataChanged})
    if (bits & (1 << int(e))) events.Include(e);
  FApplicationEvents = events;
}

TKVControlOption TKVdxEdit::EffectiveOption(TKVControlOptions ignore) const {
  // `ignore` leaves options out of the choice; the number edit uses it to find what lies beneath a
  // freeze.
  return ResolveControlOption(FControlOptions, FControlOptionByAncestors, RuleOption(), ignore);
}

void TKVdxEdit::ApplyLook(const TKVControlLook& look, const TKVFontStyles& styles) {
  QFont f = font();
  styles.ApplyTo(f);
  // The font is set only when the styles really alter it, which spares a font change on each
  // refresh.
  if (f != font()) setFont(f);
  ApplyControlLook(this, "QLineEdit", look);
}

void TKVdxEdit::UpdateVisual() {
  using enum TKVControlOption;
  const TKVControlOption option = EffectiveOption();
  // A frozen edit goes on even when its option is the same, so its look and content are applied
  // again on each call.
  if (option == m_ControlOption && option != coFreezed) return;
  m_ControlOption = option;
  if (FAssociate) {
    RefreshRequiredSignal();
    FAssociate->SetControlOptionByAssociate(option);
  }
  const TKVFontStyles plain;
  if (ApplyOptionState(this, option)) {
    switch (option) {
      case coNormal:
        ApplyLook({m_OrigFgColor, SysWindowColor(), TKVControlLook::bThreeD}, m_OrigFontStyles);
        RefreshRequiredSignal();
        break;
      case coFreezed:
        ApplyLook({SysInactiveCaptionColor(), SysWindowColor(), TKVControlLook::bFlat}, plain);
        break;
      case coNotUsed:
        ApplyLook({SysWindowTextColor(), SysButtonFaceColor(), TKVControlLook::bFlat}, plain);
        break;
      default:  // prescribed, to be computed, computed
        ApplyLook({SysHotLightColor(), SysWindowColor(), TKVControlLook::bFlat}, plain);
        break;
    }
  }
  // With this flag up DoChange stops after the required signal. Blanking the text of an edit that
  // is not used is therefore neither saved over the node's value nor announced, and XMLResync can
  // bring that value back when the option changes.
  const TFlag changing(m_bChangingState);
  if (option == coNotUsed)
    setText(QString());
  else
    XMLResync();
}

void TKVdxEdit::Init() { setText(FDefaultValue); }

void TKVdxEdit::AssignText(const QString& value) {
  setText(value);
  // setText emits nothing when the text is the same, so the signal is refreshed here in any case.
  RefreshRequiredSignal();
}

void TKVdxEdit::SetAssociate(TKVdxLabel* value) {
  FAssociate = value;
  if (value) RefreshRequiredSignal();
}

void TKVdxEdit::SetRequired(bool value) {
  FRequired = value;
  if (!FAssociate) return;
  // Goes through the whole change path, so a linked edit with auto-save may also save and announce
  // its present text.
  if (value)
    DoChange();
  else
    FAssociate->SetFontColor(SysWindowTextColor());
}

void TKVdxEdit::SetSignalRequiredColor(const QColor& value) {
  FSignalRequiredColor = value;
  RefreshRequiredSignal();
}

void TKVdxEdit::RefreshRequiredSignal() {
  if (!FAssociate || !FRequired) return;
  update();
  // For a plain text edit only an empty text counts as missing.
  FAssociate->SetRequired(text().isEmpty());
}

void TKVdxEdit::DoChange() {
  // Comes before the tests below, so the label stays right even for changes that are neither saved
  // nor announced.
  RefreshRequiredSignal();
  if (m_bChangingState) return;
  // The save comes before the notifications, so listeners find the node up to date. It is skipped
  // while loading or resyncing, when the text has just come from the node.
  if (FAutoSave && !m_bIsLoading && !m_bIsResync) XMLSave();
  emit Changed();
  if (GAVControlParametersExist()) GAVControlParameters().HandleEvents(this, FApplicationEvents);
}

void TKVdxEdit::SetTextQuietly(const QString& value) {
  // Turns off only the edit's own handler: other receivers of textChanged still hear the change,
  // and the required signal is not refreshed.
  const TFlag detached(m_bChangeDetached);
  setText(value);
}

void TKVdxEdit::keyPressEvent(QKeyEvent* event) {
  if (FUpperCase && !event->text().isEmpty() && event->text()[0].isLower()) {
    QKeyEvent upper(event->type(), event->key(), event->modifiers(), event->text().toUpper(), event->isAutoRepeat(),
                    ushort(event->count()));
    QLineEdit::keyPressEvent(&upper);
    // The base class handled a copy of the event, so its answer is carried back; Qt decides from
    // the original whether to offer the key to the parent.
    event->setAccepted(upper.isAccepted());
    return;
  }
  QLineEdit::keyPressEvent(event);
}

bool TKVdxEdit::FocusMovesWithinWindow(const QFocusEvent* event) {
  // A menu that opens or another window that takes over leaves the focus
  // where it was: the edit is neither left nor entered.
  return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

void TKVdxEdit::focusInEvent(QFocusEvent* event) {
  const bool entered = FocusMovesWithinWindow(event);
  // Taken before OnEnter runs. The number edit compares it on leaving to know whether the text has
  // to be reformatted.
  if (entered) m_TextAtEnter = text();
  QLineEdit::focusInEvent(event);
  if (entered && OnEnter) OnEnter(this);
}

void TKVdxEdit::focusOutEvent(QFocusEvent* event) {
  // OnExit comes last; the number edit reformats before calling this method, so the handler sees
  // the final text.
  QLineEdit::focusOutEvent(event);
  if (FocusMovesWithinWindow(event) && OnExit) OnExit(this);
}

// --- XML link ------------------------------------------------------------------

void TKVdxEdit::ReleaseNodes() {
  for (IKVXMLLinkNodePtr* node : {&FXMLNode, &FXMLNodeCompanion}) {
    // Clears the slot recorded at registration and not the one AlternateMode() gives now, since
    // the mode may have changed meanwhile.
    if (*node && (*node)->IsElementShell()) (*node)->SetChangeCallback(m_bRegisteredAlternate, {});
    node->reset();
  }
}

void TKVdxEdit::SetXMLNode(IKVXMLLinkNodePtr value) {
  // Drops the companion node as well, so a companion has to be given after the main node.
  ReleaseNodes();
  FXMLNode = std::move(value);
  if (FXMLNode && FXMLNode->IsElementShell()) {
    m_bRegisteredAlternate = AlternateMode();
    // The callback is a copyable function that may be held elsewhere when the edit dies; the
    // guarded pointer turns a late call into nothing.
    FXMLNode->SetChangeCallback(m_bRegisteredAlternate, [self = QPointer<TKVdxEdit>(this)] {
      if (self) self->OnNodeChanged();
    });
    // Runs before the load, so the bounds are in place when the value arrives.
    NodeAttached(*FXMLNode);
  }
  XMLLoad();
}

bool TKVdxEdit::XMLLoad() {
  // A load started from within a load is refused.
  if (m_bIsLoading) return false;
  const TFlag loading(m_bIsLoading);
  const bool result = XMLResync();
  // Called even when the text did not change, so listeners learn of the new node. The loading flag
  // is still up, hence nothing is written back.
  if (FXMLNode) DoChange();
  return result;
}

bool TKVdxEdit::XMLResync() {
  if (!FXMLNode) return false;
  IKVXMLLinkNode& node = *FXMLNode;
  const bool empty = (node.IsElementShell() && node.IsTextElement()) || node.XML().endsWith(QStringLiteral("/>"));
  if (empty) XMLSave();
  // Raised after the save above: XMLSave detaches the node's callbacks during a resync, and here
  // the controls that follow the node should hear of the content just written. The edit itself
  // ignores that call through m_bIsSaving.
  const TFlag resync(m_bIsResync);
  ResyncFromNode(node);
  return true;
}

void TKVdxEdit::ResyncFromNode(IKVXMLLinkNode& node) {
  if (!node.IsElementShell())
    setText(node.NodeValue());
  else
    setText(node.LastOption() == TKVControlOption::coNotUsed ? QString() : node.Text());
}

bool TKVdxEdit::XMLSave() {
  if (SaveRefused() || !FXMLNode) return false;
  IKVXMLLinkNode& node = *FXMLNode;
  // While the node's own value is shown, writing it back must not call the
  // controls that follow it.
  std::optional<std::pair<IKVXMLLinkNode::TChangeCallback, IKVXMLLinkNode::TChangeCallback>> detached;
  if (m_bIsResync && node.IsElementShell()) {
    // Both callbacks are copied before the slots are emptied, so that the guard below can put them
    // back.
    detached.emplace(node.ChangeCallback(false), node.ChangeCallback(true));
    node.SetChangeCallback(false, {});
    node.SetChangeCallback(true, {});
  }
  // A guard rather than plain statements, because the save may throw when it is refused; the
  // followers would otherwise stay cut off from the node.
  const auto restore = qScopeGuard([&] {
    if (detached) {
      node.SetChangeCallback(false, detached->first);
      node.SetChangeCallback(true, detached->second);
    }
  });
  // Makes OnNodeChanged ignore the change that this very save causes.
  const TFlag saving(m_bIsSaving);
  return SaveToNode(node);
}

bool TKVdxEdit::SaveToNode(IKVXMLLinkNode& node) {
  // Only the text is written: the 0 given as number is not used with svText.
  return SaveValueToXMLNode(0, 2, node, m_bIsLoading, 0, text(), svText, FXMLNodeCompanion.get());
}

void TKVdxEdit::OnNodeChanged() {
  if (m_bIsSaving) return;
  // While this is up the number edit takes the node's value as it is, without forcing it between
  // the bounds.
  const TFlag changed(m_bIsXMLChanged);
  XMLResync();
  UpdateVisual();
}

// --- TKVdxEditNumber -------------------------------------------------------------

TKVdxEditNumber::TKVdxEditNumber(QWidget* parent) : TKVdxEdit(parent) {}

void TKVdxEditNumber::SetDecimals(int value) {
  // Overwrites the IP and SI counts too, so a count that differs for one unit must be set after
  // this one. Values outside 0 to 18 are brought to the nearest limit.
  FDecimals = std::clamp(value, 0, 18);
  SetDecimalsIP(FDecimals);
  SetDecimalsSI(FDecimals);
  // One zero per decimal, "000" for 3, to be appended to the number format in DisplayValue.
  DecimalString = QString(FDecimals, u'0');
}

void TKVdxEditNumber::SetDecimalsIP(int value) {
  FDecimalsIP = std::clamp(value, 0, 18);
  DecimalStringIP = QString(FDecimalsIP, u'0');
}

void TKVdxEditNumber::SetDecimalsSI(int value) {
  FDecimalsSI = std::clamp(value, 0, 18);
  DecimalStringSI = QString(FDecimalsSI, u'0');
}

// Worked out on demand so that FMinValue keeps what was given: with positive-only on, a minimum of
// -5 counts as 0 and one of 2 stays 2.
double TKVdxEditNumber::LowerBound() const { return FPositiveOnly ? std::max(FMinValue, 0.0) : FMinValue; }

// The maximum is applied last and wins if the bounds cross: 7 between a minimum of 10 and a
// maximum of 5 gives 5.
double TKVdxEditNumber::Bounded(double v) const { return std::min(std::max(v, LowerBound()), FMaxValue); }

double TKVdxEditNumber::ToDisplayed(double ip) const {
  // The inverse of the conversion in Value(). With a factor of 1.8 and an offset of 32, 212 is
  // shown as 100. The factor must not be zero.
  return FDisplaySIUnit ? (ip - FUnitOffsetSIConversion) / FUnitSIConversion : ip;
}

void TKVdxEditNumber::DisplayValue(bool notify, double value) {
  // The guards sit in optionals so that they exist only for a quiet display, yet last until the
  // function ends. `value` is expected in the displayed unit already.
  std::optional<TFlag> detached;
  std::optional<TFlag> changing;
  if (!notify) {
    detached.emplace(m_bChangeDetached);
    changing.emplace(m_bChangingState);
  }
  const double rounded = Kvarn::Framework::VeskRoundHalfAway(value, DisplayedDecimals());
  const QString number = FFormatValue ? Kvarn::Framework::VeskFormatFloat(QStringLiteral(",#0.") + DisplayedDecimalString(), rounded)
                                      : Kvarn::Framework::VeskFormatFloat(u"####0", rounded);
  QString shown;
  switch (FState) {
    case TKVEditNumberState::ensNumberEdition:
      shown = number;
      break;
    case TKVEditNumberState::ensWillBeCalculateLater: {
      // Once the project has simulation data the number replaces "(auto)", although the state
      // stays the same.
      const bool simData = GAVControlParametersExist() && GAVControlParameters().FXMLProjet &&
                           GAVControlParameters().FXMLProjet->SimDataAvailable();
      shown = simData ? number : EditNumberStateText(FState);
      break;
    }
    default:
      shown = EditNumberStateText(FState);
      break;
  }
  setText(shown);
  // A quiet display does not reach DoChange, so the signal is refreshed here.
  RefreshRequiredSignal();
}

double TKVdxEditNumber::Value() {
  double v = 0;
  if (FState == TKVEditNumberState::ensNumberEdition) {
    v = ParseLocaleFloat(text());
    if (FDisplaySIUnit) {
      // With a factor of 1.8 and an offset of 32, a typed 20 becomes 68.
      const double ip = v * FUnitSIConversion + FUnitOffsetSIConversion;
      // The text was only converted for display, not typed, so the result is handed back without
      // being stored: FValue keeps its precision, which the rounded text has lost.
      if (!bModifiedWhileInSI) return ip;
      v = ip;
    }
  }
  v = Kvarn::Framework::VeskRoundHalfAway(Bounded(v), DisplayedDecimals());
  // FValue now agrees with the text, so the marks are cleared and IPValue() reads no text until
  // the next edit.
  FValue = v;
  bModified = false;
  bModifiedWhileInSI = false;
  return v;
}

double TKVdxEditNumber::IPValue() {
  // The text is read only after an edit. Otherwise FValue is used, which may hold more decimals
  // than are shown; the rounding below applies to the result and not to FValue.
  if (bModified) Value();
  return Kvarn::Framework::VeskRoundHalfAway(FValue, FDecimalsIP);
}

void TKVdxEditNumber::SetIPValue(double value) {
  if (value == FValue) return;
  // Set before the display, because the change of text may save at once and that save reads FValue
  // through IPValue().
  FValue = m_bIsXMLChanged ? value : Bounded(value);
  setModified(false);
  DisplayValue(true, ToDisplayed(FValue));
  // Two values can round to the same text, 1.231 and 1.232 at two decimals for instance; no change
  // event comes then, so the save is made here.
  if (FAutoSave && !m_bIsLoading && !m_bIsResync) XMLSave();
}

void TKVdxEditNumber::SetIPValue2(double value) {
  // The value is shown and announced as usual, but the loading flag keeps it from being saved.
  const TFlag loading(m_bIsLoading);
  SetIPValue(value);
}

void TKVdxEditNumber::SetValue(double value) {
  FValue = m_bIsXMLChanged ? value : Bounded(value);
  // Unlike SetIPValue, an equal value is displayed again, and during a load or resync only FValue
  // changes.
  if (!m_bIsLoading && !m_bIsResync) DisplayValue(true, ToDisplayed(FValue));
}

void TKVdxEditNumber::SetMinValue(double value) {
  FMinValue = value;
  if (FPositiveOnly) FMinimum = std::max(value, 0.0);
  // A value now below the bound is moved onto it. In a state that shows a fixed text instead of a
  // number, only FValue changes.
  if (FValue < value) {
    FValue = value;
    if (FState == TKVEditNumberState::ensNumberEdition) Reformat(true);
  }
}

void TKVdxEditNumber::SetMaxValue(double value) {
  FMaxValue = value;
  if (FValue > value) {
    FValue = value;
    if (FState == TKVEditNumberState::ensNumberEdition) Reformat(true);
  }
}

void TKVdxEditNumber::SetPositiveOnly(bool value) {
  FPositiveOnly = value;
  // FMinimum is what TypeChar consults, so from here on a minus sign is refused. The value already
  // held is not touched.
  if (value) FMinimum = std::max(FMinValue, 0.0);
}

void TKVdxEditNumber::Reformat(bool notify) {
  if (FState != TKVEditNumberState::ensNumberEdition) return;
  // A text that was edited is read again here: "150" with a maximum of 100 comes back as 100.
  if (!text().trimmed().isEmpty()) {
    // Displaying rounds to the displayed decimals: a text with more of them
    // is shown rounded at once.
    DisplayValue(notify, ToDisplayed(Bounded(IPValue())));
    return;
  }
  // An empty edit gets the lowest value allowed that is not negative: 0 for a minimum of -5, 2 for
  // a minimum of 2.
  const double lowest = std::max(LowerBound(), 0.0);
  // Displayed first because SetIPValue returns at once when FValue is that value already, which
  // would leave the edit blank.
  DisplayValue(notify, ToDisplayed(lowest));
  SetIPValue(lowest);
}

void TKVdxEditNumber::SetState(TKVEditNumberState value) {
  if (value == FState) return;
  // Set before the calls below, as both Reformat and DisplayValue choose what to do from the
  // state.
  FState = value;
  if (value == TKVEditNumberState::ensNumberEdition) Reformat(false);
  // Quiet, since a placeholder such as "--" is not a value to save or announce.
  DisplayValue(false, ToDisplayed(FValue));
}

void TKVdxEditNumber::SetDisplaySIUnit(bool value) {
  if (value == FDisplaySIUnit) return;
  bool allow = true;
  // The handler can veto the change by setting `allow` to false; nothing has been altered at that
  // point.
  if (OnUnitChanging) OnUnitChanging(this, value, allow);
  if (!allow) return;
  // Read before the unit flips, because Value() interprets the text in the current unit. With a
  // factor of 1.8 and an offset of 32, "68" is read as 68 and then shown as 20; flipped first, it
  // would be converted as if it were SI.
  const double ip = IPValue();
  const TFlag changing(bChangingUnit);
  FDisplaySIUnit = value;
  bModifiedWhileInSI = false;
  DisplayValue(true, ToDisplayed(ip));
  if (FAssociateUnit) FAssociateUnit->setText(value ? FUnitSI : FUnitIP);
}

double TKVdxEditNumber::DefModifiedValue() const {
  // The default held by a linked shell takes precedence over the edit's own.
  return FXMLNode && FXMLNode->IsElementShell() ? FXMLNode->DefModifiedValue() : FDefModifiedValue;
}

void TKVdxEditNumber::SetDefModifiedValue(double value) {
  FDefModifiedValue = value;
  // A value the user has modified no longer follows the default; the new default is only
  // remembered.
  if (FDefModified) return;
  SetIPValue(value);
  m_ControlOption = TKVControlOption::coUndefined;
  UpdateVisual();
}

void TKVdxEditNumber::Init() {
  if (FShowModified)
    SetDefModifiedValue(FDefaultValue);
  else
    SetIPValue(FDefaultValue);
  // SetIPValue shows nothing when the default is the value already held, so a blank edit gets its
  // number here.
  Reformat(true);
}

// Separates the look, taken from the option, from the content, taken from the option beneath a
// freeze. Unlike the base version it does not read the node, which is what lets ResyncFromNode
// finish by calling it.
void TKVdxEditNumber::UpdateVisual() {
  using enum TKVControlOption;
  const TKVControlOption option = EffectiveOption();
  // A frozen edit whose value is still to be computed looks frozen but shows "(auto)".
  const TKVControlOption underlying = option == coFreezed ? EffectiveOption({coFreezed}) : option;
  // A freeze always passes, as the option beneath it may have changed. So does a reload when
  // modifications are shown, as the node may have changed the modified mark without changing the
  // option.
  if (option == m_ControlOption && option != coFreezed && (!FShowModified || !m_bReloaded)) return;
  m_bReloaded = false;
  m_ControlOption = option;
  RefreshRequiredSignal();
  if (FAssociate) FAssociate->SetControlOptionByAssociate(option);
  if (FAssociateUnit) FAssociateUnit->SetControlOptionByAssociate(option);
  const TKVFontStyles plain;
  auto applyStyle = [&](TKVControlStyle style, TKVControlLook::TBorder border, const TKVFontStyles& base) {
    // Starts from `base` and lets the style override only the font traits it has assigned.
    TKVFontStyles styles = base;
    const TKVCtrlStyle s = ControlStyle(style);
    styles.bold = s.GetFontStyleBold(styles.bold);
    styles.italic = s.GetFontStyleItalic(styles.italic);
    styles.underline = s.GetFontStyleUnderline(styles.underline);
    ApplyLook(LookOfStyle(style, border), styles);
  };
  if (ApplyOptionState(this, option)) {
    switch (option) {
      case coNormal: {
        TKVControlStyle style = TKVControlStyle::csEditableSansDefaut;
        if (FShowModified)
          style = FDefModified ? TKVControlStyle::csEditableAvecDefautModifie
                               : TKVControlStyle::csEditableAvecDefautNonModifie;
        applyStyle(style, TKVControlLook::bThreeD, m_OrigFontStyles);
        RefreshRequiredSignal();
        break;
      }
      case coFreezed:
        ApplyLook({SysInactiveCaptionColor(), SysWindowColor(), TKVControlLook::bFlat}, plain);
        break;
      case coNotUsed:
        applyStyle(TKVControlStyle::csNonUtilise, TKVControlLook::bFlat, plain);
        break;
      default:  // prescribed, to be computed, computed
        applyStyle(TKVControlStyle::csNonEditable, TKVControlLook::bFlat, plain);
        break;
    }
  }
  // For the options that hide the edit the state stays as it was.
  switch (underlying) {
    case coNormal:
    case coPrescribed:
    case coComputed:
      SetState(TKVEditNumberState::ensNumberEdition);
      break;
    case coNotUsed:
      SetState(TKVEditNumberState::ensNotUsed);
      break;
    case coToBeCompute:
      SetState(TKVEditNumberState::ensWillBeCalculateLater);
      break;
    default:
      break;
  }
}

void TKVdxEditNumber::RefreshRequiredSignal() {
  if (!FAssociate || !FRequired) return;
  // A chosen value can stand for "not filled in": if it is 0, "0.00" signals like an empty text.
  // The comparison is made on the shown text, hence in the displayed unit.
  const bool missing = text().isEmpty() || SameValue(ParseLocaleFloat(text()), FSignalRequiredOnValue);
  const QColor color = missing ? FSignalRequiredColor : SysWindowTextColor();
  FAssociate->SetFontColor(color);
  FAssociate->SetRequired(color == FSignalRequiredColor);
}

void TKVdxEditNumber::DoChange() {
  RefreshRequiredSignal();
  // While the edit is being left, a new text is mere reformatting: the edit was already saved and
  // announced as it was typed.
  if (bInExit) return;
  TKVdxEdit::DoChange();
}

void TKVdxEditNumber::NodeAttached(IKVXMLLinkNode& node) {
  // The bounds come from the node: the value they move is not written back
  // over the node's own before it is loaded.
  const TFlag loading(m_bIsLoading);
  // A bound the node does not give leaves the edit's own in place.
  if (const std::optional<double> low = node.Minimum()) SetMinValue(*low);
  if (const std::optional<double> high = node.Maximum()) SetMaxValue(*high);
}

void TKVdxEditNumber::ResyncFromNode(IKVXMLLinkNode& node) {
  if (!node.IsElementShell()) {
    // Read as it was written: a number in the invariant form, a text in the
    // user's.
    const double v = FSaveAsText ? ParseLocaleFloat(node.NodeValue()) : ParseLocaleFloat(node.NodeValue(), QLocale::c());
    // The parsed value is compared with one rounded to the IP decimals. With two decimals, 1.234
    // differs from 1.23 each time, and SetIPValue then stops at its own test against the exact
    // FValue.
    if (v != IPValue()) SetIPValue(v);
    return;
  }
  const double v = FSaveAsText ? ParseLocaleFloat(node.Text()) : (FModePEBC ? node.AlternateValue() : node.Value());
  if (v != IPValue()) SetIPValue(v);
  FDefModifiedValue = node.DefModifiedValue();
  FDefModified = node.DefModified();
  // Lets UpdateVisual choose again between the modified and unmodified styles although the option
  // is the same.
  m_bReloaded = true;
  UpdateVisual();
}

bool TKVdxEditNumber::SaveToNode(IKVXMLLinkNode& node) {
  // Saved as text, the node receives exactly what is shown, in the displayed unit; otherwise it
  // receives IPValue(), whatever unit is displayed.
  if (FSaveAsText) return TKVdxEdit::SaveToNode(node);
  if (FShowModified && node.IsElementShell()) node.SetDefModified(FDefModified);
  return SaveValueToXMLNode(0, 2, node, m_bIsLoading, IPValue(), {}, svNumber, FXMLNodeCompanion.get());
}

void TKVdxEditNumber::MarkEdited() {
  // Before the text changes: the change event reads the value again.
  bModified = true;
  if (FDisplaySIUnit) bModifiedWhileInSI = true;
  if (FShowModified) {
    // From now on SetDefModifiedValue leaves the value alone, and the look changes at the first
    // character.
    FDefModified = true;
    m_ControlOption = TKVControlOption::coUndefined;
    UpdateVisual();
  }
}

// Inserts one character if the text can still become a valid number, and returns false without
// changing anything otherwise.
bool TKVdxEditNumber::TypeChar(QChar ch) {
  const QChar decimal = DecimalSeparator();
  // A point is taken for the locale's separator, so it can be typed where that is a comma.
  if (ch == u'.') ch = decimal;
  // isDigit() also accepts the digits of other scripts; the test on 128 keeps 0 to 9. A separator
  // needs at least one decimal, a minus sign a negative minimum.
  const bool accepted = ch.isDigit() && ch.unicode() < 128 ? true
                        : ch == decimal                     ? DisplayedDecimals() > 0
                        : ch == u'-'                        ? FMinimum < 0
                                                            : false;
  if (!accepted || isReadOnly()) return false;

  const QString current = text();
  const int selStart = hasSelectedText() ? selectionStart() : cursorPosition();
  const int selEnd = hasSelectedText() ? selectionEnd() : selStart;
  // Characters in the selection are about to be replaced and do not count: in "12.5" with ".5"
  // selected, a new separator is accepted.
  const auto covered = [&](qsizetype index) { return index >= selStart && index < selEnd; };
  const qsizetype point = current.indexOf(decimal);
  if (ch == decimal && point >= 0 && !covered(point)) return false;
  if (ch == u'-') {
    if (selStart != 0) return false;
    const qsizetype minus = current.indexOf(u'-');
    if (minus >= 0 && !covered(minus)) return false;
  }
  // Refuses a digit once the decimals are full: at the end of "1.25" with two decimals, two digits
  // already follow the separator. Before the separator, or over a selection, the digit passes.
  if (ch.isDigit() && !hasSelectedText() && point >= 0 && selStart > point &&
      current.size() - point - 1 >= DisplayedDecimals())
    return false;

  if (FState != TKVEditNumberState::ensNumberEdition) {
    // Assigned directly, since SetState would display the old value. It also precedes MarkEdited,
    // whose refresh would otherwise change the state and the text. The selection then lets the
    // character replace the whole placeholder.
    FState = TKVEditNumberState::ensNumberEdition;
    selectAll();
  }
  MarkEdited();
  insert(QString(ch));
  return true;
}

void TKVdxEditNumber::TypeText(const QString& text) {
  // Refused characters are skipped and the rest kept, with a single beep at the end: with a point
  // as separator, "1 250.5" pasted into an empty edit gives "1250.5".
  bool refused = false;
  for (QChar ch : text)
    if (!TypeChar(ch)) refused = true;
  if (refused) QApplication::beep();
}

void TKVdxEditNumber::AskResetToDefault() {
  Kvarn::Framework::TVeskAppCustom* app = Kvarn::Framework::VeskApp();
  if (!app || !app->Dialogs()) return;
  const QString question = Kvarn::Framework::KVLoc().GetRessString(Kvarn::Framework::Captions::STRMsgConf_ReinitialiserValeurDefaut);
  if (app->Dialogs()->ShowDialogQuestion(question, {Kvarn::Framework::TMsgDlgButton::mbYes, Kvarn::Framework::TMsgDlgButton::mbNo}) !=
      Kvarn::Framework::mrYes)
    return;
  // Cleared before the value is set, so that the save SetIPValue triggers carries the cleared mark
  // to the node.
  FDefModified = false;
  const double target = DefModifiedValue();
  // Set apart first when the value is the default already, so that the
  // change is seen.
  if (SameValue(IPValue(), target)) SetIPValue(target + 1);
  SetIPValue(target);
  m_ControlOption = TKVControlOption::coUndefined;
  m_bReloaded = true;
  UpdateVisual();
}

void TKVdxEditNumber::keyPressEvent(QKeyEvent* event) {
  // The keypad modifier is ignored so that keys of the keypad count as the ordinary ones.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  // Keys that move, leave or confirm are not characters: the edit and the
  // window handle them.
  if (event->key() == Qt::Key_Delete) {
    if (isReadOnly()) {
      QApplication::beep();
      return;
    }
    bModified = true;
    TKVdxEdit::keyPressEvent(event);
    return;
  }
  if (event->key() == Qt::Key_F2 && mods == Qt::NoModifier) {
    if (FShowModified && FDefModified) AskResetToDefault();
    return;
  }
  // Selecting the whole value changes nothing: the next digit replaces it.
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
    TKVdxEdit::keyPressEvent(event);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    if (isReadOnly()) {
      QApplication::beep();
      return;
    }
    TypeText(QApplication::clipboard()->text());
    return;
  }
  if (event->key() == Qt::Key_Backspace) {
    if (isReadOnly()) {
      QApplication::beep();
      return;
    }
    // Marked first, because the deletion fires the change event, which reads the value.
    MarkEdited();
    TKVdxEdit::keyPressEvent(event);
    return;
  }
  const QString typed = event->text();
  const bool control = mods.testAnyFlags(Qt::ControlModifier | Qt::MetaModifier);
  // Control combinations count as characters even when their text is not printable, so they reach
  // the refusal below instead of the line edit's own shortcuts.
  const bool character = !typed.isEmpty() && (typed[0].isPrint() || control) && event->key() != Qt::Key_Tab &&
                         event->key() != Qt::Key_Backtab && event->key() != Qt::Key_Return &&
                         event->key() != Qt::Key_Enter && event->key() != Qt::Key_Escape;
  // On some platforms a control combination carries no text, so the key itself is tested too.
  const bool controlLetter = control && event->key() >= Qt::Key_A && event->key() <= Qt::Key_Z;
  if (!character && !controlLetter) {
    TKVdxEdit::keyPressEvent(event);
    return;
  }
  if (control) {
    // A control character other than copy and paste.
    QApplication::beep();
    return;
  }
  TypeText(typed);
}

void TKVdxEditNumber::inputMethodEvent(QInputMethodEvent* event) {
  const QString commit = event->commitString();
  // Nothing is committed or replaced, only the composing text changes, and the base class can show
  // that without touching the value.
  if (commit.isEmpty() && event->replacementLength() == 0) {
    TKVdxEdit::inputMethodEvent(event);
    return;
  }
  // The composing text is shown as the input method asks; what it commits
  // goes through the key rules.
  QInputMethodEvent preedit(event->preeditString(), event->attributes());
  TKVdxEdit::inputMethodEvent(&preedit);
  if (isReadOnly()) {
    if (!commit.isEmpty()) QApplication::beep();
  } else {
    TypeText(commit);
  }
  event->accept();
}

void TKVdxEditNumber::dragEnterEvent(QDragEnterEvent* event) {
  // Accepts text of any kind; its characters are sifted at the drop.
  if (!isReadOnly() && event->mimeData()->hasText())
    event->acceptProposedAction();
  else
    event->ignore();
}

void TKVdxEditNumber::dragMoveEvent(QDragMoveEvent* event) {
  if (!isReadOnly() && event->mimeData()->hasText()) {
    // The cursor follows the mouse to show where the text would land.
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TKVdxEditNumber::dropEvent(QDropEvent* event) {
  if (isReadOnly() || !event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  // With a selection left, the first accepted character would replace it instead of going in at
  // the drop point.
  deselect();
  setCursorPosition(cursorPositionAt(event->position().toPoint()));
  TypeText(event->mimeData()->text());
  // Reported as a copy so that the source does not remove its text, of which some characters may
  // have been refused.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void TKVdxEditNumber::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  // popup() returns at once, so the menu cannot be deleted here and destroys itself when it
  // closes.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // The menu's paste goes through the key rules, like Ctrl+V.
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QLatin1String("edit-paste")) {
      // Cuts the standard paste, which would insert the clipboard without the filter.
      action->disconnect();
      connect(action, &QAction::triggered, this, [this] {
        if (isReadOnly())
          QApplication::beep();
        else
          TypeText(QApplication::clipboard()->text());
      });
    } else if (action->objectName() == QLatin1String("edit-cut") || action->objectName() == QLatin1String("edit-delete") ||
               action->objectName() == QLatin1String("edit-undo") || action->objectName() == QLatin1String("edit-redo")) {
      // Text taken away or given back is read again, like a deleted one.
      connect(action, &QAction::triggered, this, [this] { MarkEdited(); });
    }
  }
  menu->popup(event->globalPos());
}

void TKVdxEditNumber::focusOutEvent(QFocusEvent* event) {
  // Stays up through OnExit as well, so a text change made by that handler does not pass
  // DoChange's save and notification.
  const TFlag exiting(bInExit);
  // An untouched text is left as it is: an edit entered and left empty stays empty instead of
  // receiving the lowest value.
  if (FocusMovesWithinWindow(event) && text() != m_TextAtEnter) Reformat(true);
  TKVdxEdit::focusOutEvent(event);
}

}  // namespace Kvarn::Ui
