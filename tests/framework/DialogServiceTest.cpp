/*
 * Drives the dialog service through a scripted display, so that boxes are answered from text
 * instead of a screen and leave records to compare. Most tests build a Scripted with the answers,
 * call the service, then read the last record for texts, buttons and default. Answers are taken in
 * order, and a box with OK alone takes none, so the calls of a test must follow the order of its
 * script lines. The last two tests go through CreateDialogService, where environment variables
 * choose between the scripted display and the one made by an installed factory. That factory is
 * shared by the whole process and is cleared again by the test that sets it.
 */
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskScriptedDialogs.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Kvarn;
using B = TMsgDlgButton;
using Kvarn::Testing::EnvVar;

namespace {

// The service over a scripted display whose records the test reads.
struct Scripted {
  // The raw pointer is taken before the move, because the service owns the display afterwards.
  explicit Scripted(const QString& script = {}, const QString& log = {}) {
    auto owned = std::make_unique<TVeskScriptedDialogDisplay>(script, log);
    display = owned.get();
    dialogs = std::make_unique<TVeskDialogs>(std::move(owned));
  }
  // Needs at least one record, since back() on an empty list is undefined. The reference points
  // into the display's own list, so read it before showing the next box, which may move the
  // elements.
  const TVeskDialogRecord& Last() const { return display->Records().back(); }
  // Not owned: it is valid only as long as the service in `dialogs` lives.
  TVeskScriptedDialogDisplay* display = nullptr;
  std::unique_ptr<TVeskDialogs> dialogs;
};

using Testing::MessageOf;
using Testing::Text;

}  // namespace

// The first four rows pass a finished QString. The last three pass a format with its arguments,
// which must be expanded before the box is recorded: "%.2f $" with 12.5 is recorded as "12.50 $".
TEST(DialogService, SimpleBoxesHaveTheirKindCaptionAndOneOkButton) {
  struct Case {
    const char* operation;
    std::function<void(IVeskDialogs&)> show;
    const char* kind;
    const char* caption;
    const char* text;
  };
  const Case cases[] = {
      {"ShowMessage", [](IVeskDialogs& d) { d.ShowMessage(QStringLiteral("Bonjour")); }, "information",
       "Information", "Bonjour"},
      {"ShowDialogError", [](IVeskDialogs& d) { d.ShowDialogError(QStringLiteral("Échec")); }, "error", "Erreur",
       "Échec"},
      {"ShowDialogWarning", [](IVeskDialogs& d) { d.ShowDialogWarning(QStringLiteral("Prudence")); }, "warning",
       "Avertissement", "Prudence"},
      {"ShowDialogInformation", [](IVeskDialogs& d) { d.ShowDialogInformation(QStringLiteral("Fait")); },
       "information", "Information", "Fait"},
      {"ShowDialogError", [](IVeskDialogs& d) { d.ShowDialogError(u"Bâtiment %d : %s", {3, u"sans nom"}); },
       "error", "Erreur", "Bâtiment 3 : sans nom"},
      {"ShowDialogWarning", [](IVeskDialogs& d) { d.ShowDialogWarning(u"%.2f $", {12.5}); }, "warning",
       "Avertissement", "12.50 $"},
      {"ShowDialogInformation", [](IVeskDialogs& d) { d.ShowDialogInformation(u"%s", {u"« ok »"}); },
       "information", "Information", "« ok »"},
  };
  // A new service for each row, so the last record can only come from that row's call.
  for (const Case& c : cases) {
    Scripted s;  // no answer needed: a box with OK alone takes none
    c.show(*s.dialogs);
    const TVeskDialogRecord& r = s.Last();
    EXPECT_EQ(Text(r.operation), c.operation);
    EXPECT_EQ(Text(r.kind), c.kind) << c.operation;
    EXPECT_EQ(Text(r.caption), c.caption) << c.operation;
    EXPECT_EQ(Text(r.text), c.text) << c.operation;
    EXPECT_EQ(r.buttons, QStringList{QStringLiteral("ok")}) << c.operation;
    EXPECT_EQ(Text(r.defaultButton), "ok") << c.operation;
    // The title and the check text belong to the expanded boxes (the methods ending in Ex) and
    // stay empty here.
    EXPECT_TRUE(r.title.isEmpty() && r.check.isEmpty()) << c.operation;
    // The script is empty, yet it does not count as exhausted, because no answer was asked of it.
    EXPECT_FALSE(r.exhausted);
  }
}

// The order in which the set is built has no effect: {mbCancel, mbNo, mbYes} is shown as yes, no,
// cancel, and yes, the first shown, becomes the default. "escape" returns mrCancel even for a box
// without a Cancel button, as the row with yes and no checks.
TEST(DialogService, QuestionOffersTheButtonsInFixedOrderWithTheFirstAsDefault) {
  struct Case {
    TMsgDlgButtons buttons;
    const char* answer;
    QStringList shown;
    const char* defaultButton;
    int result;
  };
  const Case cases[] = {
      {{B::mbCancel, B::mbNo, B::mbYes}, "yes", {"yes", "no", "cancel"}, "yes", mrYes},
      {{B::mbYes, B::mbNo, B::mbCancel}, "no", {"yes", "no", "cancel"}, "yes", mrNo},
      {{B::mbYes, B::mbNo, B::mbCancel}, "cancel", {"yes", "no", "cancel"}, "yes", mrCancel},
      {{B::mbCancel, B::mbOK}, "ok", {"ok", "cancel"}, "ok", mrOk},
      {{B::mbClose, B::mbRetry}, "retry", {"retry", "close"}, "retry", mrRetry},
      {{B::mbClose, B::mbRetry}, "close", {"retry", "close"}, "retry", mrClose},
      {{B::mbYes, B::mbNo}, "escape", {"yes", "no"}, "yes", mrCancel},
      // Bits 12 to 15 name no button.
      {TMsgDlgButtons::FromBits(0xF000 | 1 << int(B::mbNo)), "no", {"no"}, "no", mrNo},
  };
  // The question is a fixed text; only the set and the scripted answer vary from row to row.
  for (const Case& c : cases) {
    Scripted s(QString::fromLatin1(c.answer));
    EXPECT_EQ(s.dialogs->ShowDialogQuestion(QStringLiteral("Enregistrer ?"), c.buttons), c.result) << c.answer;
    const TVeskDialogRecord& r = s.Last();
    EXPECT_EQ(r.buttons, c.shown) << c.answer;
    EXPECT_EQ(Text(r.defaultButton), c.defaultButton);
    EXPECT_EQ(Text(r.kind), "information");
    EXPECT_EQ(Text(r.caption), "Information");
  }

  // An empty set has no way out but OK.
  Scripted s;
  // The script is empty here: the box falls back to OK alone, which needs no answer, and returns
  // mrOk.
  EXPECT_EQ(s.dialogs->ShowDialogQuestion(u"Projet %s", {u"A"}, TMsgDlgButtons{}), mrOk);
  EXPECT_EQ(s.Last().buttons, QStringList{QStringLiteral("ok")});
  EXPECT_EQ(Text(s.Last().text), "Projet A");
}

TEST(DialogService, ButtonsABoxCannotShowAreRefusedBeforeAnythingIsShown) {
  for (B refused : {B::mbAbort, B::mbIgnore, B::mbAll, B::mbNoToAll, B::mbYesToAll, B::mbHelp}) {
    // Two answers, one for each call below. A call that went as far as asking would use one up,
    // and Remaining() would no longer be 2.
    Scripted s(QStringLiteral("yes\nyes\n"));
    // Yes and No could be shown by themselves, so the refusal comes from the third button: one
    // such button is enough to refuse the whole set.
    const TMsgDlgButtons set{B::mbYes, B::mbNo, refused};
    EXPECT_EQ(Text(MessageOf([&] { s.dialogs->ShowDialogQuestion(QStringLiteral("?"), set); })),
              "Non supporté");
    // The expanded question refuses the same set with a message of its own, so the two texts are
    // compared separately.
    EXPECT_EQ(Text(MessageOf([&] {
                s.dialogs->ShowDialogQuestionEx(QStringLiteral("C"), set, QStringLiteral("T"), QStringLiteral("S"),
                                                {});
              })),
              "Type de bouton non supporté");
    EXPECT_TRUE(s.display->Records().empty());
    EXPECT_EQ(s.display->Remaining(), 2);
  }
}

TEST(DialogService, ConfirmationIsTrueOnlyForYes) {
  struct Case {
    const char* script;
    bool expected;
  };
  // The empty script stands for one that has run out: the answer is false, as for "no" and
  // "escape", and only the `exhausted` flag of the record tells the difference.
  for (const Case& c : {Case{"yes", true}, Case{"no", false}, Case{"escape", false}, Case{"", false}}) {
    Scripted s(QString::fromLatin1(c.script));
    EXPECT_EQ(s.dialogs->ShowDialogConfirmation(u"Supprimer le bâtiment %d ?", {2}), c.expected) << c.script;
    const TVeskDialogRecord& r = s.Last();
    EXPECT_EQ(Text(r.text), "Supprimer le bâtiment 2 ?");
    EXPECT_EQ(Text(r.caption), "Information");
    EXPECT_EQ(Text(r.kind), "information");
    EXPECT_EQ(r.buttons, (QStringList{"yes", "no"}));
    EXPECT_EQ(Text(r.defaultButton), "yes");
    // Looks at the first character of the script, which is the terminator only in the row with the
    // empty one.
    EXPECT_EQ(r.exhausted, *c.script == '\0');
  }
}

TEST(DialogService, ExpandedBoxesCarryTheirFourTexts) {
  using Ex = int (IVeskDialogs::*)(const QString&, const QString&, const QString&, const QString&);
  struct Case {
    // The three methods have the same signature, so a pointer to member lets one loop call them
    // all.
    Ex show;
    const char* kind;
    const char* check;
  };
  const Case cases[] = {
      {&IVeskDialogs::ShowDialogErrorEx, "error", "Ne plus afficher"},
      {&IVeskDialogs::ShowDialogWarningEx, "warning", ""},
      {&IVeskDialogs::ShowDialogInformationEx, "information", ""},
  };
  for (const Case& c : cases) {
    Scripted s;
    IVeskDialogs& dialogs = *s.dialogs;
    // The parentheses around dialogs.*c.show are required, because a call binds tighter than .*
    // does. Each method must return 1 without a script, OK being the one button.
    EXPECT_EQ((dialogs.*c.show)(QStringLiteral("Projet"), QStringLiteral("Enregistrement"),
                                QStringLiteral("Le projet a été enregistré."), QString::fromUtf8(c.check)),
              1);
    const TVeskDialogRecord& r = s.Last();
    EXPECT_EQ(Text(r.kind), c.kind);
    EXPECT_EQ(Text(r.caption), "Projet");
    EXPECT_EQ(Text(r.title), "Enregistrement");
    EXPECT_EQ(Text(r.text), "Le projet a été enregistré.");
    EXPECT_EQ(Text(r.check), c.check);
    EXPECT_EQ(r.buttons, QStringList{QStringLiteral("ok")});
  }
}

// Unlike the plain question, whose first shown button is the default, the expanded question
// records no default at all. The check text is recorded whichever button is chosen.
TEST(DialogService, ExpandedQuestionAndConfirmationReturnTheButtonChosen) {
  const TMsgDlgButtons ync{B::mbYes, B::mbNo, B::mbCancel};
  const std::pair<const char*, int> questions[] = {{"yes", mrYes}, {"no", mrNo}, {"cancel", mrCancel}, {"escape", mrCancel}};
  // "cancel" and "escape" lead to the same result, so a caller cannot tell the button from the
  // dismissal.
  for (const auto& [answer, result] : questions) {
    Scripted s(QString::fromLatin1(answer));
    EXPECT_EQ(s.dialogs->ShowDialogQuestionEx(QStringLiteral("ARN"), ync, QStringLiteral("Fermer"),
                                              QStringLiteral("Enregistrer d’abord ?"), QStringLiteral("Toujours")),
              result)
        << answer;
    const TVeskDialogRecord& r = s.Last();
    EXPECT_EQ(Text(r.caption), "ARN");
    EXPECT_EQ(Text(r.title), "Fermer");
    EXPECT_EQ(Text(r.check), "Toujours");
    EXPECT_TRUE(r.defaultButton.isEmpty());  // no default button
  }
  const std::pair<const char*, bool> confirmations[] = {{"yes", true}, {"no", false}, {"escape", false}};
  for (const auto& [answer, result] : confirmations) {
    Scripted s(QString::fromLatin1(answer));
    EXPECT_EQ(s.dialogs->ShowDialogConfirmationEx(QStringLiteral("ARN"), QStringLiteral("Supprimer"),
                                                  QStringLiteral("Supprimer la mesure ?"), {}),
              result)
        << answer;
    EXPECT_EQ(s.Last().buttons, (QStringList{"yes", "no"}));
    // The record names the method that was called, which keeps a confirmation apart from a yes/no
    // question in the records.
    EXPECT_EQ(Text(s.Last().operation), "ShowDialogConfirmationEx");
  }
}

TEST(DialogService, CommandLinksSplitNameAndHintAndReturnTheIndexChosen) {
  // A line is split at its first "=", and only when there is text on both sides. So "a=b=c" gives
  // the name "a" and the hint "b=c", while "=sans nom" and "sans valeur=" stay whole as names with
  // an empty hint.
  const QStringList lines{QStringLiteral("Ouvrir=Ouvre un projet existant"), QStringLiteral("Nouveau projet"),
                          QStringLiteral("=sans nom"), QStringLiteral("sans valeur="), QStringLiteral("a=b=c")};
  // Three answers for four calls. Indexes count from 0: "1" picks "Nouveau projet" and "4" the
  // last of the five lines.
  Scripted s(QStringLiteral("1\nescape\n4\n"));
  EXPECT_EQ(s.dialogs->ShowCommandLinks(QStringLiteral("ARN"), QStringLiteral("Que faire ?"),
                                        QStringLiteral("Choisissez."), lines),
            1);
  const TVeskDialogRecord& r = s.Last();
  EXPECT_EQ(Text(r.kind), "commandlinks");
  EXPECT_EQ(Text(r.title), "Que faire ?");
  EXPECT_EQ(Text(r.text), "Choisissez.");
  EXPECT_EQ(r.buttons, (QStringList{"Ouvrir", "Nouveau projet", "=sans nom", "sans valeur=", "a"}));
  EXPECT_EQ(r.hints, (QStringList{"Ouvre un projet existant", "", "", "", "b=c"}));

  // "escape" gives -1, the same result as a script that has run out, so the last call below also
  // checks `exhausted`.
  EXPECT_EQ(s.dialogs->ShowCommandLinks({}, {}, {}, lines), -1);
  EXPECT_EQ(s.dialogs->ShowCommandLinks({}, {}, {}, lines), 4);
  EXPECT_EQ(s.dialogs->ShowCommandLinks({}, {}, {}, lines), -1);  // the script ran out
  EXPECT_TRUE(s.Last().exhausted);
}

TEST(DialogService, InputQueryChangesTheValueOnlyWhenConfirmed) {
  // One line for each of the five calls: "text" followed by words replaces the value, "ok"
  // confirms it as it stands, "cancel" and "escape" refuse, and "text" alone confirms an empty
  // value.
  Scripted s(QStringLiteral("text Bâtiment nord \nok\ncancel\nescape\ntext\n"));
  const QString prompt = QStringLiteral("Nom du bâtiment :");
  QString value = QStringLiteral("Bâtiment 1");
  EXPECT_TRUE(s.dialogs->ShowInputQuery(QStringLiteral("Renommer"), prompt, value));
  EXPECT_EQ(Text(value), "Bâtiment nord ");  // the answer as written, blanks kept
  EXPECT_EQ(Text(s.Last().caption), "Renommer");
  EXPECT_EQ(Text(s.Last().text), "Nom du bâtiment :");
  // `value` is what the box opened with and `newValue` what it was left with, so the record still
  // shows the old text after the caller's variable has changed.
  EXPECT_EQ(Text(s.Last().value), "Bâtiment 1");
  EXPECT_EQ(Text(s.Last().newValue), "Bâtiment nord ");

  EXPECT_TRUE(s.dialogs->ShowInputQuery({}, prompt, value));
  EXPECT_EQ(Text(value), "Bâtiment nord ");
  EXPECT_FALSE(s.dialogs->ShowInputQuery({}, prompt, value));
  EXPECT_FALSE(s.dialogs->ShowInputQuery({}, prompt, value));
  EXPECT_EQ(Text(value), "Bâtiment nord ");
  // Confirming an empty text is not the same as cancelling: the call returns true and the caller's
  // value is emptied.
  EXPECT_TRUE(s.dialogs->ShowInputQuery({}, prompt, value));
  EXPECT_TRUE(value.isEmpty());
}

// A value too long for a box (a name or a header field read from a file)
// is cut with "…": a run of more than 300 characters without a blank (the
// rest of the text stays), a text beyond 2000 characters or 30 lines.
TEST(DialogService, ValuesTooLongForABoxAreCut) {
  // 1 << 20 is 1,048,576 characters in a single run without a blank.
  const QString mega(1 << 20, u'x');
  // Words of two letters never reach the limit on a run, so this text of 1,048,575 characters
  // tests the limit of 2000 alone.
  const QString mots = QStringLiteral("ab ").repeated((1 << 20) / 3);
  // The emoji takes two UTF-16 units, at positions 299 and 300. A cut after 300 units would keep
  // half of the pair, so the expected text stops after the 299 letters.
  const QString emoji = QString(299, u'y') + QStringLiteral("\U0001F600") + QStringLiteral("zz");
  const struct {
    const char* name;
    QString text;
    QString shown;
  } cases[] = {
      {"short", QStringLiteral("Le fichier « a.kvarn » est ouvert."), QStringLiteral("Le fichier « a.kvarn » est ouvert.")},
      {"a run of 300", QString(300, u'x'), QString(300, u'x')},
      {"an endless name", QStringLiteral("version ") + mega + QStringLiteral(" du KV-ARN\n\nFin."),
       QStringLiteral("version ") + QString(300, u'x') + QStringLiteral("… du KV-ARN\n\nFin.")},
      {"endless words", mots + QStringLiteral("\nFin."), mots.first(2000) + QStringLiteral("…")},
      {"endless lines", QStringLiteral("a\n").repeated(1 << 19), QStringLiteral("a\n").repeated(29) + QStringLiteral("a…")},
      {"30 lines", QStringLiteral("a\n").repeated(29) + u'a', QStringLiteral("a\n").repeated(29) + u'a'},
      {"a pair not split", emoji, QString(299, u'y') + QStringLiteral("…")},
  };
  // The rows also fix the exact limits: a run of 300 and a text of 30 lines pass unchanged,
  // whereas in "endless lines" the 30th line is kept and followed by "…".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The error box takes no answer, so this one line is left for the question.
    Scripted s(QStringLiteral("yes\n"));
    s.dialogs->ShowDialogError(c.text);
    EXPECT_EQ(s.Last().text, c.shown);
    // The same text goes in as caption, title, text and check, because each of the four has to be
    // cut by itself.
    s.dialogs->ShowDialogQuestionEx(c.text, {B::mbYes}, c.text, c.text, c.text);
    EXPECT_EQ(s.Last().caption, c.shown);
    EXPECT_EQ(s.Last().title, c.shown);
    EXPECT_EQ(s.Last().text, c.shown);
    EXPECT_EQ(s.Last().check, c.shown);
  }
}

TEST(DialogService, ScriptSkipsCommentsAndRefusesAnAnswerTheBoxCannotTake) {
  Scripted s(QStringLiteral("# the save question\r\n\r\n   NO\r\nmaybe\nyes\n2\n"));
  EXPECT_EQ(s.dialogs->ShowDialogQuestion(QStringLiteral("?"), {B::mbYes, B::mbNo}), mrNo);

  const QString message = MessageOf([&] { s.dialogs->ShowDialogConfirmation(QStringLiteral("?")); });
  EXPECT_EQ(Text(message), "Script des dialogues, ligne 4 : la réponse « maybe » ne convient pas à ce dialogue");
  // The refused box leaves a record too, carrying the same message as the exception.
  EXPECT_EQ(s.Last().error, message);

  // "cancel" is no button of a yes/no box, and a link index must exist.
  EXPECT_TRUE(s.dialogs->ShowDialogConfirmation(QStringLiteral("?")));
  // With a single link only index 0 exists, so "2" is refused. A refused answer is used up all the
  // same, which is why nothing remains afterwards.
  EXPECT_NE(Text(MessageOf([&] { s.dialogs->ShowCommandLinks({}, {}, {}, {QStringLiteral("seul")}); })),
            "<no exception>");
  EXPECT_EQ(s.display->Remaining(), 0);
}

TEST(DialogService, EveryBoxIsAppendedToTheLogAsOneJsonLine) {
  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("dialogs.jsonl"));
  {
    // Two answers for four boxes: the error box takes none, the question takes "no", the links
    // take "0", and the input box finds the script at its end. The block destroys the service
    // before the log is read.
    Scripted s(QStringLiteral("no\n0\n"), log);
    s.dialogs->ShowDialogError(QStringLiteral("Erreur d’installation."));
    s.dialogs->ShowDialogQuestion(QStringLiteral("Enregistrer ?"), {B::mbYes, B::mbNo, B::mbCancel});
    s.dialogs->ShowCommandLinks(QStringLiteral("ARN"), {}, {}, {QStringLiteral("Un=premier")});
    QString value = QStringLiteral("x");
    s.dialogs->ShowInputQuery(QStringLiteral("Nom"), QStringLiteral("Nom :"), value);
  }
  QFile file(log);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Four lines that each end in a newline split into five parts, the last one empty. A record
  // spread over several lines, or one without its final newline, would change the count or that
  // last part.
  const QList<QByteArray> lines = file.readAll().split('\n');
  ASSERT_EQ(lines.size(), 5);  // four records and the end of the last line
  EXPECT_TRUE(lines[4].isEmpty());
  // A line that is not valid JSON gives an empty object, so it shows up as failed comparisons
  // below and not as a crash.
  const auto object = [&](int i) { return QJsonDocument::fromJson(lines[i]).object(); };

  EXPECT_EQ(object(0).value("operation").toString(), QStringLiteral("ShowDialogError"));
  EXPECT_EQ(object(0).value("caption").toString(), QStringLiteral("Erreur"));
  EXPECT_EQ(object(0).value("text").toString(), QStringLiteral("Erreur d’installation."));
  // The answer is logged as "ok" although no script line was read for this box.
  EXPECT_EQ(object(0).value("answer").toString(), QStringLiteral("ok"));
  EXPECT_EQ(object(1).value("buttons").toArray(), (QJsonArray{"yes", "no", "cancel"}));
  EXPECT_EQ(object(1).value("default").toString(), QStringLiteral("yes"));
  EXPECT_EQ(object(1).value("answer").toString(), QStringLiteral("no"));
  EXPECT_EQ(object(1).value("result").toInt(), mrNo);
  EXPECT_EQ(object(2).value("kind").toString(), QStringLiteral("commandlinks"));
  EXPECT_EQ(object(2).value("hints").toArray(), QJsonArray{"premier"});
  EXPECT_EQ(object(2).value("result").toInt(), 0);
  EXPECT_EQ(object(3).value("kind").toString(), QStringLiteral("input"));
  EXPECT_TRUE(object(3).value("exhausted").toBool());
  // With no answer left, the value given by the caller is logged unchanged.
  EXPECT_EQ(object(3).value("newValue").toString(), QStringLiteral("x"));
}

namespace {

// Takes the place of the screen and counts the boxes shown in an int owned by the test, which must
// outlive the display. Command links and input queries are answered as dismissed and are not
// counted.
class CountingDisplay final : public IVeskDialogDisplay {
public:
  explicit CountingDisplay(int& shown) : m_shown(shown) {}
  int ShowBox(const TVeskDialogBox&) override {
    ++m_shown;
    return mrOk;
  }
  int ShowCommandLinks(const QString&, const QString&, const QString&, const std::vector<TVeskCommandLink>&) override {
    return -1;
  }
  bool ShowInputQuery(const QString&, const QString&, QString&) override { return false; }

private:
  int& m_shown;
};
}  // namespace

TEST(DialogService, TheScriptVariableSelectsTheScriptedService) {
  QTemporaryDir dir;
  const QString script = dir.filePath(QStringLiteral("answers.txt"));
  const QString log = dir.filePath(QStringLiteral("dialogs.jsonl"));
  {
    // The block closes the file, so the answer is written out before the service reads it.
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("yes\n");
  }
  int shownOnScreen = 0;
  // The factory keeps a reference to the local counter, so it must be removed before this test
  // returns.
  SetDialogDisplayFactory([&] { return std::make_unique<CountingDisplay>(shownOnScreen); });
  {
    EnvVar scriptVar(kDialogScriptVariable, script);
    EnvVar logVar(kDialogLogVariable, log);
    const std::shared_ptr<IVeskDialogs> dialogs = CreateDialogService();
    EXPECT_TRUE(dialogs->ShowDialogConfirmation(QStringLiteral("Continuer ?")));
    // Although a factory is installed, the script wins: nothing reached the counting display.
    EXPECT_EQ(shownOnScreen, 0);
    EXPECT_TRUE(QFile::exists(log));
  }
  {
    // A script that cannot be read makes the creation itself fail; there is no fallback to the
    // screen.
    EnvVar scriptVar(kDialogScriptVariable, dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_EQ(Text(MessageOf([] { CreateDialogService(); })),
              Text(QStringLiteral("Script des dialogues illisible : ") + dir.filePath(QStringLiteral("missing.txt"))));
  }
  {
    // With a null string as the script name the installed factory is used, and the counter goes to
    // 1.
    EnvVar scriptVar(kDialogScriptVariable, QString());
    CreateDialogService()->ShowDialogError(QStringLiteral("à l’écran"));
    EXPECT_EQ(shownOnScreen, 1);
    // Removes the reference to the local counter and checks the last case: with neither a script
    // nor a factory, no service can be made.
    SetDialogDisplayFactory({});
    EXPECT_EQ(Text(MessageOf([] { CreateDialogService(); })), "Aucun affichage des dialogues n’est installé");
  }
}

// The program moves to its own folder once the service is made: relative
// names of the script and of the log stay those of the folder it started in.
TEST(DialogService, RelativeScriptAndLogNamesAreThoseOfTheFolderWhereTheServiceIsMade) {
  QTemporaryDir start;
  QTemporaryDir elsewhere;
  {
    QFile f(start.filePath(QStringLiteral("answers.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no\n");
  }
  // The current folder belongs to the whole process, so it is kept here and put back before the
  // checks.
  const QString before = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(start.path()));
  std::shared_ptr<IVeskDialogs> dialogs;
  {
    // The variables are needed only while the service is made; the box is shown after this block
    // has ended.
    EnvVar scriptVar(kDialogScriptVariable, QStringLiteral("answers.txt"));
    EnvVar logVar(kDialogLogVariable, QStringLiteral("dialogs.jsonl"));
    dialogs = CreateDialogService();
  }
  ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
  // The log must not exist in the new folder even though this box, the first one, is shown after
  // the move.
  const bool confirmed = dialogs->ShowDialogConfirmation(QStringLiteral("Continuer ?"));
  QDir::setCurrent(before);

  EXPECT_FALSE(confirmed);
  EXPECT_TRUE(QFile::exists(start.filePath(QStringLiteral("dialogs.jsonl"))));
  EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("dialogs.jsonl"))));
}
