/*
 * Exercises temporary folders, GUID texts, operating system queries and the filter that drops Qt's
 * own command line options. The folder tests work on the real file system below a QTemporaryDir,
 * so whatever a folder object keeps on purpose still disappears with its parent at the end of the
 * test. The GUID, system and argument tests share no state and can run in any order.
 */
#include "VeskException.h"
#include "VeskSystemUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Kvarn;

TEST(TempFolder, UniquePrivateFoldersNamedByGuid) {
  QTemporaryDir parent;
  // Neither level of this path exists yet, so the constructor has to create the missing parents as
  // well as its own folder.
  const QString base = parent.path() + QStringLiteral("/niveau/deux");
  TVeskTempFolder a(base), b(base);
  EXPECT_NE(a.GetPath(), b.GetPath());
  // The base path is escaped because a temporary path may hold characters with a meaning in a
  // pattern. The pattern also fixes the braces, the uppercase hexadecimal digits and the trailing
  // slash that callers rely on when they append a file name directly.
  const QRegularExpression name(QStringLiteral("^") + QRegularExpression::escape(base) +
                                QStringLiteral("/\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}/$"));
  for (const TVeskTempFolder* f : {&a, &b}) {
    EXPECT_TRUE(name.match(f->GetPath()).hasMatch()) << f->GetPath().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(f->GetPath()).constData(), &st), 0);
    // The mask keeps the permission bits and drops the file type, so 0700 means access for the
    // owner and for nobody else.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_TRUE(TVeskTempFolder().GetPath().startsWith(TVeskOSUtils::TempFolder()));
}

TEST(TempFolder, ReleaseDeletesNestedContentUnlessKept) {
  QTemporaryDir parent;
  QString released, kept;
  {
    // Both folder objects live in this inner block, so their destructors have run by the time the
    // checks after it look at the disk.
    auto folder = std::make_shared<TVeskTempFolder>(parent.path());
    released = folder->GetPath();
    ASSERT_TRUE(QDir().mkpath(released + QStringLiteral("sous/dossier")));
    QFile f(released + QStringLiteral("sous/dossier/fichier.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // A recursive delete has to remove this link itself. Descending through it would start
    // deleting at the file system root, which is why /etc is looked up at the end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/"), released + QStringLiteral("racine")));  // never followed

    TVeskTempFolder keep(parent.path());
    kept = keep.GetPath();
    keep.SetDeleteOnFree(false);
    EXPECT_FALSE(keep.GetDeleteOnFree());
  }
  EXPECT_FALSE(QFileInfo::exists(released));
  EXPECT_TRUE(QFileInfo::exists(kept));
  EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/etc")));
}

TEST(TempFolder, AFolderRemovedMeanwhileIsNoError) {
  QTemporaryDir parent;
  TVeskTempFolder folder(parent.path());
  ASSERT_TRUE(QDir(folder.GetPath()).removeRecursively());
  // Delete reports success when there is nothing left to remove. The destructor then meets the
  // same missing folder when the test ends.
  EXPECT_TRUE(folder.Delete());
}

TEST(Guid, TextFormsAndParsing) {
  const QUuid empty = TVeskGUID::EmptyGuid();
  EXPECT_TRUE(TVeskGUID::IsEmptyGuid(empty));
  EXPECT_EQ(TVeskGUID::ToString(empty), QStringLiteral("{00000000-0000-0000-0000-000000000000}"));
  EXPECT_EQ(TVeskGUID::ToQuotedString(empty), QStringLiteral("'{00000000-0000-0000-0000-000000000000}'"));
  EXPECT_EQ(TVeskGUID::FromString(QStringLiteral("{00000000-0000-0000-0000-000000000000}")), empty);

  const QUuid g = TVeskGUID::NewGuid();
  EXPECT_FALSE(TVeskGUID::IsEmptyGuid(g));
  const QString text = TVeskGUID::ToString(g);
  EXPECT_EQ(text, text.toUpper());
  EXPECT_TRUE(TVeskGUID::EqualGuids(TVeskGUID::FromString(text), g));
  EXPECT_TRUE(TVeskGUID::EqualGuids(TVeskGUID::FromString(text.toLower()), g));

  // One rule is broken at a time: no braces, a G among the digits, a plus sign in place of a
  // hyphen, and a null string, for which the expected message shows just two quotes around
  // nothing.
  for (const QString& bad : {QStringLiteral("00000000-0000-0000-0000-000000000000"),
                            QStringLiteral("{0000000G-0000-0000-0000-000000000000}"),
                            QStringLiteral("{00000000+0000-0000-0000-000000000000}"), QString()}) {
    try {
      TVeskGUID::FromString(bad);
      // Reached when no exception came; without it a text wrongly accepted would pass unnoticed.
      ADD_FAILURE() << bad.toStdString();
    } catch (const EVeskException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("'%1' is not a valid GUID value").arg(bad));
    }
  }
}

TEST(OSUtils, FoldersNamesAndPriority) {
  EXPECT_FALSE(TVeskOSUtils::SetProcessPriority(static_cast<TProcessPriority>(9)));
  EXPECT_TRUE(TVeskOSUtils::SetProcessPriority(TProcessPriority::Normal));
  EXPECT_TRUE(TVeskOSUtils::TempFolder().endsWith(u'/'));
  EXPECT_TRUE(TVeskOSUtils::GetAppDataPath().endsWith(u'/'));
  // Unlike the two paths above, this one comes without a trailing slash, so a caller must add the
  // separator before a file name.
  EXPECT_FALSE(TVeskOSUtils::GetSpecialFolderPath(TVeskOSUtils::CSIDL_APPDATA).endsWith(u'/'));
  // An unknown folder number yields an empty string and no exception. QString compares null and
  // empty as equal, so the check accepts either.
  EXPECT_EQ(TVeskOSUtils::GetSpecialFolderPath(0x7777), QString());
  const QString computer = TVeskOSUtils::GetCurrentComputerName();
  EXPECT_LE(computer.size(), 15);
  EXPECT_EQ(computer, computer.toUpper());
  EXPECT_FALSE(TVeskOSUtils::GetCurrentUserName().isEmpty());
  EXPECT_FALSE(TVeskOSUtils::IsWindows64());
}

TEST(ProcessArgumentsTest, QtOptionsAreNoParameters) {
  struct Case {
    const char* name;
    QStringList arguments;
    QStringList kept;
  };
  const auto l = [](std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) list.append(QString::fromUtf8(item));
    return list;
  };
  // An option and its value are dropped as a pair, so "-platform offscreen x.kvarn" leaves one
  // argument. The form with an equals sign carries its value and drops one argument alone. Names
  // must match exactly and in case: "-platforms" and "-Platform" stay.
  const Case cases[] = {
      {"platform and its value", l({"-platform", "offscreen", "x.kvarn"}), l({"x.kvarn"})},
      {"two dashes", l({"--platform", "xcb", "--reverse", "x.kvarn"}), l({"x.kvarn"})},
      {"style, both forms", l({"-style", "Fusion", "-style=Fusion", "-stylesheet=a.qss", "y"}), l({"y"})},
      {"flags alone", l({"-reverse", "-widgetcount", "-testability", "a", "b"}), l({"a", "b"})},
      {"value options", l({"-platformtheme", "gtk3", "-session", "s1", "-display", ":0", "-geometry", "10x10",
                           "-qwindowtitle", "T", "-plugin", "p", "z"}),
       l({"z"})},
      {"the value may look like a file", l({"-qwindowicon", "icone.kvarn", "x.kvarn"}), l({"x.kvarn"})},
      {"debugger port", l({"-qmljsdebugger=port:1234", "x"}), l({"x"})},
      {"an option last without its value", l({"x", "-platform"}), l({"x"})},
      {"the program's own switches stay", l({"/VDPATH:/tmp", "-TRACE", "-platforms", "-style:x", "p.kvarn"}),
       l({"/VDPATH:/tmp", "-TRACE", "-platforms", "-style:x", "p.kvarn"})},
      {"case counts", l({"-Platform", "x"}), l({"-Platform", "x"})},
      {"nothing", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(WithoutQtOptions(c.arguments), c.kept) << c.name;
}
