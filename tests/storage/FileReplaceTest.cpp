// Replacing a file through a name beside it: the pieces the project file's
// save is made of, and their failures.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>

#include "FileFaults.h"
#include "FileReplace.h"
#include "StorageTestSupport.h"

using namespace Kvarn::Storage;
using Kvarn::Testing::StorageTest::ReadAll;
using Kvarn::Testing::StorageTest::WriteAll;

namespace {

template <typename F>
QString FileErrorOf(F&& f) {
  try {
    f();
  } catch (const EFileError& e) {
    return e.Message();
  }
  return QStringLiteral("<no exception>");
}

class FileReplaceTest : public ::testing::Test {
protected:
  QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
  QStringList Files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
  QTemporaryDir dir;
};

TEST_F(FileReplaceTest, TheNameBesideIsFreeAndInTheTargetsFolder) {
  const QString target = Path(QStringLiteral("projet.kvarn"));
  const QString a = NameBeside(target);
  const QString b = NameBeside(target);
  EXPECT_NE(a, b);
  for (const QString& name : {a, b}) {
    EXPECT_TRUE(name.startsWith(target + QStringLiteral(".~")));
    EXPECT_EQ(QFileInfo(name).absolutePath(), QFileInfo(target).absolutePath());
    EXPECT_FALSE(QFile::exists(name));
  }
  // A folder that is a file gives a name all the same: its creation fails.
  WriteAll(Path(QStringLiteral("fichier")), "x");
  EXPECT_TRUE(
      NameBeside(Path(QStringLiteral("fichier/projet.kvarn"))).contains(QStringLiteral("fichier/projet.kvarn.~")));
}

TEST_F(FileReplaceTest, AKeptCopyIsASecondNameOfTheSameContent) {
  const QString file = Path(QStringLiteral("projet.kvarn"));
  const QString copy = file + QStringLiteral(".bak");
  WriteAll(file, "version 2");
  WriteAll(copy, "version 1, plus ancienne");
  KeepCopy(file, copy);
  EXPECT_EQ(ReadAll(file), "version 2");
  EXPECT_EQ(ReadAll(copy), "version 2");
  EXPECT_TRUE(SameFile(file, copy));

  // The next version replaces the file's name only: the copy keeps the old one.
  const QString next = NameBeside(file);
  WriteAll(next, "version 3");
  SyncFile(next);
  ReplaceFile(next, file);
  EXPECT_EQ(ReadAll(file), "version 3");
  EXPECT_EQ(ReadAll(copy), "version 2");
  EXPECT_FALSE(SameFile(file, copy));
  EXPECT_EQ(Files(), QStringList({QStringLiteral("projet.kvarn"), QStringLiteral("projet.kvarn.bak")}));
  RemoveFile(copy);
  RemoveFile(copy);  // already gone: nothing to do
  EXPECT_EQ(Files(), QStringList{QStringLiteral("projet.kvarn")});
}

// A replacement never widens who may read the file: it keeps the mode of
// the file it replaces, whatever the new content was created with; a file
// made beside a target has the target's mode before anything is written,
// beside none the mode that the umask gives.
TEST_F(FileReplaceTest, AReplacementKeepsTheModeOfTheFileItReplaces) {
  const auto mode = [](const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
  };
  const QString target = Path(QStringLiteral("projet.kvarn"));
  WriteAll(target, "version 1");
  ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
  const QString beside = CreateBeside(target);
  EXPECT_EQ(mode(beside), 0640u);
  EXPECT_EQ(ReadAll(beside), "");

  const QString other = NameBeside(target);
  WriteAll(other, "version 2");
  ASSERT_EQ(::chmod(QFile::encodeName(other).constData(), 0644), 0);
  ReplaceFile(other, target);
  EXPECT_EQ(ReadAll(target), "version 2");
  EXPECT_EQ(mode(target), 0640u);
  ReplaceFile(beside, target);
  EXPECT_EQ(mode(target), 0640u);

  const mode_t before = ::umask(027);
  const QString fresh = CreateBeside(Path(QStringLiteral("nouveau.kvarn")));
  ::umask(before);
  EXPECT_EQ(mode(fresh), 0640u);
}

TEST_F(FileReplaceTest, TheSameFileWhateverThePathSays) {
  const QString file = Path(QStringLiteral("projet.kvarn"));
  WriteAll(file, "x");
  WriteAll(Path(QStringLiteral("autre.kvarn")), "x");
  ASSERT_TRUE(QFile::link(file, Path(QStringLiteral("lien.kvarn"))));
  EXPECT_TRUE(SameFile(file, dir.path() + QStringLiteral("/./projet.kvarn")));
  EXPECT_TRUE(SameFile(file, Path(QStringLiteral("lien.kvarn"))));
  EXPECT_FALSE(SameFile(file, Path(QStringLiteral("autre.kvarn"))));
  EXPECT_FALSE(SameFile(file, Path(QStringLiteral("absent.kvarn"))));
  EXPECT_FALSE(SameFile(Path(QStringLiteral("absent.kvarn")), Path(QStringLiteral("absent.kvarn"))));
}

TEST_F(FileReplaceTest, FailuresNameTheFileAndTheReason) {
  WriteAll(Path(QStringLiteral("fichier")), "x");
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dossier")));
  WriteAll(Path(QStringLiteral("dossier/dedans")), "x");
  const QString absent = Path(QStringLiteral("absent.kvarn"));
  const QString sousFichier = Path(QStringLiteral("fichier/projet.kvarn.bak"));
  struct Cas {
    std::function<void()> f;
    QString message;
  };
  const QString nulle = Path(QStringLiteral("nulle/part.pdf"));
  const Cas cas[] = {
      {[&] { SyncFile(absent); },
       QStringLiteral("Impossible d’ouvrir le fichier « %1 » : le fichier ou le dossier n’existe pas").arg(absent)},
      {[&] { KeepCopy(Path(QStringLiteral("fichier")), sousFichier); },
       QStringLiteral("Impossible de créer la copie de sécurité « %1 » : le fichier ou le dossier n’existe pas")
           .arg(sousFichier)},
      {[&] { ReplaceFile(absent, Path(QStringLiteral("fichier"))); },
       QStringLiteral("Impossible de remplacer le fichier « %1 » : le fichier ou le dossier n’existe pas")
           .arg(Path(QStringLiteral("fichier")))},
      {[&] { ReplaceFile(Path(QStringLiteral("fichier")), Path(QStringLiteral("dossier"))); },
       QStringLiteral("Impossible de remplacer le fichier « %1 » : c’est un dossier").arg(Path(QStringLiteral("dossier")))},
      {[&] { RemoveFile(Path(QStringLiteral("dossier"))); },
       QStringLiteral("Impossible de supprimer le fichier « %1 » : c’est un dossier").arg(Path(QStringLiteral("dossier")))},
      // The name beside is the program's: the folder is named instead.
      {[&] { CreateBeside(nulle); },
       QStringLiteral("Impossible de créer un fichier dans le dossier « %1 » : le fichier ou le dossier n’existe pas")
           .arg(Path(QStringLiteral("nulle")))},
      {[&] { WriteFileWhole(Path(QStringLiteral("dossier")), "y"); },
       QStringLiteral("Impossible de remplacer le fichier « %1 » : c’est un dossier").arg(Path(QStringLiteral("dossier")))},
  };
  for (const Cas& c : cas) EXPECT_EQ(FileErrorOf(c.f), c.message);
  EXPECT_EQ(ReadAll(Path(QStringLiteral("fichier"))), "x");
  EXPECT_EQ(Files(), QStringList{QStringLiteral("fichier")});
}

// A whole content or none: a write cut short by a full disk leaves the file
// as it was and nothing beside it.
TEST_F(FileReplaceTest, AWholeFileIsWrittenOrTheFileStaysAsItWas) {
  const QString target = Path(QStringLiteral("rapport.pdf"));
  WriteFileWhole(target, "premier");
  EXPECT_EQ(ReadAll(target), "premier");
  const QByteArray big(64 * 1024, 'b');
  QString message;
  {
    Kvarn::Testing::DisqueLimite disque(16 * 1024);
    message = FileErrorOf([&] { WriteFileWhole(target, big); });
  }
  EXPECT_EQ(message, QStringLiteral("Impossible d’écrire le fichier « %1 » : le fichier dépasse la taille permise").arg(target));
  EXPECT_EQ(ReadAll(target), "premier");
  EXPECT_EQ(Files(), QStringList{QStringLiteral("rapport.pdf")});
  WriteFileWhole(target, big);
  EXPECT_EQ(ReadAll(target), big);
}

}  // namespace
