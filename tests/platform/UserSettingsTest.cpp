// The per-user settings key, through QSettings on a file of the test and
// through the memory double: both keep the same contract.
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using Kvarn::Platform::IUserSettings;
using Kvarn::Platform::TMemoryUserSettings;
using Kvarn::Platform::TQSettingsUserSettings;

namespace {

// The parameter of the contract tests: it selects the implementation that SetUp builds.
enum class Store { QSettingsFile, Memory };

// Each test of this suite runs once for each store, on a new and empty one, and speaks to it
// through the interface alone. A difference between the memory double and the real store thus
// shows up as a failure in one of the two runs.
class UserSettingsContract : public ::testing::TestWithParam<Store> {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    if (GetParam() == Store::QSettingsFile)
      settings = std::make_unique<TQSettingsUserSettings>(dir.filePath(QStringLiteral("ARN.ini")));
    else
      settings = std::make_unique<TMemoryUserSettings>();
  }
  // Declared before the settings so that it is destroyed after them: the store is closed while its
  // folder still exists.
  QTemporaryDir dir;
  std::unique_ptr<IUserSettings> settings;
};

}  // namespace

TEST_P(UserSettingsContract, ValuesAndSectionsRoundTrip) {
  IUserSettings& s = *settings;
  EXPECT_FALSE(s.ValueExists({}, QStringLiteral("ModeSuperUser")));
  // An absent value gives the caller's default, here true; false is written next so that the
  // stored value and the default cannot be confused.
  EXPECT_TRUE(s.ReadBool({}, QStringLiteral("CheckNewVersionOnStartup"), true));
  EXPECT_EQ(s.ReadInteger(QStringLiteral("RecentDocuments"), QStringLiteral("Count"), 0), 0);

  ASSERT_TRUE(s.WriteBool({}, QStringLiteral("CheckNewVersionOnStartup"), false));
  // Booleans are stored as the texts "0" and "1", so they can be read back as strings.
  EXPECT_EQ(s.ReadString({}, QStringLiteral("CheckNewVersionOnStartup")), QStringLiteral("0"));
  EXPECT_FALSE(s.ReadBool({}, QStringLiteral("CheckNewVersionOnStartup"), true));

  // Texts come back as written, commas and separators included.
  const QString path = QStringLiteral("/home/u/Projets, 2024/École.kvarn");
  ASSERT_TRUE(s.WriteValue(QStringLiteral("RecentDocuments"), QStringLiteral("0"), path));
  ASSERT_TRUE(s.WriteInteger(QStringLiteral("RecentDocuments"), QStringLiteral("Count"), 1));
  ASSERT_TRUE(s.WriteBool(QStringLiteral("RecentDocuments"), QStringLiteral("0Pinned"), true));
  // A second section whose value has the same name "0", to show that erasing one section leaves
  // its neighbour alone.
  ASSERT_TRUE(s.WriteValue(QStringLiteral("RecentPaths"), QStringLiteral("0"), QStringLiteral("/home/u")));
  EXPECT_EQ(s.ReadString(QStringLiteral("RecentDocuments"), QStringLiteral("0")), path);
  EXPECT_EQ(s.ReadInteger(QStringLiteral("RecentDocuments"), QStringLiteral("Count"), 0), 1);
  EXPECT_TRUE(s.ReadBool(QStringLiteral("RecentDocuments"), QStringLiteral("0Pinned"), false));
  // A value of the key and a value of a section do not meet.
  EXPECT_FALSE(s.ValueExists({}, QStringLiteral("0")));

  // Erasing takes every value of the named section, and neither the other section nor the values
  // directly under the key.
  ASSERT_TRUE(s.EraseSection(QStringLiteral("RecentDocuments")));
  EXPECT_FALSE(s.ValueExists(QStringLiteral("RecentDocuments"), QStringLiteral("0")));
  EXPECT_FALSE(s.ValueExists(QStringLiteral("RecentDocuments"), QStringLiteral("Count")));
  EXPECT_TRUE(s.ValueExists(QStringLiteral("RecentPaths"), QStringLiteral("0")));
  EXPECT_TRUE(s.ValueExists({}, QStringLiteral("CheckNewVersionOnStartup")));

  ASSERT_TRUE(s.WriteValue({}, QStringLiteral("ModeSuperUser"), QStringLiteral("0042")));
  // The result tells whether there was something to delete: true the first time, false once the
  // value is gone.
  EXPECT_TRUE(s.DeleteValue({}, QStringLiteral("ModeSuperUser")));
  EXPECT_FALSE(s.DeleteValue({}, QStringLiteral("ModeSuperUser")));
  EXPECT_FALSE(s.ValueExists({}, QStringLiteral("ModeSuperUser")));
}

TEST_P(UserSettingsContract, BooleansAndIntegersAsStored) {
  struct Case {
    const char* stored;
    bool asBool;  // read with the default true
    int asInt;    // read with the default -1
  };
  // A number decides by being zero or not, so "-3" is true, and blanks around it are ignored. The
  // words true and false count in any case, but only as booleans: read as integers they give the
  // default -1. "oui" and the empty text are neither, so both reads return their defaults, true
  // and -1.
  const Case cases[] = {{"1", true, 1},         {"0", false, 0},       {"-3", true, -3},   {"true", true, -1},
                        {"FALSE", false, -1}, {" 7 ", true, 7},      {"oui", true, -1},  {"", true, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The same value is overwritten in each pass, so the result must follow the latest text.
    ASSERT_TRUE(settings->WriteValue({}, QStringLiteral("v"), QString::fromUtf8(c.stored)));
    EXPECT_EQ(settings->ReadBool({}, QStringLiteral("v"), true), c.asBool);
    EXPECT_EQ(settings->ReadInteger({}, QStringLiteral("v"), -1), c.asInt);
  }
}

// Without this line the contract tests would have no parameter and would not run.
INSTANTIATE_TEST_SUITE_P(Stores, UserSettingsContract, ::testing::Values(Store::QSettingsFile, Store::Memory));

TEST(QSettingsUserSettings, KeyIsGroupOfTheProgramVersionInTheFile) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("ARN.ini"));
  TQSettingsUserSettings settings(file);
  ASSERT_TRUE(settings.WriteBool({}, QStringLiteral("CheckNewVersionOnStartup"), true));
  ASSERT_TRUE(settings.WriteInteger(QStringLiteral("RecentPaths"), QStringLiteral("Count"), 2));
  QFile ini(file);
  // The settings object is still alive here, so a write must have reached the disk by the time it
  // returns, not only when the object is destroyed.
  ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(ini.readAll());
  EXPECT_TRUE(text.contains(QStringLiteral("[5.1]"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("CheckNewVersionOnStartup=1"))) << text.toStdString();
  // QSettings writes the separator of a nested group as a backslash in an INI file, so the section
  // appears as a prefix of the key inside the version's group.
  EXPECT_TRUE(text.contains(QStringLiteral("RecentPaths\\Count=2"))) << text.toStdString();
  // A second view of the same file reads what the first wrote.
  EXPECT_EQ(TQSettingsUserSettings(file).ReadInteger(QStringLiteral("RecentPaths"), QStringLiteral("Count"), 0), 2);
}

TEST(QSettingsUserSettings, UserFileOfTheOrganisationAndProgram) {
  // Only the end of the path is compared, because its beginning depends on the user and the
  // environment.
  EXPECT_TRUE(TQSettingsUserSettings().FileName().endsWith(QStringLiteral("/Velor-Maudin/ARN.ini")));
}

// Refused in ways that bind root too, whom file permissions do not stop.
TEST(QSettingsUserSettings, WriteRefusedByTheFileIsReported) {
  QTemporaryDir dir;
  const QString aFile = dir.filePath(QStringLiteral("fichier"));
  const QString aFolder = dir.filePath(QStringLiteral("dossier.ini"));
  {
    // The inner block closes the file at once, leaving it empty; its size is compared with 0 at
    // the end.
    QFile file(aFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dossier.ini")));
  // One path needs a folder where a regular file stands, the other names a folder where the file
  // should be, so neither can be opened for writing.
  const struct {
    const char* name;
    QString file;
  } cases[] = {{"in a folder that is a file", aFile + QStringLiteral("/ARN.ini")}, {"a folder", aFolder}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TQSettingsUserSettings settings(c.file);
    EXPECT_FALSE(settings.WriteValue({}, QStringLiteral("b"), QStringLiteral("2")));
    EXPECT_FALSE(settings.WriteBool(QStringLiteral("RecentDocuments"), QStringLiteral("0Pinned"), true));
    // Nothing refused reads back as written.
    EXPECT_FALSE(settings.ValueExists({}, QStringLiteral("b")));
    // A second object has no memory of the refused write, so it shows what the disk holds, whereas
    // the line above asks the object that was refused.
    EXPECT_FALSE(TQSettingsUserSettings(c.file).ValueExists({}, QStringLiteral("b")));
  }
  // The refusals must not have replaced the folder by a file or put anything into the empty file.
  EXPECT_TRUE(QFileInfo(aFolder).isDir());
  EXPECT_EQ(QFileInfo(aFile).size(), 0);
}

TEST(MemoryUserSettings, ReadOnlyRefusesAndCountsWrites) {
  // The constructor fills the store before it is made read-only, which gives the refused deletion
  // below a value to keep.
  TMemoryUserSettings settings({{QStringLiteral("ModeSuperUser"), QStringLiteral("12")}});
  settings.SetReadOnly(true);
  EXPECT_FALSE(settings.WriteValue({}, QStringLiteral("x"), QStringLiteral("1")));
  EXPECT_FALSE(settings.DeleteValue({}, QStringLiteral("ModeSuperUser")));
  EXPECT_EQ(settings.ReadString({}, QStringLiteral("ModeSuperUser")), QStringLiteral("12"));
  // Refused attempts count as well, and a deletion counts as a write: one WriteValue and one
  // DeleteValue make 2.
  EXPECT_EQ(settings.WriteCount(), 2);
}
