#pragma once

// The vocabulary shared by the program's own input controls: the options a
// control is shown in (normal, frozen, not used, prescribed...), the rules
// that give a group of controls an option from conditions and from the kind
// of project, the styles the controls take their colours from, the one set
// of control parameters of the process with its application-event handlers,
// and the writing of a control's value into an XML node.
//
// A control's option is resolved from three sources: its own set of options,
// the option its ancestors pass down and the option of the rule that drives
// it (ResolveControlOption). Rules keep their computed option until they are
// invalidated; they never own the controls, actions, images and tab pages
// that follow them, and forget those that are destroyed.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <typeindex>
#include <typeinfo>
#include <vector>

class QAction;
class QLabel;
class QTabWidget;
class QWidget;

namespace Kvarn::inline Ui {

enum class TKVControlOption : std::uint8_t {
  coUndefined = 0,
  coInexistant = 1,
  coNormal = 2,
  coDeleted = 3,
  coHidden = 4,
  coFreezed = 5,
  coNotUsed = 6,
  coPrescribed = 7,
  coToBeCompute = 8,
  coComputed = 9,
  coError = 10,
};

/// A set of options in 16 bits, bit n for option n.
class TKVControlOptions {
public:
  constexpr TKVControlOptions() = default;
  constexpr TKVControlOptions(std::initializer_list<TKVControlOption> options) {
    for (TKVControlOption o : options) m_bits |= Bit(o);
  }
  static constexpr TKVControlOptions FromBits(std::uint16_t bits) {
    TKVControlOptions set;
    set.m_bits = bits;
    return set;
  }
  constexpr std::uint16_t Bits() const { return m_bits; }
  constexpr bool Contains(TKVControlOption o) const { return (m_bits & Bit(o)) != 0; }
  constexpr bool IsEmpty() const { return m_bits == 0; }
  constexpr void Include(TKVControlOption o) { m_bits |= Bit(o); }
  constexpr void Exclude(TKVControlOption o) { m_bits &= std::uint16_t(~Bit(o)); }
  friend constexpr bool operator==(TKVControlOptions, TKVControlOptions) = default;

private:
  static constexpr std::uint16_t Bit(TKVControlOption o) { return std::uint16_t(1u << unsigned(o)); }
  std::uint16_t m_bits = 0;
};

/// Adds (`include`) or removes `option`; true only when its membership
/// changed.
bool IncludeControlOption(TKVControlOptions& options, TKVControlOption option, bool include);

/// The option a control shows: among the options of `options`, `byAncestors`
/// and `byRule` that are not in `ignore`, the first of coDeleted, coHidden,
/// coNotUsed, coFreezed, coPrescribed, coComputed, coToBeCompute; coNormal
/// when none of them counts.
TKVControlOption ResolveControlOption(TKVControlOptions options, TKVControlOption byAncestors,
                                      TKVControlOption byRule, TKVControlOptions ignore = {});

enum class TKVControlStyle : std::uint8_t {
  csBase,
  csNonUtilise,
  csNonEditable,
  csEditableSansDefaut,
  csEditableAvecDefautNonModifie,
  csEditableAvecDefautModifie,
};
inline constexpr std::size_t kControlStyleCount = 6;

enum class TKVApplicationEvent : std::uint8_t { aeProjectChanged, aeSimDataChanged, aeMeasureDataChanged };

class TKVApplicationEvents {
public:
  constexpr TKVApplicationEvents() = default;
  constexpr TKVApplicationEvents(std::initializer_list<TKVApplicationEvent> events) {
    for (TKVApplicationEvent e : events) m_bits |= std::uint8_t(1u << unsigned(e));
  }
  constexpr bool Contains(TKVApplicationEvent e) const { return (m_bits & (1u << unsigned(e))) != 0; }
  constexpr void Include(TKVApplicationEvent e) { m_bits |= std::uint8_t(1u << unsigned(e)); }
  constexpr bool IsEmpty() const { return m_bits == 0; }
  friend constexpr bool operator==(TKVApplicationEvents, TKVApplicationEvents) = default;

private:
  std::uint8_t m_bits = 0;
};

enum class TKVConditionListMode : std::uint8_t { clmUndefined, clmOr, clmAnd };

enum class TKVProjectKind : std::uint8_t { pkNewConstruction, pkExistingBuilding };
enum class TKVBuildingKind : std::uint8_t { bkReference, bkProposed };
/// The simulation engines; the manual one is 0.
enum class TKVSimEngine : std::uint8_t { seManual = 0, seEngine1, seEngine2, seEngine3, seEngine4 };

/// A small set over one of the enumerations above.
template <typename E>
class TKVKindSet {
public:
  constexpr TKVKindSet() = default;
  constexpr TKVKindSet(std::initializer_list<E> kinds) {
    for (E k : kinds) m_bits |= std::uint8_t(1u << unsigned(k));
  }
  constexpr bool Contains(E k) const { return (m_bits & (1u << unsigned(k))) != 0; }
  friend constexpr bool operator==(TKVKindSet, TKVKindSet) = default;

private:
  std::uint8_t m_bits = 0;
};
using TKVProjectKinds = TKVKindSet<TKVProjectKind>;
using TKVBuildingKinds = TKVKindSet<TKVBuildingKind>;
using TKVSimEngines = TKVKindSet<TKVSimEngine>;

class TKVProjectKindRule;

/// What the program's own controls offer to rules and to their ancestors.
class IKVFormCtrl {
public:
  virtual ~IKVFormCtrl() = default;
  virtual TKVControlOption GetControlOptionByAncestors() const = 0;
  virtual bool GetControlOptionComputed() const = 0;
  virtual bool GetControlOptionFreezed() const = 0;
  virtual bool GetControlOptionHidden() const = 0;
  virtual bool GetControlOptionInexistant() const = 0;
  virtual bool GetControlOptionNotUsed() const = 0;
  virtual bool GetControlOptionPrescribed() const = 0;
  virtual TKVControlOptions GetControlOptions() const = 0;
  virtual TKVProjectKindRule* GetProjectRule() const = 0;
  virtual void SetControlOptionByAncestors(TKVControlOption value) = 0;
  virtual void SetControlOptionComputed(bool value) = 0;
  virtual void SetControlOptionFreezed(bool value) = 0;
  virtual void SetControlOptionHidden(bool value) = 0;
  virtual void SetControlOptionInexistant(bool value) = 0;
  virtual void SetControlOptionNotUsed(bool value) = 0;
  virtual void SetControlOptionPrescribed(bool value) = 0;
  virtual void SetControlOptions(TKVControlOptions value) = 0;
  virtual void SetProjectRule(TKVProjectKindRule* value) = 0;
  virtual void UpdateVisual() = 0;
};

/// A control that tells the control parameters of its changes.
class IKVGAVAppCtrl {
public:
  virtual ~IKVGAVAppCtrl() = default;
  virtual TKVApplicationEvents GetApplicationEvents() const = 0;
  virtual void SetApplicationEvents(TKVApplicationEvents value) = 0;
};

class IKVXMLLinkNode;
using IKVXMLLinkNodePtr = std::shared_ptr<IKVXMLLinkNode>;

/// A control that loads its value from an XML node and saves it there.
class IKVXMLLink {
public:
  virtual ~IKVXMLLink() = default;
  virtual bool GetAutoSave() const = 0;
  virtual IKVXMLLinkNodePtr GetXMLNode() const = 0;
  virtual void SetAutoSave(bool value) = 0;
  virtual void SetXMLNode(IKVXMLLinkNodePtr value) = 0;
  virtual bool XMLLoad() = 0;
  virtual bool XMLResync() = 0;
  virtual bool XMLSave() = 0;
};

/// The node a control is linked to: either an element shell of the XML
/// model, which carries a value, an alternate value, a text, bounds and a
/// default, or a plain node whose text is the value. The XML model provides
/// the real one; a shell has two change-callback slots, the normal one and
/// the alternate one.
class IKVXMLLinkNode {
public:
  using TChangeCallback = std::function<void()>;
  virtual ~IKVXMLLinkNode() = default;

  virtual bool IsElementShell() const = 0;
  /// A node that holds text and no elements.
  virtual bool IsTextElement() const = 0;
  /// The node's XML text.
  virtual QString XML() const = 0;
  /// The text of a plain node.
  virtual QString NodeValue() const = 0;
  virtual void SetNodeValue(const QString& value) = 0;

  // The element shell's operations.
  virtual QString Text() const = 0;
  virtual void SetText(const QString& value) = 0;
  virtual double Value() const = 0;
  virtual void SetValue(double value) = 0;
  virtual double AlternateValue() const = 0;
  virtual void SetAlternateValue(double value) = 0;
  virtual QString AlternateText() const = 0;
  virtual void SetAlternateText(const QString& value) = 0;
  virtual std::optional<double> Minimum() const = 0;
  virtual std::optional<double> Maximum() const = 0;
  virtual double DefModifiedValue() const = 0;
  virtual bool DefModified() const = 0;
  virtual void SetDefModified(bool value) = 0;
  /// Linked to another shell (a companion follows it).
  virtual bool IsLinked() const = 0;
  virtual void SetModified(bool value) = 0;
  /// The option last given to the data behind the shell.
  virtual TKVControlOption LastOption() const = 0;
  virtual TChangeCallback ChangeCallback(bool alternate) const = 0;
  virtual void SetChangeCallback(bool alternate, TChangeCallback callback) = 0;
};

/// A condition of a rule expression: computed once by its evaluator, then
/// kept until it is invalidated.
class TKVCondition {
public:
  using TEvaluate = std::function<void(TKVCondition& sender, bool& value)>;
  explicit TKVCondition(QString name = {}, TEvaluate onEvaluate = {});

  bool GetValue();
  void SetValue(bool value);
  void Invalidate() { m_bCalculated = false; }
  const QString& Name() const { return FName; }
  void SetOnEvaluate(TEvaluate value) { FOnEvaluate = std::move(value); }

private:
  bool m_bCalculated = false;
  bool FValue = false;
  QString FName;
  TEvaluate FOnEvaluate;
};

class TKVProjectKindRuleExpressionList;

/// The kinds of project, building and engine a new expression applies to.
struct TKVRuleExpressionDefaults {
  TKVBuildingKinds BuildingKinds{TKVBuildingKind::bkReference, TKVBuildingKind::bkProposed};
  TKVSimEngines SimEngines{TKVSimEngine::seManual, TKVSimEngine::seEngine1, TKVSimEngine::seEngine2,
                           TKVSimEngine::seEngine3, TKVSimEngine::seEngine4};
  TKVProjectKinds ProjectKinds{TKVProjectKind::pkNewConstruction, TKVProjectKind::pkExistingBuilding};
};
/// The library-wide defaults, which a program may change before it builds
/// its rules.
TKVRuleExpressionDefaults& RuleExpressionDefaults();

/// Conditions joined by "or" or "and", each possibly inverted: when true,
/// and when the current kinds of project, building and engine are among its
/// own, the expression gives its option.
class TKVProjectKindRuleExpression {
public:
  using TEvaluate = std::function<void(TKVProjectKindRuleExpression& sender, bool& value)>;
  TKVProjectKindRuleExpression(QObject* ctrl, TKVProjectKindRuleExpressionList* list, TKVProjectKindRule* rule);

  void SetConditionsAndMode(TKVConditionListMode mode, std::vector<TKVCondition*> conditions,
                            std::vector<bool> inversions);
  /// Throws "Arrays not the same size" when the lengths differ.
  void SetConditions(std::vector<TKVCondition*> conditions, std::vector<bool> inversions);
  bool IsTrue();
  /// "Not " when inverted, then "[", the condition's name and "]".
  QString GetConditionAsString(int index) const;
  int GetConditionCount() const { return int(FConds.size()); }

  TKVControlOption Value() const { return FValue; }
  void SetValue(TKVControlOption value) { FValue = value; }
  TKVBuildingKinds FBuildingKinds;
  TKVSimEngines FSimEngines;
  TKVProjectKinds FProjectKind;
  TEvaluate FOnEvaluate;

private:
  QObject* FCtrl;
  TKVProjectKindRuleExpressionList* FList;
  TKVProjectKindRule* FRule;
  TKVControlOption FValue = TKVControlOption::coUndefined;
  std::vector<TKVCondition*> FConds;  // not owned
  std::vector<bool> FInvert;
  TKVConditionListMode FMode = TKVConditionListMode::clmUndefined;
};

class TKVProjectKindRuleExpressionList {
public:
  TKVProjectKindRuleExpressionList(QObject* ctrl, TKVProjectKindRule* rule) : FCtrl(ctrl), FRule(rule) {}
  const std::vector<std::unique_ptr<TKVProjectKindRuleExpression>>& Get_Expressions() const { return m_items; }
  /// Appends an expression that gives `value`.
  TKVProjectKindRuleExpression& New(TKVControlOption value);
  /// The option of the last expression that is true and gives an option;
  /// coUndefined when there is none.
  TKVControlOption Evaluate();

private:
  QObject* FCtrl;
  TKVProjectKindRule* FRule;
  std::vector<std::unique_ptr<TKVProjectKindRuleExpression>> m_items;
};

class TKVProjectKindRuleList;

/// An option computed from a default and expressions, given to every
/// dependant (control, action, image, tab page or other widget) when it
/// changes.
class TKVProjectKindRule {
public:
  using TChange = std::function<void(TKVProjectKindRule& rule)>;
  using TEvaluate = std::function<void(QObject* ctrl, TKVProjectKindRule& rule, TKVControlOption& value)>;
  TKVProjectKindRule(QObject* ctrl, TKVProjectKindRuleList* list);
  ~TKVProjectKindRule();
  TKVProjectKindRule(const TKVProjectKindRule&) = delete;
  TKVProjectKindRule& operator=(const TKVProjectKindRule&) = delete;

  /// Copies the name, the current and default values and both events.
  void Assign(const TKVProjectKindRule& source);
  void AddDependant(QObject* dependant);
  /// Throws "Index Out of bound pour RemoveDependant" when `dependant` is not
  /// one.
  void RemoveDependant(QObject* dependant);
  bool HasDependant(const QObject* dependant) const;
  std::vector<QObject*> Dependants() const;
  TKVControlOption GetCurrentValue();
  void Invalidate() { m_bValide = false; }
  void Evaluate();
  /// Drives each object: a control of the program gets this rule, an action,
  /// an image or a tab page becomes a dependant. Throws "Le controle <name> a
  /// déjà une rule !" for a control driven already and "Les règles ne
  /// supporte pas Le controle :<name>" for anything else.
  void AssignControls(const std::vector<QObject*>& controls);

  TKVProjectKindRuleExpressionList& Expressions() { return *FExpressions; }
  const QString& Name() const { return FName; }
  void SetName(const QString& value) { FName = value; }
  TKVControlOption DefaultValue() const { return FDefaultValue; }
  void SetDefaultValue(TKVControlOption value) { FDefaultValue = value; }
  bool Always() const { return FAlways; }
  void SetAlways(bool value) { FAlways = value; }
  QString FDescription;
  TChange FOnChange;
  TEvaluate FOnEvaluate;

private:
  std::vector<QPointer<QObject>> FDependants;
  QObject* FCtrl;
  TKVProjectKindRuleList* FList;
  TKVControlOption FCurrentValue = TKVControlOption::coUndefined;
  TKVControlOption FDefaultValue = TKVControlOption::coUndefined;
  QString FName = QStringLiteral("KV Project Kind Rule");
  bool FAlways = false;
  std::unique_ptr<TKVProjectKindRuleExpressionList> FExpressions;
  bool m_bValide = false;
};

class TKVProjectKindRuleList {
public:
  explicit TKVProjectKindRuleList(QObject* ctrl) : FCtrl(ctrl) {}
  const std::vector<std::unique_ptr<TKVProjectKindRule>>& Get_Rules() const { return m_items; }
  /// The first rule of that name, without regard to case; null when none.
  TKVProjectKindRule* RuleByName(const QString& name) const;
  TKVProjectKindRule& New(const QString& name, TKVControlOption defaultValue);
  void Evaluate();
  void Invalidate();

private:
  QObject* FCtrl;
  std::vector<std::unique_ptr<TKVProjectKindRule>> m_items;
};

/// Applying an option to what is not one of the program's controls. The
/// action and the image refuse the options they have no look for
/// ("ControlOption non supporté pour une action !!", "... pour une image
/// !!").
void ApplyOptionToAction(TKVControlOption option, QAction* action);
void ApplyOptionToImage(TKVControlOption option, QLabel* image);
/// The option state each control of the program keeps: its own options, the
/// option its ancestors pass on and the rule that drives it. A change of any
/// of them refreshes the control's look.
class TKVFormCtrlOptions : public IKVFormCtrl {
public:
  TKVControlOption GetControlOptionByAncestors() const override { return FControlOptionByAncestors; }
  bool GetControlOptionComputed() const override { return Has(TKVControlOption::coComputed); }
  bool GetControlOptionFreezed() const override { return Has(TKVControlOption::coFreezed); }
  bool GetControlOptionHidden() const override { return Has(TKVControlOption::coHidden); }
  bool GetControlOptionInexistant() const override { return Has(TKVControlOption::coInexistant); }
  bool GetControlOptionNotUsed() const override { return Has(TKVControlOption::coNotUsed); }
  bool GetControlOptionPrescribed() const override { return Has(TKVControlOption::coPrescribed); }
  TKVControlOptions GetControlOptions() const override { return FControlOptions; }
  TKVProjectKindRule* GetProjectRule() const override { return FProjectKindRule; }
  void SetControlOptionByAncestors(TKVControlOption value) override;
  void SetControlOptionComputed(bool value) override { Set(TKVControlOption::coComputed, value); }
  void SetControlOptionFreezed(bool value) override { Set(TKVControlOption::coFreezed, value); }
  void SetControlOptionHidden(bool value) override { Set(TKVControlOption::coHidden, value); }
  void SetControlOptionInexistant(bool value) override { Set(TKVControlOption::coInexistant, value); }
  void SetControlOptionNotUsed(bool value) override { Set(TKVControlOption::coNotUsed, value); }
  void SetControlOptionPrescribed(bool value) override { Set(TKVControlOption::coPrescribed, value); }
  void SetControlOptions(TKVControlOptions value) override;
  void SetProjectRule(TKVProjectKindRule* value) override;

protected:
  /// `self` is the control as its rule lists it among the dependants.
  explicit TKVFormCtrlOptions(QObject* self) : m_Self(self) {}
  ~TKVFormCtrlOptions() override;
  TKVFormCtrlOptions(const TKVFormCtrlOptions&) = delete;
  TKVFormCtrlOptions& operator=(const TKVFormCtrlOptions&) = delete;

  bool Has(TKVControlOption o) const { return FControlOptions.Contains(o); }
  void Set(TKVControlOption o, bool value);
  /// The rule's option; coUndefined without a rule.
  TKVControlOption RuleOption() const;

  TKVControlOptions FControlOptions;
  TKVControlOption FControlOptionByAncestors = TKVControlOption::coUndefined;
  TKVProjectKindRule* FProjectKindRule = nullptr;

private:
  QObject* m_Self;
};

/// `sheet` is a page of a QTabWidget; `deep` passes the option on to its
/// children.
void ApplyOptionToTabSheet(TKVControlOption option, QWidget* sheet, bool deep);
/// Passes the option to each child of `container`: a control of the program
/// takes it as its ancestors' option, an image or a tab page by the rules
/// above; a plain frame is walked, another widget only when `deep`.
void ApplyOptionToChildren(TKVControlOption option, QWidget* container, bool deep);
/// The QTabWidget whose page `widget` is; null when it is none.
QTabWidget* TabWidgetOfPage(const QWidget* widget);

/// A look: background colour, font colour and font style, each applied only
/// when assigned.
class TKVCtrlStyle {
public:
  void SetBackColor(const QColor& value);
  void SetFontColor(const QColor& value);
  void SetFontStyleBold(bool value);
  void SetFontStyleItalic(bool value);
  void SetFontStyleUnderline(bool value);
  QColor GetBackColor(const QColor& defaultValue) const;
  QColor GetFontColor(const QColor& defaultValue) const;
  bool GetFontStyleBold(bool defaultValue) const;
  bool GetFontStyleItalic(bool defaultValue) const;
  bool GetFontStyleUnderline(bool defaultValue) const;
  void UpdateBackColor(QColor& color) const;
  void UpdateFontStyle(QFont& font) const;

private:
  enum TAssigned : std::uint8_t { avBackColor = 1, avFontColor = 2, avBold = 4, avItalic = 8, avUnderline = 16 };
  std::uint8_t FAssignedValues = 0;
  QFont FFont;
  QColor FFontColor;
  QColor FBackColor;
};

/// A handler of application events, known by its object and its method: two
/// handlers are the same exactly when both are.
class TKVApplicationEventsHandler {
public:
  template <typename T>
  TKVApplicationEventsHandler(T* object, void (T::*method)(QObject* sender, TKVApplicationEvents events))
      : m_object(object), m_type(typeid(T)) {
    static_assert(sizeof(method) <= sizeof(m_method));
    std::memcpy(m_method.data(), &method, sizeof(method));
    m_call = [object, method](QObject* sender, TKVApplicationEvents events) { (object->*method)(sender, events); };
  }
  void operator()(QObject* sender, TKVApplicationEvents events) const { m_call(sender, events); }
  friend bool operator==(const TKVApplicationEventsHandler& a, const TKVApplicationEventsHandler& b) {
    return a.m_object == b.m_object && a.m_type == b.m_type && a.m_method == b.m_method;
  }

private:
  const void* m_object;
  std::type_index m_type;
  std::array<std::byte, 2 * sizeof(void*)> m_method{};
  std::function<void(QObject*, TKVApplicationEvents)> m_call;
};

/// The project's XML container as the controls see it; the program has none.
class IKVXMLProjet {
public:
  virtual ~IKVXMLProjet() = default;
  virtual bool SimDataAvailable() const = 0;
  virtual TKVSimEngine SimEngine() const = 0;
};

/// The control parameters of the process (GAVControlParameters()): the
/// display counter, the kinds of project and building, the six styles and
/// the application-event handlers.
class TKVGAVControlParameters {
public:
  using TEventsHandler = std::function<void(QObject* sender, TKVApplicationEvents events)>;
  using TMeasureDataChange = std::function<void(QObject* sender, const std::vector<QObject*>& objects)>;
  /// The styles take the application's palette: the QApplication must exist.
  TKVGAVControlParameters();

  std::array<TKVCtrlStyle, kControlStyleCount>& Get_ControlStyles() { return FCtrlStyles; }
  const TKVCtrlStyle& Style(TKVControlStyle style) const { return FCtrlStyles[std::size_t(style)]; }
  /// True while data is being displayed (the counter is above 0).
  bool GetDisplayingData() const { return FDisplayingData > 0; }
  /// True adds one, false removes one; "ERREUR : DisplayingData à Zero !!!"
  /// when there is none to remove.
  void SetDisplayingData(bool value);
  /// The engine of the project's XML container; the manual one without.
  TKVSimEngine GetSimEngine() const;
  void HandleEvents(QObject* sender, TKVApplicationEvents events);
  void HandleMesureDataChange(QObject* sender, const std::vector<QObject*>& objects);
  void Initialize() {}
  /// Appends `handler`, after removing it when registered already; true.
  bool RegisterEventHandler(const TKVApplicationEventsHandler& handler);
  /// Whether `handler` was registered; the others keep their order.
  bool UnRegisterEventHandler(const TKVApplicationEventsHandler& handler);

  IKVXMLProjet* FXMLProjet = nullptr;
  TKVProjectKind FProjectKind = TKVProjectKind::pkExistingBuilding;
  TKVBuildingKind FBuildingKind = TKVBuildingKind::bkProposed;
  TEventsHandler FOnApplicationEvents;
  TMeasureDataChange FOnMeasureDataChange;

private:
  int FDisplayingData = 0;
  std::array<TKVCtrlStyle, kControlStyleCount> FCtrlStyles;
  std::vector<TKVApplicationEventsHandler> FOnApplicationEventsList;
};

/// The control parameters of the process; they exist while the control units
/// are started (TKVControlUnits). Throws when they are not.
TKVGAVControlParameters& GAVControlParameters();
bool GAVControlParametersExist();

/// Which values SaveValueToXMLNode writes.
enum TKVSaveValues : std::uint8_t { svNumber = 1, svText = 2 };

/// Writes a control's number and/or text into `node` (an element shell, by
/// `saveType` 0 for its value and 1 for its alternate one; any other node
/// must be a text element and takes one of them), then into the companion
/// node when `linkKind` asks for it. True once written; the refusals throw
/// with their messages.
bool SaveValueToXMLNode(int saveType, int linkKind, IKVXMLLinkNode& node, bool loading, double number,
                        const QString& text, std::uint8_t values, IKVXMLLinkNode* companion);

}  // namespace Kvarn::Ui
