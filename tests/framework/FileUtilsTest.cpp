/*
 * Checks the file helpers on real files: the version read from a built program, file sizes, and
 * the folder that counts as the program's. The program's path and expected version come from
 * macros that the build must define. The folder is shared by the whole process, so the test that
 * changes it puts the earlier one back at its end.
 */
#include "VeskException.h"
#include "VeskFileUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Kvarn;

namespace {
// A failed ASSERT returns from this helper only; the calling test is marked as failed but goes on.
void Write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
}  // namespace

TEST(FileUtils, ReadsTheVersionEmbeddedInTheExecutable) {
  std::uint16_t major = 0, minor = 0, release = 0, build = 0;
  const QString text = TVeskFileUtils::GetExeVersion(QStringLiteral(KVARN_ARN_PATH), major, minor, release, build);
  EXPECT_EQ(text, QStringLiteral(KVARN_EXPECTED_VERSION));
  // The text and the four numbers are separate outputs, so they are checked against each other.
  EXPECT_EQ(QStringLiteral("%1.%2.%3.%4").arg(major).arg(minor).arg(release).arg(build), text);
  // The first two parts are fixed here, so a new major or minor version needs these lines changed.
  EXPECT_EQ(major, 5);
  EXPECT_EQ(minor, 1);
}

TEST(FileUtils, FilesWithoutVersionGiveTheUnsetAnswer) {
  QTemporaryDir dir;
  const QString plain = dir.path() + QStringLiteral("/plain.txt");
  Write(plain, "not an executable");
  // The head of a real executable: an ELF header whose sections are cut off.
  QFile arn(QStringLiteral(KVARN_ARN_PATH));
  ASSERT_TRUE(arn.open(QIODevice::ReadOnly));
  const QString truncated = dir.path() + QStringLiteral("/truncated");
  Write(truncated, arn.read(4096));
  // An executable built without the note: this test program.
  const QString withoutNote = QCoreApplication::applicationFilePath();
  for (const QString& path : {plain, truncated, dir.path() + QStringLiteral("/absent"), QString(), withoutNote}) {
    // Starts at 0, so the 65535 expected below must have been written by the call.
    std::uint16_t v[4] = {};
    EXPECT_EQ(TVeskFileUtils::GetExeVersion(path, v[0], v[1], v[2], v[3]), QString()) << path.toStdString();
    for (auto n : v) EXPECT_EQ(n, 65535);
  }
}

// A folder given stands for the executable's until it is taken back: the
// test programs run in a copy of theirs (tests/common).
TEST(FileUtils, AGivenFolderStandsForTheExecutables) {
  const QString executable =
      IncludeTrailingPathDelimiter(QFileInfo(TVeskFileUtils::GetDllorAppPath()).absolutePath());
  // The folder in force when the test starts; it is kept so that it can be restored at the end.
  const QString copy = TVeskFileUtils::GetAppFolder();
  EXPECT_NE(copy, executable);
  EXPECT_TRUE(QFileInfo::exists(copy + QFileInfo(TVeskFileUtils::GetDllorAppPath()).fileName()));

  QTemporaryDir dir;
  // "sous" does not exist, so the ".." has to be resolved on the text of the path, and a final "/"
  // is added.
  TVeskFileUtils::SetAppFolder(dir.path() + QStringLiteral("/sous/.."));
  EXPECT_EQ(TVeskFileUtils::GetAppFolder(), dir.path() + u'/');
  // An empty name takes the given folder back, and the executable's own counts again.
  TVeskFileUtils::SetAppFolder({});
  EXPECT_EQ(TVeskFileUtils::GetAppFolder(), executable);
  TVeskFileUtils::SetAppFolder(copy);
  EXPECT_EQ(TVeskFileUtils::GetAppFolder(), copy);
}

TEST(FileUtils, SizesPathsAndLocalNames) {
  QTemporaryDir dir;
  Write(dir.path() + QStringLiteral("/a.kvarn"), QByteArray(1234, 'x'));
  EXPECT_EQ(TVeskFileUtils::GetFileSize(dir.path() + QStringLiteral("/a.kvarn")), 1234);
  // A pattern gives the size of the file it matches; one without a match, like a folder, gives 0.
  EXPECT_EQ(TVeskFileUtils::GetFileSize(dir.path() + QStringLiteral("/*.kvarn")), 1234);
  EXPECT_EQ(TVeskFileUtils::GetFileSize(dir.path() + QStringLiteral("/*.sdb")), 0);
  EXPECT_EQ(TVeskFileUtils::GetFileSize(dir.path()), 0);

  // On Linux /proc/self/exe is a link to the running program.
  EXPECT_EQ(TVeskFileUtils::GetDllorAppPath(), QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
  EXPECT_TRUE(TVeskFileUtils::GetAppFolder().endsWith(u'/'));
  EXPECT_TRUE(TVeskFileUtils::GetTempFolder().endsWith(u'/'));

  // Decided by the form of the name: a letter and a colon are local, while a share or "1:" is not.
  EXPECT_TRUE(TVeskFileUtils::IsLocalFile(QStringLiteral("C:\\Temp")));
  EXPECT_FALSE(TVeskFileUtils::IsLocalFile(QStringLiteral("\\\\serveur\\partage")));
  EXPECT_FALSE(TVeskFileUtils::IsLocalFile(QStringLiteral("1:")));
}
