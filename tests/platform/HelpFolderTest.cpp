// The online-help folder: pages found through its map, never outside it,
// shown by the help viewer.
#include "PlatformTestSupport.h"
#include "KVHelpFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Kvarn::Platform;
using Kvarn::Testing::Write;

namespace {


// Each test gets its own help folder with pages, a map and, next to it, a page that must never be
// reached. A recorder takes the place of the help viewer and notes the addresses it is given.
class HelpFolder : public ::testing::Test {
protected:
  void SetUp() override {
    m_folder = m_root.filePath(TKVHelpFolder::kFolderName);
    for (const char* page : {"index.html", "assistant.html", "etape1.html", "Etapes/Etape2.htm"})
      Write(QDir(m_folder).filePath(QLatin1String(page)), "<html></html>");
    // The outside page really exists, and so does a link to it inside the folder. A refusal
    // therefore comes from where the page lies, not from a missing file.
    Write(m_root.filePath(QStringLiteral("dehors.html")), "<html>secret</html>");
    QFile::link(m_root.filePath(QStringLiteral("dehors.html")), QDir(m_folder).filePath(QStringLiteral("lien.html")));
    // Contexts are keyed by number written as text, topics by their old path. Entries 666, 888 and
    // 999 and the topic "fuite" lead out of the folder, and 777 names a page that is absent.
    Write(QDir(m_folder).filePath(TKVHelpFolder::kMapName), R"({
      "sommaire": "index.html",
      "contextes": {"10360": "assistant.html#catalogue", "11296": "etape1.html",
                    "666": "../dehors.html", "777": "absente.html", "888": "lien.html", "999": "/etc/hostname"},
      "sujets": {"Etapes/Etape1.htm": "etape1.html", "fuite": "../dehors.html"}
    })");
    // The viewer is shared by the whole process, so the previous one is kept and put back in
    // TearDown.
    m_previous = SetHelpViewer(m_viewer);
  }
  void TearDown() override { SetHelpViewer(m_previous); }

  // The canonical path is used because the temporary folder may itself be reached through a link.
  // It is empty for a file that does not exist, so this serves only for pages created in SetUp.
  QString Page(const QString& relative) const {
    return QUrl::fromLocalFile(QFileInfo(QDir(m_folder).filePath(relative)).canonicalFilePath()).toString();
  }

  QTemporaryDir m_root;
  QString m_folder;
  std::shared_ptr<TKVHelpRecorder> m_viewer = std::make_shared<TKVHelpRecorder>();
  std::shared_ptr<IKVHelpViewer> m_previous;
};

}  // namespace

TEST_F(HelpFolder, FindsPagesInsideTheFolderOnly) {
  const TKVHelpFolder help(m_folder);
  struct Case {
    const char* name;
    // Called inside the loop, which lets lookups by context, topic and address share one table.
    std::function<std::optional<QUrl>()> resolve;
    const char* page;  // nullptr: no page
    const char* fragment = nullptr;
  };
  // Going up is not refused in itself, only leaving the folder: Etapes/../etape1.html ends inside
  // and is found, while Etapes/../../dehors.html ends beside the folder and is not. A leading
  // backslash in a topic is ignored.
  const Case cases[] = {
      {"table des matières", [&] { return help.TableOfContents(); }, "index.html"},
      {"contexte", [&] { return help.ContextPage(10360); }, "assistant.html", "catalogue"},
      {"contexte hors de la carte", [&] { return help.ContextPage(11011); }, nullptr},
      {"contexte vers l’extérieur", [&] { return help.ContextPage(666); }, nullptr},
      {"contexte vers une page absente", [&] { return help.ContextPage(777); }, nullptr},
      {"contexte vers un lien sortant", [&] { return help.ContextPage(888); }, nullptr},
      {"contexte vers un chemin absolu", [&] { return help.ContextPage(999); }, nullptr},
      {"rubrique de la carte", [&] { return help.TopicPage(QStringLiteral("Etapes/Etape1.htm")); }, "etape1.html"},
      {"rubrique du dossier", [&] { return help.TopicPage(QStringLiteral("Etapes/Etape2.htm")); }, "Etapes/Etape2.htm"},
      {"rubrique avec ancre", [&] { return help.TopicPage(QStringLiteral("\\assistant.html#filtres")); },
       "assistant.html", "filtres"},
      {"rubrique remontante", [&] { return help.TopicPage(QStringLiteral("Etapes/../../dehors.html")); }, nullptr},
      {"rubrique de la carte vers l’extérieur", [&] { return help.TopicPage(QStringLiteral("fuite")); }, nullptr},
      {"rubrique absolue", [&] { return help.TopicPage(m_root.filePath(QStringLiteral("dehors.html"))); }, nullptr},
      {"dossier lui-même", [&] { return help.TopicPage(QStringLiteral(".")); }, nullptr},
      {"adresse d’une page", [&] { return help.PageAt(QUrl(Page(QStringLiteral("Etapes/Etape2.htm")) + "#x")); },
       "Etapes/Etape2.htm", "x"},
      {"adresse remontante", [&] { return help.PageAt(QUrl::fromLocalFile(m_folder + "/Etapes/../etape1.html")); },
       "etape1.html"},
      {"adresse hors du dossier", [&] { return help.PageAt(QUrl::fromLocalFile(m_folder + "/../dehors.html")); },
       nullptr},
      {"adresse d’un lien sortant", [&] { return help.PageAt(QUrl::fromLocalFile(m_folder + "/lien.html")); },
       nullptr},
      {"adresse du web", [&] { return help.PageAt(QUrl(QStringLiteral("https://tremvalis.example/etape1.html"))); },
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QUrl> url = c.resolve();
    if (!c.page) {
      EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
      continue;
    }
    ASSERT_TRUE(url.has_value());
    // The page and its anchor are compared apart, so a wrong anchor is not mistaken for a wrong
    // page.
    EXPECT_EQ(url->adjusted(QUrl::RemoveFragment).toString(), Page(QLatin1String(c.page)));
    EXPECT_EQ(url->fragment(), c.fragment ? QLatin1String(c.fragment) : QString());
  }
}

TEST_F(HelpFolder, ShowsThePageInTheViewer) {
  const TKVHelpFolder help(m_folder);
  EXPECT_TRUE(help.ShowContext(10360));
  EXPECT_TRUE(help.ShowTableOfContents());
  // A context missing from the map answers false without calling the viewer, as the two recorded
  // pages below show.
  EXPECT_FALSE(help.ShowContext(4));
  EXPECT_FALSE(help.ShowTopic(QStringLiteral("fuite")));
  EXPECT_EQ(m_viewer->Pages(),
            (std::vector<QUrl>{QUrl(Page(QStringLiteral("assistant.html")) + "#catalogue"), QUrl(Page("index.html"))}));

  // The viewer's own refusal is passed on to the caller.
  m_viewer->SetAnswer(false);
  EXPECT_FALSE(help.ShowTableOfContents());
  // Without a viewer nothing is shown.
  SetHelpViewer(nullptr);
  EXPECT_FALSE(help.ShowTableOfContents());
  // Three pages: the two shown at first and the one the viewer refused. The call without a viewer
  // added none.
  EXPECT_EQ(m_viewer->Pages().size(), 3u);
}

TEST_F(HelpFolder, WithoutMapTheTableOfContentsIsTheIndexPage) {
  // Removed before the folder object is built, so the map cannot have been read earlier.
  QFile::remove(QDir(m_folder).filePath(TKVHelpFolder::kMapName));
  const TKVHelpFolder help(m_folder);
  ASSERT_TRUE(help.TableOfContents().has_value());
  EXPECT_EQ(help.TableOfContents()->toString(), Page(QStringLiteral("index.html")));
  // Context numbers are known only through the map, so without it they find nothing, even though
  // the page is there.
  EXPECT_FALSE(help.ContextPage(10360).has_value());
  EXPECT_FALSE(TKVHelpFolder(m_root.filePath(QStringLiteral("absent"))).TableOfContents().has_value());
}
