// The new-version notice over the maker's document served on 127.0.0.1,
// offscreen, with a desktop that records what it is asked to open.
#include "ARNApp.h"
#include "ARNCheckNewestVersion.h"
#include "ARNNewVersion.h"
#include "ARNProgram.h"
#include "ARNUiApplication.h"
#include "ARNWebUtils.h"
#include "KVDesktop.h"
#include "ModalDriver.h"
#include "ScreenSupport.h"
#include "VeskDialogs.h"
#include "WebTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace Kvarn;
using Kvarn::Testing::WithModal;

namespace {

// Document() uses this link by default, so CopiesTheLink can expect exactly this text on the
// clipboard and OpensOnlyAnHttpsLink starts from a link that must open.
const QString kLien = QStringLiteral("https://maker.test/ARN-9.0.exe");

// Tests drive the notice through one shared value: they set `reply`, force a new version check so
// the record is refreshed from the local server, and then open a notice that displays that record.
// The application, the settings and the recording desktop around it are put in place by SetUp and
// taken away by TearDown for each test.
class NewVersionNotice : public ::testing::Test {
protected:
  // The server speaks TLS, which is why SetUp also has to name the loopback certificate as the
  // authority file in the settings.
  NewVersionNotice() : server(Testing::TestServer::Mode::Tls) {
    // The handler reads `reply` when a request arrives, whatever its path, so a test changes the
    // answer by assigning `reply` and has no need to install another handler.
    server.handler = [this](const Testing::TestRequest&) { return reply; };
  }
  void SetUp() override {
    // The application object's dialog service answers from an empty script:
    // the notice asks nothing of it.
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("answers.txt"));
    // Opening the temporary QFile for writing creates the empty script, and its destruction at the
    // end of the statement closes it. The variable naming the script is set before
    // CreateApplication.
    QFile(script).open(QIODevice::WriteOnly);
    qputenv(Kvarn::Framework::kDialogScriptVariable, script.toLocal8Bit());
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<TKVAppARN>()) << Kvarn::Framework::CreateApplicationError().toStdString();
    // After the application object, which gives the settings its own source.
    webSettings.emplace(QHash<QString, QString>{
        {QStringLiteral("MAKER_WEB_HOST"), server.Host()},
        {QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile}});
    // SetDesktop hands back the desktop it replaces. It is kept so that TearDown can restore it
    // and later tests do not record into this fixture.
    previousDesktop = Kvarn::Platform::SetDesktop(desktop);
  }
  // Undoes SetUp from the last step to the first: desktop, settings, application, then the script
  // variable. The version record is refreshed while the application object still exists.
  void TearDown() override {
    Kvarn::Platform::SetDesktop(previousDesktop);
    webSettings.reset();
    // No record left for the next test.
    reply = {"404 Not Found", {}, {}};
    TKVARNWebUtils::ForceCheckNewVersion();
    Kvarn::Framework::FreeApplication();
    qunsetenv(Kvarn::Framework::kDialogScriptVariable);
  }

  // The maker publishes `document`, which the record then holds.
  void Publish(const QJsonObject& document) {
    // The reply has to be in place before the check is forced, because the server answers with
    // whatever `reply` holds at the time of the request.
    reply = {"200 OK", {}, QJsonDocument(document).toJson()};
    TKVARNWebUtils::ForceCheckNewVersion();
  }
  // Builds a document with all five fields filled. Tests that need another value insert under the
  // same key, which replaces the field and leaves the others as they are.
  static QJsonObject Document(const QString& version, const QString& lien = kLien) {
    return {{QStringLiteral("version"), version},
            {QStringLiteral("urlTelechargement"), lien},
            {QStringLiteral("messageAmelioration"), QStringLiteral("Cette version apporte les améliorations suivantes :")},
            {QStringLiteral("ameliorations"),
             QJsonArray{QStringLiteral("Calcul des économies d’énergie corrigé pour l’éclairage extérieur"),
                        QStringLiteral("Nouvelle mesure « Thermopompe à haute efficacité »"),
                        QStringLiteral("Rapport de saisie plus lisible")}},
            {QStringLiteral("miseEnGarde"),
             QStringLiteral("Fermez ARN avant d’installer la nouvelle version. Vos projets enregistrés restent "
                            "compatibles et s’ouvrent dans la nouvelle version sans conversion.")}};
  }

  // Looks a widget up by its exact object name, at any depth below `w`. The names passed in must
  // therefore match the dialog's own spelling letter for letter, and the failure message gives the
  // name that was not found.
  template <typename T>
  static T* Child(QWidget* w, const char* name) {
    T* child = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }

  // Runs `call` and hands the notice it shows, if any, to `act`, which
  // closes it. Nullopt when nothing was shown.
  template <typename Call>
  std::optional<bool> Shown(Call call, const std::function<void(QWidget*)>& act) {
    bool shown = false;
    QTimer finder;
    finder.setInterval(5);
    QObject::connect(&finder, &QTimer::timeout, [&] {
      QWidget* w = QApplication::activeModalWidget();
      if (!w || !w->isVisible() || shown) return;
      // Set before `act` runs, so that a tick arriving while `act` processes events, or after it,
      // cannot hand over a window a second time.
      shown = true;
      act(w);
      // An `act` that leaves the notice open would keep `call` blocked for good. The failure is
      // recorded and the window closed, so the test goes on.
      if (w->isVisible()) {
        ADD_FAILURE() << "the notice stayed open";
        w->close();
      }
    });
    finder.start();
    const bool result = call();
    // Keeps two outcomes apart that a plain bool would merge: a notice shown and closed with false
    // gives optional(false), while no notice gives nullopt whatever `call` returned.
    return shown ? std::optional<bool>(result) : std::nullopt;
  }

  QTemporaryDir dir;
  Testing::EnvironmentScope environment;
  Testing::TestServer server;
  Testing::TestReply reply{"404 Not Found", {}, {}};
  // Optional because the scope can only be built in SetUp, after the application object, and has
  // to end in TearDown before that object is freed.
  std::optional<Testing::SettingsScope> webSettings;
  // Shared with the platform layer while installed, so a test can read from here the calls that
  // the notice made through it.
  std::shared_ptr<Kvarn::Platform::TKVDesktopRecorder> desktop =
      std::make_shared<Kvarn::Platform::TKVDesktopRecorder>();
  std::shared_ptr<Kvarn::Platform::IKVDesktop> previousDesktop;
  // A widget member is constructed with the fixture, before SetUp runs, so a QApplication must
  // already exist by then.
  QWidget owner;
};

}  // namespace

TEST_F(NewVersionNotice, ShowsTheDocumentInFull) {
  Publish(Document(QStringLiteral("9.0")));
  TfrmCheckNewestVersion notice(&owner);
  const bool result = WithModal(
      [&](QWidget* w) {
        EXPECT_EQ(w, &notice);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Nouvelle version de ARN disponible (9.0)"));
        EXPECT_EQ(Child<QLabel>(w, "llblMsgAmelioration")->text(),
                  QStringLiteral("Cette version apporte les améliorations suivantes :"));
        // Each improvement is prefixed with "- " and ended by a line break, the last one included,
        // so the expected text finishes with "\n".
        EXPECT_EQ(Child<QLabel>(w, "llblAmeliorations")->text(),
                  QStringLiteral("- Calcul des économies d’énergie corrigé pour l’éclairage extérieur\n"
                                 "- Nouvelle mesure « Thermopompe à haute efficacité »\n"
                                 "- Rapport de saisie plus lisible\n"));
        EXPECT_TRUE(Child<QLabel>(w, "llblMiseEnGarde")->text().startsWith(QStringLiteral("Fermez ARN avant")));
        EXPECT_EQ(Child<QGroupBox>(w, "lgAmeliorations")->title(), QStringLiteral("Améliorations apportées"));
        EXPECT_EQ(Child<QGroupBox>(w, "lgLienTelechargemetn")->title(),
                  QStringLiteral("Lien pour télécharger la nouvelle version"));
        EXPECT_EQ(Child<QGroupBox>(w, "lgMiseEnGard")->title(), QStringLiteral("Mise en garde"));
        EXPECT_EQ(Child<QPushButton>(w, "btnOpenURL")->text(), QStringLiteral("Ouvrir"));
        EXPECT_EQ(Child<QPushButton>(w, "btnCopieURL")->text(), QStringLiteral("Copier le lien"));
        auto* box = Child<QCheckBox>(w, "chkNePlusVerifier");
        EXPECT_EQ(box->text(), QStringLiteral("J'ai pris connaissance de l'information ci-dessus. Merci de ne plus "
                                              "afficher cette fenêtre lors de la prochaine ouverture du progiciel "
                                              "ARN. "));
        EXPECT_FALSE(box->isChecked());
        Child<QPushButton>(w, "btnFermer")->click();
      },
      [&] { return notice.Verifier(); }, QStringLiteral("NewVersionNotice"));
  // The notice was closed with "Fermer", which Verifier reports as true. ResultAndBoxAfterClosing
  // covers the other ways out.
  EXPECT_TRUE(result);
}

// The notice keeps its width and takes the height its content needs; a
// document too long for the screen scrolls, and the box and "Fermer" stay
// in the window: on a desktop's screen and on the smallest free area.
TEST_F(NewVersionNotice, SizedToItsContent) {
  TKVUiApplication ui;
  const QString longue = QStringLiteral(
      "Le calcul de l’appui financier des mesures d’éclairage tient maintenant compte des heures d’utilisation "
      "propres à chaque bâtiment, des produits homologués depuis la dernière version, de la puissance des "
      "luminaires remplacés lorsqu’elle diffère de celle du catalogue et des contrôles d’éclairage installés en "
      "même temps ; les projets déjà saisis sont recalculés à leur ouverture et le rapport de saisie montre "
      "l’ancien et le nouveau montant de chaque mesure touchée, afin que le participant puisse vérifier la "
      "différence avant de transmettre son projet à Velor-Maudin.");
  struct Case {
    int count;
    bool longOne;  // one improvement of several lines after the others
  };
  // Zero, three and eighty improvements cover an empty list, a short one and one that has to
  // scroll. {2, true} gives two short lines followed by the long one, three in all. The short and
  // the very long lists are repeated on the smaller screen.
  for (const auto& [c, screen] : {std::pair{Case{0, false}, "bureau"}, std::pair{Case{3, false}, "bureau"},
                                  std::pair{Case{2, true}, "bureau"}, std::pair{Case{80, false}, "bureau"},
                                  std::pair{Case{3, false}, "zoom"}, std::pair{Case{80, false}, "zoom"}}) {
    SCOPED_TRACE(std::to_string(c.count) + " " + screen);
    // The main window that the notice is centred on, as it opens there.
    Testing::PlaceOn(owner, *Testing::ScreenNamed(screen));
    // Leaves the owner 80 by 60 pixels smaller than the free area, so that it fits on the screen
    // under test whatever that screen's size is.
    owner.resize(owner.screen()->availableGeometry().size() - QSize(80, 60));
    owner.show();
    // The notice must open over a window that is already on the chosen screen, so the test waits
    // until the owner is really exposed there.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QJsonObject document = Document(QStringLiteral("9.0"));
    QJsonArray improvements;
    for (int i = 1; i <= c.count; ++i) improvements.append(QStringLiteral("Amélioration numéro %1").arg(i));
    if (c.longOne) improvements.append(longue);
    document.insert(QStringLiteral("ameliorations"), improvements);
    Publish(document);
    TfrmCheckNewestVersion notice(&owner);
    // Counts the long improvement too: {2, true} gives 3, {0, false} gives 0. The checks below
    // depend on this total, not on c.count.
    const int count = c.count + (c.longOne ? 1 : 0);
    WithModal(
        [&](QWidget* w) {
          EXPECT_EQ(w->width(), 822);
          EXPECT_EQ(w->screen(), Testing::ScreenNamed(screen));
          EXPECT_LE(w->height(), w->screen()->availableGeometry().height());
          EXPECT_EQ(Testing::CutOf(*w), std::string());
          for (const char* name : {"llblMsgAmelioration", "llblMiseEnGarde", "chkNePlusVerifier"}) {
            auto* item = Child<QWidget>(w, name);
            // heightForWidth gives the height the wrapped text needs at the width the item really
            // received. A smaller height would mean that its last lines are cut off.
            EXPECT_GE(item->height(), item->heightForWidth(item->width())) << name << " is cut";
          }
          auto* list = Child<QLabel>(w, "llblAmeliorations");
          // With no improvements the label has no text to measure, so the comparison is left out.
          if (count > 0) {
            EXPECT_GE(list->height(), list->heightForWidth(list->width())) << "list cut";
          }
          // A short document needs no scrolling: every section is seen whole.
          if (count < 10) {
            for (const char* name : {"lgAmeliorations", "lgLienTelechargemetn", "lgMiseEnGard"}) {
              auto* group = Child<QWidget>(w, name);
              // visibleRegion leaves out what a scroll area clips, so its bounding rectangle
              // equals the group's own rectangle only when no edge is scrolled out of sight.
              EXPECT_EQ(group->visibleRegion().boundingRect(), group->rect()) << name << " not seen whole";
            }
          }
          for (const char* name : {"chkNePlusVerifier", "btnFermer"}) {
            auto* item = Child<QWidget>(w, name);
            // The position is translated into the notice's coordinates, because the item may sit
            // inside nested containers. This holds for eighty improvements as well: the box and
            // the button must not scroll away with the content.
            EXPECT_TRUE(w->rect().contains(QRect(item->mapTo(w, QPoint(0, 0)), item->size()))) << name;
          }
          Child<QPushButton>(w, "btnFermer")->click();
        },
        [&] { return notice.Verifier(); },
        QStringLiteral("NewVersionNotice-%1%2").arg(c.count).arg(c.longOne ? QStringLiteral("-longue") : QString()));
  }
}

// However long the maker's document, the notice shows a bounded part of
// it: the first hundred improvements, and each text cut with "…" past its
// length (1,000 characters for an improvement, 4,000 for the message and
// the warning).
TEST_F(NewVersionNotice, ALongDocumentIsShownInPart) {
  QJsonObject document = Document(QStringLiteral("9.0"));
  QJsonArray improvements;
  improvements.append(QString(5000, u'é'));
  // Starts at 2 because the 5,000-character item above is the first, so an improvement's number is
  // also its place in the list. The array ends up with 400,000 entries.
  for (int i = 2; i <= 400000; ++i) improvements.append(QStringLiteral("Amélioration numéro %1").arg(i));
  document.insert(QStringLiteral("ameliorations"), improvements);
  // Twelve characters repeated 10,000 times make 120,000, far beyond the limit. The cut at 4,000
  // falls inside a word: 333 repeats take 3,996 characters, and "Ferm" fills the last four before
  // the "…".
  document.insert(QStringLiteral("miseEnGarde"), QStringLiteral("Fermez ARN. ").repeated(10000));
  // Exactly at the limit of 4,000, so this text must come out whole and without "…". An off-by-one
  // in the comparison would show here.
  document.insert(QStringLiteral("messageAmelioration"), QString(4000, u'a'));
  Publish(document);
  TfrmCheckNewestVersion notice(&owner);
  WithModal(
      [&](QWidget* w) {
        const QStringList lines = Child<QLabel>(w, "llblAmeliorations")->text().split(u'\n');
        // A hundred improvements each end with a line break, so the split yields a hundred lines
        // and an empty last piece. The size is asserted first because the indexes below rely on
        // it.
        ASSERT_EQ(lines.size(), 101);
        EXPECT_EQ(lines[0], QStringLiteral("- ") + QString(1000, u'é') + QStringLiteral("…"));
        EXPECT_EQ(lines[1], QStringLiteral("- Amélioration numéro 2"));
        EXPECT_EQ(lines[99], QStringLiteral("- Amélioration numéro 100"));
        EXPECT_EQ(lines[100], QString());
        EXPECT_EQ(Child<QLabel>(w, "llblMiseEnGarde")->text(),
                  QStringLiteral("Fermez ARN. ").repeated(10000).left(4000) + QStringLiteral("…"));
        EXPECT_EQ(Child<QLabel>(w, "llblMsgAmelioration")->text(), QString(4000, u'a'));
        Child<QPushButton>(w, "btnFermer")->click();
      },
      [&] { return notice.Verifier(); }, QStringLiteral("NewVersionNotice-longue"));
}

TEST_F(NewVersionNotice, ResultAndBoxAfterClosing) {
  // The result and the box are independent. "Fermer" and Enter give true, the window's close
  // button and Escape give false, and a ticked box is reported even when the result is false, as
  // the fourth case shows.
  struct Case {
    const char* name;
    bool tick;
    std::function<void(QWidget*)> close;
    bool result;
  };
  const Case cases[] = {
      {"Fermer", false, [](QWidget* w) { Child<QPushButton>(w, "btnFermer")->click(); }, true},
      {"Fermer, box ticked", true, [](QWidget* w) { Child<QPushButton>(w, "btnFermer")->click(); }, true},
      {"Entrée", false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, true},
      {"window close button", true, [](QWidget* w) { w->close(); }, false},
      {"Échap", false, [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
  };
  Publish(Document(QStringLiteral("9.0")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new notice for each case, so the box starts unticked and a tick from the case before
    // cannot carry over. One Publish serves them all, since the record stays the same.
    TfrmCheckNewestVersion notice(&owner);
    const bool result = WithModal(
        [&](QWidget* w) {
          // A click on the text ticks the box, as on any box.
          auto* box = Child<QCheckBox>(w, "chkNePlusVerifier");
          if (c.tick) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() / 2, box->height() / 2));
          c.close(w);
        },
        [&] { return notice.Verifier(); });
    EXPECT_EQ(result, c.result);
    // Read once the notice is closed: the choice must outlast the window.
    EXPECT_EQ(notice.NePlusVerifier(), c.tick);
  }
}

TEST_F(NewVersionNotice, AtStartupOnlyWhenNewer) {
  // The published versions below are chosen around 5.1. When the program's version changes, this
  // stops the test until the table is adapted.
  ASSERT_EQ(ProgVersion(), QStringLiteral("5.1"));
  struct Case {
    const char* published;  // null: the maker's host does not answer
    bool shown;
  };
  // Versions compare number by number, not as decimals or text: 5.10 is newer than 5.1 because 10
  // is greater than 1, and 5.1.1 is newer because of its extra part. A trailing zero as in 5.1.0,
  // or a letter as in 5.1b, does not make a version newer.
  const Case cases[] = {{"5.1", false}, {"5.1.0", false}, {"5.0.9", false}, {"5.1b", false},
                        {nullptr, false}, {"5.1.1", true},  {"5.10", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.published ? c.published : "no answer");
    if (c.published) {
      Publish(Document(QString::fromUtf8(c.published)));
    } else {
      reply = {"503 Service Unavailable", {}, {}};
      // The check is forced here as well, so that the notice is not judged on the record left by
      // the previous case.
      TKVARNWebUtils::ForceCheckNewVersion();
    }
    TfrmCheckNewestVersion notice(&owner);
    // Unlike Verifier, this call takes the record as an argument and decides for itself whether to
    // open the notice, hence Shown, which accepts that nothing appears.
    const std::optional<bool> result = Shown([&] { return notice.VerifierAuDemarrage(InfoNouvelleVersion()); }, [](QWidget* w) {
      Child<QPushButton>(w, "btnFermer")->click();
    });
    if (c.shown) {
      EXPECT_EQ(result, std::optional<bool>(true));
    } else {
      EXPECT_EQ(result, std::nullopt);
    }
  }
}

// A check made on request shows the notice even when the record is empty, whereas the startup
// check stays silent after the same 503 reply.
TEST_F(NewVersionNotice, EmptyRecordShownOnRequest) {
  reply = {"503 Service Unavailable", {}, {}};
  TKVARNWebUtils::ForceCheckNewVersion();
  TfrmCheckNewestVersion notice(&owner);
  const std::optional<bool> result = Shown([&] { return notice.Verifier(); }, [](QWidget* w) {
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Nouvelle version de ARN disponible ()"));
    EXPECT_EQ(Child<QLabel>(w, "llblAmeliorations")->text(), QString());
    // With no link in the record the button must do nothing, which the empty call list confirms
    // after closing.
    Child<QPushButton>(w, "btnOpenURL")->click();
    w->close();
  });
  // False and not nullopt: the notice did appear, and was closed through its window instead of
  // "Fermer".
  EXPECT_EQ(result, std::optional<bool>(false));
  EXPECT_TRUE(desktop->Calls().empty());
}

TEST_F(NewVersionNotice, OpensOnlyAnHttpsLink) {
  struct Case {
    QString lien;
    bool opened;
  };
  const Case cases[] = {
      {kLien, true},
      {QStringLiteral("https://maker.test/télécharger?v=9.0&os=linux"), true},
      {QStringLiteral("http://maker.test/ARN-9.0.exe"), false},
      {QStringLiteral("ftp://maker.test/ARN-9.0.exe"), false},
      {QStringLiteral("file:///tmp/ARN-9.0.sh"), false},
      {QStringLiteral("javascript:alert(1)"), false},
      {QStringLiteral("https:///ARN-9.0.exe"), false},
      {QStringLiteral("/usr/bin/xterm"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lien.toStdString());
    // The recorder lives as long as the test, so earlier calls are dropped to make the count below
    // belong to this case alone.
    desktop->Clear();
    Publish(Document(QStringLiteral("9.0"), c.lien));
    TfrmCheckNewestVersion notice(&owner);
    WithModal(
        [&](QWidget* w) {
          Child<QPushButton>(w, "btnOpenURL")->click();
          // Opening leaves the notice open.
          EXPECT_TRUE(w->isVisible());
          Child<QPushButton>(w, "btnFermer")->click();
        },
        [&] { return notice.Verifier(); });
    if (c.opened) {
      ASSERT_EQ(desktop->Calls().size(), 1U);
      EXPECT_EQ(desktop->Calls()[0].kind, Kvarn::Platform::TKVDesktopRecorder::Call::Kind::OpenUrl);
      EXPECT_EQ(desktop->Calls()[0].url, QUrl(c.lien));
    } else {
      EXPECT_TRUE(desktop->Calls().empty());
    }
  }
}

TEST_F(NewVersionNotice, CopiesTheLink) {
  Publish(Document(QStringLiteral("9.0")));
  // Other text is put on the clipboard first, so that finding the link there proves the click
  // copied it.
  QGuiApplication::clipboard()->setText(QStringLiteral("autre chose"));
  TfrmCheckNewestVersion notice(&owner);
  WithModal(
      [&](QWidget* w) {
        Child<QPushButton>(w, "btnCopieURL")->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), kLien);
        EXPECT_TRUE(w->isVisible());
        Child<QPushButton>(w, "btnFermer")->click();
      },
      [&] { return notice.Verifier(); });
  EXPECT_TRUE(desktop->Calls().empty());
}

// The maker's texts are shown as typed, never as markup: nothing they name
// is loaded, from a file or from the network.
TEST_F(NewVersionNotice, MarkupShownAsTypedLoadsNothing) {
  const QString image = dir.filePath(QStringLiteral("rouge.png"));
  // A real, loadable image in pure red: if the markup were interpreted, up to 240 × 240 = 57,600
  // red pixels would appear in the notice.
  QImage red(240, 240, QImage::Format_RGB32);
  red.fill(Qt::red);
  ASSERT_TRUE(red.save(image));
  const QString warning =
      QStringLiteral("Lisez ceci <img src=\"%1\" width=\"240\" height=\"240\"> puis <img src=\"%2\">.")
          .arg(QUrl::fromLocalFile(image).toString(), server.Url(QStringLiteral("/pixel.png")));
  QJsonObject document = Document(QStringLiteral("9.0"));
  document.insert(QStringLiteral("ameliorations"), QJsonArray{QStringLiteral("<b>gras</b>")});
  document.insert(QStringLiteral("miseEnGarde"), warning);
  Publish(document);
  // Taken after Publish, whose own check also reaches this server. Any request beyond this number
  // would come from showing the notice.
  const qsizetype requests = server.requests.size();
  TfrmCheckNewestVersion notice(&owner);
  WithModal(
      [&](QWidget* w) {
        EXPECT_EQ(Child<QLabel>(w, "llblAmeliorations")->text(), QStringLiteral("- <b>gras</b>\n"));
        auto* shown = Child<QLabel>(w, "llblMiseEnGarde");
        EXPECT_EQ(shown->text(), warning);
        // As typed: the whole text is laid out, tags included, as one would
        // see it written.
        EXPECT_EQ(shown->textFormat(), Qt::PlainText);
        const QImage picture = w->grab().toImage();
        int redPixels = 0;
        for (int y = 0; y < picture.height(); ++y)
          for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u) ++redPixels;
        EXPECT_EQ(redPixels, 0);
        Child<QPushButton>(w, "btnFermer")->click();
      },
      [&] { return notice.Verifier(); }, QStringLiteral("NewVersionNotice-balises"));
  EXPECT_EQ(server.requests.size(), requests);
}
