// The HTML report viewer, offscreen, over the application object's scripted
// dialog service, a file-dialog display answered from a queue and a print
// dialog that sends the printer to a PDF file.
#include "UserSettings.h"
#include "ARNApp.h"
#include "ARNFileDialog.h"
#include "ARNHTMLReportView.h"
#include "ModalDriver.h"
#include "VeskDialogs.h"
#include "VeskScriptedDialogs.h"
#include "WebTestSupport.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <deque>
#include <unistd.h>

using namespace Kvarn;
using Kvarn::Testing::WithModal;

namespace {

// A report of headings and a table, with the typographic characters that
// the code page carries and one it does not ("Ω").
const QStringList kRapport{
    QStringLiteral("<html><head><title>Rapport différentiel</title></head><body>"),
    QStringLiteral("<h1>Rapport différentiel</h1>"),
    QStringLiteral("<h2>Bâtiment 1 — « Usine de l’Est »</h2>"),
    QStringLiteral("<table border=\"1\" cellpadding=\"4\">"),
    QStringLiteral("<tr><th>Mesure</th><th>Avant</th><th>Après</th></tr>"),
    QStringLiteral("<tr><td>Thermostats</td><td>2 400,00 $</td><td>2 500,00 $</td></tr>"),
    QStringLiteral("<tr><td>Éclairage extérieur</td><td>1 250,50 $</td><td>1 300,75 $</td></tr>"),
    QStringLiteral("</table><p>Résistance : 4 Ω</p></body></html>"),
};

// The report's bytes in Windows-1252, every line ended by CR LF.
const QByteArray kOctetsRapport =
    "<html><head><title>Rapport diff\xE9rentiel</title></head><body>\r\n"
    "<h1>Rapport diff\xE9rentiel</h1>\r\n"
    "<h2>B\xE2timent 1 \x97 \xAB Usine de l\x92" "Est \xBB</h2>\r\n"
    "<table border=\"1\" cellpadding=\"4\">\r\n"
    "<tr><th>Mesure</th><th>Avant</th><th>Apr\xE8s</th></tr>\r\n"
    "<tr><td>Thermostats</td><td>2 400,00 $</td><td>2 500,00 $</td></tr>\r\n"
    "<tr><td>\xC9" "clairage ext\xE9rieur</td><td>1 250,50 $</td><td>1 300,75 $</td></tr>\r\n"
    "</table><p>R\xE9sistance : 4 ?</p></body></html>\r\n";

// Answers the file dialogs from a queue (nullopt: cancelled) and keeps what
// each one was asked.
class QueuedFileDialogs final : public IKVARNFileDialogDisplay {
public:
  struct Asked {
    TKVARNFileDialog::TKind kind;
    QString title, filter, defaultExt;
    bool overwritePrompt;
  };
  std::optional<QString> Choose(const TKVARNFileDialog& dialog) override {
    asked.push_back({dialog.Kind(), dialog.Title(), dialog.Filter(), dialog.DefaultExt(),
                     dialog.Options().OverwritePrompt});
    if (answers.empty()) return std::nullopt;
    std::optional<QString> answer = answers.front();
    answers.pop_front();
    return answer;
  }
  std::deque<std::optional<QString>> answers;
  std::vector<Asked> asked;
};

// Sends the printer to a PDF file, or cancels.
class PdfPrintDialog final : public IKVPrintDialog {
public:
  PdfPrintDialog(QString file, bool confirm) : m_file(std::move(file)), m_confirm(confirm) {}
  bool Execute(QPrinter& printer, QWidget*) override {
    ++shown;
    if (!m_confirm) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(m_file);
    return true;
  }
  int shown = 0;

private:
  QString m_file;
  bool m_confirm;
};

QString PdfText(const QString& pdf) {
  QProcess process;
  process.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                              QStringLiteral("-")});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) {
    ADD_FAILURE() << "pdftotext (poppler-utils) failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

int RedPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u) ++count;
  return count;
}

class HTMLReportView : public ::testing::Test {
protected:
  void SetUp() override {
    // The folder of a file chosen is remembered here, not in the user's settings.
    Kvarn::Platform::SetUserSettings(std::make_shared<Kvarn::Platform::TMemoryUserSettings>());
    Start();
  }
  void TearDown() override {
    viewer.reset();
    SetFileDialogDisplayFactory({});
    Kvarn::Platform::SetUserSettings(nullptr);
    Kvarn::Framework::FreeApplication();
    Kvarn::Framework::SetDialogDisplayFactory({});
  }
  // The application object with its boxes answered by `script`, and a new
  // viewer.
  void Start(const QString& script = {}) {
    viewer.reset();
    Kvarn::Framework::FreeApplication();
    Kvarn::Framework::SetDialogDisplayFactory([this, script] {
      auto display = std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(script);
      boxes = display.get();
      return display;
    });
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<TKVAppARN>()) << Kvarn::Framework::CreateApplicationError().toStdString();
    SetFileDialogDisplayFactory([this] {
      struct Forward final : IKVARNFileDialogDisplay {
        QueuedFileDialogs* to;
        std::optional<QString> Choose(const TKVARNFileDialog& d) override { return to->Choose(d); }
      };
      auto forward = std::make_unique<Forward>();
      forward->to = &files;
      return forward;
    });
    files = {};
    viewer = std::make_unique<TfrmHTMLReportView>();
  }
  // "kind: text" of each box shown.
  QStringList Boxes() const {
    QStringList shown;
    if (boxes)
      for (const auto& r : boxes->Records()) shown << r.kind + QStringLiteral(": ") + r.text;
    return shown;
  }
  // Shows `report` and runs `act` on the viewer while it is shown; it is
  // closed afterwards.
  void WhileShown(const QStringList& report, const std::function<void(QWidget*)>& act, const QString& snapshot = {}) {
    const int result = WithModal(
        [&](QWidget* w) {
          EXPECT_EQ(w, viewer.get());
          act(w);
          w->close();
        },
        [&] { return viewer->CreateReport(report, true, QStringLiteral("inutilisé.html")); }, snapshot);
    EXPECT_EQ(result, 0);
  }
  QAction* MenuItem(const char* name) const {
    auto* item = viewer->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(item, nullptr) << name;
    return item;
  }
  QString Path(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  Kvarn::Framework::TVeskScriptedDialogDisplay* boxes = nullptr;
  QueuedFileDialogs files;
  std::unique_ptr<TfrmHTMLReportView> viewer;
};

}  // namespace

// Created hidden at its size, with its menu; the browsers come when it is
// first shown.
TEST_F(HTMLReportView, CreatedHiddenWithItsMenu) {
  EXPECT_FALSE(viewer->isVisible());
  EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Rapport différentiel"));
  EXPECT_EQ(viewer->size(), QSize(847, 660));
  EXPECT_EQ(viewer->minimumSize(), QSize(600, 450));
  EXPECT_EQ(viewer->Browser(), nullptr);
  auto* menu = viewer->findChild<QMenu*>(QStringLiteral("Pop_WebBrowser"));
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("&Imprimer"));
  EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("&Enregistrer sous"));
}

// The report passes through the code page: what it carries shows as typed,
// a character it lacks becomes "?". Without Showme the browser is only
// cleared.
TEST_F(HTMLReportView, ShowsTheReportThroughTheCodePageOrOnlyClears) {
  WhileShown(
      kRapport,
      [&](QWidget* w) {
        TKVReportBrowser* browser = viewer->Browser();
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->objectName(), QStringLiteral("WB_Preview"));
        EXPECT_TRUE(browser->isVisible());
        const QString text = browser->toPlainText();
        EXPECT_TRUE(text.contains(QStringLiteral("Bâtiment 1 — « Usine de l’Est »"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Éclairage extérieur"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Résistance : 4 ?"))) << text.toStdString();
        EXPECT_EQ(browser->document()->firstBlock().text().trimmed(), QStringLiteral("Rapport différentiel"));
        auto* print = w->findChild<QPushButton*>(QStringLiteral("Btn_Print"));
        ASSERT_NE(print, nullptr);
        EXPECT_EQ(print->text(), QStringLiteral("Imprimer"));
        EXPECT_TRUE(print->isVisible());
        // The browser fills what the panel leaves.
        EXPECT_GT(browser->height(), w->height() - 2 * print->height() - 40);
        EXPECT_EQ(browser->width(), w->width());
      },
      QStringLiteral("HTMLReportView"));
  EXPECT_FALSE(viewer->isVisible());

  EXPECT_EQ(viewer->CreateReport(kRapport, false, QString()), 0);
  EXPECT_FALSE(viewer->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(viewer->Browser()->toPlainText().isEmpty());
  // Nothing is loaded any more.
  files.answers = {Path(QStringLiteral("rapport.html"))};
  viewer->mi_SaveClick();
  EXPECT_EQ(Boxes(), QStringList{QStringLiteral("information: aucun document")});
  EXPECT_FALSE(QFile::exists(Path(QStringLiteral("rapport.html"))));
}

// A right click or the menu key over the report opens the viewer's menu;
// a browser elsewhere in the program keeps its own.
TEST_F(HTMLReportView, TheViewersMenuOverTheReport) {
  WhileShown(kRapport, [&](QWidget*) {
    auto* menu = viewer->findChild<QMenu*>(QStringLiteral("Pop_WebBrowser"));
    // From the keyboard: the menu key, which the desktop hands to the
    // window as a menu request, and Shift+F10.
    viewer->Browser()->setFocus();
    QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(10, 10), viewer->Browser()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(viewer->Browser(), &menuKey);
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    menu->close();
    QTest::keyClick(viewer->Browser(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    menu->close();

    // Through the window, as the mouse comes: the window makes the menu
    // request of the press.
    const QPoint over = viewer->Browser()->viewport()->mapTo(viewer.get(), QPoint(200, 150));
    QTest::mouseClick(viewer->windowHandle(), Qt::RightButton, {}, over);
    EXPECT_EQ(QApplication::activePopupWidget(), menu);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("&Imprimer"));
    EXPECT_EQ(menu->actions()[1]->text(), QStringLiteral("&Enregistrer sous"));
    const QString dir = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
    if (!dir.isEmpty())
      viewer->screen()->grabWindow(0).save(QDir(dir).filePath(QStringLiteral("HTMLReportView-menu.png")));
    menu->close();
  });

  QTextBrowser other;
  other.setHtml(QStringLiteral("<p>Aide</p>"));
  other.resize(300, 200);
  other.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
  QTest::mouseClick(other.windowHandle(), Qt::RightButton, {}, other.viewport()->mapTo(&other, QPoint(50, 50)));
  auto* standard = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  ASSERT_NE(standard, nullptr);
  EXPECT_NE(standard->objectName(), QStringLiteral("Pop_WebBrowser"));
  EXPECT_FALSE(standard->actions().isEmpty());
  standard->close();
}

// "Enregistrer sous" writes the report's bytes as loaded, in the code page,
// under the name chosen with the default extension.
TEST_F(HTMLReportView, SavesTheBytesAsLoaded) {
  files.answers = {Path(QStringLiteral("rapport"))};
  WhileShown(kRapport, [&](QWidget*) { MenuItem("mi_Save")->trigger(); });
  ASSERT_EQ(files.asked.size(), 1U);
  EXPECT_EQ(files.asked[0].kind, TKVARNFileDialog::TKind::Save);
  EXPECT_EQ(files.asked[0].title, QStringLiteral("Enregistrement du rapport"));
  EXPECT_EQ(files.asked[0].filter, QStringLiteral("Fichier HTML|*.html"));
  EXPECT_EQ(files.asked[0].defaultExt, QStringLiteral("html"));
  EXPECT_TRUE(files.asked[0].overwritePrompt);
  QFile saved(Path(QStringLiteral("rapport.html")));
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), kOctetsRapport);
  EXPECT_TRUE(Boxes().isEmpty());
}

// An existing file is replaced only after Yes; No shows the dialog again.
TEST_F(HTMLReportView, AsksBeforeReplacing) {
  struct Case {
    const char* answer;
    QByteArray after;
  };
  const Case cases[] = {{"yes", kOctetsRapport}, {"no", "ancien"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    Start(QString::fromLatin1(c.answer));
    const QString file = Path(QStringLiteral("existant.html"));
    {
      QFile old(file);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
      old.write("ancien");
    }
    files.answers = {file, std::nullopt};
    WhileShown(kRapport, [&](QWidget*) { MenuItem("mi_Save")->trigger(); });
    ASSERT_EQ(boxes->Records().size(), 1U);
    EXPECT_EQ(boxes->Records()[0].title, QStringLiteral("« existant.html » existe déjà."));
    EXPECT_EQ(files.asked.size(), c.after == "ancien" ? 2U : 1U);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), c.after);
  }
}

TEST_F(HTMLReportView, AFileThatCannotBeWrittenIsSaid) {
  {
    QFile plain(Path(QStringLiteral("fichier")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  }
  QStringList targets{Path(QStringLiteral("fichier/rapport.html")), Path(QStringLiteral("absent/rapport.html"))};
  // Root writes into a read-only folder.
  if (geteuid() != 0) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("lecture")));
    QFile::setPermissions(Path(QStringLiteral("lecture")), QFile::ReadOwner | QFile::ExeOwner);
    targets << Path(QStringLiteral("lecture/rapport.html"));
  }
  for (const QString& target : targets) {
    SCOPED_TRACE(target.toStdString());
    Start();
    files.answers = {target};
    WhileShown(kRapport, [&](QWidget*) { MenuItem("mi_Save")->trigger(); });
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("information: erreur durant l’enregistrement")});
    EXPECT_FALSE(QFile::exists(target));
  }
  QFile::setPermissions(Path(QStringLiteral("lecture")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The button and the menu item print the report on the printer that the
// print dialog sets up; a cancelled dialog prints nothing.
TEST_F(HTMLReportView, PrintsBehindThePrintDialog) {
  struct Case {
    const char* name;
    bool confirm;
    std::function<void(QWidget*)> print;
  };
  const Case cases[] = {
      {"button", true, [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("Btn_Print"))->click(); }},
      {"menu item", true, [this](QWidget*) { MenuItem("mi_Print")->trigger(); }},
      {"cancelled", false, [](QWidget* w) { w->findChild<QPushButton*>(QStringLiteral("Btn_Print"))->click(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString pdf = Path(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
    auto dialog = std::make_unique<PdfPrintDialog>(pdf, c.confirm);
    PdfPrintDialog* shown = dialog.get();
    viewer->SetPrintDialog(std::move(dialog));
    WhileShown(kRapport, c.print);
    EXPECT_EQ(shown->shown, 1);
    if (!c.confirm) {
      EXPECT_FALSE(QFile::exists(pdf));
      continue;
    }
    const QString text = PdfText(pdf);
    for (const QString& expected :
         {QStringLiteral("Bâtiment 1 — « Usine de l’Est »"), QStringLiteral("Résistance : 4 ?"),
          QStringLiteral("Éclairage extérieur"), QStringLiteral("1 300,75 $")})
      EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " not in:\n" << text.toStdString();
  }
  EXPECT_TRUE(Boxes().isEmpty());
}

// Images, style sheets and links of the report reach neither the files nor
// the network: the document asks, the browser gives nothing, a click on a
// link stays on the report.
TEST_F(HTMLReportView, FetchesNothing) {
  const QString image = Path(QStringLiteral("rouge.png"));
  QImage red(240, 240, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(image));
  const QString sheet = Path(QStringLiteral("rouge.css"));
  {
    QFile css(sheet);
    ASSERT_TRUE(css.open(QIODevice::WriteOnly));
    css.write("body { background-color: #ff0000; color: #ff0000; } p { background-color: #ff0000; }");
  }
  Testing::TestServer server;
  server.handler = [](const Testing::TestRequest&) { return Testing::TestReply{"200 OK", {}, "p { color: red; }"}; };
  const QUrl imageUrl = QUrl::fromLocalFile(image);
  const QUrl sheetUrl = QUrl::fromLocalFile(sheet);
  const QUrl remoteImage(server.Url(QStringLiteral("/logo.png")));
  const QUrl remoteSheet(server.Url(QStringLiteral("/style.css")));
  const QUrl link(server.Url(QStringLiteral("/page.html")));
  const QStringList report{
      QStringLiteral("<html><head>"),
      QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">").arg(sheetUrl.toString()),
      QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">").arg(remoteSheet.toString()),
      QStringLiteral("</head><body><h1>Rapport</h1>"),
      QStringLiteral("<p><img src=\"%1\" width=\"240\" height=\"240\"></p>").arg(imageUrl.toString()),
      QStringLiteral("<p><img src=\"%1\"></p>").arg(remoteImage.toString()),
      QStringLiteral("<p><a href=\"%1\">Page du programme</a></p>").arg(link.toString()),
      QStringLiteral("</body></html>"),
  };
  WhileShown(report, [&](QWidget*) {
    TKVReportBrowser* browser = viewer->Browser();
    const QImage shown = browser->viewport()->grab().toImage();
    EXPECT_EQ(RedPixels(shown), 0);
    for (const QUrl& asked : {imageUrl, sheetUrl, remoteImage, remoteSheet})
      EXPECT_TRUE(browser->RefusedResources().contains(asked)) << asked.toString().toStdString();
    const qsizetype askedBefore = browser->RefusedResources().size();

    // A click on the link.
    QTextCursor found = browser->document()->find(QStringLiteral("Page du programme"));
    ASSERT_FALSE(found.isNull());
    found.setPosition(found.selectionStart() + 2);
    const QPoint onLink = browser->cursorRect(found).center();
    ASSERT_EQ(browser->anchorAt(onLink), link.toString());
    const QString before = browser->toHtml();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, onLink);
    QTest::qWait(50);
    EXPECT_TRUE(browser->source().isEmpty());
    EXPECT_EQ(browser->toHtml(), before);
    EXPECT_EQ(browser->RefusedResources().size(), askedBefore);
  });
  EXPECT_TRUE(server.requests.isEmpty());
}
