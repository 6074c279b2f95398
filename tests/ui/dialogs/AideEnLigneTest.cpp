// The help window: the page at its anchor, the way back and forward, the
// table of contents, the links it follows and those it refuses, Esc, and the
// one window of the program, over a small help folder of the test's own and
// over the shipped one.
#include "ARNAideEnLigne.h"
#include "HelpWindowSupport.h"
#include "KVDesktop.h"
#include "KVHelpFolder.h"
#include "VeskFileUtils.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;
using Kvarn::Platform::TKVDesktopRecorder;
using Kvarn::Platform::TKVHelpFolder;

namespace {

class AideEnLigne : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkdir(TKVHelpFolder::kFolderName));
    Write("aide.json", R"({"sommaire": "index.html", "contextes": {"1": "longue.html#loin", "2": "courte.html"}})");
    Write("index.html", "<html><head><title>Sommaire</title></head><body><h1>Sommaire</h1>"
                        "<p><a href=\"courte.html\">Courte</a></p></body></html>");
    QByteArray longue = "<html><head><title>Longue</title></head><body><h1 id=\"haut\">Longue</h1>";
    for (int i = 0; i < 200; ++i) longue += "<p>Paragraphe " + QByteArray::number(i) + ".</p>";
    longue += "<h2 id=\"loin\">Loin</h2><p>Le texte cherché.</p>";
    for (int i = 0; i < 200; ++i) longue += "<p>Suite " + QByteArray::number(i) + ".</p>";
    longue += "</body></html>";
    Write("longue.html", longue);
    Write("courte.html",
          "<html><head><title>Courte</title></head><body><h1>Courte</h1>"
          "<p><a href=\"longue.html#loin\">loin</a> <a href=\"https://aide.example/a\">site</a>"
          " <a href=\"http://aide.example/b\">http</a> <a href=\"mailto:x@exemple.qc\">courriel</a>"
          " <a href=\"../secret.html\">dehors</a> <a href=\"file:///etc/passwd\">système</a></p></body></html>");
    QFile secret(root.filePath("secret.html"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("<html><body>secret</body></html>");
    previousDesktop = Kvarn::Platform::SetDesktop(desktop);
  }
  void TearDown() override { Kvarn::Platform::SetDesktop(previousDesktop); }

  void Write(const char* name, const QByteArray& text) {
    QFile file(Folder().filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QDir Folder() const { return QDir(root.filePath(TKVHelpFolder::kFolderName)); }
  TKVHelpFolder Help() const { return TKVHelpFolder(Folder().path()); }
  QUrl Page(const QString& name, const QString& anchor = {}) const {
    QUrl url = QUrl::fromLocalFile(QFileInfo(Folder().filePath(name)).canonicalFilePath());
    if (!anchor.isEmpty()) url.setFragment(anchor);
    return url;
  }
  TfrmAideEnLigne& Shown(int context) {
    EXPECT_TRUE(Help().ShowContext(context));
    TfrmAideEnLigne* w = help.Window();
    EXPECT_NE(w, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return *w;
  }
  static QToolButton* Button(const QWidget& w, const char* name) {
    return w.findChild<QToolButton*>(QString::fromLatin1(name));
  }

  QTemporaryDir root;
  THelpWindow help;
  std::shared_ptr<TKVDesktopRecorder> desktop = std::make_shared<TKVDesktopRecorder>();
  std::shared_ptr<Kvarn::Platform::IKVDesktop> previousDesktop;
};

}  // namespace

// The topic's page opens scrolled to its anchor, the page's title as the
// window's; the contents are one click away, and the way back and forward
// goes through every page seen.
TEST_F(AideEnLigne, OpensAtTheAnchorAndGoesBackAndForward) {
  TfrmAideEnLigne& w = Shown(1);
  EXPECT_EQ(w.Page(), Page("longue.html", "loin"));
  EXPECT_TRUE(AnchorInView(*w.Browser()));
  ASSERT_TRUE(AnchorTop(*w.Browser(), QStringLiteral("haut")));
  EXPECT_LT(*AnchorTop(*w.Browser(), QStringLiteral("haut")), 0) << "the top of the page is out of view";
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Longue"));
  EXPECT_FALSE(Button(w, "btnPrecedent")->isEnabled());
  EXPECT_FALSE(Button(w, "btnSuivant")->isEnabled());

  Button(w, "btnSommaire")->click();
  EXPECT_EQ(w.Page(), Page("index.html"));
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Sommaire"));
  w.LinkClicked(QUrl(QStringLiteral("courte.html")));
  EXPECT_EQ(w.Page(), Page("courte.html"));

  Button(w, "btnPrecedent")->click();
  EXPECT_EQ(w.Page(), Page("index.html"));
  QTest::keySequence(&w, QKeySequence::Back);
  EXPECT_EQ(w.Page(), Page("longue.html", "loin"));
  EXPECT_TRUE(AnchorInView(*w.Browser()));
  EXPECT_FALSE(Button(w, "btnPrecedent")->isEnabled());
  ASSERT_TRUE(Button(w, "btnSuivant")->isEnabled());
  Button(w, "btnSuivant")->click();
  QTest::keySequence(&w, QKeySequence::Forward);
  EXPECT_EQ(w.Page(), Page("courte.html"));
  EXPECT_FALSE(Button(w, "btnSuivant")->isEnabled());
}

// A link leads to a page of the folder, at its anchor, or, for an https
// address, to the desktop's browser; nothing else opens, neither in the
// window nor on the desktop.
TEST_F(AideEnLigne, FollowsTheLinksOfTheFolderAndHttpsOnly) {
  TfrmAideEnLigne& w = Shown(2);
  const struct {
    const char* link;
    QUrl page;     // shown after
    bool browser;  // given to the desktop
  } cases[] = {
      {"http://aide.example/b", Page("courte.html"), false},
      {"mailto:x@exemple.qc", Page("courte.html"), false},
      {"../secret.html", Page("courte.html"), false},
      {"file:///etc/passwd", Page("courte.html"), false},
      {"javascript:alert(1)", Page("courte.html"), false},
      {"https://aide.example/a", Page("courte.html"), true},
      {"longue.html#loin", Page("longue.html", "loin"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    desktop->Clear();
    emit w.Browser()->anchorClicked(QUrl(QString::fromLatin1(c.link)));
    EXPECT_EQ(w.Page(), c.page);
    ASSERT_EQ(desktop->Calls().size(), c.browser ? 1U : 0U);
    if (c.browser) {
      EXPECT_EQ(desktop->Calls()[0].kind, TKVDesktopRecorder::Call::Kind::OpenUrl);
      EXPECT_EQ(desktop->Calls()[0].url, QUrl(QString::fromLatin1(c.link)));
    }
  }
  EXPECT_TRUE(AnchorInView(*w.Browser()));
}

// Nothing outside the folder is read: not a page set directly, not a file a
// page names.
TEST_F(AideEnLigne, ReadsNothingOutsideTheFolder) {
  TfrmAideEnLigne& w = Shown(2);
  const QUrl outside = QUrl::fromLocalFile(root.filePath("secret.html"));
  w.Browser()->setSource(outside);
  EXPECT_EQ(w.Page(), Page("courte.html"));
  EXPECT_FALSE(w.Browser()->toPlainText().contains(QStringLiteral("secret")));
  EXPECT_FALSE(w.Browser()->loadResource(QTextDocument::HtmlResource, outside).isValid());
  EXPECT_FALSE(w.Browser()->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("../secret.html"))).isValid());
  EXPECT_TRUE(w.Browser()->loadResource(QTextDocument::HtmlResource, QUrl(QStringLiteral("index.html"))).isValid());
}

// One window: asked again, the same window shows the new page; Esc closes
// it and the next topic opens it again.
TEST_F(AideEnLigne, OneWindowThatEscCloses) {
  TfrmAideEnLigne& w = Shown(1);
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  EXPECT_EQ(QApplication::focusWidget(), w.Browser());
  EXPECT_EQ(&Shown(2), &w);
  EXPECT_EQ(w.Page(), Page("courte.html"));
  QTest::keyClick(w.Browser(), Qt::Key_Escape);
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(&Shown(1), &w);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.Page(), Page("longue.html", "loin"));
  EXPECT_TRUE(AnchorInView(*w.Browser()));
}

// Over a modal window (the measure wizard...), the help window is its own,
// which the modal window would otherwise block; once the modal window is
// gone, the help window lives on.
TEST_F(AideEnLigne, BelongsToTheModalWindowOpen) {
  TfrmAideEnLigne& sans = Shown(2);
  EXPECT_EQ(sans.parentWidget(), nullptr);
  {
    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    TfrmAideEnLigne& w = Shown(1);
    EXPECT_EQ(&w, &sans);
    EXPECT_EQ(w.parentWidget(), &modal);
    EXPECT_TRUE(w.isWindow());
    modal.hide();
    EXPECT_EQ(&Shown(2), &w);
    EXPECT_EQ(w.parentWidget(), nullptr);
  }
  ASSERT_NE(help.Window(), nullptr);
  EXPECT_TRUE(help.Window()->isVisible());
}

// Every page and anchor that the shipped map names opens, at its anchor.
TEST(AideEnLigneLivree, EveryTopicOfTheMapOpensAtItsAnchor) {
  const QDir aide(Kvarn::Framework::TVeskFileUtils::GetAppFolder() + TKVHelpFolder::kFolderName);
  QFile map(aide.filePath(TKVHelpFolder::kMapName));
  ASSERT_TRUE(map.open(QIODevice::ReadOnly));
  const QJsonObject contextes = QJsonDocument::fromJson(map.readAll()).object().value(QStringLiteral("contextes")).toObject();
  ASSERT_FALSE(contextes.isEmpty());
  THelpWindow help;
  const TKVHelpFolder folder(aide.path());
  for (auto it = contextes.begin(); it != contextes.end(); ++it) {
    SCOPED_TRACE(it.key().toStdString() + " " + it.value().toString().toStdString());
    ASSERT_TRUE(folder.ShowContext(it.key().toInt()));
    TfrmAideEnLigne& w = *help.Window();
    EXPECT_EQ(w.Page().fileName() + (w.Page().hasFragment() ? u'#' + w.Page().fragment() : QString()),
              it.value().toString());
    EXPECT_NE(w.windowTitle(), QStringLiteral("Aide en ligne")) << "the page has a title";
    if (w.Page().hasFragment()) {
      EXPECT_TRUE(AnchorInView(*w.Browser()));
    }
  }
}
