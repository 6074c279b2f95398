// The numeric edit driven by keys, paste, drop and input method under the
// French (Canada) locale.
#include "ControlsTestSupport.h"
#include "KVCtrlEdit.h"
#include "KVCtrlLabels.h"
#include "VelorApplication.h"
#include "VeskAppCustom.h"
#include "VeskDialogs.h"
#include "VeskScriptedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>

using namespace Kvarn;
using namespace Kvarn::Testing;
using enum TKVControlOption;
using State = TKVEditNumberState;

namespace {

// A visible form with a label, a numeric edit, its unit label and a plain line edit. Tests type
// into the numeric edit and then move the focus to the plain one, because leaving the field is
// what bounds and reformats the value.
class EditNumberTest : public ControlsTest {
protected:
  void SetUp() override {
    ControlsTest::SetUp();
    layout = new QVBoxLayout(&form);
    label = new TKVdxLabel(&form);
    label->setText(QStringLiteral("Puissance"));
    edit = new TKVdxEditNumber(&form);
    unit = new TKVdxLabel(&form);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(unit);
    other = new QLineEdit(&form);
    layout->addWidget(other);
    edit->SetAssociate(label);
    edit->SetAssociateUnit(unit);
    form.show();
    form.activateWindow();
    // Keyboard focus takes effect only in an active window, so Focus() and Leave() depend on this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->Loaded();
  }
  /// A new edit in place of the former one: the minus-sign threshold only
  /// ever rises.
  void Recreate() {
    // Deleting a child widget also takes it out of its parent and its layout. The new edit goes
    // back to index 1, between the label and the unit, and has to be associated with both again.
    delete edit;
    edit = new TKVdxEditNumber(&form);
    layout->insertWidget(1, edit);
    edit->SetAssociate(label);
    edit->SetAssociateUnit(unit);
    // A widget created under a form that is already visible stays hidden until it is shown.
    edit->show();
    edit->Loaded();
  }
  // The factory captures this fixture, so it is cleared before the fixture goes. The form is a
  // member and is destroyed after TearDown(), hence the controls' destructors run when the control
  // units are already gone.
  void TearDown() override {
    if (scripted) {
      Kvarn::Framework::FreeApplication();
      Kvarn::Framework::SetDialogDisplayFactory({});
    }
    ControlsTest::TearDown();
  }

  // Taken from the default locale, not written out, because the grouping character comes from Qt's
  // locale data.
  QString Group() const { return QLocale().groupSeparator(); }
  QString Dec() const { return QLocale().decimalPoint(); }
  /// "{g}" and "{d}" replaced by the locale's separators.
  QString Sep(QString s) const { return s.replace(QStringLiteral("{g}"), Group()).replace(QStringLiteral("{d}"), Dec()); }

  void Focus() {
    edit->setFocus();
    // Lets pending events run, so that the edit has handled the focus change before the test goes
    // on.
    QApplication::processEvents();
  }
  // Moves the focus to the plain line edit, which makes the numeric edit finish its input.
  void Leave() {
    other->setFocus();
    QApplication::processEvents();
  }
  /// Replaces the text with `text` without the key rules, caret at the end.
  void Start(const QString& text) {
    Focus();
    edit->setText(text);
    edit->setCursorPosition(int(text.size()));
  }

  /// The application object, its boxes answered by `script`.
  void ScriptDialogs(const QString& script) {
    // The factory must be in place before the application object is created. It also keeps a
    // pointer to the display it hands over, through which the tests read the questions asked.
    Kvarn::Framework::SetDialogDisplayFactory([this, script] {
      auto display = std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(script);
      records = display.get();
      return display;
    });
    scripted = true;
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<Kvarn::Framework::TVelorApplication>()) << Kvarn::Framework::CreateApplicationError().toStdString();
  }

  QWidget form;
  QVBoxLayout* layout = nullptr;
  TKVdxLabel* label = nullptr;
  // Owned by the form. Recreate() replaces it, so a copy of this pointer does not survive that
  // call.
  TKVdxEditNumber* edit = nullptr;
  TKVdxLabel* unit = nullptr;
  QLineEdit* other = nullptr;
  bool scripted = false;
  // Not owned, and null until the factory has run.
  Kvarn::Framework::TVeskScriptedDialogDisplay* records = nullptr;
};

}  // namespace

TEST_F(EditNumberTest, DefaultsAtCreation) {
  TKVdxEditNumber fresh;
  EXPECT_EQ(fresh.MaxValue(), 1.7e308);
  EXPECT_EQ(fresh.MinValue(), -1.7e308);
  EXPECT_EQ(fresh.MinusThreshold(), -1.7e308);
  EXPECT_EQ(fresh.Decimals(), 0);
  EXPECT_EQ(fresh.UnitSIConversion(), 1.0);
  EXPECT_EQ(fresh.State(), State::ensNumberEdition);
  EXPECT_TRUE(fresh.FormatValue());
  EXPECT_TRUE(fresh.GetAutoSave());
  EXPECT_FALSE(fresh.Required());
  EXPECT_EQ(fresh.SignalRequiredColor(), QColor(255, 0, 0));
  EXPECT_TRUE(fresh.actions().isEmpty());
  EXPECT_EQ(fresh.GetApplicationEvents(), TKVApplicationEvents{TKVApplicationEvent::aeProjectChanged});
  // The published properties.
  EXPECT_TRUE(fresh.setProperty("MaxValue", 1000.0));
  EXPECT_EQ(fresh.MaxValue(), 1000.0);
  // For a declared property setProperty() returns true; for an undeclared name it would return
  // false. The check therefore covers the declaration as well as the setter, and that State
  // accepts its enum type.
  EXPECT_TRUE(fresh.setProperty("State", QVariant::fromValue(State::ensNotAvailable)));
  EXPECT_EQ(fresh.text(), u"N/D");
  // The modified mark can be read but not written as a property.
  EXPECT_FALSE(fresh.setProperty("DefModified", true));
}

TEST_F(EditNumberTest, TypedKeys) {
  struct Case {
    int decimals;
    bool positiveOnly;
    double minValue;
    const char* start;  // "|" the caret, "[...]" the selection
    const char* typed;
    const char* expected;
  };
  // Each case types into a fresh edit. With two decimals, "1,234" gives "1,23", as the 4 would be
  // a third decimal. The limit holds only behind the separator and without a selection, so "1|,23"
  // still accepts a 7 and becomes "17,23".
  const Case cases[] = {
      {0, false, -1e9, "", "12,3", "123"},         // no separator without decimals
      {0, false, -1e9, "", "12.3", "123"},
      {2, false, -1e9, "", "1.5", "1{d}5"},        // a point is the locale's separator
      {2, false, -1e9, "", "1,234", "1{d}23"},     // a third decimal
      {2, false, -1e9, "", "1,,5", "1{d}5"},       // a second separator
      {2, false, -1e9, "1[,]23", ",", "1{d}23"},   // unless it replaces the first
      {2, false, -1e9, "1,2[3]", "9", "1{d}29"},   // all decimals typed, but a selection
      {2, false, -1e9, "1|,23", "7", "17{d}23"},   // digits before the separator are free
      {0, true, -1e9, "", "-5", "5"},              // positive only
      {0, false, -1e9, "", "5-", "5"},             // a minus after the start
      {0, false, -1e9, "", "--5", "-5"},
      {0, false, -1e9, "[-5]", "-", "-"},
      {0, false, -1e9, "-5|", "", "-5"},
      {0, false, -1e9, "", "a1 b$2", "12"},        // letters, blanks and symbols
  };
  for (const Case& c : cases) {
    Recreate();
    edit->SetDecimals(c.decimals);
    edit->SetMinValue(c.minValue);
    edit->SetPositiveOnly(c.positiveOnly);
    QString start = QString::fromUtf8(c.start).replace(u',', Dec());
    const qsizetype caret = start.indexOf(u'|');
    const qsizetype open = start.indexOf(u'[');
    start.remove(u'|');
    // Less one for the opening bracket removed next. In "1[,]23" the closing bracket is at 3, so
    // close is 2 and open is 1: one character selected, the separator. The position is meaningless
    // without brackets and is then not used.
    const qsizetype close = start.indexOf(u']') - 1;
    start.remove(u'[').remove(u']');
    // The starting text is set directly and leaves the caret at its end, so the marked caret or
    // selection has to be applied afterwards.
    Start(start);
    if (caret >= 0) edit->setCursorPosition(int(caret));
    if (open >= 0) edit->setSelection(int(open), int(close - open));
    QTest::keyClicks(edit, QString::fromUtf8(c.typed));
    EXPECT_EQ(edit->text(), Sep(QString::fromUtf8(c.expected))) << c.start << " + " << c.typed;
  }
}

TEST_F(EditNumberTest, LeavingReformatsWithinTheBounds) {
  struct Case {
    int decimals;
    bool positiveOnly;
    double minValue, maxValue;
    const char* typed;
    const char* shown;
    double value;
  };
  // An emptied positive-only field takes its minimum, 5 in the second case, while a field that
  // allows negatives goes to 0 and not to -50. Typed values are clamped to the nearer bound: 5000
  // becomes 1000 and -500 becomes -100.
  const Case cases[] = {
      {0, true, 0, 1000, "", "0", 0},                 // an emptied field
      {0, true, 5, 1000, "", "5", 5},                 // the minimum when positive
      {0, false, -50, 1000, "", "0", 0},
      {0, true, 0, 1000, "5000", "1{g}000", 1000},    // above the maximum
      {2, true, 0, 3.5, "9,99", "3{d}50", 3.5},
      {2, true, 0, 999999, "1234,5", "1{g}234{d}50", 1234.5},
      {1, true, 0, 100, "12,", "12{d}0", 12},
      {0, false, -100, 100, "-500", "-100", -100},
  };
  for (const Case& c : cases) {
    Recreate();
    edit->SetDecimals(c.decimals);
    edit->SetMinValue(c.minValue);
    edit->SetMaxValue(c.maxValue);
    edit->SetPositiveOnly(c.positiveOnly);
    // Starts from a number, so that the Backspace below really empties the field even in the cases
    // that type nothing.
    edit->SetIPValue(7);
    Focus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromUtf8(c.typed));
    Leave();
    EXPECT_EQ(edit->text(), Sep(QString::fromUtf8(c.shown))) << c.typed;
    // The stored value follows the clamped number on display, not the one typed.
    EXPECT_EQ(edit->IPValue(), c.value) << c.typed;
  }
}

TEST_F(EditNumberTest, FormattingAndRounding) {
  edit->SetDecimals(2);
  edit->SetIPValue(1234.5);
  EXPECT_EQ(edit->text(), Sep(QStringLiteral("1{g}234{d}50")));
  edit->SetFormatValue(false);
  edit->SetDecimals(0);
  edit->SetIPValue(1234.5001);
  // Without formatting the grouping separator is left out, and the value itself is rounded too:
  // 1234.5001 is kept as 1235.
  EXPECT_EQ(edit->text(), u"1235");
  EXPECT_EQ(edit->IPValue(), 1235);
  edit->SetFormatValue(true);
  edit->SetIPValue(2.5);
  // Halves round away from zero; rounding to even would give 2.
  EXPECT_EQ(edit->text(), u"3");
  edit->SetDecimals(2);
  edit->SetIPValue(-0.004);
  // A negative that rounds to zero loses its minus sign.
  EXPECT_EQ(edit->text(), Sep(QStringLiteral("0{d}00")));
}

TEST_F(EditNumberTest, StateTexts) {
  edit->SetPositiveOnly(true);
  edit->SetMinValue(3);
  edit->SetIPValue(42);
  // The backslash in the third text keeps the two question marks and the dash from forming a
  // trigraph. The number state comes last and shows 42 again, so the value has survived the other
  // states.
  const std::pair<State, const char*> cases[] = {
      {State::ensNotANumber, "NAN"},       {State::ensNotAvailable, "N/D"},
      {State::ensMissingInfoToCalculate, "-?\?-"}, {State::ensWillBeCalculateLater, "(auto)"},
      {State::ensNotUsed, "--"},           {State::ensNumberEdition, "42"},
  };
  for (const auto& [state, text] : cases) {
    edit->SetState(state);
    EXPECT_EQ(edit->text(), QString::fromUtf8(text));
  }
  edit->SetState(State::ensNotAvailable);
  EXPECT_EQ(edit->Value(), 3);  // 0 bounded by the minimum

  // A key returns the edit to a number.
  edit->SetState(State::ensMissingInfoToCalculate);
  Focus();
  QTest::keyClicks(edit, QStringLiteral("7"));
  EXPECT_EQ(edit->State(), State::ensNumberEdition);
  // The key replaces the placeholder text as a whole instead of being added to it.
  EXPECT_EQ(edit->text(), u"7");
  Leave();
  EXPECT_EQ(edit->IPValue(), 7);
}

TEST_F(EditNumberTest, PasteDropAndInputMethodObeyTheKeyRules) {
  edit->SetDecimals(2);
  edit->SetPositiveOnly(true);
  edit->SetMaxValue(100);
  Start(QString());
  // The text "-1a2 3,4x5,6" is filtered one character at a time: the minus goes because the edit
  // is positive only, letters and the blank are dropped, and the second separator and the 6 no
  // longer fit, which leaves "123,45".
  QApplication::clipboard()->setText(QStringLiteral("-1a2 3") + Dec() + QStringLiteral("4x5") + Dec() + QStringLiteral("6"));
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), Sep(QStringLiteral("123{d}45")));
  Leave();
  // The maximum is not applied while pasting, only on leaving, where 123.45 becomes 100.
  EXPECT_EQ(edit->IPValue(), 100);

  {
    // A drop needs a drag in progress: the edit is handed the event itself.
    struct DropTarget : TKVdxEditNumber {
      using TKVdxEditNumber::TKVdxEditNumber;
      using TKVdxEditNumber::dropEvent;
    } target(&form);
    target.SetDecimals(2);
    QMimeData mime;
    mime.setText(QStringLiteral("9z9") + Dec() + QStringLiteral("999"));
    // The dropped "9z9,999" loses its letter and its third decimal, which gives "99,99".
    QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    target.dropEvent(&drop);
    EXPECT_EQ(target.text(), Sep(QStringLiteral("99{d}99")));
    target.setReadOnly(true);
    // The same drop on a read-only edit changes nothing, although the event is handed to it
    // directly.
    target.dropEvent(&drop);
    EXPECT_EQ(target.text(), Sep(QStringLiteral("99{d}99")));
  }

  Start(QString());
  QInputMethodEvent compose;
  // Text committed by an input method arrives without key presses, so it has to be filtered on its
  // own path: the accented letter and the minus go, and 58 remains.
  compose.setCommitString(QStringLiteral("5é-8"));
  QApplication::sendEvent(edit, &compose);
  EXPECT_EQ(edit->text(), u"58");
  Leave();
  EXPECT_EQ(edit->IPValue(), 58);

  // A frozen edit takes nothing.
  edit->SetControlOptionFreezed(true);
  QApplication::clipboard()->setText(QStringLiteral("1"));
  Focus();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClicks(edit, QStringLiteral("2"));
  // Paste, keys and input method are each tried, since each reaches the edit by a different route;
  // the text stays at the value formatted before the freeze.
  QApplication::sendEvent(edit, &compose);
  EXPECT_EQ(edit->text(), Sep(QStringLiteral("58{d}00")));
}

TEST_F(EditNumberTest, SelectAllThenTypingReplacesTheWholeValue) {
  Start(QStringLiteral("12"));
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit->selectedText(), u"12");
  // The first key replaces the selection and the next ones add to it, so the result is 5000 and
  // not 125000.
  QTest::keyClicks(edit, QStringLiteral("5000"));
  Leave();
  EXPECT_EQ(edit->IPValue(), 5000);
}

TEST_F(EditNumberTest, DeleteMarksTheValueEdited) {
  edit->SetIPValue(123);
  Focus();
  edit->setCursorPosition(0);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), u"23");
  // Read without leaving the field: the Delete key must mark the text as edited, or the value
  // would still be 123.
  EXPECT_EQ(edit->IPValue(), 23);
}

TEST_F(EditNumberTest, F2AsksToResetTheDefault) {
  // One answer for each question actually asked; the F2 presses that ask nothing use up no line.
  ScriptDialogs(QStringLiteral("no\nyes\nyes\n"));
  edit->SetShowModified(true);
  edit->SetDefaultValue(10);
  // Puts the default into the edit and leaves it unmodified.
  edit->Init();
  EXPECT_EQ(edit->IPValue(), 10);
  EXPECT_FALSE(edit->DefModified());
  Focus();
  QTest::keyClick(edit, Qt::Key_F2);  // unchanged: no question
  EXPECT_TRUE(records->Records().empty());

  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("5"));
  EXPECT_TRUE(edit->DefModified());
  QTest::keyClick(edit, Qt::Key_F2, Qt::ShiftModifier);  // a modifier: no question
  EXPECT_TRUE(records->Records().empty());
  QTest::keyClick(edit, Qt::Key_F2);  // "no"
  ASSERT_EQ(records->Records().size(), 1u);
  EXPECT_EQ(records->Records()[0].text, u"Réinitialiser à la valeur par défaut ?");
  EXPECT_EQ(records->Records()[0].buttons, (QStringList{QStringLiteral("yes"), QStringLiteral("no")}));
  EXPECT_EQ(edit->IPValue(), 5);
  EXPECT_TRUE(edit->DefModified());
  QTest::keyClick(edit, Qt::Key_F2);  // "yes"
  EXPECT_EQ(records->Records().size(), 2u);
  EXPECT_EQ(edit->IPValue(), 10);
  EXPECT_EQ(edit->text(), u"10");
  EXPECT_FALSE(edit->DefModified());

  // The default typed again: the value is moved away first, so that the
  // change is seen.
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("10"));
  // The mark records that the user has typed, not that the value differs: 10 over a default of 10
  // still counts as modified.
  EXPECT_TRUE(edit->DefModified());
  std::vector<QString> shown;
  // Connected after the typing, so only the changes made by F2 are recorded.
  QObject::connect(edit, &TKVdxEdit::Changed, [&] { shown.push_back(edit->text()); });
  QTest::keyClick(edit, Qt::Key_F2);
  EXPECT_EQ(records->Records().size(), 3u);
  // A default of 10 goes through 11 first, giving two notifications where setting 10 over 10 would
  // give none.
  EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("11"), QStringLiteral("10")}));
  EXPECT_FALSE(edit->DefModified());

  edit->SetShowModified(false);
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("6"));
  QTest::keyClick(edit, Qt::Key_F2);
  // The value was typed over, but with ShowModified off F2 asks nothing and the count stays at 3.
  EXPECT_EQ(records->Records().size(), 3u);
}

TEST_F(EditNumberTest, SIAndIPRoundTrip) {
  // Degrees: °F = °C × 1.8 + 32.
  edit->SetUnitIP(QStringLiteral("°F"));
  edit->SetUnitSI(QStringLiteral("°C"));
  edit->SetUnitSIConversion(1.8);
  edit->SetUnitOffsetSIConversion(32);
  edit->SetDecimalsIP(0);
  edit->SetDecimalsSI(1);
  edit->SetIPValue(100);
  int asked = 0;
  bool allow = false;
  // The handler decides through its last argument; leaving that false cancels the switch, and unit
  // and text stay as they were.
  edit->OnUnitChanging = [&](TKVdxEditNumber*, bool toSI, bool& a) {
    ++asked;
    EXPECT_TRUE(toSI);
    a = allow;
  };
  edit->SetDisplaySIUnit(true);  // refused
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(edit->DisplaySIUnit());
  EXPECT_EQ(edit->text(), u"100");

  allow = true;
  edit->SetDisplaySIUnit(true);
  // (100 - 32) / 1.8 = 37.78, shown as 37,8 with the one decimal set for SI. Display rounding must
  // not flow back into the IP value.
  EXPECT_EQ(edit->text(), Sep(QStringLiteral("37{d}8")));
  EXPECT_EQ(unit->text(), u"°C");
  EXPECT_EQ(edit->IPValue(), 100);  // nothing typed: the IP value stays

  // Removed before switching back, because the handler expects the direction to be towards SI.
  edit->OnUnitChanging = nullptr;
  edit->SetDisplaySIUnit(false);
  EXPECT_EQ(edit->text(), u"100");
  EXPECT_EQ(unit->text(), u"°F");

  // Typed in SI, read in IP.
  edit->SetDisplaySIUnit(true);
  Focus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("20"));
  Leave();
  // 20 × 1.8 + 32 = 68. The value is kept in IP even though it was typed and is still shown in SI.
  EXPECT_EQ(edit->IPValue(), 68);
  EXPECT_EQ(edit->text(), Sep(QStringLiteral("20{d}0")));
  edit->SetDisplaySIUnit(false);
  EXPECT_EQ(edit->text(), u"68");
}

TEST_F(EditNumberTest, RequiredSignalOnTheLabel) {
  // Makes 0 count as a missing value, so the label signals it as it does an empty field.
  edit->SetSignalRequiredOnValue(0);
  edit->SetRequired(true);
  edit->SetIPValue(0);
  EXPECT_TRUE(label->Required());
  EXPECT_EQ(label->FontColor(), QColor(255, 0, 0));
  edit->SetIPValue(4);
  EXPECT_FALSE(label->Required());
  Focus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  // The signal returns as soon as the text is empty, before the field is left.
  EXPECT_TRUE(label->Required());
  edit->SetRequired(false);
  // Back to the system text colour, not to the invalid colour that a label without an edit returns
  // to.
  EXPECT_EQ(label->FontColor(), SysWindowTextColor());
}

TEST_F(EditNumberTest, VisualPerOption) {
  struct Case {
    TKVControlOption option;
    bool visible, enabled, readOnly;
    State state;
    bool labelVisible, labelEnabled;
  };
  const Case cases[] = {
      {coNormal, true, true, false, State::ensNumberEdition, true, true},
      {coFreezed, true, true, true, State::ensNumberEdition, true, true},
      {coNotUsed, true, false, true, State::ensNotUsed, true, false},
      {coPrescribed, true, true, true, State::ensNumberEdition, true, true},
      {coComputed, true, true, true, State::ensNumberEdition, true, true},
      {coHidden, false, true, true, State::ensNumberEdition, false, true},
  };
  edit->SetIPValue(12);
  for (const Case& c : cases) {
    // Own options, the ancestors' option and the state outlast a case, so they are cleared before
    // the next one; coNormal is then tested as the plain absence of options.
    edit->SetControlOptions({});
    edit->SetControlOptionByAncestors(coUndefined);
    edit->SetState(State::ensNumberEdition);
    if (c.option != coNormal) edit->SetControlOptions({c.option});
    EXPECT_EQ(edit->isVisible(), c.visible) << int(c.option);
    if (c.visible) {
      EXPECT_EQ(edit->isEnabled(), c.enabled) << int(c.option);
      EXPECT_EQ(edit->isReadOnly(), c.readOnly) << int(c.option);
    }
    EXPECT_EQ(edit->State(), c.state) << int(c.option);
    EXPECT_EQ(label->isVisible(), c.labelVisible) << int(c.option);
    // The unit label is shown and hidden together with the caption.
    EXPECT_EQ(unit->isVisible(), c.labelVisible) << int(c.option);
    if (c.labelVisible) {
      EXPECT_EQ(label->isEnabled(), c.labelEnabled) << int(c.option);
    }
  }
  edit->SetControlOptions({});
  edit->SetControlOptionByAncestors(coUndefined);
  edit->SetControlOptions({coToBeCompute});
  EXPECT_EQ(edit->State(), State::ensWillBeCalculateLater);
  EXPECT_EQ(edit->text(), u"(auto)");
  EXPECT_TRUE(edit->isReadOnly());
  // Frozen: the state is that of what lies under the freeze.
  edit->SetControlOptions({coFreezed});
  edit->SetControlOptionByAncestors(coPrescribed);
  // The freeze hides coPrescribed from the state, yet coPrescribed is what determines it: the edit
  // leaves "(auto)" and shows its number 12 again.
  EXPECT_EQ(edit->State(), State::ensNumberEdition);
  EXPECT_EQ(edit->text(), u"12");
}

TEST_F(EditNumberTest, ChangedFromDefaultColours) {
  edit->SetShowModified(true);
  edit->SetDefModifiedValue(10);
  const QColor unchanged(0, 128, 0);
  const QColor changed(255, 102, 0);
  // The colours are looked up by their hexadecimal names, #008000 here and #ff6600 after typing,
  // the two that StylesAtCreation expects for an untouched and a changed default.
  EXPECT_TRUE(edit->styleSheet().contains(unchanged.name())) << edit->styleSheet().toStdString();
  Focus();
  edit->selectAll();
  QTest::keyClicks(edit, QStringLiteral("3"));
  EXPECT_TRUE(edit->styleSheet().contains(changed.name())) << edit->styleSheet().toStdString();
  // A default set while the value is changed does not replace it.
  edit->SetDefModifiedValue(20);
  // The typed 3 is kept; the new default of 20 would be shown only by an unmodified edit.
  EXPECT_EQ(edit->IPValue(), 3);
}

TEST_F(EditNumberTest, ChangesReachTheControlParameters) {
  std::vector<QObject*> senders;
  Params().FOnApplicationEvents = [&](QObject* sender, TKVApplicationEvents) { senders.push_back(sender); };
  int changes = 0;
  QObject::connect(edit, &TKVdxEdit::Changed, [&] { ++changes; });
  // One assignment gives exactly one Changed signal and one application event, with the edit
  // itself as sender.
  edit->SetIPValue(5);
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], edit);
  edit->SetState(State::ensNotAvailable);  // shown without notification
  EXPECT_EQ(changes, 1);
}
