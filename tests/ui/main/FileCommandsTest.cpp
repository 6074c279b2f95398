// The file commands alone, without a window: a recording view and recent
// lists, the shipped reference data, the scripted dialog service and file
// dialogs answered from a queue.
#include "ARNFileCommands.h"
#include "ARNUiScript.h"
#include "Projet.h"
#include "ProjetTestFixture.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

struct RecordingView final : IARNProjectView {
  void ShowProject() override { calls << QStringLiteral("show"); }
  void ForgetProject() override { calls << QStringLiteral("forget"); }
  void ShowNoProject() override { calls << QStringLiteral("none"); }
  void ShowProjectState(const QString& stateText) override { calls << QStringLiteral("state ") + stateText; }
  void PostPendingEdit() override { calls << QStringLiteral("post"); }
  QStringList calls;
};

struct RecordingRecents final : IARNRecentFeed {
  void FileOpened(const QString& fileName) override { files << fileName; }
  QStringList files;
};

const QString kSaveQuestion = QStringLiteral("information: Voulez-vous enregistrer vos modifications?");

class FileCommands : public ::testing::Test {
protected:
  void TearDown() override {
    commands.reset();
    TKVScriptedFileDialogs::Install(nullptr);
    ref.reset();
  }
  TARNFileCommands& Start(const QString& answers = {}) {
    commands.reset();
    ref.reset();  // one application object at a time
    ref = std::make_unique<ReferenceExpediee>(answers);
    files = std::make_shared<TKVScriptedFileDialogs>();
    TKVScriptedFileDialogs::Install(files);
    view.calls.clear();
    recents.files.clear();
    commands = std::make_unique<TARNFileCommands>(view, recents);
    return *commands;
  }
  // A new project with a change not saved; the view's record starts after it.
  TKVARNProject& Modified(TARNFileCommands& c) {
    c.NewProject();
    c.Project()->SetTitre(QStringLiteral("Avant"));
    c.Project()->DataChanged();
    view.calls.clear();
    return *c.Project();
  }
  QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  QTemporaryDir dir;
  std::unique_ptr<ReferenceExpediee> ref;
  std::shared_ptr<TKVScriptedFileDialogs> files;
  RecordingView view;
  RecordingRecents recents;
  std::unique_ptr<TARNFileCommands> commands;
};

// "Nouveau" on a modified project, for each answer to the save question.
TEST_F(FileCommands, EachAnswerToTheSaveQuestion) {
  struct Case {
    const char* answer;
    std::optional<const char*> saveAs;  // the save dialog's answer, when it shows
    bool replaced;                      // a new project is open afterwards
    bool savedOnDisk;
    QStringList calls;
  };
  const QStringList replacedCalls{QStringLiteral("forget"), QStringLiteral("none"), QStringLiteral("show"),
                                  QStringLiteral("state Nouveau projet")};
  const Case cases[] = {
      {"cancel", std::nullopt, false, false, {}},
      {"escape", std::nullopt, false, false, {}},
      {"no", std::nullopt, true, false, replacedCalls},
      {"yes", std::nullopt, false, false, {QStringLiteral("post")}},  // save dialog cancelled
      {"yes", "oui.kvarn", true, true, QStringList{QStringLiteral("post"), QStringLiteral("state ")} + replacedCalls},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.answer) + (c.saveAs ? " + save" : ""));
    TARNFileCommands& commands = Start(QString::fromLatin1(c.answer));
    Modified(commands);
    files->Queue(c.saveAs ? std::optional<QString>(Path(*c.saveAs)) : std::nullopt);
    commands.NewProject();
    ASSERT_NE(commands.Project(), nullptr);
    EXPECT_EQ(commands.Project()->Titre().isEmpty(), c.replaced);
    EXPECT_EQ(commands.IsProjectModified(), !c.replaced);
    EXPECT_EQ(QFile::exists(Path("oui.kvarn")), c.savedOnDisk);
    EXPECT_EQ(view.calls, c.calls);
    EXPECT_EQ(ref->Boxes(), QStringList{kSaveQuestion});
    EXPECT_TRUE(recents.files.isEmpty());  // saving does not count as opening
    QFile::remove(Path("oui.kvarn"));
  }
}

TEST_F(FileCommands, AFailedLoadLeavesNoProjectAndSaysWhy) {
  {
    QFile text(Path("texte.kvarn"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("pas un projet\n");
  }
  TARNFileCommands& commands = Start();
  commands.NewProject();
  view.calls.clear();
  commands.OpenProject(Path("texte.kvarn"));
  EXPECT_EQ(commands.Project(), nullptr);
  // The open project is closed first, then the load fails: nothing shown.
  EXPECT_EQ(view.calls, (QStringList{QStringLiteral("forget"), QStringLiteral("none"), QStringLiteral("none")}));
  EXPECT_EQ(ref->Boxes(), QStringList{QStringLiteral("error: Ceci n’est pas un fichier KV-ARN")});
  EXPECT_TRUE(recents.files.isEmpty());

  // A file that loads is shown and fed to the recent lists.
  commands.NewProject();
  files->Queue(Path("bon.kvarn"));
  ASSERT_TRUE(commands.SaveProject(true));
  view.calls.clear();
  commands.OpenProject(Path("bon.kvarn"));
  ASSERT_NE(commands.Project(), nullptr);
  EXPECT_EQ(commands.Project()->Filename(), Path("bon.kvarn"));
  EXPECT_EQ(view.calls, (QStringList{QStringLiteral("forget"), QStringLiteral("none"), QStringLiteral("show"),
                                     QStringLiteral("state ")}));
  EXPECT_EQ(recents.files, QStringList{Path("bon.kvarn")});
}

// A cancelled file dialog changes nothing: after No to the save question,
// the changes stay; a cancelled save leaves the project modified.
TEST_F(FileCommands, ACancelledDialogKeepsTheProjectAsItWas) {
  TARNFileCommands& commands = Start(QStringLiteral("no"));
  TKVARNProject& prj = Modified(commands);
  files->Queue(std::nullopt);
  EXPECT_FALSE(commands.OpenProjectDialog(dir.path()));
  EXPECT_EQ(commands.Project(), &prj);
  EXPECT_TRUE(commands.IsProjectModified());
  ASSERT_EQ(files->Shown().size(), 1u);
  EXPECT_EQ(files->Shown()[0].Kind, TKVARNFileDialog::TKind::Open);
  EXPECT_EQ(files->Shown()[0].InitialDir, dir.path());

  files->Queue(std::nullopt);
  EXPECT_FALSE(commands.SaveProject(true));
  EXPECT_EQ(files->Shown().at(1).ProposedName, QStringLiteral("Avant"));
  EXPECT_TRUE(commands.IsProjectModified());
  EXPECT_TRUE(prj.Filename().isEmpty());
  EXPECT_EQ(view.calls, QStringList{QStringLiteral("post")});
  EXPECT_EQ(ref->Boxes(), QStringList{kSaveQuestion});
}

// A save over the project's file that another program changed asks first;
// "Non" keeps the file and the project with its changes, and the window
// that was closing stays open.
TEST_F(FileCommands, AFileChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo) {
  TARNFileCommands& commands = Start(QStringLiteral("no\nyes\nno\nyes"));
  commands.NewProject();
  files->Queue(Path("propre.kvarn"));
  ASSERT_TRUE(commands.SaveProject(true));
  {
    QFile file(Path("propre.kvarn"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
  }
  commands.Project()->SetTitre(QStringLiteral("Après"));
  commands.Project()->DataChanged();
  view.calls.clear();
  const QString question = QStringLiteral(
                               "information: Le fichier « %1 » a été modifié depuis que vous l’avez ouvert ou "
                               "enregistré. L’écraser ?")
                               .arg(Path("propre.kvarn"));

  EXPECT_FALSE(commands.SaveProject(false));
  EXPECT_TRUE(commands.IsProjectModified());
  EXPECT_EQ(view.calls, QStringList{QStringLiteral("post")});
  EXPECT_FALSE(commands.CloseForExit());  // "yes" to saving, "no" to overwriting
  ASSERT_NE(commands.Project(), nullptr);
  EXPECT_TRUE(commands.IsProjectModified());
  EXPECT_TRUE(commands.SaveProject(false));
  EXPECT_FALSE(commands.IsProjectModified());
  EXPECT_EQ(ref->Boxes(), (QStringList{question, kSaveQuestion, question, question}));
}

// Closing the window: Cancel keeps the project; No closes it without
// showing the background page of a window that goes.
TEST_F(FileCommands, ClosingForExit) {
  TARNFileCommands& commands = Start(QStringLiteral("cancel\nno"));
  TKVARNProject& prj = Modified(commands);
  EXPECT_FALSE(commands.CloseForExit());
  EXPECT_EQ(commands.Project(), &prj);
  EXPECT_TRUE(commands.CloseForExit());
  EXPECT_EQ(commands.Project(), nullptr);
  EXPECT_EQ(view.calls, QStringList{QStringLiteral("forget")});
  EXPECT_EQ(ref->Boxes(), QStringList(2, kSaveQuestion));
  EXPECT_TRUE(commands.CloseForExit());  // nothing open: nothing asked
  EXPECT_EQ(ref->Boxes().size(), 2);
}

}  // namespace
