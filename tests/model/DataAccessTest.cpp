// The data module: the reference connection and its header check, the
// project-file connection, the project-file dialogs and the template queries.
#include "ARNDataAccess.h"
#include "ARNErrors.h"
#include "KVClipboard.h"
#include "ModelTestHelpers.h"
#include "RefFixture.h"
#include "ScriptedDialogs.h"
#include "TestSupport.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>

using namespace Kvarn;
using namespace Kvarn::Testing;
using Kvarn::Storage::EDbError;
using Kvarn::Storage::TDbConnection;
using Kvarn::Storage::TDbQuery;

namespace {

// The scripted dialogs record a box as its kind, a colon and its text, hence the "error: " prefix,
// which is not part of the message.
const QString kErreurInstallation = QStringLiteral("error: Erreur d’installation.");

/// The exit status with which creating the module ended the program; -1
/// when it did not.
int FinDuProgramme(const QString& folder, ScriptedDialogs& dialogs) {
  try {
    // The check runs inside the constructor, so the exception leaves no module behind; when the
    // check passes, the module is destroyed on leaving the block. Either way callers may expect
    // ARNDM() to be null afterwards.
    TARNDM dm(nullptr, folder, dialogs.service, TARNDM::TOpening::Now);
  } catch (const TKVARNFinProcessus& fin) {
    return fin.CodeSortie();
  }
  return -1;
}

}  // namespace

TEST(DataModule, OpensTheReferenceDatabaseReadOnly) {
  Kvarn::Testing::RefFixture::TRefFolder ref;
  ref.Create({});
  ScriptedDialogs dialogs;
  {
    // The inner scope ends the module's life before the test does, so that the global pointer can
    // be seen to go back to null.
    TARNDM dm(nullptr, ref.Folder(), dialogs.service, TARNDM::TOpening::Now);
    EXPECT_EQ(ARNDM(), &dm);
    // The file name is appended directly to the folder, which must therefore end with a separator.
    // The list comparison also fixes the order of the parameters.
    EXPECT_EQ(dm.GetConnection().Params(),
              (QStringList{QStringLiteral("Database=") + ref.Folder() + QStringLiteral("kvarndata.sdb"),
                           QStringLiteral("OpenMode=ReadOnly"), QStringLiteral("Password=Brisevolnée"),
                           QStringLiteral("DriverID=SQLite")}));
    EXPECT_TRUE(dm.FDSQLite().IsOpen());
    // The table exists and the statement is valid, so the refusal comes from the read-only mode.
    EXPECT_THROW(dm.FDSQLite().Execute(QStringLiteral("DELETE FROM tblVelorMaudin")), EDbError);
  }
  EXPECT_EQ(ARNDM(), nullptr);
  EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

// Program and version are compared without regard to case, the version with
// "5.1" exactly; anything else, an empty header table, one without its
// columns and none at all included, stops the program with a failure status
// after the one message.
TEST(DataModule, HeaderRowMustNameThisProgramAndVersion) {
  // The script is run on a newly created reference database; an empty one leaves the header row as
  // the fixture writes it, which is the accepted baseline.
  struct Case {
    const char* sql;
    bool accepte;
  };
  // '5.10' shows that the version is compared as text: read as a number it would equal 5.1 and be
  // accepted.
  const Case cases[] = {
      {"", true},
      {"UPDATE tblVelorMaudin SET KV_PROG = 'kv-arn';", true},
      {"UPDATE tblVelorMaudin SET KV_Version = '5.10';", false},
      {"UPDATE tblVelorMaudin SET KV_Version = '5.0';", false},
      {"UPDATE tblVelorMaudin SET KV_PROG = 'KV-ZEP';", false},
      {"UPDATE tblVelorMaudin SET KV_PROG = NULL;", false},
      {"DELETE FROM tblVelorMaudin;", false},
      {"DROP TABLE tblVelorMaudin;", false},
      {"ALTER TABLE tblVelorMaudin DROP COLUMN KV_Version;", false},
      {"ALTER TABLE tblVelorMaudin RENAME TO tblEntete;", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    Kvarn::Testing::RefFixture::TRefFolder ref;
    ref.Create(QString::fromUtf8(c.sql));
    ScriptedDialogs dialogs;
    const int code = FinDuProgramme(ref.Folder(), dialogs);
    if (c.accepte) {
      EXPECT_EQ(code, -1);
      EXPECT_TRUE(dialogs.Boxes().isEmpty());
    } else {
      EXPECT_EQ(code, kCodeSortieEchecDemarrage);
      // Checked apart from the constant, so that redefining the constant as 0 would fail here
      // rather than turn a failed start into a success status.
      EXPECT_NE(code, 0);
      EXPECT_EQ(dialogs.Boxes(), QStringList{kErreurInstallation});
    }
    EXPECT_EQ(ARNDM(), nullptr);
  }
}

// A database that cannot be opened or read is reported as the database layer
// says it, and the module is created all the same; a missing file is not
// created.
TEST(DataModule, OpeningFailureIsReportedAndTheModuleStays) {
  // The password decides the state of the file: none given means no file is created, while a given
  // one encrypts the database with a key the module does not use.
  struct Case {
    const char* name;
    std::optional<QString> password;  // nullopt: no file at all
    const char* cause;
  };
  const Case cases[] = {
      {"fichier absent", std::nullopt, "le fichier ou le dossier n’existe pas"},
      {"mauvais mot de passe", QStringLiteral("pas le bon"), "le fichier « %1 » est endommagé, ou chiffré avec une autre clé"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Kvarn::Testing::RefFixture::TRefFolder ref;
    if (c.password) ref.Create(QString(), c.password);
    // The message names the file by its full path, known only once the temporary folder exists.
    // The text for the missing file has no %1 and passes through unchanged.
    const QString cause = QString::fromUtf8(c.cause).replace(QStringLiteral("%1"), ref.File());

    ScriptedDialogs dialogs;
    TARNDM dm(nullptr, ref.Folder(), dialogs.service, TARNDM::TOpening::Now);
    EXPECT_EQ(ARNDM(), &dm);
    EXPECT_EQ(dialogs.Boxes(), QStringList{QStringLiteral("error: ") + cause});
    // True only for the wrong-password case: the failed opening must neither create the missing
    // file nor remove the existing one.
    EXPECT_EQ(QFile::exists(ref.File()), c.password.has_value());
  }
}

// No database is created in the folder, so any attempt to open it would show the error box of the
// missing file; an empty list of boxes proves that none was made.
TEST(DataModule, OpenedLaterOpensNothing) {
  Kvarn::Testing::RefFixture::TRefFolder ref;
  ScriptedDialogs dialogs;
  TARNDM dm(nullptr, ref.Folder(), dialogs.service, TARNDM::TOpening::Later);
  EXPECT_FALSE(dm.FDSQLite().IsOpen());
  EXPECT_TRUE(dialogs.Boxes().isEmpty());
}

TEST(DataModule, ProjectConnectionStoresEmptyTextsAsNull) {
  Kvarn::Testing::RefFixture::TRefFolder ref;
  ref.Create({});
  ScriptedDialogs dialogs;
  TARNDM dm(nullptr, ref.Folder(), dialogs.service, TARNDM::TOpening::Now);
  // The database name stays empty until a project is chosen; the test then replaces the whole list
  // to create a file of its own.
  EXPECT_EQ(dm.FDProject().Params(), (QStringList{QStringLiteral("Database="), QStringLiteral("OpenMode=ReadWrite"),
                                                  QStringLiteral("DriverID=SQLite")}));
  QTemporaryDir dir;
  dm.FDProject().SetParams({QStringLiteral("Database=") + dir.filePath(QStringLiteral("p.kvarn")),
                            QStringLiteral("OpenMode=CreateUTF8"), QStringLiteral("Password=TarnWisp"),
                            QStringLiteral("DriverID=SQLite")});
  dm.FDProject().Execute(QStringLiteral("CREATE TABLE tblProjet (Projet_Titre TEXT)"));
  TDbQuery insert(dm.FDProject(), QStringLiteral("INSERT INTO tblProjet VALUES (:pTitre)"));
  // The parameter is set to an empty text rather than explicitly to NULL, so the conversion has to
  // happen in the connection or the query. The IS NULL count of 1 below confirms it.
  insert.SetText(QStringLiteral("pTitre"), QString());
  insert.ExecSQL();
  EXPECT_EQ(dm.FDProject().ExecuteScalar(QStringLiteral("SELECT COUNT(*) FROM tblProjet WHERE Projet_Titre IS NULL")),
            QVariant(qint64(1)));
}

TEST(DataModule, TemplateQueriesReadTheReferenceDatabase) {
  Kvarn::Testing::RefFixture::TRefFolder ref;
  ref.Create(
      QStringLiteral("INSERT INTO tblMesuresTemplates VALUES (25, '{\\rtf1 Points de validation}');"
                     "INSERT INTO tblVocationTemplate VALUES (3, '{\\rtf1 Vocation}');"));
  ScriptedDialogs dialogs;
  TARNDM dm(nullptr, ref.Folder(), dialogs.service, TARNDM::TOpening::Now);
  // Starts with some text so that both outcomes show: a found template replaces it, and a missing
  // one, such as 26, returns false and clears it instead of leaving the previous text.
  QString rtf = QStringLiteral("avant");
  EXPECT_TRUE(dm.GetPtsValidationRTFTextFromTemplateDB(25, rtf));
  EXPECT_EQ(rtf, QStringLiteral("{\\rtf1 Points de validation}"));
  EXPECT_FALSE(dm.GetPtsValidationRTFTextFromTemplateDB(26, rtf));
  EXPECT_EQ(rtf, QString());
  auto clipboard = std::make_shared<Kvarn::Platform::TKVMemoryClipboard>();
  // The clipboard is global to the process. The previous one is kept and put back at the end so
  // that later tests do not write into this one.
  const auto previous = Kvarn::Platform::SetClipboard(clipboard);
  EXPECT_TRUE(dm.CopyPtsValidationRTFTextFromTemplateDB(25));
  EXPECT_EQ(clipboard->Data(QStringLiteral("text/rtf")), QByteArray("{\\rtf1 Points de validation}"));
  EXPECT_TRUE(dm.CopyVocationRTFTextFromTemplateDB(3));
  EXPECT_FALSE(dm.CopyVocationRTFTextFromTemplateDB(4));
  // The failed copy of template 4 leaves the clipboard alone: it still holds the text of template
  // 3, under the single RTF format.
  EXPECT_EQ(clipboard->Formats(), QStringList{QStringLiteral("text/rtf")});
  EXPECT_EQ(clipboard->Data(QStringLiteral("text/rtf")), QByteArray("{\\rtf1 Vocation}"));  // 4 has none
  Kvarn::Platform::SetClipboard(previous);
}

namespace {

/// A file dialog that gives the answers it was told, in order, and keeps
/// the name each showing proposed.
struct FakeFileDialogs {
  // Each showing consumes one entry. A nullopt entry cancels the dialog, and so does an empty
  // queue, which keeps an unexpected showing from blocking the test.
  std::deque<std::optional<QString>> answers;
  QStringList proposed;

  // Keeps no state itself and works on its owner's queue and list, so answers and proposed names
  // carry over from one display to the next.
  class Display final : public IKVARNFileDialogDisplay {
  public:
    explicit Display(FakeFileDialogs& owner) : m_owner(owner) {}
    std::optional<QString> Choose(const TKVARNFileDialog& dialog) override {
      m_owner.proposed << dialog.FileName();
      if (m_owner.answers.empty()) return std::nullopt;
      auto answer = m_owner.answers.front();
      m_owner.answers.pop_front();
      return answer;
    }

  private:
    FakeFileDialogs& m_owner;
  };

  // The factory captures this object's address, so the object must stay in place while installed.
  // The destructor removes the factory, which would otherwise refer to a dead object.
  FakeFileDialogs() {
    SetFileDialogDisplayFactory([this] { return std::make_unique<Display>(*this); });
  }
  ~FakeFileDialogs() { SetFileDialogDisplayFactory(nullptr); }
};

// The fake dialogs are a member and so are installed before any test body creates its module. The
// tests keep the module in a local variable, which is destroyed before the dialogs and settings it
// was given.
class ProjectFileDialogs : public ::testing::Test {
protected:
  // A chosen file's folder is remembered in settings of the test's own.
  void SetUp() override {
    m_ref.Create({});
    Kvarn::Platform::SetUserSettings(m_settings);
  }
  void TearDown() override { Kvarn::Platform::SetUserSettings(nullptr); }
  // The script holds the answers to message boxes, one per line, whereas file choices go through
  // m_fake. The dialogs stay in the fixture so that a test can read their records; a second call
  // would replace them.
  std::unique_ptr<TARNDM> Module(const QString& script = {}) {
    m_dialogs = std::make_unique<ScriptedDialogs>(script);
    return std::make_unique<TARNDM>(nullptr, m_ref.Folder(), m_dialogs->service, TARNDM::TOpening::Now);
  }
  // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
  // the statement. Its content does not matter, only that it exists.
  QString Existing(const QString& name) {
    const QString file = m_files.filePath(name);
    QFile(file).open(QIODevice::WriteOnly);
    return file;
  }

  Kvarn::Testing::RefFixture::TRefFolder m_ref;
  QTemporaryDir m_files;
  std::unique_ptr<ScriptedDialogs> m_dialogs;
  FakeFileDialogs m_fake;
  std::shared_ptr<Kvarn::Platform::TMemoryUserSettings> m_settings =
      std::make_shared<Kvarn::Platform::TMemoryUserSettings>();
};

}  // namespace

TEST_F(ProjectFileDialogs, ShowOnlyProjectFiles) {
  auto dm = Module();
  for (TKVARNFileDialog* dlg : {&dm->OpenDlg(), &dm->SaveDlg()}) {
    EXPECT_EQ(dlg->Filter(), QStringLiteral("Fichiers projet  (*.kvarn)|*.kvarn"));
    // Stops the test here if the list is empty, before the first entry is read. The filter is one
    // "text|pattern" pair, so it must split into exactly one entry.
    ASSERT_EQ(dlg->FilterEntries().size(), 1u);
    EXPECT_EQ(dlg->FilterEntries()[0].Text, QStringLiteral("Fichiers projet  (*.kvarn)"));
    EXPECT_EQ(dlg->FilterEntries()[0].Patterns, QStringLiteral("*.kvarn"));
    EXPECT_EQ(dlg->DefaultExt(), QStringLiteral(".kvarn"));
    EXPECT_TRUE(dlg->Options().HideReadOnly);
    EXPECT_TRUE(dlg->Options().EnableSizing);
  }
  EXPECT_EQ(dm->SaveDlg().Kind(), TKVARNFileDialog::TKind::Save);
  EXPECT_EQ(dm->SaveDlg().FileName(), QStringLiteral("SansTitre"));
  EXPECT_TRUE(dm->SaveDlg().Options().OverwritePrompt);
  EXPECT_EQ(dm->OpenDlg().Kind(), TKVARNFileDialog::TKind::Open);
  EXPECT_EQ(dm->OpenDlg().FileName(), QString());
  EXPECT_TRUE(dm->OpenDlg().Options().FileMustExist);
  EXPECT_TRUE(dm->OpenDlg().Options().PathMustExist);
  EXPECT_FALSE(dm->OpenDlg().Options().OverwritePrompt);
}

// The default extension goes to a name chosen without one; a cancelled
// dialog keeps the name it proposed.
TEST_F(ProjectFileDialogs, ChosenNameGetsTheDefaultExtension) {
  auto dm = Module();
  struct Case {
    const char* chosen;
    const char* attendu;
  };
  // A trailing dot counts as no extension and is not doubled. Another extension is kept, and so is
  // the right one in capitals. None of these files exists, so no question about replacing is
  // asked.
  for (const Case& c : {Case{"projet", "projet.kvarn"}, Case{"projet.", "projet.kvarn"},
                        Case{"projet.txt", "projet.txt"}, Case{"Projet.KVARN", "Projet.KVARN"}}) {
    m_fake.answers = {m_files.filePath(QLatin1String(c.chosen))};
    ASSERT_TRUE(dm->SaveDlg().Execute());
    EXPECT_EQ(dm->SaveDlg().FileName(), m_files.filePath(QLatin1String(c.attendu)));
  }
  // The last accepted choice left its path in the dialog, so the name is reset before checking
  // that a cancel preserves it.
  dm->SaveDlg().SetFileName(QStringLiteral("SansTitre"));
  m_fake.answers = {std::nullopt};
  EXPECT_FALSE(dm->SaveDlg().Execute());
  EXPECT_EQ(dm->SaveDlg().FileName(), QStringLiteral("SansTitre"));
}

// Saving over an existing file asks first; No shows the dialog again on
// that name, Yes takes it. Opening an existing file asks nothing.
TEST_F(ProjectFileDialogs, SaveAsksBeforeReplacingAFile) {
  auto dm = Module(QStringLiteral("no\nyes\n"));
  const QString existant = Existing(QStringLiteral("Usine.kvarn"));
  // Two identical choices are needed: the first is refused by "no", which shows the dialog again,
  // and the second is accepted by "yes". The proposed names trace this, first the default and then
  // the refused file.
  m_fake.answers = {existant, existant};
  ASSERT_TRUE(dm->SaveDlg().Execute());
  EXPECT_EQ(dm->SaveDlg().FileName(), existant);
  EXPECT_EQ(m_fake.proposed, (QStringList{QStringLiteral("SansTitre"), existant}));
  // A reference to the live list, so the last check of the test, after the open dialog, would see
  // a third box if one had been shown.
  const auto& records = m_dialogs->display->Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].caption, QStringLiteral("Confirmer l’enregistrement"));
  EXPECT_EQ(records[0].title, QStringLiteral("« Usine.kvarn » existe déjà."));
  EXPECT_EQ(records[0].text, QStringLiteral("Voulez-vous le remplacer ?"));
  EXPECT_EQ(records[0].buttons, (QStringList{QStringLiteral("yes"), QStringLiteral("no")}));
  EXPECT_EQ(records[0].answer, QStringLiteral("no"));
  EXPECT_EQ(records[1].answer, QStringLiteral("yes"));

  m_fake.answers = {existant};
  EXPECT_TRUE(dm->OpenDlg().Execute());
  EXPECT_EQ(dm->OpenDlg().FileName(), existant);
  EXPECT_EQ(records.size(), 2u);
}

// No fake dialogs exist here, and those of other tests remove their factory when destroyed, so the
// dialog has nothing to show itself with. It must raise rather than pass for a cancel.
TEST(FileDialog, WithoutDisplayRaises) {
  TKVARNFileDialog dlg(TKVARNFileDialog::TKind::Open, {}, nullptr);
  EXPECT_EQ(MessageOf([&] { dlg.Execute(); }), QStringLiteral("Aucun affichage des dialogues de fichiers"));
}

// The dialogs start where the user last chose a file, else in the
// documents folder, else at home; a folder they are told keeps its place.
TEST_F(ProjectFileDialogs, StartInTheFolderLastUsed) {
  const QString home = m_files.filePath(QStringLiteral("maison"));
  ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.config")));
  // Both variables point into the temporary folder, so the expected start folders do not depend on
  // the account running the test.
  const EnvVar homeVariable("HOME", home);
  const EnvVar config("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
  const auto& settings = m_settings;
  auto dm = Module();
  TKVARNFileDialog& open = dm->OpenDlg();
  EXPECT_EQ(open.StartFolder(), home) << "without a documents folder";
  ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
  // The same dialog object gives a new answer once the folder exists: the start folder is worked
  // out at each call, not fixed at creation.
  EXPECT_EQ(open.StartFolder(), home + QStringLiteral("/Documents"));

  const QString projects = m_files.filePath(QStringLiteral("projets"));
  ASSERT_TRUE(QDir().mkpath(projects));
  // The first showing is cancelled and the second chooses a file that does not exist, so saving
  // asks no question. Only the folder part of the choice is remembered.
  m_fake.answers = {std::nullopt, projects + QStringLiteral("/Usine")};
  EXPECT_FALSE(dm->SaveDlg().Execute());
  EXPECT_FALSE(settings->ValueExists({}, TKVARNFileDialog::kLastFolderSetting)) << "a cancel remembers nothing";
  ASSERT_TRUE(dm->SaveDlg().Execute());
  // Reads by the literal name, where the check above uses the constant, so renaming the stored
  // setting would be noticed.
  EXPECT_EQ(settings->ReadString({}, QStringLiteral("FileDialogFolder")), projects);
  EXPECT_EQ(open.StartFolder(), projects) << "the save dialog's folder is the open dialog's too";

  // An explicit folder wins over the remembered one. Once it is cleared, the remembered folder
  // would apply again, but it has been deleted, so the search moves on to the documents folder.
  open.SetInitialDir(m_files.path());
  EXPECT_EQ(open.StartFolder(), m_files.path());
  open.SetInitialDir({});
  ASSERT_TRUE(QDir(projects).removeRecursively());
  EXPECT_EQ(open.StartFolder(), home + QStringLiteral("/Documents")) << "a folder gone since";
}
