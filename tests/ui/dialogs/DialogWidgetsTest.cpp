/*
 * Checks the program's dialogs as the user meets them. A test calls a method of TVeskDialogs,
 * which returns only when its modal box is gone, so WithModal takes two functions: one reads and
 * dismisses the box, the other makes the call and supplies the result to compare. The expected
 * French button texts depend on a translator that a global environment installs before the first
 * test. The last tests turn to that translator itself and to the file types Qt shows with it.
 */
#include "ModalDriver.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskQtTranslation.h"
#include "VeskTaskDialog.h"
#include "VeskWidgetDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QScreen>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDir>
#include <gtest/gtest.h>

using namespace Kvarn;
using Kvarn::Testing::WithModal;
using B = TMsgDlgButton;

namespace {

// The test binary's application in French, for every test.
class QtEnvironment final : public ::testing::Environment {
public:
  // A fatal failure in a global environment's SetUp makes gtest skip the tests, so a missing
  // translation is reported once here and not as wrong button texts in test after test.
  void SetUp() override {
    m_translator = InstallQtTranslation();
    ASSERT_NE(m_translator, nullptr) << "qtbase_fr.qm not found in " << QtTranslationsFolder().toStdString();
  }
  // gtest deletes the environment only as the process ends. Resetting here destroys the translator
  // as soon as the run is over.
  void TearDown() override { m_translator.reset(); }

private:
  // Must live as long as the tests run: a QTranslator removes itself from the application when it
  // is destroyed, and the texts would fall back to English.
  std::unique_ptr<QTranslator> m_translator;
};
// The initializer runs before main, hence before RUN_ALL_TESTS, which is when an environment has
// to be registered. gtest takes ownership of the object, so nothing here deletes it; the constant
// exists only to have an initializer.
[[maybe_unused]] ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// UTF-8 text, which compares directly with the char literals of the tables and which gtest prints
// legibly when a check fails.
std::string Text(const QString& s) { return s.toStdString(); }

// ASSERT macros need a function returning void, so a widget of another class, or none, is recorded
// with EXPECT and null goes back to the caller.
TVeskTaskDialog* AsBox(QWidget* w) {
  auto* box = qobject_cast<TVeskTaskDialog*>(w);
  EXPECT_NE(box, nullptr) << (w ? w->metaObject()->className() : "none");
  return box;
}

// The buttons' texts as the user reads them (mnemonic marks removed).
QStringList ButtonTexts(const TVeskTaskDialog& box) {
  QStringList texts;
  // text() returns a copy, so removing the mark changes only the string collected, not the button:
  // "&Oui" is read as "Oui" while its shortcut stays.
  for (QPushButton* b : box.Buttons()) texts << b->text().remove(u'&');
  return texts;
}

// Empty when no button is the default, so a box without one fails the comparison with the expected
// text.
QString DefaultButtonText(const TVeskTaskDialog& box) {
  for (QPushButton* b : box.Buttons()) {
    if (b->isDefault()) return b->text().remove(u'&');
  }
  return {};
}

// What the test does to a box once it is shown.
struct Act {
  // Only Click reads the button below; the other three act on the box as a whole.
  enum { Click, Escape, Enter, CloseWindow } how;
  // The default lets a row write {Act::Enter} without naming a button.
  B button = B::mbOK;
};
// The keys go to the box and not to a button, so what Enter answers depends on the box's default
// button and not on a button picked by the test.
void Perform(TVeskTaskDialog& box, const Act& act) {
  switch (act.how) {
    // The box must have this button: the pointer is used unchecked, so a row may name only a
    // button that its own dialog shows.
    case Act::Click: box.Button(act.button)->click(); break;
    case Act::Escape: QTest::keyClick(&box, Qt::Key_Escape); break;
    case Act::Enter: QTest::keyClick(&box, Qt::Key_Return); break;
    case Act::CloseWindow: box.close(); break;
  }
}

class DialogWidgets : public ::testing::Test {
protected:
  // gtest builds a new fixture for each test, so no test sees a dialogs object or display that
  // another one used.
  TVeskDialogs dialogs{std::make_unique<TVeskWidgetDialogDisplay>()};
};

}  // namespace

// Each row opens one box, compares what it shows, then dismisses it in the row's own way. The
// actions vary between rows, so clicks, Enter and Escape are covered along with the kinds.
TEST_F(DialogWidgets, EachSimpleKindShowsItsIconCaptionTextAndFrenchButtons) {
  struct Case {
    const char* name;
    std::function<int(IVeskDialogs&)> show;
    TMsgDlgType kind;
    const char* caption;
    const char* text;
    // In the order shown, which is not the order of the call: {mbCancel, mbOK} is expected as
    // "OK", "Annuler", and {mbClose, mbRetry} as "Réessayer", "Fermer".
    QStringList buttons;
    const char* defaultButton;
    Act act;
    // The simple messages have no answer and their lambdas return 0, a confirmation gives 1 or 0,
    // and a question gives the modal result of its button, such as mrNo.
    int result;
  };
  const QString msg = QStringLiteral("Le fichier « Projet.kvarn » est introuvable.");
  const TMsgDlgButtons ync{B::mbYes, B::mbNo, B::mbCancel};
  const Case cases[] = {
      {"message", [&](IVeskDialogs& d) { d.ShowMessage(msg); return 0; }, TMsgDlgType::mtInformation,
       "Information", "Le fichier « Projet.kvarn » est introuvable.", {"OK"}, "OK", {Act::Click, B::mbOK}, 0},
      {"error", [&](IVeskDialogs& d) { d.ShowDialogError(u"Erreur d’initialisation : %s", {u"base absente"}); return 0; },
       TMsgDlgType::mtError, "Erreur", "Erreur d’initialisation : base absente", {"OK"}, "OK", {Act::Enter}, 0},
      {"warning", [&](IVeskDialogs& d) { d.ShowDialogWarning(msg); return 0; }, TMsgDlgType::mtWarning,
       "Avertissement", "Le fichier « Projet.kvarn » est introuvable.", {"OK"}, "OK", {Act::Escape}, 0},
      {"information", [&](IVeskDialogs& d) { d.ShowDialogInformation(QStringLiteral("<b>non gras</b>")); return 0; },
       TMsgDlgType::mtInformation, "Information", "<b>non gras</b>", {"OK"}, "OK", {Act::Click, B::mbOK}, 0},
      {"confirmation", [](IVeskDialogs& d) { return int(d.ShowDialogConfirmation(QStringLiteral("Supprimer ?"))); },
       TMsgDlgType::mtInformation, "Information", "Supprimer ?", {"Oui", "Non"}, "Oui", {Act::Click, B::mbYes}, 1},
      {"confirmation-enter", [](IVeskDialogs& d) { return int(d.ShowDialogConfirmation(QStringLiteral("Supprimer ?"))); },
       TMsgDlgType::mtInformation, "Information", "Supprimer ?", {"Oui", "Non"}, "Oui", {Act::Enter}, 1},
      {"confirmation-no", [](IVeskDialogs& d) { return int(d.ShowDialogConfirmation(QStringLiteral("Supprimer ?"))); },
       TMsgDlgType::mtInformation, "Information", "Supprimer ?", {"Oui", "Non"}, "Oui", {Act::Click, B::mbNo}, 0},
      {"question", [&](IVeskDialogs& d) { return d.ShowDialogQuestion(QStringLiteral("Enregistrer ?"), ync); },
       TMsgDlgType::mtInformation, "Information", "Enregistrer ?", {"Oui", "Non", "Annuler"}, "Oui",
       {Act::Click, B::mbNo}, mrNo},
      {"question-cancel", [&](IVeskDialogs& d) { return d.ShowDialogQuestion(QStringLiteral("Enregistrer ?"), ync); },
       TMsgDlgType::mtInformation, "Information", "Enregistrer ?", {"Oui", "Non", "Annuler"}, "Oui",
       {Act::Click, B::mbCancel}, mrCancel},
      {"question-ok-cancel",
       [](IVeskDialogs& d) { return d.ShowDialogQuestion(QStringLiteral("Continuer ?"), {B::mbCancel, B::mbOK}); },
       TMsgDlgType::mtInformation, "Information", "Continuer ?", {"OK", "Annuler"}, "OK", {Act::Enter}, mrOk},
      {"question-retry-close",
       [](IVeskDialogs& d) { return d.ShowDialogQuestion(QStringLiteral("Réseau absent."), {B::mbClose, B::mbRetry}); },
       TMsgDlgType::mtInformation, "Information", "Réseau absent.", {"Réessayer", "Fermer"}, "Réessayer",
       {Act::Click, B::mbClose}, mrClose},
  };
  for (const Case& c : cases) {
    // Names the row in each failure, as the rows share the same lines of checks.
    SCOPED_TRACE(c.name);
    const int result = WithModal(
        [&](QWidget* w) {
          TVeskTaskDialog* box = AsBox(w);
          if (!box) {
            // The call under test is still waiting for this widget; closing it lets the call
            // return, so the failure is reported and the run does not hang.
            w->close();
            return;
          }
          EXPECT_EQ(box->Kind(), c.kind);
          EXPECT_EQ(Text(box->windowTitle()), c.caption);
          EXPECT_EQ(Text(box->Content()), c.text);
          // The simple kinds use neither the instruction line nor the check box. The check box
          // object exists all the same, hidden, which is why it can be asked for its visibility.
          EXPECT_TRUE(box->MainInstruction().isEmpty());
          EXPECT_FALSE(box->VerificationBox()->isVisible());
          EXPECT_EQ(ButtonTexts(*box), c.buttons);
          EXPECT_EQ(Text(DefaultButtonText(*box)), c.defaultButton);
          // Comes last because it dismisses the box that the checks above read.
          Perform(*box, c.act);
        },
        [&] { return c.show(dialogs); }, QString::fromLatin1(c.name));
    EXPECT_EQ(result, c.result);
  }
}

// A value of a million characters in the text: the box stays within the
// screen, its OK button in reach.
TEST_F(DialogWidgets, ABoxWithAnEndlessValueStaysOnTheScreen) {
  // The available area leaves out what the desktop reserves, such as a task bar, and is therefore
  // the stricter limit.
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  int n = 0;
  // The two values stress wrapping differently: 1,048,576 letters without a place to break, then
  // "ab " 349,525 times, 1,048,575 characters with a space after every second letter.
  for (const QString& value : {QString(1 << 20, u'x'), QStringLiteral("ab ").repeated((1 << 20) / 3)}) {
    WithModal(
        [&](QWidget* w) {
          TVeskTaskDialog* box = AsBox(w);
          ASSERT_NE(box, nullptr);
          EXPECT_LE(box->width(), screen.width());
          EXPECT_LE(box->height(), screen.height());
          QPushButton* ok = box->Button(B::mbOK);
          ASSERT_NE(ok, nullptr);
          // A box of the right size could still push its button past its own edge. The button's
          // rectangle is mapped into the box's coordinates and must lie wholly inside the box.
          EXPECT_TRUE(QRect(QPoint(), box->size()).contains(QRect(ok->mapTo(box, QPoint()), ok->size())));
          ok->click();
        },
        [&] { dialogs.ShowDialogError(QStringLiteral("Version ") + value + QStringLiteral(" du KV-ARN")); },
        QStringLiteral("endless-value-%1").arg(++n));
  }
}

TEST_F(DialogWidgets, EscapeOrClosingTheWindowNeverAnswersYes) {
  const TMsgDlgButtons yn{B::mbYes, B::mbNo};
  const TMsgDlgButtons ync{B::mbYes, B::mbNo, B::mbCancel};
  struct Case {
    const char* name;
    std::function<int(IVeskDialogs&)> show;
    // What the call returns for a box left without a choice: 0 for a confirmation, mrCancel for a
    // question. The question with only Yes and No gives mrCancel too, although it has no such
    // button.
    int dismissed;
  };
  const Case cases[] = {
      {"confirmation", [](IVeskDialogs& d) { return int(d.ShowDialogConfirmation(QStringLiteral("?"))); }, 0},
      {"question-yn", [&](IVeskDialogs& d) { return d.ShowDialogQuestion(QStringLiteral("?"), yn); }, mrCancel},
      {"question-ync", [&](IVeskDialogs& d) { return d.ShowDialogQuestion(QStringLiteral("?"), ync); }, mrCancel},
      {"question-ex", [&](IVeskDialogs& d) { return d.ShowDialogQuestionEx({}, yn, {}, QStringLiteral("?"), {}); },
       mrCancel},
      {"confirmation-ex",
       [](IVeskDialogs& d) { return int(d.ShowDialogConfirmationEx({}, {}, QStringLiteral("?"), {})); }, 0},
  };
  for (const Case& c : cases) {
    // Both ways out are tried on every row and must give the same answer, so neither Escape nor
    // the title bar's close can pass for a Yes.
    for (Act act : {Act{Act::Escape}, Act{Act::CloseWindow}}) {
      SCOPED_TRACE(std::string(c.name) + (act.how == Act::Escape ? " escape" : " close"));
      const int result = WithModal([&](QWidget* w) { Perform(*AsBox(w), act); }, [&] { return c.show(dialogs); });
      EXPECT_EQ(result, c.dismissed);
    }
  }
}

// One unsupported button is enough to refuse the call, whether it stands beside supported ones, as
// mbHelp here, or alone, as mbAbort. The calls are made without WithModal, since no box is
// expected and nothing would dismiss one.
TEST_F(DialogWidgets, UnsupportedButtonsShowNothing) {
  EXPECT_THROW(dialogs.ShowDialogQuestion(QStringLiteral("?"), {B::mbYes, B::mbNo, B::mbHelp}), EVeskException);
  EXPECT_THROW(dialogs.ShowDialogQuestionEx({}, {B::mbAbort}, {}, {}, {}), EVeskException);
  // The exception has to come before the box is shown, not leave one open behind it.
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialogWidgets, ExpandedBoxesShowCaptionInstructionContentAndCheckBox) {
  using Ex = int (IVeskDialogs::*)(const QString&, const QString&, const QString&, const QString&);
  struct Case {
    const char* name;
    // The three methods share one signature, so a row can hold a pointer to the member and the
    // call below serves them all.
    Ex show;
    TMsgDlgType kind;
    // The text of the check box; a row with an empty text expects the box to be hidden.
    const char* check;
  };
  const Case cases[] = {
      {"error-ex", &IVeskDialogs::ShowDialogErrorEx, TMsgDlgType::mtError, "Ne plus afficher ce message"},
      {"warning-ex", &IVeskDialogs::ShowDialogWarningEx, TMsgDlgType::mtWarning, ""},
      {"information-ex", &IVeskDialogs::ShowDialogInformationEx, TMsgDlgType::mtInformation, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int result = WithModal(
        [&](QWidget* w) {
          TVeskTaskDialog* box = AsBox(w);
          EXPECT_EQ(box->Kind(), c.kind);
          EXPECT_EQ(Text(box->windowTitle()), "Outil Tremvalis (ARN)");
          EXPECT_EQ(Text(box->MainInstruction()), "Données enregistrées");
          EXPECT_EQ(Text(box->Content()), "Le projet a été enregistré dans « Projet.kvarn ».");
          EXPECT_EQ(box->VerificationBox()->isVisible(), *c.check != '\0');
          EXPECT_EQ(Text(box->VerificationBox()->text()), c.check);
          EXPECT_EQ(ButtonTexts(*box), QStringList{QStringLiteral("OK")});
          QTest::keyClick(box, Qt::Key_Escape);
        },
        [&] {
          return (dialogs.*c.show)(QStringLiteral("Outil Tremvalis (ARN)"), QStringLiteral("Données enregistrées"),
                                   QStringLiteral("Le projet a été enregistré dans « Projet.kvarn »."),
                                   QString::fromUtf8(c.check));
        },
        QString::fromLatin1(c.name));
    // These methods return 1 even though the box was left with Escape: with OK as the only button
    // there is no other answer to tell apart.
    EXPECT_EQ(result, 1);
  }
}

TEST_F(DialogWidgets, ExpandedQuestionReturnsTheButtonChosen) {
  // Listed backwards on purpose of the check below, which expects "Oui", "Non", "Annuler" whatever
  // the order given here.
  const TMsgDlgButtons ync{B::mbCancel, B::mbNo, B::mbYes};
  for (B chosen : {B::mbYes, B::mbNo, B::mbCancel}) {
    const int result = WithModal(
        [&](QWidget* w) {
          TVeskTaskDialog* box = AsBox(w);
          EXPECT_EQ(box->Kind(), TMsgDlgType::mtInformation);
          EXPECT_EQ(Text(box->windowTitle()), "ARN");
          EXPECT_EQ(Text(box->MainInstruction()), "Fermer le projet");
          EXPECT_EQ(Text(box->VerificationBox()->text()), "Toujours");
          EXPECT_EQ(ButtonTexts(*box), (QStringList{"Oui", "Non", "Annuler"}));
          box->Button(chosen)->click();
        },
        [&] {
          return dialogs.ShowDialogQuestionEx(QStringLiteral("ARN"), ync, QStringLiteral("Fermer le projet"),
                                              QStringLiteral("Enregistrer vos modifications ?"),
                                              QStringLiteral("Toujours"));
        },
        chosen == B::mbYes ? QStringLiteral("question-ex") : QString());
    // The answer is the modal result belonging to the clicked button, so Yes, No and Cancel are
    // each told apart.
    EXPECT_EQ(result, ModalResultOf(chosen));
  }
  // The confirmation takes no button set: it always offers Yes and No, and its answer is true for
  // Yes alone.
  for (B chosen : {B::mbYes, B::mbNo}) {
    const bool confirmed = WithModal(
        [&](QWidget* w) {
          TVeskTaskDialog* box = AsBox(w);
          EXPECT_EQ(ButtonTexts(*box), (QStringList{"Oui", "Non"}));
          box->Button(chosen)->click();
        },
        [&] { return dialogs.ShowDialogConfirmationEx(QStringLiteral("ARN"), {}, QStringLiteral("Sûr ?"), {}); });
    EXPECT_EQ(confirmed, chosen == B::mbYes);
  }
}

TEST_F(DialogWidgets, CommandLinksShowCaptionAndHintAndReturnTheIndex) {
  // Each line is a caption, then optionally "=" and a hint. The three lines cover a split, a line
  // without "=", and a line starting with "=", which has no caption before the sign and is
  // therefore kept whole as "=Bâtiment".
  const QStringList lines{QStringLiteral("Projet existant=Ouvrir un fichier .kvarn déjà enregistré"),
                          QStringLiteral("Nouveau projet"), QStringLiteral("=Bâtiment")};
  const int chosen = WithModal(
      [&](QWidget* w) {
        TVeskTaskDialog* box = AsBox(w);
        EXPECT_EQ(Text(box->windowTitle()), "ARN");
        EXPECT_EQ(Text(box->MainInstruction()), "Que voulez-vous faire ?");
        EXPECT_EQ(Text(box->Content()), "Choisissez une action.");
        EXPECT_TRUE(box->Buttons().isEmpty());
        const QList<QCommandLinkButton*>& links = box->CommandLinks();
        // Fatal, because the checks below index the list up to 2.
        ASSERT_EQ(links.size(), 3);
        EXPECT_EQ(Text(links[0]->text()), "Projet existant");
        EXPECT_EQ(Text(links[0]->description()), "Ouvrir un fichier .kvarn déjà enregistré");
        EXPECT_EQ(Text(links[1]->text()), "Nouveau projet");
        EXPECT_TRUE(links[1]->description().isEmpty());
        EXPECT_EQ(Text(links[2]->text()), "=Bâtiment");
        // The second link, so the index returned is 1, counted from zero.
        links[1]->click();
      },
      [&] {
        return dialogs.ShowCommandLinks(QStringLiteral("ARN"), QStringLiteral("Que voulez-vous faire ?"),
                                        QStringLiteral("Choisissez une action."), lines);
      },
      QStringLiteral("command-links"));
  EXPECT_EQ(chosen, 1);
  // Escape gives -1, which cannot be mistaken for the first link's index, 0.
  EXPECT_EQ(WithModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); },
                      [&] { return dialogs.ShowCommandLinks({}, {}, {}, lines); }),
            -1);
}

TEST_F(DialogWidgets, InputQueryConfirmsOrKeepsTheValue) {
  QString value = QStringLiteral("Bâtiment 1");
  // Passes value as both the starting text and the place for the answer. The lambda holds it by
  // reference, so the second question starts from what the first one stored.
  const auto ask = [&] { return dialogs.ShowInputQuery(QStringLiteral("Renommer"), QStringLiteral("Nom :"), value); };
  const bool confirmed = WithModal(
      [](QWidget* w) {
        // The input box is Qt's own QInputDialog and not a TVeskTaskDialog, so AsBox does not
        // apply here.
        auto* input = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(Text(input->windowTitle()), "Renommer");
        EXPECT_EQ(Text(input->labelText()), "Nom :");
        EXPECT_EQ(Text(input->textValue()), "Bâtiment 1");
        auto* buttons = input->findChild<QDialogButtonBox*>();
        EXPECT_EQ(Text(buttons->button(QDialogButtonBox::Ok)->text().remove(u'&')), "OK");
        EXPECT_EQ(Text(buttons->button(QDialogButtonBox::Cancel)->text().remove(u'&')), "Annuler");
        input->findChild<QLineEdit*>()->setText(QStringLiteral("Entrepôt"));
        buttons->button(QDialogButtonBox::Ok)->click();
      },
      ask, QStringLiteral("input-query"));
  EXPECT_TRUE(confirmed);
  EXPECT_EQ(Text(value), "Entrepôt");

  const bool cancelled = WithModal(
      [](QWidget* w) {
        // The edit is changed before Escape, to show that the text reaches value only on
        // confirmation: it still reads "Entrepôt" afterwards, not "perdu".
        w->findChild<QLineEdit*>()->setText(QStringLiteral("perdu"));
        QTest::keyClick(w, Qt::Key_Escape);
      },
      ask);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(Text(value), "Entrepôt");
}

TEST(QtTranslation, FrenchIsFoundAndAnUnknownLanguageIsNot) {
  // An unknown language gives null and not an empty translator, which is what the environment's
  // own check relies on.
  EXPECT_EQ(InstallQtTranslation(QStringLiteral("xx")), nullptr);
  const std::unique_ptr<QTranslator> french = InstallQtTranslation(QStringLiteral("fr"));
  ASSERT_NE(french, nullptr);
  EXPECT_TRUE(french->language().startsWith(QStringLiteral("fr")));
  // From the program's own resources, whatever the machine has installed.
  EXPECT_EQ(french->filePath(), QStringLiteral(":/translations/qtbase_fr.qm"));
  // Asks this translator directly and not the application, so one installed earlier cannot supply
  // the answer.
  EXPECT_EQ(french->translate("QPlatformTheme", "Cancel"), QStringLiteral("Annuler"));
}

// Qt's French lacks the file types of its file dialog: ours fill them in,
// Qt's own texts stay Qt's.
TEST(QtTranslation, TheFileDialogShowsAFoldersTypeInFrench) {
  const std::unique_ptr<QTranslator> french = InstallQtTranslation(QStringLiteral("fr"));
  ASSERT_NE(french, nullptr);
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Voir dans :"));
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Drive"), QStringLiteral("Lecteur"));
  EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Unknown"), QStringLiteral("Inconnu"));

  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Projets")));
  QFileSystemModel model;
  // The model reads folders in a thread of its own, so the spy is connected before setRootPath
  // starts the reading.
  QSignalSpy loaded(&model, &QFileSystemModel::directoryLoaded);
  const QModelIndex root = model.setRootPath(dir.path());
  // wait() counts only signals that arrive while it waits. The row count covers a load that was
  // already announced by then.
  ASSERT_TRUE(loaded.wait(5000) || model.rowCount(root) > 0);
  const QModelIndex folder = model.index(dir.filePath(QStringLiteral("Projets")));
  // The model's type text goes through the translations checked above, so the words are proven in
  // real use and not just by lookup.
  EXPECT_EQ(model.type(folder), QStringLiteral("Dossier"));
}
