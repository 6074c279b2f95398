/*
 * Checks how one display option is chosen for a control and what it then does to edits, labels,
 * actions, images and tab pages. Conditions feed the expressions of a rule, the rule takes its
 * value from them or from its default, and evaluating it applies that value to its dependants.
 * Values are cached at two levels, so a test has to invalidate before a changed answer or default
 * shows. The rule and style tests share the control parameters reached through Params(), which the
 * ControlsTest fixture sets up afresh for each test; the ControlOptions tests call free functions
 * and need no fixture.
 */
#include "ControlsTestSupport.h"
#include "KVCtrlEdit.h"
#include "KVCtrlLabels.h"
#include "VeskException.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Kvarn;
using namespace Kvarn::Testing;
using enum TKVControlOption;

namespace {


}  // namespace

TEST(ControlOptions, ResolveByPriority) {
  // One call of ResolveControlOption: the control's own options, then what its ancestors and its
  // rule impose, then the options to pass over.
  struct Case {
    TKVControlOptions options;
    TKVControlOption byAncestors;
    TKVControlOption byRule;
    // Passed over whichever source gives them: with coFreezed in the own options, from the
    // ancestors and from the rule, ignoring it leaves coNormal.
    TKVControlOptions ignore;
    TKVControlOption expected;
  };
  // Rank decides, not the source: coNotUsed from an ancestor beats an own coFreezed, and coDeleted
  // from a rule beats an own coPrescribed. Within the own options coHidden comes before coFreezed,
  // and coComputed before coToBeCompute. With nothing set the answer is coNormal, not coUndefined.
  const Case cases[] = {
      {{coHidden, coFreezed}, coUndefined, coUndefined, {}, coHidden},
      {{}, coUndefined, coUndefined, {}, coNormal},
      {{coInexistant}, coError, coUndefined, {}, coNormal},
      {{coFreezed}, coNotUsed, coUndefined, {}, coNotUsed},
      {{coPrescribed}, coUndefined, coDeleted, {}, coDeleted},
      {{coComputed, coToBeCompute}, coUndefined, coUndefined, {}, coComputed},
      {{coToBeCompute}, coUndefined, coUndefined, {}, coToBeCompute},
      {{coFreezed}, coUndefined, coPrescribed, {coFreezed}, coPrescribed},
      {{coFreezed}, coFreezed, coFreezed, {coFreezed}, coNormal},
      {{}, coNormal, coNormal, {}, coNormal},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ResolveControlOption(c.options, c.byAncestors, c.byRule, c.ignore), c.expected)
        << c.options.Bits() << " " << int(c.byAncestors) << " " << int(c.byRule);
}

// The result tells whether the set was altered, not whether the option is now in it: including a
// present option or removing an absent one gives false.
TEST(ControlOptions, IncludeTellsWhetherMembershipChanged) {
  TKVControlOptions set;
  EXPECT_TRUE(IncludeControlOption(set, coError, true));
  EXPECT_EQ(set.Bits(), 1u << 10);
  EXPECT_FALSE(IncludeControlOption(set, coError, true));
  EXPECT_FALSE(IncludeControlOption(set, coNormal, false));
  EXPECT_TRUE(IncludeControlOption(set, coNormal, true));
  // coError sits on bit 10 and coNormal on bit 2, so both together make 1024 + 4 = 1028. Moving
  // either to another bit fails here. coNormal is stored as a member like the others, not treated
  // as the empty set.
  EXPECT_EQ(set.Bits(), (1u << 10) | (1u << 2));
  EXPECT_TRUE(IncludeControlOption(set, coError, false));
  EXPECT_EQ(set.Bits(), 1u << 2);
}

class RulesTest : public ControlsTest {};

TEST_F(RulesTest, ExpressionsTriedLastToFirst) {
  TKVCondition yes(QStringLiteral("A"), [](TKVCondition&, bool& v) { v = true; });
  TKVCondition no(QStringLiteral("B"), [](TKVCondition&, bool& v) { v = false; });
  // Built without a form or a rule list, which is enough to evaluate expressions directly.
  TKVProjectKindRule rule(nullptr, nullptr);
  auto& list = rule.Expressions();
  // The second list runs parallel to the conditions; true negates the condition at the same
  // position.
  list.New(coFreezed).SetConditionsAndMode(TKVConditionListMode::clmAnd, {&yes}, {false});
  list.New(coNotUsed).SetConditionsAndMode(TKVConditionListMode::clmOr, {&no, &yes}, {false, false});
  EXPECT_EQ(list.Evaluate(), coNotUsed);  // both true: the last wins

  // A and B is false because B is false, so the search goes on backwards to the coNotUsed
  // expression.
  list.New(coHidden).SetConditionsAndMode(TKVConditionListMode::clmAnd, {&yes, &no}, {false, false});
  EXPECT_EQ(list.Evaluate(), coNotUsed);  // the last is false
  list.New(coUndefined);                  // true, but gives no option
  EXPECT_EQ(list.Evaluate(), coNotUsed);
  list.New(coPrescribed).SetConditionsAndMode(TKVConditionListMode::clmAnd, {&yes, &no}, {false, true});
  EXPECT_EQ(list.Evaluate(), coPrescribed);  // "and not B"
  // Index 4 is the fifth expression created, the coPrescribed one: the list keeps creation order
  // although it is evaluated from the end. The text shows the negation flag, so condition 1 reads
  // "Not [B]" and condition 0 plain "[A]".
  EXPECT_EQ(list.Get_Expressions()[4]->GetConditionAsString(1), u"Not [B]");
  EXPECT_EQ(list.Get_Expressions()[4]->GetConditionAsString(0), u"[A]");
}

// An empty set of kinds or engines restricts nothing, which is why the bare expression is true.
// Once filled, a set must hold the current value, and the sets combine as "and".
TEST_F(RulesTest, ExpressionWithoutConditionsFollowsTheKinds) {
  TKVProjectKindRule rule(nullptr, nullptr);
  TKVProjectKindRuleExpression& e = rule.Expressions().New(coFreezed);
  EXPECT_TRUE(e.IsTrue());
  e.FProjectKind = {TKVProjectKind::pkNewConstruction};
  EXPECT_FALSE(e.IsTrue());
  // The expression reads the project kind from the shared parameters at the time of the call, so
  // changing it there turns the same expression true.
  Params().FProjectKind = TKVProjectKind::pkNewConstruction;
  EXPECT_TRUE(e.IsTrue());
  e.FBuildingKinds = {TKVBuildingKind::bkReference};
  EXPECT_FALSE(e.IsTrue());
  e.FBuildingKinds = {TKVBuildingKind::bkProposed};
  e.FSimEngines = {TKVSimEngine::seEngine1};
  EXPECT_FALSE(e.IsTrue());  // no project: the manual engine
  e.FSimEngines = {TKVSimEngine::seManual};
  // The callback receives the result by reference and can turn it to false.
  e.FOnEvaluate = [](TKVProjectKindRuleExpression&, bool& v) { v = false; };
  EXPECT_FALSE(e.IsTrue());
}

// The callback runs on the first read only. The second read still gives true after the answer has
// changed, with the call count at 1, and Invalidate() makes the next read ask again.
TEST_F(RulesTest, ConditionsAreKeptUntilInvalidated) {
  int calls = 0;
  bool answer = true;
  TKVCondition c(QStringLiteral("C"), [&](TKVCondition&, bool& v) {
    ++calls;
    v = answer;
  });
  EXPECT_TRUE(c.GetValue());
  answer = false;
  EXPECT_TRUE(c.GetValue());
  EXPECT_EQ(calls, 1);
  c.Invalidate();
  EXPECT_FALSE(c.GetValue());
  EXPECT_EQ(calls, 2);
}

TEST_F(RulesTest, Refusals) {
  TKVCondition a;
  TKVProjectKindRule rule(nullptr, nullptr);
  TKVProjectKindRuleExpression& e = rule.Expressions().New(coFreezed);
  // One condition with no negation flag: the two lists must have the same length.
  EXPECT_EQ(ErrorOf([&] { e.SetConditions({&a}, {}); }), u"Arrays not the same size");
  // The same condition may be listed twice. SetConditions sets no and/or mode, and that is refused
  // only when the expression is evaluated, not here.
  e.SetConditions({&a, &a}, {false, true});
  EXPECT_EQ(ErrorOf([&] { e.IsTrue(); }), u"Pas de mode pour la liste de conditions");
  QAction action(QStringLiteral("x"));
  EXPECT_EQ(ErrorOf([&] { rule.RemoveDependant(&action); }), u"Index Out of bound pour RemoveDependant");
  // The display counter starts at zero, so closing a display that was not opened is refused.
  EXPECT_EQ(ErrorOf([&] { Params().SetDisplayingData(false); }), u"ERREUR : DisplayingData à Zero !!!");
}

TEST_F(RulesTest, AssignControlsAndEvaluateTheDependants) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* label = new TKVdxLabel(&form);
  auto* edit = new TKVdxEdit(&form);
  edit->setObjectName(QStringLiteral("edNom"));
  auto* image = new QLabel(&form);
  auto* tabs = new QTabWidget(&form);
  auto* page = new QWidget;
  tabs->addTab(page, QStringLiteral("Page"));
  tabs->addTab(new QWidget, QStringLiteral("Autre"));
  auto* frame = new QFrame(&form);
  frame->setObjectName(QStringLiteral("frCadre"));
  for (QWidget* w : std::initializer_list<QWidget*>{label, edit, image, tabs, frame}) layout->addWidget(w);
  QAction action(QStringLiteral("Agir"));

  TKVProjectKindRuleList rules(&form);
  TKVProjectKindRule& rule = rules.New(QStringLiteral("Existant"), coNotUsed);
  // Names are matched without regard to case, and an unknown name gives null, not an exception.
  EXPECT_EQ(rules.RuleByName(QStringLiteral("EXISTANT")), &rule);
  EXPECT_EQ(rules.RuleByName(QStringLiteral("autre")), nullptr);
  // The page itself is handed over, not its tab widget: the rule acts on the tab that holds the
  // page and leaves its neighbours alone.
  rule.AssignControls({label, edit, image, page, &action});
  EXPECT_EQ(edit->GetProjectRule(), &rule);
  EXPECT_EQ(rule.Dependants().size(), 5u);

  TKVProjectKindRule other(&form, nullptr);
  EXPECT_EQ(ErrorOf([&] { other.AssignControls({edit}); }), u"Le controle edNom a déjà une rule !");
  // A bare QFrame is refused while a QLabel is accepted above. QLabel derives from QFrame in Qt,
  // so the type check cannot simply ask for a frame.
  EXPECT_EQ(ErrorOf([&] { other.AssignControls({frame}); }), u"Les règles ne supporte pas Le controle :frCadre");

  // Without a project a rule evaluates only when it always does.
  EXPECT_EQ(rule.GetCurrentValue(), coUndefined);
  rule.SetAlways(true);
  int changes = 0;
  rule.FOnChange = [&](TKVProjectKindRule&) { ++changes; };
  // Reading the value evaluates the rule. It has no expressions, so the default coNotUsed applies;
  // the move from coUndefined fires FOnChange once and updates the dependants.
  EXPECT_EQ(rule.GetCurrentValue(), coNotUsed);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_FALSE(edit->isEnabled());
  EXPECT_FALSE(label->isEnabled());
  EXPECT_FALSE(action.isEnabled());
  EXPECT_FALSE(tabs->isTabEnabled(0));
  EXPECT_TRUE(tabs->isTabEnabled(1));

  // A new default does not invalidate the rule by itself. The first Evaluate() keeps coNotUsed and
  // the action stays visible; only after Invalidate() does coHidden reach the dependants and raise
  // the change count to 2.
  rule.SetDefaultValue(coHidden);
  rules.Evaluate();  // still valid: nothing changes
  EXPECT_TRUE(action.isVisible());
  rules.Invalidate();
  rules.Evaluate();
  EXPECT_FALSE(action.isVisible());
  EXPECT_FALSE(tabs->isTabVisible(0));
  EXPECT_EQ(changes, 2);
  rule.RemoveDependant(&action);
  EXPECT_EQ(rule.Dependants().size(), 4u);
}

TEST(ControlOptions, ApplicationTable) {
  struct Case {
    TKVControlOption option;
    bool actionVisible, actionEnabled, imageVisible, tabShown, tabEnabled;
  };
  // The targets differ for the same option: coFreezed disables an action and hides an image but
  // leaves a tab usable, whereas coNotUsed keeps the image and disables the tab. A hidden tab
  // keeps its enabled flag, hence true in the last column for coHidden and coInexistant.
  const Case cases[] = {
      {coInexistant, false, true, false, false, true}, {coNormal, true, true, true, true, true},
      {coHidden, false, true, false, false, true},     {coFreezed, true, false, false, true, true},
      {coNotUsed, true, false, true, true, false},     {coPrescribed, true, false, true, true, false},
      {coComputed, true, false, true, true, false},
  };
  for (const Case& c : cases) {
    QAction action(QStringLiteral("a"));
    QWidget form;
    auto* image = new QLabel(&form);
    auto* tabs = new QTabWidget(&form);
    auto* page = new QWidget;
    tabs->addTab(page, QStringLiteral("p"));
    // A child widget reports itself visible only once its window is shown, so without this the
    // image checks would fail for the visible cases.
    form.show();
    ApplyOptionToAction(c.option, &action);
    ApplyOptionToImage(c.option, image);
    ApplyOptionToTabSheet(c.option, page, false);
    EXPECT_EQ(action.isVisible(), c.actionVisible) << int(c.option);
    if (c.actionVisible) {  // Qt disables a hidden action
      EXPECT_EQ(action.isEnabled(), c.actionEnabled) << int(c.option);
    }
    EXPECT_EQ(image->isVisible(), c.imageVisible) << int(c.option);
    EXPECT_EQ(tabs->isTabVisible(0), c.tabShown) << int(c.option);
    EXPECT_EQ(tabs->isTabEnabled(0), c.tabEnabled) << int(c.option);
  }
  // Actions and images refuse these four options with an exception, but a tab page takes them
  // silently and keeps its state. The widgets are never shown here: isTabVisible() reads a flag of
  // the tab, not the visibility of the window.
  for (TKVControlOption o : {coUndefined, coDeleted, coToBeCompute, coError}) {
    QAction action(QStringLiteral("a"));
    QLabel image;
    QTabWidget tabs;
    auto* page = new QWidget;
    tabs.addTab(page, QStringLiteral("p"));
    EXPECT_EQ(ErrorOf([&] { ApplyOptionToAction(o, &action); }), u"ControlOption non supporté pour une action !!");
    EXPECT_EQ(ErrorOf([&] { ApplyOptionToImage(o, &image); }), u"ControlOption non supporté pour une image !!");
    ApplyOptionToTabSheet(o, page, false);
    EXPECT_TRUE(tabs.isTabVisible(0));
    EXPECT_TRUE(tabs.isTabEnabled(0));
  }
}

TEST_F(RulesTest, ChildrenTakeTheOptionFromTheirAncestors) {
  QWidget form;
  auto* frame = new QFrame(&form);
  auto* inFrame = new TKVdxEdit(frame);
  auto* box = new QWidget(&form);
  auto* inBox = new TKVdxEdit(box);
  auto* tabs = new QTabWidget(&form);
  auto* page = new QWidget;
  tabs->addTab(page, QStringLiteral("p"));
  auto* onPage = new TKVdxEdit(page);

  // With false the walk stops at plain containers and tab pages: the edits inside box and page
  // keep coUndefined.
  ApplyOptionToChildren(coFreezed, &form, false);
  EXPECT_EQ(inFrame->GetControlOptionByAncestors(), coFreezed);  // a frame is always walked
  EXPECT_EQ(inBox->GetControlOptionByAncestors(), coUndefined);
  EXPECT_EQ(onPage->GetControlOptionByAncestors(), coUndefined);
  EXPECT_TRUE(inFrame->isReadOnly());

  // With true it goes down into both, and the page's own tab is disabled along with its content.
  ApplyOptionToChildren(coNotUsed, &form, true);
  EXPECT_EQ(inBox->GetControlOptionByAncestors(), coNotUsed);
  EXPECT_EQ(onPage->GetControlOptionByAncestors(), coNotUsed);
  EXPECT_FALSE(tabs->isTabEnabled(0));
}

namespace {

// Two methods of one signature on a type that can be instantiated twice, so that a handler can
// differ by its object alone or by its method alone.
struct Listener {
  void OnEvents(QObject* sender, TKVApplicationEvents events) { calls.push_back({sender, events}); }
  void Other(QObject*, TKVApplicationEvents) { ++others; }
  std::vector<std::pair<QObject*, TKVApplicationEvents>> calls;
  int others = 0;
};

}  // namespace

TEST_F(RulesTest, EventHandlersKnownByObjectAndMethod) {
  Listener first, second;
  TKVGAVControlParameters& p = Params();
  EXPECT_TRUE(p.RegisterEventHandler({&first, &Listener::OnEvents}));
  EXPECT_TRUE(p.RegisterEventHandler({&second, &Listener::OnEvents}));
  EXPECT_TRUE(p.RegisterEventHandler({&first, &Listener::Other}));
  // Registering a known pair succeeds again, yet the single call counted below shows that it is
  // held once.
  EXPECT_TRUE(p.RegisterEventHandler({&first, &Listener::OnEvents}));  // moved to the end, not doubled
  std::vector<QString> order;
  // This single callback is served besides the registered handlers; it does not replace them.
  p.FOnApplicationEvents = [&](QObject*, TKVApplicationEvents) { order.push_back(QStringLiteral("single")); };

  QObject sender;
  const TKVApplicationEvents events{TKVApplicationEvent::aeSimDataChanged};
  p.HandleEvents(&sender, events);
  EXPECT_EQ(order.size(), 1u);
  ASSERT_EQ(first.calls.size(), 1u);
  EXPECT_EQ(first.calls[0].first, &sender);
  EXPECT_EQ(first.calls[0].second, events);
  EXPECT_EQ(second.calls.size(), 1u);
  EXPECT_EQ(first.others, 1);

  // Unregistering the second instance's handler leaves the first's.
  EXPECT_TRUE(p.UnRegisterEventHandler({&second, &Listener::OnEvents}));
  EXPECT_FALSE(p.UnRegisterEventHandler({&second, &Listener::OnEvents}));
  Listener unknown;
  // The method is registered, but for another object, so nothing matches and nothing is removed.
  EXPECT_FALSE(p.UnRegisterEventHandler({&unknown, &Listener::OnEvents}));
  p.HandleEvents(&sender, events);
  EXPECT_EQ(first.calls.size(), 2u);
  EXPECT_EQ(second.calls.size(), 1u);
  EXPECT_EQ(first.others, 2);
}

// Displaying is a counter, not a flag: two openings need two closings before GetDisplayingData()
// is false again, and a third closing throws.
TEST_F(RulesTest, DisplayCounterAndEngine) {
  TKVGAVControlParameters& p = Params();
  EXPECT_FALSE(p.GetDisplayingData());
  p.SetDisplayingData(true);
  p.SetDisplayingData(true);
  p.SetDisplayingData(false);
  EXPECT_TRUE(p.GetDisplayingData());
  p.SetDisplayingData(false);
  EXPECT_FALSE(p.GetDisplayingData());
  EXPECT_THROW(p.SetDisplayingData(false), Kvarn::Framework::EVeskException);
  EXPECT_EQ(p.GetSimEngine(), TKVSimEngine::seManual);
  EXPECT_EQ(int(p.GetSimEngine()), 0);

  std::vector<QObject*> seen;
  // Without a callback the notification is dropped quietly.
  p.HandleMesureDataChange(nullptr, {});  // no handler: nothing
  p.FOnMeasureDataChange = [&](QObject*, const std::vector<QObject*>& objects) { seen = objects; };
  QObject a;
  p.HandleMesureDataChange(nullptr, {&a});
  EXPECT_EQ(seen, std::vector<QObject*>{&a});
}

TEST_F(RulesTest, StylesAtCreation) {
  const QPalette palette = QApplication::palette();
  struct Case {
    TKVControlStyle style;
    QColor background, font;
  };
  const Case cases[] = {
      {TKVControlStyle::csBase, palette.color(QPalette::Base), palette.color(QPalette::Text)},
      {TKVControlStyle::csNonUtilise, palette.color(QPalette::Button), palette.color(QPalette::PlaceholderText)},
      {TKVControlStyle::csNonEditable, palette.color(QPalette::Base), palette.color(QPalette::Link)},
      {TKVControlStyle::csEditableSansDefaut, palette.color(QPalette::Base), palette.color(QPalette::Text)},
      {TKVControlStyle::csEditableAvecDefautNonModifie, palette.color(QPalette::Base), QColor(0, 128, 0)},
      {TKVControlStyle::csEditableAvecDefautModifie, palette.color(QPalette::Base), QColor(255, 102, 0)},
  };
  for (const Case& c : cases) {
    const TKVCtrlStyle& s = Params().Style(c.style);
    // The argument is a fallback, returned only when the style has no colour of its own; black
    // differs from the colour expected for an assigned one.
    EXPECT_EQ(s.GetBackColor(Qt::black), c.background) << int(c.style);
    EXPECT_EQ(s.GetFontColor(Qt::black), c.font) << int(c.style);
    EXPECT_TRUE(s.GetFontStyleBold(true));  // not assigned: the default
  }
  TKVCtrlStyle s;
  s.SetFontStyleBold(true);
  s.SetFontStyleUnderline(false);
  QFont font;
  font.setItalic(true);
  font.setUnderline(true);
  // Each attribute has three states. Bold assigned true is set, underline assigned false is
  // cleared, and italic, never assigned, keeps what the font had.
  s.UpdateFontStyle(font);
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.italic());
  EXPECT_FALSE(font.underline());
  QColor color(Qt::blue);
  s.UpdateBackColor(color);
  EXPECT_EQ(color, QColor(Qt::blue));
}

TEST_F(RulesTest, LabelVisualPerOption) {
  QWidget form;
  auto* label = new TKVdxLabel(&form);
  form.show();
  // Required colours the label red under coNormal only; the other options below keep their own
  // colours although the flag stays set.
  label->SetRequired(true);
  const QPalette palette = QApplication::palette();
  struct Case {
    TKVControlOption option;
    bool visible, enabled;
    QColor font;
  };
  const Case cases[] = {
      {coNormal, true, true, QColor(255, 0, 0)},  // required
      {coFreezed, true, true, palette.color(QPalette::PlaceholderText)},
      {coNotUsed, true, false, palette.color(QPalette::Text)},
      {coPrescribed, true, true, palette.color(QPalette::Link)},
      {coComputed, true, true, palette.color(QPalette::Link)},
      {coHidden, false, true, QColor()},
      {coDeleted, false, true, QColor()},
  };
  for (const Case& c : cases) {
    label->SetControlOptionByAssociate(c.option);
    EXPECT_EQ(label->isVisible(), c.visible) << int(c.option);
    // For an invisible label the enabled and colour columns are mere fillers and are not compared.
    if (!c.visible) continue;
    EXPECT_EQ(label->isEnabled(), c.enabled) << int(c.option);
    EXPECT_EQ(label->FontColor(), c.font) << int(c.option);
    EXPECT_EQ(label->font().bold(), false) << int(c.option);
  }
  // Its own options, when the edit gives none; the associate's win.
  label->SetControlOptionByAssociate(coUndefined);
  label->SetControlOptionNotUsed(true);
  EXPECT_FALSE(label->isEnabled());
  EXPECT_TRUE(label->GetControlOptionNotUsed());
  // coNormal from the associate counts as a real answer and overrides the label's own coNotUsed,
  // whereas coUndefined above let it through.
  label->SetControlOptionByAssociate(coNormal);
  EXPECT_TRUE(label->isEnabled());
  label->SetRequired(false);
  EXPECT_EQ(label->FontColor(), QColor());  // the skin's
}
