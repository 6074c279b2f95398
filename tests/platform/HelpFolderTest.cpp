// The online-help folder: pages found through its map, never outside it,
// opened through the desktop.
#include "PlatformTestSupport.h"
#include "KVDesktop.h"
#include "KVHelpFolder.h"
#include "XdgHandlers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace Kvarn::Platform;
using Kvarn::Testing::Write;

namespace {


class HelpFolder : public ::testing::Test {
protected:
  void SetUp() override {
    m_folder = m_root.filePath(TKVHelpFolder::kFolderName);
    for (const char* page : {"index.html", "assistant.html", "etape1.html", "Etapes/Etape2.htm"})
      Write(QDir(m_folder).filePath(QLatin1String(page)), "<html></html>");
    Write(m_root.filePath(QStringLiteral("dehors.html")), "<html>secret</html>");
    QFile::link(m_root.filePath(QStringLiteral("dehors.html")), QDir(m_folder).filePath(QStringLiteral("lien.html")));
    Write(QDir(m_folder).filePath(TKVHelpFolder::kMapName), R"({
      "sommaire": "index.html",
      "contextes": {"10360": "assistant.html#catalogue", "11296": "etape1.html",
                    "666": "../dehors.html", "777": "absente.html", "888": "lien.html", "999": "/etc/hostname"},
      "sujets": {"Etapes/Etape1.htm": "etape1.html", "fuite": "../dehors.html"}
    })");
    m_previous = SetDesktop(m_desktop);
  }
  void TearDown() override { SetDesktop(m_previous); }

  QString Page(const QString& relative) const {
    return QUrl::fromLocalFile(QFileInfo(QDir(m_folder).filePath(relative)).canonicalFilePath()).toString();
  }

  QTemporaryDir m_root;
  QString m_folder;
  std::shared_ptr<TKVDesktopRecorder> m_desktop = std::make_shared<TKVDesktopRecorder>();
  std::shared_ptr<IKVDesktop> m_previous;
};

}  // namespace

TEST_F(HelpFolder, FindsPagesInsideTheFolderOnly) {
  const TKVHelpFolder help(m_folder);
  struct Case {
    const char* name;
    std::function<std::optional<QUrl>()> resolve;
    const char* page;  // nullptr: no page
    const char* fragment = nullptr;
  };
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QUrl> url = c.resolve();
    if (!c.page) {
      EXPECT_FALSE(url.has_value()) << url->toString().toStdString();
      continue;
    }
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->adjusted(QUrl::RemoveFragment).toString(), Page(QLatin1String(c.page)));
    EXPECT_EQ(url->fragment(), c.fragment ? QLatin1String(c.fragment) : QString());
  }
}

TEST_F(HelpFolder, OpensThePageThroughTheDesktop) {
  const TKVHelpFolder help(m_folder);
  EXPECT_TRUE(help.ShowContext(11296));
  EXPECT_TRUE(help.ShowTableOfContents());
  EXPECT_FALSE(help.ShowContext(4));
  EXPECT_FALSE(help.ShowTopic(QStringLiteral("fuite")));
  ASSERT_EQ(m_desktop->Calls().size(), 2u);
  EXPECT_EQ(m_desktop->Calls()[0].kind, TKVDesktopRecorder::Call::Kind::OpenUrl);
  EXPECT_EQ(m_desktop->Calls()[0].url.toString(), Page(QStringLiteral("etape1.html")));
  EXPECT_EQ(m_desktop->Calls()[1].url.toString(), Page(QStringLiteral("index.html")));

  m_desktop->SetAnswer(false);
  EXPECT_FALSE(help.ShowTableOfContents());
}

TEST_F(HelpFolder, WithoutMapTheTableOfContentsIsTheIndexPage) {
  QFile::remove(QDir(m_folder).filePath(TKVHelpFolder::kMapName));
  const TKVHelpFolder help(m_folder);
  ASSERT_TRUE(help.TableOfContents().has_value());
  EXPECT_EQ(help.TableOfContents()->toString(), Page(QStringLiteral("index.html")));
  EXPECT_FALSE(help.ContextPage(10360).has_value());
  EXPECT_FALSE(TKVHelpFolder(m_root.filePath(QStringLiteral("absent"))).TableOfContents().has_value());
}

// The desktop drops a file address's anchor: a page with one is opened
// through a page of ours that forwards to the anchor.
TEST_F(HelpFolder, APageWithAnAnchorIsOpenedThroughAForwardingPage) {
  const Kvarn::Testing::TXdgHandlers xdg;
  Write(QDir(m_folder).filePath(QStringLiteral("l'aide & co.html")), "<html></html>");
  Write(QDir(m_folder).filePath(TKVHelpFolder::kMapName),
        R"({"contextes": {"10360": "assistant.html#catalogue", "5": "l'aide & co.html#a\"b"}})");
  const TKVHelpFolder help(m_folder);
  ASSERT_TRUE(help.ShowContext(10360));
  ASSERT_TRUE(help.ShowContext(5));
  ASSERT_TRUE(help.ShowContext(10360));
  ASSERT_EQ(m_desktop->Calls().size(), 3u);
  const QString forwarding = m_desktop->Calls()[0].url.toLocalFile();
  EXPECT_EQ(QFileInfo(forwarding).absolutePath(), xdg.Path(QStringLiteral("data/Velor-Maudin/ARN/Renvois")));
  EXPECT_EQ(m_desktop->Calls()[2].url.toLocalFile(), forwarding) << "one page per address";
  EXPECT_NE(m_desktop->Calls()[1].url.toLocalFile(), forwarding);

  QFile page(forwarding);
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString html = QString::fromUtf8(page.readAll());
  const QString target =
      QUrl(Page(QStringLiteral("assistant.html"))).toString(QUrl::FullyEncoded) + QStringLiteral("#catalogue");
  EXPECT_TRUE(html.contains(QStringLiteral("<meta http-equiv=\"refresh\" content=\"0; url=") + target + u'"'))
      << html.toStdString();
  EXPECT_TRUE(html.contains(QStringLiteral("location.replace(\"") + target + QStringLiteral("\")")));

  // Quotes and ampersands of a name stay inside the address.
  QFile other(m_desktop->Calls()[1].url.toLocalFile());
  ASSERT_TRUE(other.open(QIODevice::ReadOnly));
  const QString second = QString::fromUtf8(other.readAll());
  EXPECT_TRUE(second.contains(QStringLiteral("l%27aide%20&amp;%20co.html#a%22b\""))) << second.toStdString();
  EXPECT_TRUE(second.contains(QStringLiteral("l%27aide%20&%20co.html#a%22b\")")));
  EXPECT_FALSE(second.contains(QStringLiteral("l'aide")));
}
