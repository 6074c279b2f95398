/*
 * Decides how form controls appear (normal, hidden, frozen, computed...) and writes their values
 * to XML nodes. Conditions feed rule expressions, the expressions feed a rule, and a rule whose
 * value changes pushes it to its dependants: form controls redraw themselves, while actions,
 * labels and tab pages have the option applied from here. Rules cache their value until
 * invalidated. Expressions, rules and the XML writer read the project and building kinds from one
 * shared parameters object, which must exist before they are used.
 */
#include "KVCtrlBase.h"

#include "DevLog.h"
#include "KVCtrlRegistry.h"
#include "VeskDebug.h"
#include "VeskException.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPalette>
#include <QStackedWidget>
#include <QTabWidget>

#include <algorithm>

VESK_REGISTER_UNIT(CtrlBase, "KV.PX.Ctrl.Base", "KV.PX.Ctrl.Base")

namespace Kvarn::inline Ui {

using Kvarn::Framework::EVeskException;

// Returns true only when the set really changed, which lets a caller skip the redraw otherwise.
bool IncludeControlOption(TKVControlOptions& options, TKVControlOption option, bool include) {
  if (options.Contains(option) == include) return false;
  if (include)
    options.Include(option);
  else
    options.Exclude(option);
  return true;
}

// The three sources weigh the same; only the kind of option decides. With coFreezed among the
// control's own options and coHidden from the rule, the result is coHidden; with coHidden in
// `ignore` as well, it is coFreezed. coUndefined from an ancestor or a rule counts for nothing,
// since it is not in the list below.
TKVControlOption ResolveControlOption(TKVControlOptions options, TKVControlOption byAncestors,
                                      TKVControlOption byRule, TKVControlOptions ignore) {
  using enum TKVControlOption;
  auto counts = [&](TKVControlOption o) {
    return (options.Contains(o) || byAncestors == o || byRule == o) && !ignore.Contains(o);
  };
  // The order of this list is the priority: the first option that counts wins, so moving an entry
  // changes what controls show.
  for (TKVControlOption o : {coDeleted, coHidden, coNotUsed, coFreezed, coPrescribed, coComputed, coToBeCompute})
    if (counts(o)) return o;
  return coNormal;
}

// --- Conditions and rules ---------------------------------------------------

TKVCondition::TKVCondition(QString name, TEvaluate onEvaluate)
    : FName(std::move(name)), FOnEvaluate(std::move(onEvaluate)) {}

// Runs the evaluator only while no value is recorded. The evaluator receives the present value and
// may leave it as it is; the outcome is then kept for later calls.
bool TKVCondition::GetValue() {
  if (!m_bCalculated) {
    bool value = FValue;
    if (FOnEvaluate) FOnEvaluate(*this, value);
    SetValue(value);
  }
  return FValue;
}

// Also marks the condition as calculated, so a value set from outside stands and the evaluator is
// not asked.
void TKVCondition::SetValue(bool value) {
  FValue = value;
  m_bCalculated = true;
}

TKVRuleExpressionDefaults& RuleExpressionDefaults() {
  static TKVRuleExpressionDefaults defaults;
  return defaults;
}

TKVProjectKindRuleExpression::TKVProjectKindRuleExpression(QObject* ctrl, TKVProjectKindRuleExpressionList* list,
                                                           TKVProjectKindRule* rule)
    : FBuildingKinds(RuleExpressionDefaults().BuildingKinds),
      FSimEngines(RuleExpressionDefaults().SimEngines),
      FProjectKind(RuleExpressionDefaults().ProjectKinds),
      FCtrl(ctrl),
      FList(list),
      FRule(rule) {}

void TKVProjectKindRuleExpression::SetConditionsAndMode(TKVConditionListMode mode,
                                                        std::vector<TKVCondition*> conditions,
                                                        std::vector<bool> inversions) {
  FMode = mode;
  SetConditions(std::move(conditions), std::move(inversions));
}

void TKVProjectKindRuleExpression::SetConditions(std::vector<TKVCondition*> conditions, std::vector<bool> inversions) {
  // The two arrays are read in parallel by index. The check comes before either is stored, so a
  // mismatch leaves the previous pair in place.
  if (conditions.size() != inversions.size()) throw EVeskException(QStringLiteral("Arrays not the same size"));
  FConds = std::move(conditions);
  FInvert = std::move(inversions);
}

bool TKVProjectKindRuleExpression::IsTrue() {
  bool value = true;
  if (!FConds.empty()) {
    // The inequality applies the inversion: a condition that is true with its inversion flag set
    // gives false, and a false one gives true.
    auto term = [this](std::size_t i) { return FConds[i]->GetValue() != FInvert[i]; };
    value = term(0);
    // A single condition needs no mode, so an unset mode is an error only from two conditions on.
    if (FConds.size() > 1) {
      switch (FMode) {
        case TKVConditionListMode::clmOr:
          // Stops at the first true term: with false, true and a third condition, the third is
          // never evaluated. The clmAnd loop stops likewise at the first false one.
          for (std::size_t i = 1; i < FConds.size() && !value; ++i) value = term(i);
          break;
        case TKVConditionListMode::clmAnd:
          for (std::size_t i = 1; i < FConds.size() && value; ++i) value = term(i);
          break;
        default:
          throw EVeskException(QStringLiteral("Pas de mode pour la liste de conditions"));
      }
    }
  }
  // The handler sees the result of the conditions and can overturn it, but not the project,
  // building and engine filters, which are applied after it.
  if (FOnEvaluate) FOnEvaluate(*this, value);
  const TKVGAVControlParameters& p = GAVControlParameters();
  return value && FProjectKind.Contains(p.FProjectKind) && FBuildingKinds.Contains(p.FBuildingKind) &&
         FSimEngines.Contains(p.GetSimEngine());
}

// Gives for example "Not [Name]" for an inverted condition. An index out of range, negative ones
// included, throws from at().
QString TKVProjectKindRuleExpression::GetConditionAsString(int index) const {
  const auto i = std::size_t(index);
  return (FInvert.at(i) ? QStringLiteral("Not ") : QString()) + u'[' + FConds.at(i)->Name() + u']';
}

// The expression is held by pointer, so the returned reference stays valid when later additions
// make the vector grow.
TKVProjectKindRuleExpression& TKVProjectKindRuleExpressionList::New(TKVControlOption value) {
  m_items.push_back(std::make_unique<TKVProjectKindRuleExpression>(FCtrl, this, FRule));
  m_items.back()->SetValue(value);
  return *m_items.back();
}

// Walks backwards, so the expression added last has precedence: if a first one gives coHidden and
// a second coFreezed and both are true, the result is coFreezed. A true expression with the value
// coUndefined is passed over, and coUndefined as the result means that no expression decided.
TKVControlOption TKVProjectKindRuleExpressionList::Evaluate() {
  for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    if ((*it)->IsTrue() && (*it)->Value() != TKVControlOption::coUndefined) return (*it)->Value();
  return TKVControlOption::coUndefined;
}

TKVProjectKindRule::TKVProjectKindRule(QObject* ctrl, TKVProjectKindRuleList* list)
    : FCtrl(ctrl), FList(list), FExpressions(std::make_unique<TKVProjectKindRuleExpressionList>(ctrl, this)) {}

// Iterates over the copy made by Dependants(), because a control that drops its rule calls back
// into RemoveDependant and changes the list.
TKVProjectKindRule::~TKVProjectKindRule() {
  // The controls that follow the rule must not keep it once it is gone.
  for (QObject* d : Dependants())
    if (auto* ctrl = dynamic_cast<IKVFormCtrl*>(d); ctrl && ctrl->GetProjectRule() == this) ctrl->SetProjectRule(nullptr);
}

// Copies the name, the values and the handlers. The expressions, the dependants and the validity
// flag stay those of the target.
void TKVProjectKindRule::Assign(const TKVProjectKindRule& source) {
  FName = source.FName;
  FCurrentValue = source.FCurrentValue;
  FDefaultValue = source.FDefaultValue;
  FOnChange = source.FOnChange;
  FOnEvaluate = source.FOnEvaluate;
}

// Ignores null and an object already listed, so one RemoveDependant is enough to detach it.
void TKVProjectKindRule::AddDependant(QObject* dependant) {
  if (dependant && !HasDependant(dependant)) FDependants.emplace_back(dependant);
}

// Throws for an object that is not listed, so callers that are unsure ask HasDependant first. Null
// is refused explicitly because it would compare equal to the entry of a destroyed object.
void TKVProjectKindRule::RemoveDependant(QObject* dependant) {
  const auto it = std::find(FDependants.begin(), FDependants.end(), dependant);
  if (!dependant || it == FDependants.end())
    throw EVeskException(QStringLiteral("Index Out of bound pour RemoveDependant"));
  FDependants.erase(it);
}

bool TKVProjectKindRule::HasDependant(const QObject* dependant) const {
  return std::any_of(FDependants.begin(), FDependants.end(),
                     [dependant](const QPointer<QObject>& d) { return d.data() == dependant; });
}

// Returns a snapshot without the objects destroyed since they were added; their entries remain in
// the list as null pointers.
std::vector<QObject*> TKVProjectKindRule::Dependants() const {
  std::vector<QObject*> out;
  for (const QPointer<QObject>& d : FDependants)
    if (d) out.push_back(d.data());
  return out;
}

TKVControlOption TKVProjectKindRule::GetCurrentValue() {
  // Without a project, a rule not marked FAlways stays invalid here, and the value last held is
  // returned.
  if (!m_bValide) Evaluate();
  return FCurrentValue;
}

namespace {

void ApplyToDependant(TKVControlOption option, QObject* d) {
  // Form controls are tested first: they fetch the rule's value themselves when redrawn, together
  // with their other options, so the option is not pushed to them. QLabel has to come before
  // QWidget, its base class, or labels would be treated as containers.
  if (auto* ctrl = dynamic_cast<IKVFormCtrl*>(d)) {
    ctrl->UpdateVisual();
  } else if (auto* action = qobject_cast<QAction*>(d)) {
    ApplyOptionToAction(option, action);
  } else if (auto* image = qobject_cast<QLabel*>(d)) {
    ApplyOptionToImage(option, image);
  } else if (auto* w = qobject_cast<QWidget*>(d)) {
    if (TabWidgetOfPage(w))
      ApplyOptionToTabSheet(option, w, false);
    else
      ApplyOptionToChildren(option, w, false);
  }
}

}  // namespace

void TKVProjectKindRule::Evaluate() {
  // Leaves the rule invalid, so that it is worked out at the first request after a project is
  // there.
  if (!FAlways && !GAVControlParameters().FXMLProjet) return;
  if (m_bValide) return;
  // Three sources in rising precedence: the default, then the expressions if one of them decided,
  // then the handler. With a default of coNormal and an expression giving coHidden, the value is
  // coHidden unless the handler changes it.
  TKVControlOption value = FDefaultValue;
  if (const TKVControlOption byExpressions = FExpressions->Evaluate(); byExpressions != TKVControlOption::coUndefined)
    value = byExpressions;
  if (FOnEvaluate) FOnEvaluate(FCtrl, *this, value);
  // Valid before the dependants look: their visual asks for the value.
  m_bValide = true;
  // An unchanged result notifies nobody. On a change the new value is stored first, then FOnChange
  // runs, then the dependants are updated.
  if (value != FCurrentValue) {
    FCurrentValue = value;
    if (FOnChange) FOnChange(*this);
    for (QObject* d : Dependants()) ApplyToDependant(value, d);
  }
}

// Form controls take the rule through SetProjectRule and accept only one; actions, labels and tab
// pages are listed as dependants directly. Anything else, including null or a widget that is not a
// tab page, throws. Controls placed before the refused one keep the rule.
void TKVProjectKindRule::AssignControls(const std::vector<QObject*>& controls) {
  for (QObject* o : controls) {
    const QString name = o ? o->objectName() : QString();
    if (auto* ctrl = dynamic_cast<IKVFormCtrl*>(o)) {
      if (ctrl->GetProjectRule())
        throw EVeskException(QStringLiteral("Le controle ") + name + QStringLiteral(" a déjà une rule !"));
      ctrl->SetProjectRule(this);
    } else if (qobject_cast<QAction*>(o) || qobject_cast<QLabel*>(o) ||
               (qobject_cast<QWidget*>(o) && TabWidgetOfPage(qobject_cast<QWidget*>(o)))) {
      AddDependant(o);
    } else {
      throw EVeskException(QStringLiteral("Les règles ne supporte pas Le controle :") + name);
    }
  }
}

// Ignores case and returns the first match. New does not check names, so a second rule of the same
// name is not found this way.
TKVProjectKindRule* TKVProjectKindRuleList::RuleByName(const QString& name) const {
  for (const auto& rule : m_items)
    if (rule->Name().compare(name, Qt::CaseInsensitive) == 0) return rule.get();
  return nullptr;
}

TKVProjectKindRule& TKVProjectKindRuleList::New(const QString& name, TKVControlOption defaultValue) {
  m_items.push_back(std::make_unique<TKVProjectKindRule>(FCtrl, this));
  m_items.back()->SetName(name);
  m_items.back()->SetDefaultValue(defaultValue);
  return *m_items.back();
}

void TKVProjectKindRuleList::Evaluate() {
  // Rules that are still valid return at once, so only the invalidated ones cost anything.
  for (const auto& rule : m_items) rule->Evaluate();
}

void TKVProjectKindRuleList::Invalidate() {
  for (const auto& rule : m_items) rule->Invalidate();
}

// --- Options on other objects -----------------------------------------------

void ApplyOptionToAction(TKVControlOption option, QAction* action) {
  using enum TKVControlOption;
  // Hiding leaves the enabled state alone; coNormal restores both. Options without a case here,
  // such as coUndefined or coDeleted, throw.
  switch (option) {
    case coInexistant:
    case coHidden:
      action->setVisible(false);
      break;
    case coNormal:
      action->setVisible(true);
      action->setEnabled(true);
      break;
    case coFreezed:
    case coNotUsed:
    case coPrescribed:
    case coComputed:
      action->setVisible(true);
      action->setEnabled(false);
      break;
    default:
      throw EVeskException(QStringLiteral("ControlOption non supporté pour une action !!"));
  }
}

void ApplyOptionToImage(TKVControlOption option, QLabel* image) {
  using enum TKVControlOption;
  switch (option) {
    case coInexistant:
    case coHidden:
    // A frozen image is hidden, whereas a frozen action stays visible and greyed.
    case coFreezed:
      image->setVisible(false);
      break;
    case coNormal:
    case coNotUsed:
    case coPrescribed:
    case coComputed:
      image->setVisible(true);
      break;
    default:
      throw EVeskException(QStringLiteral("ControlOption non supporté pour une image !!"));
  }
}

// QTabWidget keeps its pages in an inner QStackedWidget, so the tab widget is the grandparent of a
// page. indexOf then confirms that the widget really is one of its pages.
QTabWidget* TabWidgetOfPage(const QWidget* widget) {
  if (!widget) return nullptr;
  auto* stack = qobject_cast<QStackedWidget*>(widget->parentWidget());
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  return tabs && tabs->indexOf(const_cast<QWidget*>(widget)) >= 0 ? tabs : nullptr;
}

void ApplyOptionToTabSheet(TKVControlOption option, QWidget* sheet, bool deep) {
  using enum TKVControlOption;
  QTabWidget* tabs = TabWidgetOfPage(sheet);
  if (!tabs) return;
  const int index = tabs->indexOf(sheet);
  // Visibility and enabling are both set at each call, so coNormal undoes any earlier option.
  // coFreezed leaves the page visible and enabled, so its tab can still be opened.
  const bool shown = option != coInexistant && option != coHidden;
  const bool enabled = option != coNotUsed && option != coPrescribed && option != coComputed;
  tabs->setTabVisible(index, shown);
  tabs->setTabEnabled(index, enabled);
  if (deep) ApplyOptionToChildren(option, sheet, deep);
}

void ApplyOptionToChildren(TKVControlOption option, QWidget* container, bool deep) {
  // Only direct children are listed; the recursion below decides how far down the option goes.
  const QList<QWidget*> children = container->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  for (QWidget* child : children) {
    // A form control receives the option as one coming from its ancestors and is not entered, so
    // its inner widgets are left to it.
    if (auto* ctrl = dynamic_cast<IKVFormCtrl*>(child)) {
      ctrl->SetControlOptionByAncestors(option);
    } else if (auto* image = qobject_cast<QLabel*>(child)) {
      ApplyOptionToImage(option, image);
    } else if (TabWidgetOfPage(child)) {
      ApplyOptionToTabSheet(option, child, deep);
    } else if (child->metaObject() == &QFrame::staticMetaObject || deep) {
      // A plain frame groups controls as a page part would: always walked.
      ApplyOptionToChildren(option, child, deep);
    }
  }
}

// --- Styles -------------------------------------------------------------------

void TKVCtrlStyle::SetBackColor(const QColor& value) {
  // Each setter also raises its flag in FAssignedValues. The getters trust the flag, not the
  // value, which is how a style can tell "not bold" from "bold not specified".
  FBackColor = value;
  FAssignedValues |= avBackColor;
}

void TKVCtrlStyle::SetFontColor(const QColor& value) {
  FFontColor = value;
  FAssignedValues |= avFontColor;
}

void TKVCtrlStyle::SetFontStyleBold(bool value) {
  FFont.setBold(value);
  FAssignedValues |= avBold;
}

void TKVCtrlStyle::SetFontStyleItalic(bool value) {
  FFont.setItalic(value);
  FAssignedValues |= avItalic;
}

void TKVCtrlStyle::SetFontStyleUnderline(bool value) {
  FFont.setUnderline(value);
  FAssignedValues |= avUnderline;
}

QColor TKVCtrlStyle::GetBackColor(const QColor& defaultValue) const {
  return (FAssignedValues & avBackColor) ? FBackColor : defaultValue;
}

QColor TKVCtrlStyle::GetFontColor(const QColor& defaultValue) const {
  return (FAssignedValues & avFontColor) ? FFontColor : defaultValue;
}

bool TKVCtrlStyle::GetFontStyleBold(bool defaultValue) const {
  return (FAssignedValues & avBold) ? FFont.bold() : defaultValue;
}

bool TKVCtrlStyle::GetFontStyleItalic(bool defaultValue) const {
  return (FAssignedValues & avItalic) ? FFont.italic() : defaultValue;
}

bool TKVCtrlStyle::GetFontStyleUnderline(bool defaultValue) const {
  return (FAssignedValues & avUnderline) ? FFont.underline() : defaultValue;
}

void TKVCtrlStyle::UpdateBackColor(QColor& color) const { color = GetBackColor(color); }

// Only the assigned traits are written, so the family, the size and the unassigned traits of the
// caller's font are preserved.
void TKVCtrlStyle::UpdateFontStyle(QFont& font) const {
  if (FAssignedValues & avBold) font.setBold(FFont.bold());
  if (FAssignedValues & avItalic) font.setItalic(FFont.italic());
  if (FAssignedValues & avUnderline) font.setUnderline(FFont.underline());
}

// --- Control parameters --------------------------------------------------------

TKVGAVControlParameters::TKVGAVControlParameters() {
  // The palette is read once, at construction; a later change of palette does not reach these
  // styles.
  const QPalette palette = QApplication::palette();
  const QColor window = palette.color(QPalette::Base);
  const QColor windowText = palette.color(QPalette::Text);
  const QColor buttonFace = palette.color(QPalette::Button);
  const QColor inactiveCaption = palette.color(QPalette::PlaceholderText);
  const QColor hotLight = palette.color(QPalette::Link);
  // The position in this table is the index in FCtrlStyles, so entries cannot be reordered here
  // alone.
  const std::pair<QColor, QColor> looks[kControlStyleCount] = {
      {window, windowText},          {buttonFace, inactiveCaption}, {window, hotLight},
      {window, windowText},          {window, QColor(0, 128, 0)},   {window, QColor(255, 102, 0)},
  };
  for (std::size_t i = 0; i < kControlStyleCount; ++i) {
    FCtrlStyles[i].SetBackColor(looks[i].first);
    FCtrlStyles[i].SetFontColor(looks[i].second);
  }
}

// A nesting counter, not a flag: after two calls with true, two calls with false are needed to
// bring it back to zero. One call too many throws and leaves the counter at zero.
void TKVGAVControlParameters::SetDisplayingData(bool value) {
  if (value) {
    ++FDisplayingData;
    return;
  }
  if (FDisplayingData < 1) throw EVeskException(QStringLiteral("ERREUR : DisplayingData à Zero !!!"));
  --FDisplayingData;
}

TKVSimEngine TKVGAVControlParameters::GetSimEngine() const {
  // With no project the engine counts as seManual, so expressions that filter on engines still get
  // an answer.
  return FXMLProjet ? FXMLProjet->SimEngine() : TKVSimEngine::seManual;
}

// The single handler runs before the registered ones. As the loop works on a copy, a handler
// unregistered during the pass is still called in that pass, and one added waits for the next
// event.
void TKVGAVControlParameters::HandleEvents(QObject* sender, TKVApplicationEvents events) {
  if (FOnApplicationEvents) FOnApplicationEvents(sender, events);
  // A copy: a handler may register or unregister others.
  const std::vector<TKVApplicationEventsHandler> handlers = FOnApplicationEventsList;
  for (const TKVApplicationEventsHandler& h : handlers) h(sender, events);
}

void TKVGAVControlParameters::HandleMesureDataChange(QObject* sender, const std::vector<QObject*>& objects) {
  if (FOnMeasureDataChange) FOnMeasureDataChange(sender, objects);
}

bool TKVGAVControlParameters::RegisterEventHandler(const TKVApplicationEventsHandler& handler) {
  // A handler already present is removed and then added again, so it is never called twice for one
  // event but moves to the end of the order.
  if (UnRegisterEventHandler(handler)) Kvarn::Framework::DevLog::Info(QStringLiteral("Already Register..."));
  FOnApplicationEventsList.push_back(handler);
  return true;
}

bool TKVGAVControlParameters::UnRegisterEventHandler(const TKVApplicationEventsHandler& handler) {
  const auto it = std::find(FOnApplicationEventsList.begin(), FOnApplicationEventsList.end(), handler);
  if (it == FOnApplicationEventsList.end()) return false;
  FOnApplicationEventsList.erase(it);
  return true;
}

// Creates nothing: it throws while the registry holds no parameters. Code that may run that early
// asks GAVControlParametersExist first.
TKVGAVControlParameters& GAVControlParameters() {
  TKVGAVControlParameters* p = TKVControlRegistry::ControlParameters();
  if (!p) throw EVeskException(QStringLiteral("Paramètres des contrôles non disponibles"));
  return *p;
}

bool GAVControlParametersExist() { return TKVControlRegistry::ControlParameters() != nullptr; }

// --- XML writer ------------------------------------------------------------------

namespace {

// The C locale keeps the decimal point whatever the user's language (2.5 is written "2.5", not
// "2,5"), and the shortest form still reads back as the same double.
QString NumberText(double v) { return QLocale::c().toString(v, 'g', QLocale::FloatingPointShortest); }

void WriteTextElement(IKVXMLLinkNode& node, double number, const QString& text, std::uint8_t values) {
  if (!node.IsTextElement()) throw EVeskException(QStringLiteral("Erreur : Node n'est pas un Texte Element !!!"));
  // A text element has room for one value, so asking for number and text together is refused
  // before anything is written. With neither bit set, the node is left as it is.
  if ((values & svNumber) && (values & svText))
    throw EVeskException(QStringLiteral(
        "Erreur : impossible de sauvegarde les 2 valeurs dans le meme XML node qui n'est pas un ElementCoquille"));
  if (values & svNumber)
    node.SetNodeValue(NumberText(number));
  else if (values & svText)
    node.SetNodeValue(text);
}

void WriteShell(int saveType, IKVXMLLinkNode& shell, bool loading, double number, const QString& text,
                std::uint8_t values) {
  if (saveType != 0 && saveType != 1)
    throw EVeskException(QStringLiteral("Erreur : Type de sauvegarde inconnu"));
  // Type 0 writes the main value and text, type 1 the alternate ones. Unlike a text element, a
  // shell takes number and text in the same call.
  const bool alternate = saveType == 1;
  if (values & svNumber) alternate ? shell.SetAlternateValue(number) : shell.SetValue(number);
  if (values & svText) alternate ? shell.SetAlternateText(text) : shell.SetText(text);
  // Loading is not an edit, so it marks nothing. Otherwise the mark is set for a new construction
  // or for the proposed building; it is not cleared here in the other cases.
  if (!loading) {
    const TKVGAVControlParameters& p = GAVControlParameters();
    if (p.FProjectKind == TKVProjectKind::pkNewConstruction || p.FBuildingKind == TKVBuildingKind::bkProposed)
      shell.SetModified(true);
  }
}

}  // namespace

// Writes `node`, then passes the same value to `companion` where the link asks for it. A
// `linkKind` of 2, or no companion, ends the work after the first write. Errors are reported by
// exceptions; the result is true whenever the function returns.
bool SaveValueToXMLNode(int saveType, int linkKind, IKVXMLLinkNode& node, bool loading, double number,
                        const QString& text, std::uint8_t values, IKVXMLLinkNode* companion) {
  if (node.IsElementShell())
    WriteShell(saveType, node, loading, number, text, values);
  else
    WriteTextElement(node, number, text, values);
  if (linkKind == 2 || !companion) return true;
  // Text elements accept only a `linkKind` of 0, and their companion is written whatever the
  // building kind.
  if (!node.IsElementShell()) {
    if (linkKind != 0)
      throw EVeskException(QStringLiteral("Erreur : impossible d'avoir des liens qui ne sont pas \"Total\" pour un "
                                          "node qui n'est pas un ElementCoquille"));
    WriteTextElement(*companion, number, text, values);
    return true;
  }
  switch (GAVControlParameters().FBuildingKind) {
    case TKVBuildingKind::bkReference:
      // In the reference building a companion that is already linked is overwritten only with
      // `linkKind` 0. With `linkKind` 1 a linked companion keeps its value and an unlinked one
      // receives the new one.
      if (!companion->IsLinked() || linkKind == 0) WriteShell(saveType, *companion, loading, number, text, values);
      break;
    // Values of the proposed building stay in their own node.
    case TKVBuildingKind::bkProposed:
      break;
    default:
      throw EVeskException(QStringLiteral("Type de batiment inconnu ?!?"));
  }
  return true;
}

// --- TKVFormCtrlOptions ------------------------------------------------------

TKVFormCtrlOptions::~TKVFormCtrlOptions() {
  // RemoveDependant throws for an object it does not know, hence the test. A rule destroyed
  // earlier has already had itself removed from its controls, so the pointer is either null or
  // alive.
  if (FProjectKindRule && FProjectKindRule->HasDependant(m_Self)) FProjectKindRule->RemoveDependant(m_Self);
}

void TKVFormCtrlOptions::Set(TKVControlOption o, bool value) {
  // Redraws only when the option set changed, as do the two setters below.
  if (IncludeControlOption(FControlOptions, o, value)) UpdateVisual();
}

void TKVFormCtrlOptions::SetControlOptions(TKVControlOptions value) {
  if (value == FControlOptions) return;
  FControlOptions = value;
  UpdateVisual();
}

void TKVFormCtrlOptions::SetControlOptionByAncestors(TKVControlOption value) {
  // ApplyOptionToChildren may send the same option many times; repeats end here without a redraw.
  if (value == FControlOptionByAncestors) return;
  FControlOptionByAncestors = value;
  UpdateVisual();
}

void TKVFormCtrlOptions::SetProjectRule(TKVProjectKindRule* value) {
  // Leaves the old rule before joining the new one, so that only the current rule can redraw the
  // control. Null detaches it. The change of rule does not itself call UpdateVisual.
  if (FProjectKindRule && FProjectKindRule->HasDependant(m_Self)) FProjectKindRule->RemoveDependant(m_Self);
  FProjectKindRule = value;
  if (value) value->AddDependant(m_Self);
}

TKVControlOption TKVFormCtrlOptions::RuleOption() const {
  // Asking may evaluate an invalid rule, and so run its handlers and update its other dependants.
  // The rule marks itself valid before that, so a control that asks again while being redrawn does
  // not start a second evaluation.
  return FProjectKindRule ? FProjectKindRule->GetCurrentValue() : TKVControlOption::coUndefined;
}

}  // namespace Kvarn::Ui
