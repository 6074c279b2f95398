// The recent-documents lists of the backstage view: what enters them, their
// order and length, what the settings keep of them, and the clicks.
#include "RecentDocumentsController.h"
#include "UserSettings.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using Kvarn::TdxRibbonRecentDocumentsController;
using Kvarn::Platform::IUserSettings;
using Kvarn::Platform::TMemoryUserSettings;
using Kvarn::Platform::TQSettingsUserSettings;
using Controller = TdxRibbonRecentDocumentsController;

namespace {

// The tooltip carries the full path while the text shows only the last part, so two files of the
// same name in different folders can be told apart. Top row first.
QStringList Paths(const QListWidget& gallery) {
  QStringList paths;
  for (int row = 0; row < gallery.count(); ++row) paths << gallery.item(row)->toolTip();
  return paths;
}

// The pin lives in the item's data. An item on which it was never set reads as not pinned.
QList<bool> Pins(const QListWidget& gallery) {
  QList<bool> pins;
  for (int row = 0; row < gallery.count(); ++row) pins << gallery.item(row)->data(Controller::kPinnedRole).toBool();
  return pins;
}

std::string Text(const QStringList& list) { return list.join(QStringLiteral(" | ")).toStdString(); }

// Three galleries, their controller and a temporary folder for the files
// that the lists point to.
class RecentDocuments : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  // Takes out the store that a test may have installed, so that it does not serve the next one.
  void TearDown() override { Kvarn::Platform::SetUserSettings(nullptr); }

  // Creates the file `relative` (and its folders) under the temporary folder.
  QString MakeFile(const QString& relative) {
    const QString path = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // The file is left empty: the controller asks whether it exists, not what it holds. The QFile
    // closes it on return.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    return path;
  }
  QString MakeFolder(const QString& relative) {
    const QString path = m_dir.filePath(relative);
    QDir().mkpath(path);
    return path;
  }

  QTemporaryDir m_dir;
  QListWidget documents;
  QListWidget current;
  QListWidget folders;
  // Declared after the three galleries it is given, so it is built after them and destroyed before
  // them. Moving it above them would hand it the addresses of widgets not yet built.
  Controller controller{&documents, &current, &folders};
};

TEST_F(RecentDocuments, SixProjectsFromSixFoldersKeepTheLastFiveMostRecentFirst) {
  QStringList files;
  QStringList dirs;
  for (int i = 1; i <= 6; ++i) {
    // arg replaces both %1 markers with the same number, so i = 3 gives "dossier3/projet3.kvarn".
    files << MakeFile(QStringLiteral("dossier%1/projet%1.kvarn").arg(i));
    dirs << m_dir.filePath(QStringLiteral("dossier%1").arg(i));
    controller.Add(files.last());
  }
  // Both lists hold five entries at most. The sixth Add puts projet6 at the top and pushes out
  // projet1, the oldest, so files[0] and dirs[0] are missing.
  EXPECT_EQ(Paths(documents), (QStringList{files[5], files[4], files[3], files[2], files[1]})) << Text(Paths(documents));
  EXPECT_EQ(Paths(folders), (QStringList{dirs[5], dirs[4], dirs[3], dirs[2], dirs[1]})) << Text(Paths(folders));
  EXPECT_EQ(current.count(), 0);

  // What an entry shows.
  const QListWidgetItem* document = documents.item(0);
  EXPECT_EQ(document->text(), QStringLiteral("projet6.kvarn"));
  // Each slash of the full path becomes the spaced separator, the leading one included, so "/a/b"
  // would read " » a » b".
  EXPECT_EQ(document->data(Controller::kDescriptionRole).toString(),
            QString(files[5]).replace(u'/', QStringLiteral(" » ")));
  EXPECT_EQ(document->data(Controller::kPictureRole).toInt(), 0);
  EXPECT_FALSE(document->data(Controller::kPinnedRole).toBool());
  const QListWidgetItem* folder = folders.item(0);
  EXPECT_EQ(folder->text(), QStringLiteral("dossier6"));
  // An entry's picture number matches the Tag of its gallery: 56 for folders, 0 for documents, and
  // 1 for the current folder.
  EXPECT_EQ(folder->data(Controller::kPictureRole).toInt(), 56);
  EXPECT_EQ(folders.property("Tag").toInt(), 56);
  EXPECT_EQ(current.property("Tag").toInt(), 1);
  EXPECT_EQ(documents.property("Tag").toInt(), 0);
}

TEST_F(RecentDocuments, ReopeningMovesToTheTopWithoutDuplicateAndCaseMatters) {
  const QString a = MakeFile(QStringLiteral("Dossier/Projet.kvarn"));
  const QString b = MakeFile(QStringLiteral("Dossier/autre.kvarn"));
  const QString c = MakeFile(QStringLiteral("ailleurs/c.kvarn"));
  // Names that differ from a's only in case: other files, other entries.
  const QString aLower = MakeFile(QStringLiteral("Dossier/projet.kvarn"));
  const QString lowerFolder = MakeFile(QStringLiteral("dossier/x.kvarn"));
  const QString dossier = m_dir.filePath(QStringLiteral("Dossier"));
  const QString ailleurs = m_dir.filePath(QStringLiteral("ailleurs"));

  for (const QString& file : {a, b, c}) controller.Add(file);
  // After a, b and c the rows read c, b, a, so row 2 is a. It is pinned here to see whether the
  // pin survives the move to the top.
  documents.item(2)->setData(Controller::kPinnedRole, true);
  controller.Add(a);
  EXPECT_EQ(Paths(documents), (QStringList{a, c, b})) << Text(Paths(documents));
  EXPECT_EQ(Pins(documents), (QList<bool>{true, false, false})) << "the entry moves with its pin";
  // a and b share one folder, which gives one entry. Adding a again brings that folder back above
  // "ailleurs".
  EXPECT_EQ(Paths(folders), (QStringList{dossier, ailleurs})) << Text(Paths(folders));

  controller.Add(aLower);
  controller.Add(lowerFolder);
  // The two names that differ in case alone make five documents, exactly the limit, so nothing has
  // dropped out yet.
  EXPECT_EQ(Paths(documents), (QStringList{lowerFolder, aLower, a, c, b})) << Text(Paths(documents));
  EXPECT_EQ(Paths(folders), (QStringList{m_dir.filePath(QStringLiteral("dossier")), dossier, ailleurs}))
      << Text(Paths(folders));
}

TEST_F(RecentDocuments, OnlyWhatExistsEntersAndTheRootIsItsOwnFolder) {
  const QString kept = MakeFile(QStringLiteral("p/kept.kvarn"));
  controller.Add(kept);
  // The document and its folder are judged apart. The second row names an existing folder, so it
  // is refused as a document, while its parent passes as a folder and is already listed.
  const struct {
    const char* name;
    QString fileName;
  } ignored[] = {
      {"missing file in a missing folder", m_dir.filePath(QStringLiteral("nulle/part.kvarn"))},
      {"a folder is not a document", MakeFolder(QStringLiteral("p/sous-dossier.kvarn"))},
      {"no folder part", QStringLiteral("seul.kvarn")},
      {"empty", QString()},
  };
  for (const auto& c : ignored) {
    SCOPED_TRACE(c.name);
    controller.Add(c.fileName);
    EXPECT_EQ(Paths(documents), QStringList{kept}) << Text(Paths(documents));
  }
  // The folder of the folder-named ".kvarn" is p itself: no new entry.
  EXPECT_EQ(Paths(folders), QStringList{m_dir.filePath(QStringLiteral("p"))}) << Text(Paths(folders));

  // A missing file at the root: the document stays out, the root comes in.
  controller.Add(QStringLiteral("/ce-projet-n-existe-pas-%1.kvarn").arg(QCoreApplication::applicationPid()));
  EXPECT_EQ(Paths(documents), QStringList{kept});
  // value(0) gives an empty string when the list is empty, so a missing entry fails this check
  // instead of reading out of range.
  ASSERT_EQ(Paths(folders).value(0), QStringLiteral("/"));
  // The root has no last part to show, so its text is the path itself.
  EXPECT_EQ(folders.item(0)->text(), QStringLiteral("/"));
  EXPECT_EQ(folders.item(0)->data(Controller::kDescriptionRole).toString(), QStringLiteral(" » "));
}

TEST(RecentDocumentsFolder, FolderOfAName) {
  // The folder is found in the text alone, so these names need not exist. The name is cut at its
  // last slash and the slashes left at the end go: "/a//b.kvarn" gives "/a/" and then "/a". The
  // root is the exception, "//b.kvarn" keeping one slash, because an empty result means that the
  // name has no folder part.
  const struct {
    const char* fileName;
    const char* folder;
  } cases[] = {
      {"/home/ana/Projets/école.kvarn", "/home/ana/Projets"},
      {"/racine.kvarn", "/"},
      {"/a//b.kvarn", "/a"},
      {"//b.kvarn", "/"},
      {"relatif/b.kvarn", "relatif"},
      {"b.kvarn", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileName);
    EXPECT_EQ(Controller::FolderOf(QString::fromUtf8(c.fileName)), QString::fromUtf8(c.folder));
  }
}

TEST_F(RecentDocuments, CurrentFolderShowsTheFolderOfTheCurrentFile) {
  const QString here = MakeFile(QStringLiteral("ici/projet.kvarn"));
  const QString hereFolder = m_dir.filePath(QStringLiteral("ici"));
  // The group and its entry follow different rules: a folder part in the name is enough for the
  // group, while the entry also needs the folder to exist. One controller goes through the rows in
  // order, so each call must undo the one before; the third row checks that the entry comes back
  // after an empty group.
  const struct {
    const char* name;
    QString fileName;
    bool group;
    QStringList entries;
  } cases[] = {
      {"existing folder", here, true, {hereFolder}},
      {"missing folder: a group without entry", m_dir.filePath(QStringLiteral("parti/projet.kvarn")), true, {}},
      {"back to an existing folder", here, true, {hereFolder}},
      {"no folder part", QStringLiteral("projet.kvarn"), false, {}},
      {"root", QStringLiteral("/projet.kvarn"), true, {QStringLiteral("/")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    controller.SetCurrentFileName(c.fileName);
    EXPECT_EQ(controller.HasCurrentFolder(), c.group);
    EXPECT_EQ(Paths(current), c.entries) << Text(Paths(current));
  }
  controller.SetCurrentFileName(here);
  EXPECT_EQ(current.item(0)->data(Controller::kPictureRole).toInt(), 1);
  EXPECT_EQ(current.item(0)->text(), QStringLiteral("ici"));
  // The current folder is no recent list.
  EXPECT_TRUE(Paths(documents).isEmpty());
  EXPECT_TRUE(Paths(folders).isEmpty());
}

TEST_F(RecentDocuments, SavedListsComeBackInOrderWithTheirPins) {
  const QStringList files{MakeFile(QStringLiteral("a/un.kvarn")), MakeFile(QStringLiteral("b/deux.kvarn")),
                          MakeFile(QStringLiteral("c/trois.kvarn"))};
  // Added oldest first, so the lists read trois, deux, un. The pins below fall on trois and un
  // among the documents, and on b among the folders.
  for (const QString& file : files) controller.Add(file);
  documents.item(0)->setData(Controller::kPinnedRole, true);
  documents.item(2)->setData(Controller::kPinnedRole, true);
  folders.item(1)->setData(Controller::kPinnedRole, true);

  // Left from a longer list saved earlier: saving erases the section.
  TMemoryUserSettings settings({{QStringLiteral("RecentDocuments/4"), QStringLiteral("/vieux.kvarn")},
                                {QStringLiteral("RecentDocuments/4Pinned"), QStringLiteral("1")},
                                {QStringLiteral("CheckNewVersionOnStartup"), QStringLiteral("0")}});
  // Both sections are erased and written anew, in row order, with a count, a path and a pin of "1"
  // or "0" for each entry. Without the erasing, the old entry 4 would stay beside a count of 3.
  // The key outside the two sections must survive.
  controller.SaveToIni(settings);
  const QHash<QString, QString> expected{
      {QStringLiteral("CheckNewVersionOnStartup"), QStringLiteral("0")},
      {QStringLiteral("RecentDocuments/Count"), QStringLiteral("3")},
      {QStringLiteral("RecentDocuments/0"), files[2]},
      {QStringLiteral("RecentDocuments/0Pinned"), QStringLiteral("1")},
      {QStringLiteral("RecentDocuments/1"), files[1]},
      {QStringLiteral("RecentDocuments/1Pinned"), QStringLiteral("0")},
      {QStringLiteral("RecentDocuments/2"), files[0]},
      {QStringLiteral("RecentDocuments/2Pinned"), QStringLiteral("1")},
      {QStringLiteral("RecentPaths/Count"), QStringLiteral("3")},
      {QStringLiteral("RecentPaths/0"), m_dir.filePath(QStringLiteral("c"))},
      {QStringLiteral("RecentPaths/0Pinned"), QStringLiteral("0")},
      {QStringLiteral("RecentPaths/1"), m_dir.filePath(QStringLiteral("b"))},
      {QStringLiteral("RecentPaths/1Pinned"), QStringLiteral("1")},
      {QStringLiteral("RecentPaths/2"), m_dir.filePath(QStringLiteral("a"))},
      {QStringLiteral("RecentPaths/2Pinned"), QStringLiteral("0")},
  };
  // The whole store is compared, so a key too many fails as much as one missing.
  EXPECT_EQ(settings.Values(), expected);

  QListWidget documents2, current2, folders2;
  // An item already in the gallery, to show that loading replaces what is there instead of adding
  // to it.
  new QListWidgetItem(QStringLiteral("restant"), &documents2);
  Controller restarted(&documents2, &current2, &folders2);
  restarted.LoadFromIni(settings);
  EXPECT_EQ(Paths(documents2), Paths(documents)) << Text(Paths(documents2));
  EXPECT_EQ(Pins(documents2), (QList<bool>{true, false, true}));
  EXPECT_EQ(Paths(folders2), Paths(folders)) << Text(Paths(folders2));
  EXPECT_EQ(Pins(folders2), (QList<bool>{false, true, false}));
  // The settings hold only the path and the pin; the text and the picture are worked out again
  // from the path when the lists are loaded.
  EXPECT_EQ(documents2.item(0)->text(), QStringLiteral("trois.kvarn"));
  EXPECT_EQ(folders2.item(0)->data(Controller::kPictureRole).toInt(), 56);
  // The current folder is not part of what is saved, so a restarted controller has none until it
  // is given a file name.
  EXPECT_FALSE(restarted.HasCurrentFolder());
}

TEST_F(RecentDocuments, LoadDropsWhatNoLongerExistsAndKeepsFive) {
  QStringList files;
  for (int i = 0; i < 8; ++i) files << MakeFile(QStringLiteral("f%1/p%1.kvarn").arg(i));
  QFile::remove(files[1]);
  const QString folder = MakeFolder(QStringLiteral("pas-un-projet.kvarn"));
  TMemoryUserSettings settings({
      {QStringLiteral("RecentDocuments/Count"), QStringLiteral("9")},
      {QStringLiteral("RecentDocuments/0"), files[0]},
      {QStringLiteral("RecentDocuments/1"), files[1]},  // deleted since
      {QStringLiteral("RecentDocuments/1Pinned"), QStringLiteral("1")},
      {QStringLiteral("RecentDocuments/2"), folder},    // a folder now
      {QStringLiteral("RecentDocuments/3"), files[3]},
      {QStringLiteral("RecentDocuments/3Pinned"), QStringLiteral("1")},
      {QStringLiteral("RecentDocuments/4"), files[0]},  // written twice by hand
      {QStringLiteral("RecentDocuments/5"), files[5]},
      {QStringLiteral("RecentDocuments/6"), files[6]},
      {QStringLiteral("RecentDocuments/6Pinned"), QStringLiteral("true")},
      {QStringLiteral("RecentDocuments/7"), files[7]},
      {QStringLiteral("RecentDocuments/8"), files[2]},  // the sixth that exists
      {QStringLiteral("RecentPaths/Count"), QStringLiteral("3")},
      {QStringLiteral("RecentPaths/0"), m_dir.filePath(QStringLiteral("parti"))},
      {QStringLiteral("RecentPaths/1"), files[3]},      // a file is no folder
      {QStringLiteral("RecentPaths/2"), m_dir.filePath(QStringLiteral("f2"))},
      {QStringLiteral("RecentPaths/2Pinned"), QStringLiteral("1")},
  });
  // Of the nine entries read, 1 and 2 are dropped for what is on disk and 4 for repeating 0. That
  // leaves 0, 3, 5, 6 and 7, which fill the list, so 8 stays out although its file exists. The
  // limit counts the entries kept, not those read: stopping after five read would leave just 0 and
  // 3.
  controller.LoadFromIni(settings);
  EXPECT_EQ(Paths(documents), (QStringList{files[0], files[3], files[5], files[6], files[7]}))
      << Text(Paths(documents));
  // A pin stays with its own entry when others drop out: the pin of the deleted entry 1 does not
  // slide onto entry 3. "true" counts as pinned just as "1" does.
  EXPECT_EQ(Pins(documents), (QList<bool>{false, true, false, true, false}));
  EXPECT_EQ(Paths(folders), QStringList{m_dir.filePath(QStringLiteral("f2"))}) << Text(Paths(folders));
  EXPECT_EQ(Pins(folders), QList<bool>{true});

  // Read now and shown later, as the window does: the same lists, whatever
  // the settings hold by then.
  const std::unique_ptr<IUserSettings> read = Controller::ReadLists(settings);
  settings.EraseSection(QStringLiteral("RecentDocuments"));
  settings.EraseSection(QStringLiteral("RecentPaths"));
  QListWidget documents2, current2, folders2;
  Controller later(&documents2, &current2, &folders2);
  later.LoadFromIni(*read);
  EXPECT_EQ(Paths(documents2), Paths(documents)) << Text(Paths(documents2));
  EXPECT_EQ(Pins(documents2), Pins(documents));
  EXPECT_EQ(Paths(folders2), Paths(folders)) << Text(Paths(folders2));
  EXPECT_EQ(Pins(folders2), Pins(folders));

  // Missing sections, or an unreadable count, empty the lists.
  const QHash<QString, QString> emptyStores[] = {
      {},
      {{QStringLiteral("RecentDocuments/Count"), QStringLiteral("beaucoup")},
       {QStringLiteral("RecentDocuments/0"), files[0]}},
  };
  for (const auto& values : emptyStores) {
    // The lists are full on the first pass, so the zero counts show that loading clears them. On
    // the second pass, entry 0 names an existing file and is still not read, because the count is
    // not a number.
    controller.LoadFromIni(TMemoryUserSettings(values));
    EXPECT_EQ(documents.count(), 0);
    EXPECT_EQ(folders.count(), 0);
  }
}

// A store whose writes fail by raising.
class TThrowingSettings final : public IUserSettings {
public:
  // Reading works and finds nothing; only the changes raise. The exception has to be caught on the
  // way out of SaveToIniFile.
  std::optional<QString> ReadValue(const QString&, const QString&) const override { return std::nullopt; }
  bool WriteValue(const QString&, const QString&, const QString&) override { throw std::runtime_error("disque"); }
  bool DeleteValue(const QString&, const QString&) override { throw std::runtime_error("disque"); }
  bool EraseSection(const QString&) override { throw std::runtime_error("disque"); }
};

TEST_F(RecentDocuments, SavingFailuresAreIgnoredAndLeaveTheStoreAsItWas) {
  controller.Add(MakeFile(QStringLiteral("a/un.kvarn")));
  const QHash<QString, QString> before{{QStringLiteral("RecentDocuments/Count"), QStringLiteral("1")},
                                       {QStringLiteral("RecentDocuments/0"), QStringLiteral("/ancien.kvarn")}};
  auto readOnly = std::make_shared<TMemoryUserSettings>(before);
  // From here this store refuses writes instead of raising, so the two halves of the test cover
  // both ways a save can fail.
  readOnly->SetReadOnly(true);
  Kvarn::Platform::SetUserSettings(readOnly);
  // Unlike SaveToIni, this call takes no store: it uses the one installed with SetUserSettings,
  // which therefore has to come first.
  EXPECT_NO_THROW(controller.SaveToIniFile());
  EXPECT_EQ(readOnly->Values(), before);
  // Refused writes are counted too, so a save that went on after the first refusal would show a
  // higher number.
  EXPECT_EQ(readOnly->WriteCount(), 1) << "the first refused write ends the saving";

  Kvarn::Platform::SetUserSettings(std::make_shared<TThrowingSettings>());
  EXPECT_NO_THROW(controller.SaveToIniFile());
  // A failed save must not touch what the gallery shows; the user keeps the list for the session.
  EXPECT_EQ(Paths(documents), QStringList{m_dir.filePath(QStringLiteral("a/un.kvarn"))});
}

TEST_F(RecentDocuments, ThroughTheUserSettingsFile) {
  const QString ini = m_dir.filePath(QStringLiteral("config/ARN.ini"));
  Kvarn::Platform::SetUserSettings(std::make_shared<TQSettingsUserSettings>(ini));
  const QString first = MakeFile(QStringLiteral("Mes projets/premier.kvarn"));
  // This file lies directly in the temporary folder, so its folder entry is the temporary folder
  // itself.
  const QString second = MakeFile(QStringLiteral("second.kvarn"));
  controller.Add(first);
  controller.Add(second);
  documents.item(1)->setData(Controller::kPinnedRole, true);
  controller.SaveToIniFile();

  // The file is read back with a plain QSettings, apart from the class that wrote it, to pin down
  // the real layout: the sections lie under a "5.1" group.
  QSettings file(ini, QSettings::IniFormat);
  file.beginGroup(QStringLiteral("5.1"));
  EXPECT_EQ(file.childGroups(), (QStringList{QStringLiteral("RecentDocuments"), QStringLiteral("RecentPaths")}));
  const struct {
    const char* key;
    QString value;
  } stored[] = {
      {"RecentDocuments/Count", QStringLiteral("2")},
      {"RecentDocuments/0", second},
      {"RecentDocuments/0Pinned", QStringLiteral("0")},
      {"RecentDocuments/1", first},
      {"RecentDocuments/1Pinned", QStringLiteral("1")},
      {"RecentPaths/Count", QStringLiteral("2")},
      {"RecentPaths/0", m_dir.path()},
      {"RecentPaths/1", m_dir.filePath(QStringLiteral("Mes projets"))},
  };
  for (const auto& s : stored) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(file.value(QString::fromLatin1(s.key)).toString(), s.value);
  }
  // Each section has a count and two keys for each of its two entries, so five keys, ten in all.
  // The table above lists eight; the other two are the pins of the folders.
  EXPECT_EQ(file.allKeys().size(), 10);

  QListWidget documents2, current2, folders2;
  Controller restarted(&documents2, &current2, &folders2);
  restarted.LoadFromIniFile();
  EXPECT_EQ(Paths(documents2), (QStringList{second, first}));
  EXPECT_EQ(Pins(documents2), (QList<bool>{false, true}));
  EXPECT_EQ(Paths(folders2), Paths(folders));
}

TEST_F(RecentDocuments, ClickingThePinPinsAndClickingElsewhereActivates) {
  const QString file = MakeFile(QStringLiteral("d/projet.kvarn"));
  controller.Add(file);
  controller.SetCurrentFileName(file);
  const QString folder = m_dir.filePath(QStringLiteral("d"));
  for (QListWidget* gallery : {&documents, &current, &folders}) {
    // The galleries are sized and shown first, because the item rectangles used to aim the clicks
    // come from the laid-out view. The row must be wide enough for its centre to lie off the pin.
    gallery->resize(400, 200);
    gallery->show();
  }
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&documents));
  // The spies are attached after Add and SetCurrentFileName, so they count only what the clicks
  // and keys cause.
  QSignalSpy opened(&controller, &Controller::DocumentActivated);
  QSignalSpy browsed(&controller, &Controller::FolderActivated);

  // The position is worked out afresh for each click. Item rectangles are in viewport coordinates,
  // which is why the clicks go to the viewport and not to the list widget.
  const auto pinOf = [](QListWidget& gallery) { return Controller::PinRect(gallery.visualItemRect(gallery.item(0))).center(); };
  const auto bodyOf = [](QListWidget& gallery) { return gallery.visualItemRect(gallery.item(0)).center(); };
  const auto pinned = [](QListWidget& gallery) { return gallery.item(0)->data(Controller::kPinnedRole).toBool(); };

  QTest::mouseClick(documents.viewport(), Qt::LeftButton, {}, bodyOf(documents));
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(opened.at(0).at(0).toString(), file);
  EXPECT_FALSE(pinned(documents));

  QTest::mouseClick(documents.viewport(), Qt::LeftButton, {}, pinOf(documents));
  EXPECT_TRUE(pinned(documents));
  QTest::mouseClick(documents.viewport(), Qt::LeftButton, {}, pinOf(documents));
  EXPECT_FALSE(pinned(documents));
  EXPECT_EQ(opened.count(), 1) << "a pin click opens nothing";

  // Pressed on the pin, released on the name: neither.
  QTest::mousePress(documents.viewport(), Qt::LeftButton, {}, pinOf(documents));
  // A click counts only when press and release fall on the same part of the row. Dragging off the
  // pin is thus a way to give up the click.
  QTest::mouseRelease(documents.viewport(), Qt::LeftButton, {}, bodyOf(documents));
  EXPECT_FALSE(pinned(documents));
  EXPECT_EQ(opened.count(), 1);

  // A double click (press, release, double click, release) opens once; the
  // right button does nothing.
  QTest::mouseClick(documents.viewport(), Qt::LeftButton, {}, bodyOf(documents));
  // One activation is on record before the plain click, which brings the count to 2. The double
  // click that follows it must add none, or a user who double-clicks would open the document
  // twice.
  QTest::mouseDClick(documents.viewport(), Qt::LeftButton, {}, bodyOf(documents));
  QTest::mouseRelease(documents.viewport(), Qt::LeftButton, {}, bodyOf(documents));
  QTest::mouseClick(documents.viewport(), Qt::RightButton, {}, bodyOf(documents));
  EXPECT_EQ(opened.count(), 2);

  for (QListWidget* gallery : {&current, &folders}) {
    QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, bodyOf(*gallery));
    // The pin click comes after the body click and must not activate again: two galleries with one
    // activation each make the two signals counted below.
    QTest::mouseClick(gallery->viewport(), Qt::LeftButton, {}, pinOf(*gallery));
    EXPECT_TRUE(pinned(*gallery));
  }
  EXPECT_EQ(browsed.count(), 2);
  // The current gallery and the folders gallery both list the folder of the same file, so both
  // signals carry the same path.
  for (const QList<QVariant>& call : browsed) EXPECT_EQ(call.at(0).toString(), folder);
  EXPECT_EQ(opened.count(), 2);

  // The keyboard: Return activates the current entry, Space pins it.
  documents.setCurrentRow(0);
  // The earlier pin clicks left the entry unpinned, so one press of Space must turn the pin on. It
  // activates nothing: the next count rises by one, for Return alone.
  QTest::keyClick(&documents, Qt::Key_Space);
  EXPECT_TRUE(pinned(documents));
  QTest::keyClick(&documents, Qt::Key_Return);
  EXPECT_EQ(opened.count(), 3);
  EXPECT_EQ(browsed.count(), 2);
}

}  // namespace
