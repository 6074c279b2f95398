#pragma once

// The program's edits: a text edit with control options, a required signal
// on its label, an optional link to an XML node and application-event
// notification; and a numeric edit on top of it, with decimals, bounds,
// positive-only entry, a value kept in imperial (IP) units and shown in IP or
// SI units, texts for values that are not numbers, and the display of
// whether the value was changed from its default.
//
// The numeric edit keeps its value between its bounds whatever reaches it:
// typed keys, pasted or dropped text and input-method text all go through the
// same key rules, and what they refuse beeps and is dropped.

#include "KVCtrlBase.h"
#include "KVCtrlLabels.h"

#include <QLineEdit>
#include <QPointer>

#include <functional>

namespace Kvarn::inline Ui {

class TKVdxEdit : public QLineEdit, public TKVFormCtrlOptions, public IKVGAVAppCtrl, public IKVXMLLink {
  Q_OBJECT
  Q_PROPERTY(int ApplicationEvents READ ApplicationEventBits WRITE SetApplicationEventBits)
  Q_PROPERTY(Kvarn::TKVdxLabel* Associate READ Associate WRITE SetAssociate)
  Q_PROPERTY(bool AutoSave READ GetAutoSave WRITE SetAutoSave)
  Q_PROPERTY(int ControlOptions READ ControlOptionBits WRITE SetControlOptionBits)
  Q_PROPERTY(QString DefaultValue READ DefaultText WRITE SetDefaultText)
  Q_PROPERTY(bool Required READ Required WRITE SetRequired)
  Q_PROPERTY(QColor SignalRequiredColor READ SignalRequiredColor WRITE SetSignalRequiredColor)

public:
  /// No button at creation: buttons are the edit's actions (addAction).
  explicit TKVdxEdit(QWidget* parent = nullptr);
  ~TKVdxEdit() override;

  void UpdateVisual() override;

  // IKVGAVAppCtrl
  TKVApplicationEvents GetApplicationEvents() const override { return FApplicationEvents; }
  void SetApplicationEvents(TKVApplicationEvents value) override { FApplicationEvents = value; }

  // IKVXMLLink
  bool GetAutoSave() const override { return FAutoSave; }
  IKVXMLLinkNodePtr GetXMLNode() const override { return FXMLNode; }
  void SetAutoSave(bool value) override { FAutoSave = value; }
  void SetXMLNode(IKVXMLLinkNodePtr value) override;
  bool XMLLoad() override;
  bool XMLResync() override;
  bool XMLSave() override;

  /// The text put in the edit by Init.
  const QString& DefaultText() const { return FDefaultValue; }
  void SetDefaultText(const QString& value) { FDefaultValue = value; }
  virtual void Init();
  /// The text becomes `value`, then the required signal is refreshed.
  void AssignText(const QString& value);
  TKVdxLabel* Associate() const { return FAssociate; }
  void SetAssociate(TKVdxLabel* value);
  bool Required() const { return FRequired; }
  void SetRequired(bool value);
  const QColor& SignalRequiredColor() const { return FSignalRequiredColor; }
  void SetSignalRequiredColor(const QColor& value);
  /// Takes the design colours and style again (the form has set them) and
  /// applies the visual.
  void Loaded();
  /// The option the edit shows.
  TKVControlOption EffectiveOption(TKVControlOptions ignore = {}) const;

  /// Typed letters are upper-cased.
  bool UpperCase() const { return FUpperCase; }
  void SetUpperCase(bool value) { FUpperCase = value; }

  std::function<void(TKVdxEdit*)> OnEnter;
  std::function<void(TKVdxEdit*)> OnExit;

signals:
  /// The edit's change event: its value changed, by the user or not.
  void Changed();

protected:
  virtual void DoChange();
  virtual void RefreshRequiredSignal();
  /// Shows the node's value; the link is marked resynchronising.
  virtual void ResyncFromNode(IKVXMLLinkNode& node);
  /// Writes the value into the node; the link is marked saving.
  virtual bool SaveToNode(IKVXMLLinkNode& node);
  virtual bool SaveRefused() const { return false; }
  virtual bool AlternateMode() const { return false; }
  virtual void NodeAttached(IKVXMLLinkNode&) {}
  /// The text changes without the change event.
  void SetTextQuietly(const QString& value);
  void TakeDesign();
  void ApplyLook(const TKVControlLook& look, const TKVFontStyles& styles);
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  static bool FocusMovesWithinWindow(const QFocusEvent* event);

  QString FDefaultValue;
  TKVApplicationEvents FApplicationEvents{TKVApplicationEvent::aeProjectChanged};
  QPointer<TKVdxLabel> FAssociate;
  bool FRequired = false;
  QColor FSignalRequiredColor = QColor(255, 0, 0);
  bool FAutoSave = true;
  IKVXMLLinkNodePtr FXMLNode;
  IKVXMLLinkNodePtr FXMLNodeCompanion;
  QColor m_OrigFgColor;  // invalid: the skin's
  QColor m_OrigBgColor;
  TKVFontStyles m_OrigFontStyles;
  bool m_bIsSaving = false;
  bool m_bIsLoading = false;
  bool m_bIsResync = false;
  bool m_bIsXMLChanged = false;
  bool m_bChangingState = false;
  TKVControlOption m_ControlOption = TKVControlOption::coUndefined;
  bool m_bReloaded = true;
  bool m_bChangeDetached = false;
  bool FUpperCase = false;
  bool m_bRegisteredAlternate = false;
  QString m_TextAtEnter;

private:
  int ApplicationEventBits() const;
  void SetApplicationEventBits(int bits);
  int ControlOptionBits() const { return FControlOptions.Bits(); }
  void SetControlOptionBits(int bits) { SetControlOptions(TKVControlOptions::FromBits(std::uint16_t(bits))); }
  void ReleaseNodes();
  void OnNodeChanged();
};

class TKVdxEditNumber : public TKVdxEdit {
  Q_OBJECT
  Q_PROPERTY(Kvarn::TKVdxLabel* AssociateUnit READ AssociateUnit WRITE SetAssociateUnit)
  Q_PROPERTY(int Decimals READ Decimals WRITE SetDecimals)
  Q_PROPERTY(double DefaultValue READ DefaultValue WRITE SetDefaultValue)
  Q_PROPERTY(double DefModifiedValue READ DefModifiedValue WRITE SetDefModifiedValue)
  Q_PROPERTY(bool DefModified READ DefModified)
  Q_PROPERTY(double MaxValue READ MaxValue WRITE SetMaxValue)
  Q_PROPERTY(double MinValue READ MinValue WRITE SetMinValue)
  Q_PROPERTY(bool PositiveOnly READ PositiveOnly WRITE SetPositiveOnly)
  Q_PROPERTY(double SignalRequiredOnValue READ SignalRequiredOnValue WRITE SetSignalRequiredOnValue)
  Q_PROPERTY(double Value READ Value WRITE SetValue)
  Q_PROPERTY(QString UnitIP READ UnitIP WRITE SetUnitIP)
  Q_PROPERTY(QString UnitSI READ UnitSI WRITE SetUnitSI)
  Q_PROPERTY(bool DisplaySIUnit READ DisplaySIUnit WRITE SetDisplaySIUnit)
  Q_PROPERTY(double UnitSIConversion READ UnitSIConversion WRITE SetUnitSIConversion)
  Q_PROPERTY(double UnitOffsetSIConversion READ UnitOffsetSIConversion WRITE SetUnitOffsetSIConversion)
  Q_PROPERTY(double IPValue READ IPValue WRITE SetIPValue)
  Q_PROPERTY(bool SaveAsText READ SaveAsText WRITE SetSaveAsText)
  Q_PROPERTY(bool ModePEBC READ ModePEBC WRITE SetModePEBC)
  Q_PROPERTY(bool ShowModified READ ShowModified WRITE SetShowModified)
  Q_PROPERTY(bool FormatValue READ FormatValue WRITE SetFormatValue)
  Q_PROPERTY(TKVEditNumberState State READ State WRITE SetState)

public:
  enum class TKVEditNumberState {
    ensNumberEdition,
    ensNotANumber,
    ensNotAvailable,
    ensMissingInfoToCalculate,
    ensWillBeCalculateLater,
    ensNotUsed,
  };
  Q_ENUM(TKVEditNumberState)

  /// Asked before the unit changes: `toSI` the new display, `allow` may be
  /// cleared to refuse.
  using TUnitChanging = std::function<void(TKVdxEditNumber* sender, bool toSI, bool& allow)>;

  explicit TKVdxEditNumber(QWidget* parent = nullptr);

  TKVdxLabel* AssociateUnit() const { return FAssociateUnit; }
  void SetAssociateUnit(TKVdxLabel* value) { FAssociateUnit = value; }
  int Decimals() const { return FDecimals; }
  /// The decimals in general, in IP and in SI display at once.
  void SetDecimals(int value);
  int DecimalsIP() const { return FDecimalsIP; }
  int DecimalsSI() const { return FDecimalsSI; }
  void SetDecimalsIP(int value);
  void SetDecimalsSI(int value);
  double DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(double value) { FDefaultValue = value; }
  double DefModifiedValue() const;
  void SetDefModifiedValue(double value);
  bool DefModified() const { return FDefModified; }
  double MaxValue() const { return FMaxValue; }
  void SetMaxValue(double value);
  double MinValue() const { return FMinValue; }
  void SetMinValue(double value);
  bool PositiveOnly() const { return FPositiveOnly; }
  void SetPositiveOnly(bool value);
  double SignalRequiredOnValue() const { return FSignalRequiredOnValue; }
  void SetSignalRequiredOnValue(double value) { FSignalRequiredOnValue = value; }
  /// The value in IP units: the text read (0 in a state that is not a
  /// number), bounded and rounded to the displayed decimals.
  double Value();
  void SetValue(double value);
  const QString& UnitIP() const { return FUnitIP; }
  void SetUnitIP(const QString& value) { FUnitIP = value; }
  const QString& UnitSI() const { return FUnitSI; }
  void SetUnitSI(const QString& value) { FUnitSI = value; }
  bool DisplaySIUnit() const { return FDisplaySIUnit; }
  void SetDisplaySIUnit(bool value);
  /// IP = SI × conversion + offset.
  double UnitSIConversion() const { return FUnitSIConversion; }
  void SetUnitSIConversion(double value) { FUnitSIConversion = value; }
  double UnitOffsetSIConversion() const { return FUnitOffsetSIConversion; }
  void SetUnitOffsetSIConversion(double value) { FUnitOffsetSIConversion = value; }
  /// The value rounded to the IP decimals.
  double IPValue();
  void SetIPValue(double value);
  /// SetIPValue as if loading: nothing is saved.
  void SetIPValue2(double value);
  bool SaveAsText() const { return FSaveAsText; }
  void SetSaveAsText(bool value) { FSaveAsText = value; }
  bool ModePEBC() const { return FModePEBC; }
  void SetModePEBC(bool value) { FModePEBC = value; }
  bool ShowModified() const { return FShowModified; }
  void SetShowModified(bool value) { FShowModified = value; }
  bool FormatValue() const { return FFormatValue; }
  void SetFormatValue(bool value) { FFormatValue = value; }
  TKVEditNumberState State() const { return FState; }
  void SetState(TKVEditNumberState value);
  /// The lowest value from which a minus sign may be typed.
  double MinusThreshold() const { return FMinimum; }

  void Init() override;
  void UpdateVisual() override;

  TUnitChanging OnUnitChanging;

protected:
  void DoChange() override;
  void RefreshRequiredSignal() override;
  void ResyncFromNode(IKVXMLLinkNode& node) override;
  bool SaveToNode(IKVXMLLinkNode& node) override;
  bool SaveRefused() const override { return bChangingUnit; }
  bool AlternateMode() const override { return FModePEBC; }
  void NodeAttached(IKVXMLLinkNode& node) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  int DisplayedDecimals() const { return FDisplaySIUnit ? FDecimalsSI : FDecimalsIP; }
  QString DisplayedDecimalString() const { return FDisplaySIUnit ? DecimalStringSI : DecimalStringIP; }
  double LowerBound() const;
  double Bounded(double v) const;
  double ToDisplayed(double ip) const;
  void DisplayValue(bool notify, double value);
  void Reformat(bool notify);
  /// One character through the key rules; false (nothing changed) when
  /// refused.
  bool TypeChar(QChar ch);
  /// Text through the key rules, character by character; beeps once when
  /// something was refused.
  void TypeText(const QString& text);
  void MarkEdited();
  void AskResetToDefault();

  QPointer<TKVdxLabel> FAssociateUnit;
  int FDecimals = 0;
  int FDecimalsIP = 0;
  int FDecimalsSI = 0;
  double FDefaultValue = 0;
  double FMaxValue = 1.7e308;
  double FMinimum = -1.7e308;
  double FMinValue = -1.7e308;
  double FValue = 0;
  QString DecimalString;
  QString DecimalStringSI;
  QString DecimalStringIP;
  bool FPositiveOnly = false;
  double FSignalRequiredOnValue = 0;
  QString FUnitIP;
  QString FUnitSI;
  bool FDisplaySIUnit = false;
  double FUnitSIConversion = 1.0;
  double FUnitOffsetSIConversion = 0;
  bool FSaveAsText = false;
  bool FModePEBC = false;
  bool FFormatValue = true;
  TKVEditNumberState FState = TKVEditNumberState::ensNumberEdition;
  bool bAllowChange = false;
  bool bModifiedWhileInSI = false;
  bool bModified = false;
  bool bInExit = false;
  bool bChangingUnit = false;
  bool FShowModified = false;
  double FDefModifiedValue = 0;
  bool FDefModified = false;
};

using TKVEditNumberState = TKVdxEditNumber::TKVEditNumberState;

/// The text the numeric edit shows for a state that is not a number ("NAN",
/// "N/D", "-??-", "(auto)", "--"); empty for ensNumberEdition.
QString EditNumberStateText(TKVEditNumberState state);

}  // namespace Kvarn::Ui
