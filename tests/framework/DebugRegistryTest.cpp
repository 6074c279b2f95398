/*
 * Checks how the debug registry decides whether it is active, where it writes, and in which order
 * it keeps unit lines and version records. The first tests build TVeskDebugInfo objects with a
 * chosen folder, arguments and message handler, so they need no process of their own. The fixture
 * tests run a copy of the probe program and judge its standard output and the VeskDebug.Output
 * file it leaves at shutdown. In both groups the ini file must be in place before the registry
 * starts.
 */
#include "AnsiCodec.h"
#include "VeskDebug.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Kvarn;

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so callers that need the
// file to exist must also reject empty bytes.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the file, or empties one that exists. A failed assertion leaves only this helper; the
// calling test is marked as failed but runs on.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(DebugRegistry, ActivationFromIniAndArguments) {
  QTemporaryDir exe, out;
  const QString exeFolder = exe.path() + u'/';
  const QString outFolder = out.path() + u'/';
  const QString missing = out.path() + QStringLiteral("/absent");
  struct Case {
    const char* name;
    bool ini;
    QStringList args;
    bool active;
    QString folder;
    QStringList messages;
  };
  const QString missingMessage = QStringLiteral("Dossier pour debuggage (%1) inexistant !\n\nDebuggage désactivé");
  // A switch counts by its prefix, so "/vdpathXYZ" activates with the executable's folder, and a
  // folder is taken only after the colon. A missing folder wins over the ini file and ends the
  // search: the second, valid switch in that case is not followed and just one message appears. An
  // empty folder name is treated as missing too.
  const Case cases[] = {
      {"nothing", false, {QStringLiteral("projet.kvarn")}, false, exeFolder, {}},
      {"ini", true, {}, true, exeFolder, {}},
      {"switch", false, {QStringLiteral("/VDPATH")}, true, exeFolder, {}},
      {"lower case, longer", false, {QStringLiteral("/vdpathXYZ")}, true, exeFolder, {}},
      {"folder", false, {QStringLiteral("/VDPATH:") + out.path()}, true, outFolder, {}},
      {"folder with separator", false, {QStringLiteral("/VDPATH:") + outFolder}, true, outFolder, {}},
      {"missing folder", true, {QStringLiteral("/VDPATH:") + missing, QStringLiteral("/VDPATH:") + out.path()},
       false, exeFolder, {missingMessage.arg(missing)}},
      {"empty folder", false, {QStringLiteral("/VDPATH:")}, false, exeFolder, {missingMessage.arg(QString())}},
  };
  for (const Case& c : cases) {
    // The cases share one folder, so the ini file of an earlier case has to go before the next
    // object is built.
    QFile::remove(exeFolder + QStringLiteral("VeskDebug.ini"));
    if (c.ini) Touch(exeFolder + QStringLiteral("VeskDebug.ini"));
    QStringList messages;
    TVeskDebugInfo info(exe.path(), c.args, [&](const QString& m) { messages.append(m); });
    EXPECT_EQ(info.GetActive(), c.active) << c.name;
    EXPECT_EQ(info.GetFolder(), c.folder) << c.name;
    EXPECT_EQ(messages, c.messages) << c.name;
  }
}

TEST(DebugRegistry, WritesTheLinesInAnsiWithCrLfOnlyWhenActive) {
  QTemporaryDir exe;
  // This object is built while no ini file exists, so it stays inactive and its line must not
  // reach the disk.
  TVeskDebugInfo inactive(exe.path(), {}, {});
  inactive.LogUnitUsed(QStringLiteral("a"));
  inactive.WriteOutput();
  EXPECT_FALSE(QFile::exists(exe.path() + QStringLiteral("/VeskDebug.Output")));

  Touch(exe.path() + QStringLiteral("/VeskDebug.ini"));
  {
    QFile old(exe.path() + QStringLiteral("/VeskDebug.Output"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old content is longer than the new, so a write that did not truncate would leave its
    // tail behind and fail the comparison.
    old.write("an older and much longer output that must be replaced entirely\r\n");
  }
  TVeskDebugInfo active(exe.path(), {}, {});
  active.LogUnitUsed(QStringLiteral("$Header: un $"));
  active.LogUnitUsed(QStringLiteral("$Header: d\u00e9ux \u2019 $"));
  active.WriteOutput();
  // In Windows-1252 "é" is the single byte E9 and the curly apostrophe U+2019 is 92; UTF-8 would
  // give two and three bytes.
  EXPECT_EQ(ReadAll(exe.path() + QStringLiteral("/VeskDebug.Output")),
            QByteArray("$Header: un $\r\n$Header: d\xe9ux \x92 $\r\n"));
}

// Module names are compared without regard to case, so the 2.0 of U2 is left out of the module
// list, where the first spelling and version stand. The full collection still holds all three
// records.
TEST(DebugRegistry, VersionModulesKeepTheFirstRecordOfEachModule) {
  TVeskDebugInfo info(QDir::tempPath(), {}, {});
  info.AddVersion(QStringLiteral("U1"), QStringLiteral("System.VeskApp.D25"), QStringLiteral("1.0"));
  info.AddVersion(QStringLiteral("U2"), QStringLiteral("system.veskapp.d25"), QStringLiteral("2.0"));
  info.AddVersion(QStringLiteral("U3"), QStringLiteral("Autre"), QStringLiteral("3.1"));
  EXPECT_EQ(info.GetVersionModulesColl(),
            QStringList({QStringLiteral("System.VeskApp.D25=1.0"), QStringLiteral("Autre=3.1")}));
  ASSERT_EQ(info.GetVersionColl().size(), 3u);
  EXPECT_EQ(info.GetVersionColl()[1]->GetNomUnite(), QStringLiteral("U2"));
}

TEST(DebugRegistry, FrameworkUnitsRegisterAtStartUp) {
  const QStringList& lines = GetDebugInfo().GetUnitColl();
  // The comma closes the unit name, so a longer name with the same beginning is not counted. A
  // size of 1 rules out both a missing and a doubled registration.
  for (const char* unit : {"System.Morvex.FileUtils,", "System.Morvex.Debug,", "System.Morvex.SystemUtils,",
                           "System.Morvex.Localisation,"})
    EXPECT_EQ(lines.filter(QString::fromLatin1(unit)).size(), 1) << unit;
}

// Placed units are sorted by their place, not by arrival: "programme" registers first among them
// and ends up last. Units sharing a place keep their order of registration, as the two "libellés"
// lines do, and lines logged without a place follow all the placed ones.
TEST(DebugRegistry, UnitsTakeTheirPlaceWhateverOrderTheyRegisterIn) {
  TVeskDebugInfo info(QDir::tempPath(), {}, {});
  info.LogUnitUsed(QStringLiteral("sans place 1"));
  info.RegisterUnit(TVeskUnitPlace::ARNApp, QStringLiteral("programme"), {});
  info.RegisterUnit(TVeskUnitPlace::Vesk, QStringLiteral("vesk"), QStringLiteral("System.Vesk"));
  info.RegisterUnit(TVeskUnitPlace::FileUtils, QStringLiteral("fichiers"), QStringLiteral("System.Vesk.FileUtils"));
  info.RegisterUnit(TVeskUnitPlace::CtrlLabels, QStringLiteral("libellés 1"), {});
  info.LogUnitUsed(QStringLiteral("sans place 2"));
  info.RegisterUnit(TVeskUnitPlace::CtrlLabels, QStringLiteral("libellés 2"), {});
  EXPECT_EQ(info.GetUnitColl(), QStringList({QStringLiteral("fichiers"), QStringLiteral("vesk"),
                                             QStringLiteral("libellés 1"), QStringLiteral("libellés 2"),
                                             QStringLiteral("programme"), QStringLiteral("sans place 1"),
                                             QStringLiteral("sans place 2")}));
  // Five units register but only the two with a version name leave a record. These follow the
  // places as well, so FileUtils precedes Vesk although it registered later.
  ASSERT_EQ(info.GetVersionColl().size(), 2u);
  EXPECT_EQ(info.GetVersionColl()[0]->GetNomUnite(), QStringLiteral("System.Vesk.FileUtils"));
  EXPECT_EQ(info.GetVersionColl()[1]->GetNomUnite(), QStringLiteral("System.Vesk"));
  EXPECT_EQ(info.GetVersionColl()[1]->GetNomModule(), QStringLiteral("System.VeskApp.D25"));
}

// The whole process: a copy of the probe program in a folder of its own,
// started with the arguments a user would give.
class DebugRegistryProcess : public ::testing::Test {
protected:
  // The default output folder is the executable's own, so each test gets a fresh copy in a
  // temporary folder, where an ini or output file cannot disturb another test. The copy keeps the
  // permissions of the original and so stays executable.
  void SetUp() override {
    ASSERT_TRUE(exe.isValid());
    probe = exe.path() + QStringLiteral("/probe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KVARN_PROBE_PATH), probe));
  }

  QString Run(const QStringList& args) {
    QProcess p;
    p.start(probe, args);
    // The wait, at most 30 seconds, also fails when the program could not be started. Expectations
    // are used because a fatal assertion cannot appear in a function that returns a value.
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    return QString::fromUtf8(p.readAllStandardOutput());
  }

  static void ExpectOutput(const QByteArray& bytes) {
    ASSERT_FALSE(bytes.isEmpty());
    // The probe logs its line without a place, so it comes last. Its "é" is the byte E9 and its
    // euro sign the byte 80.
    ASSERT_TRUE(bytes.endsWith("$Header: probe \xe9t\xe9 \x80\r\n"));
    const QList<QByteArray> lines = bytes.split('\n');
    // The final line break leaves an empty last piece after the split, so the loop stops one
    // short; each piece before it must still carry its carriage return.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) EXPECT_TRUE(lines[i].endsWith('\r')) << lines[i].toStdString();
    EXPECT_TRUE(bytes.startsWith("$Header: System.Morvex.FileUtils,v 1.0 2026/12/01 09:00:00 kvarn Exp $\r\n"
                                 "$Header: System.Morvex.Debug,v 1.0 2026/12/01 09:00:00 kvarn Exp $\r\n"))
        << bytes.left(200).toStdString();
  }

  QTemporaryDir exe;
  QTemporaryDir out;
  QString probe;
};

TEST_F(DebugRegistryProcess, NoIniNoSwitchWritesNothing) {
  Run({});
  EXPECT_FALSE(QFile::exists(exe.path() + QStringLiteral("/VeskDebug.Output")));
}

TEST_F(DebugRegistryProcess, IniWritesBesideTheExecutable) {
  Touch(exe.path() + QStringLiteral("/VeskDebug.ini"));
  Run({});
  ExpectOutput(ReadAll(exe.path() + QStringLiteral("/VeskDebug.Output")));
}

// No ini file exists here: the switch alone activates the registry, even after an ordinary project
// argument, and moves the output away from the executable.
TEST_F(DebugRegistryProcess, SwitchWithFolderWritesThere) {
  const QString output = Run({QStringLiteral("projet.kvarn"), QStringLiteral("/VDPATH:") + out.path()});
  EXPECT_FALSE(output.contains(QStringLiteral("MESSAGE:")));
  ExpectOutput(ReadAll(out.path() + QStringLiteral("/VeskDebug.Output")));
  EXPECT_FALSE(QFile::exists(exe.path() + QStringLiteral("/VeskDebug.Output")));
}

TEST_F(DebugRegistryProcess, MissingFolderIsReportedOnceTheInterfaceExists) {
  Touch(exe.path() + QStringLiteral("/VeskDebug.ini"));
  const QString missing = out.path() + QStringLiteral("/absent");
  const QString output = Run({QStringLiteral("/VDPATH:") + missing});
  // The message must be the very first output, ahead of the probe's FOLDER line. The last line
  // break comes from the probe's own print format.
  EXPECT_TRUE(output.startsWith(
      QStringLiteral("MESSAGE:Dossier pour debuggage (%1) inexistant !\n\nDebuggage désactivé\n").arg(missing)))
      << output.toStdString();
  // The ini file alone would have activated the registry, so the absent output shows that the
  // missing folder switched it off.
  EXPECT_FALSE(QFile::exists(exe.path() + QStringLiteral("/VeskDebug.Output")));
}

TEST_F(DebugRegistryProcess, ApplicationFolderIsNeverTruncated) {
  QString deep = exe.path();
  // The twelve names add 374 characters, ten of 31 and two of 32 with their slashes, which is well
  // past a 260-character path buffer, while each single name stays short enough for the file
  // system.
  for (int i = 0; i < 12; ++i) deep += QStringLiteral("/un-dossier-au-nom-assez-long-") + QString::number(i);
  ASSERT_GT(deep.size(), 300);
  ASSERT_TRUE(QDir().mkpath(deep));
  ASSERT_TRUE(QFile::rename(probe, deep + QStringLiteral("/probe")));
  // Run starts whatever this member names, so it has to follow the moved program.
  probe = deep + QStringLiteral("/probe");
  // The slash and line break after the path show that it was printed to its end.
  EXPECT_TRUE(Run({}).contains(QStringLiteral("FOLDER:") + deep + QStringLiteral("/\n")));
}

TEST_F(DebugRegistryProcess, ApplicationObjectUnitsRegisterLinesAndVersions) {
  Touch(exe.path() + QStringLiteral("/VeskDebug.ini"));
  // Version records are read from standard output and unit lines from the output file, which is
  // written only because the ini file was put there before this run.
  const QString output = Run({});
  for (const char* unit :
       {"System.Vesk", "VCLUI.Morvex.App", "System.VeskApp.PackageVersion", "VCL.Morvex.PackageVersion"})
    EXPECT_EQ(output.count(QStringLiteral("VERSION:%1|System.VeskApp.D25|1.0\n").arg(QLatin1String(unit))), 1) << unit;
  const QByteArray lines = ReadAll(exe.path() + QStringLiteral("/VeskDebug.Output"));
  for (const char* unit : {"System.Morvex,", "VCLUI.Morvex.App,", "KV.Application,", "System.MorvexApp.PackageVersion,",
                           "VCL.Morvex.PackageVersion,"})
    EXPECT_EQ(lines.count(QByteArray("$Header: ") + unit), 1) << unit;
}
