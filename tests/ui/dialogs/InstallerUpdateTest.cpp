// The installer update against an HTTPS server on 127.0.0.1, with a signing
// key made here, the desktop recorder and a main form that records its close.
#include "ARNUiApplication.h"
#include "KVDesktop.h"
#include "KVSignatureCheck.h"
#include "TestSigningKey.h"
#include "VeskInstallerUpdates.h"
#include "WebTestSupport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Kvarn::Testing;
using Kvarn::Platform::TKVDesktopRecorder;
using Kvarn::Testing::TestSigningKey;
using Kvarn::Framework::TVeskUpdates;

namespace {

// The main form: counts the closes it is asked and accepts them or not.
class RecordedMainForm final : public QWidget {
public:
  int closesAsked = 0;
  bool accept = true;

protected:
  // A refused event makes QWidget::close return false and leaves the form open, which is how a
  // form can stop the program from ending.
  void closeEvent(QCloseEvent* event) override {
    ++closesAsked;
    event->setAccepted(accept);
  }
};

// The exact size matters: the test of the cap allows this many bytes, then one fewer.
const QByteArray kInstaller = QByteArray("paquet d’installation ARN 5.2\n").repeated(200);

// Each test gets its own data folder, signing key, server and main form. SetUp leaves everything
// ready for a successful update, and a test then changes the one thing it is about.
class InstallerUpdate : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(data.isValid());
    // On Linux, Qt's standard data folder follows this variable, so the downloads land in the
    // temporary folder and not in the user's own. It has to be set before an update looks the
    // folder up.
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
    settings.Set(QStringLiteral("WEB_CA_CERTIFICATES_FILE"), LoopbackCertificate().pemFile);
    settings.Set(QStringLiteral("InstallerSigningKeys"), QString::fromUtf8(maker.PublicPem()));
    // The desktop is shared by the whole process. The recorder takes its place, so an opened
    // installer is only noted, and the former one is kept for TearDown.
    previousDesktop = Kvarn::Platform::SetDesktop(desktop);
    // Fills mainForm, which the tests use without checking for null.
    ui.CreateForm(mainForm);
    Serve(kInstaller, maker.Sign(kInstaller));
  }
  void TearDown() override {
    Kvarn::Platform::SetDesktop(previousDesktop);
    qunsetenv("XDG_DATA_HOME");
  }

  // The server's answers: the installer under any name, its signature
  // beside it (".sig" at the end of the path, before any query).
  void Serve(QByteArray installer, QByteArray signature, int delayMs = 0) {
    // The handler runs long after Serve has returned, so it owns its copies of both contents.
    server.handler = [installer = std::move(installer), signature = std::move(signature),
                      delayMs](const TestRequest& request) {
      // The query is cut off before the suffix is tested: "/setup.deb.sig?x=1" must still be
      // recognized as the signature.
      const QByteArray path = request.target.split('?').constFirst();
      // A null signature means 404, while an empty one is sent as a 200 with no content; the
      // refusals need both cases. The installer follows the same rule.
      if (path.endsWith(".sig"))
        return signature.isNull() ? TestReply{"404 Not Found", {}, {}} : TestReply{"200 OK", {}, signature};
      if (installer.isNull()) return TestReply{"404 Not Found", {}, {}};
      TestReply reply{"200 OK", {}, installer};
      // Only the installer is delayed; the signature is answered at once.
      reply.delayMs = delayMs;
      return reply;
    };
  }
  QString Folder() const { return data.filePath(QStringLiteral("Velor-Maudin/ARN/Installation")); }
  QString Downloaded(const QString& name) const { return Folder() + u'/' + name; }
  // The files of the download folder.
  QStringList Files() const { return QDir(Folder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
  QStringList Targets() const {
    QStringList targets;
    for (const TestRequest& request : server.requests) targets << QString::fromUtf8(request.target);
    return targets;
  }
  // A file that cannot be opened also reads as empty, so whether it exists is checked through
  // Files().
  static QByteArray Content(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Exactly one call, so an installer opened twice, or something else opened beside it, fails as
  // well.
  bool Opened(const QString& path) const {
    return desktop->Calls().size() == 1 && desktop->Calls()[0].url == QUrl::fromLocalFile(path);
  }

  QTemporaryDir data;
  SettingsScope settings;
  TestSigningKey maker;
  TestServer server{TestServer::Mode::Tls};
  std::shared_ptr<TKVDesktopRecorder> desktop = std::make_shared<TKVDesktopRecorder>();
  std::shared_ptr<Kvarn::Platform::IKVDesktop> previousDesktop;
  Kvarn::TKVUiApplication ui;
  // Set by CreateForm in SetUp; the fixture does not delete it.
  RecordedMainForm* mainForm = nullptr;
};

}  // namespace

TEST_F(InstallerUpdate, ASignedInstallerIsOpenedAndTheProgramAskedToEnd) {
  TVeskUpdates().DoUpdate(server.Url(QStringLiteral("/versions/setup-5.2.deb")));

  // The order counts: the installer is fetched first, and its signature only afterwards.
  EXPECT_EQ(Targets(), QStringList({QStringLiteral("/versions/setup-5.2.deb"),
                                    QStringLiteral("/versions/setup-5.2.deb.sig")}));
  const QString installer = Downloaded(QStringLiteral("setup-5.2.deb"));
  EXPECT_EQ(Content(installer), kInstaller);
  // The signature leaves no file of its own in the folder, and neither does the download in
  // progress.
  EXPECT_EQ(Files(), QStringList{QStringLiteral("setup-5.2.deb")});
  EXPECT_TRUE(Opened(installer));
  EXPECT_EQ(mainForm->closesAsked, 1);
  EXPECT_FALSE(mainForm->isVisible());
  // The program's own downloads are the user's alone.
  EXPECT_EQ(QFile::permissions(Folder()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                           QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther),
            QFileDevice::Permissions());
}

TEST_F(InstallerUpdate, RefusalsOpenNothingAndKeepTheProgramRunning) {
  // A second genuine key: its signature is well formed and fits the file, and is refused only
  // because this key is not in the settings.
  const TestSigningKey other;
  struct Case {
    const char* what;
    QString url;
    QByteArray installer;  // null: 404
    QByteArray signature;  // null: 404
    int delayMs;
    QStringList targets;   // the requests the server saw
    // True whenever the installer arrived whole. A bad signature does not remove the file; it only
    // keeps it from being opened.
    bool downloaded;       // "setup.deb" is in the folder afterwards
  };
  const QString url = server.Url(QStringLiteral("/setup.deb"));
  // The requests show how far an update got: both when the signature was what failed, the file
  // alone when the download failed, and none when the address was refused beforehand.
  const QStringList both{QStringLiteral("/setup.deb"), QStringLiteral("/setup.deb.sig")};
  const QStringList fileOnly{QStringLiteral("/setup.deb")};
  const QString http = QStringLiteral("http://") + server.Host() + QStringLiteral("/setup.deb");
  const Case cases[] = {
      {"unsigned: an empty signature", url, kInstaller, "", 0, both, true},
      {"signed by another key", url, kInstaller, other.Sign(kInstaller), 0, both, true},
      {"file changed after signing", url, kInstaller + "x", maker.Sign(kInstaller), 0, both, true},
      {"404 for the file", url, QByteArray(), maker.Sign(kInstaller), 0, fileOnly, false},
      {"404 for the signature", url, kInstaller, QByteArray(), 0, both, true},
      {"slower than the timeout", url, kInstaller, maker.Sign(kInstaller), 3000, fileOnly, false},
      {"http", http, kInstaller, maker.Sign(kInstaller), 0, {}, false},
      {"empty address", QString(), kInstaller, maker.Sign(kInstaller), 0, {}, false},
      {"no \"/\": the whole text is the name, and it is no address", QStringLiteral("setup.deb"), kInstaller,
       maker.Sign(kInstaller), 0, {}, false},
      {"name \"..\"", server.Url(QStringLiteral("/versions/..")), kInstaller, maker.Sign(kInstaller), 0, {}, false},
      {"name \".\"", server.Url(QStringLiteral("/versions/.")), kInstaller, maker.Sign(kInstaller), 0, {}, false},
      {"address ending with \"/\"", server.Url(QStringLiteral("/versions/")), kInstaller, maker.Sign(kInstaller), 0,
       {}, false},
  };
  // Well under the 3000 ms delay of the slow row, so that row ends by the timeout and not by an
  // answer.
  settings.Set(QStringLiteral("InstallerDownloadTimeoutMs"), QStringLiteral("500"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Otherwise the setup.deb left by one row would count as downloaded in the next.
    QDir(Folder()).removeRecursively();
    server.requests.clear();
    Serve(c.installer, c.signature, c.delayMs);
    // A refusal is not an exception for the caller: DoUpdate simply returns.
    EXPECT_NO_THROW(TVeskUpdates().DoUpdate(c.url));
    EXPECT_EQ(Targets(), c.targets);
    EXPECT_EQ(Files(), c.downloaded ? QStringList{QStringLiteral("setup.deb")} : QStringList());
    if (c.downloaded) {
      EXPECT_EQ(Content(Downloaded(QStringLiteral("setup.deb"))), c.installer);
    }
    EXPECT_TRUE(desktop->Calls().empty());
    EXPECT_EQ(mainForm->closesAsked, 0);
    // No message window may be left open after a refusal.
    for (const QWidget* window : QApplication::topLevelWidgets()) EXPECT_FALSE(window->isVisible()) << window;
  }
}

TEST_F(InstallerUpdate, AnswerLargerThanTheCapLeavesNoFile) {
  // The constructor's argument is the largest size accepted, in bytes. One byte too few refuses
  // the installer, and the signature is then not even requested; a cap of exactly its size lets it
  // through.
  TVeskUpdates(kInstaller.size() - 1).DoUpdate(server.Url(QStringLiteral("/setup.deb")));
  EXPECT_EQ(Targets(), QStringList{QStringLiteral("/setup.deb")});
  EXPECT_TRUE(Files().isEmpty());
  EXPECT_TRUE(desktop->Calls().empty());

  server.requests.clear();
  TVeskUpdates(kInstaller.size()).DoUpdate(server.Url(QStringLiteral("/setup.deb")));
  EXPECT_TRUE(Opened(Downloaded(QStringLiteral("setup.deb"))));
}

TEST_F(InstallerUpdate, TheNameIsAllAfterTheLastSlashAndTheSignatureKeepsTheQuery) {
  Serve(kInstaller, maker.Sign(kInstaller));
  TVeskUpdates().DoUpdate(server.Url(QStringLiteral("/setup.deb?x=1")));
  // ".sig" goes at the end of the path and before the query: "/setup.deb?x=1" gives
  // "/setup.deb.sig?x=1".
  EXPECT_EQ(Targets(), QStringList({QStringLiteral("/setup.deb?x=1"), QStringLiteral("/setup.deb.sig?x=1")}));
  // The local name does keep the query, as it is everything after the last slash.
  EXPECT_TRUE(Opened(Downloaded(QStringLiteral("setup.deb?x=1"))));
  EXPECT_EQ(Kvarn::Framework::InstallerFileName(QStringLiteral("setup.deb")), QStringLiteral("setup.deb"));
}

TEST_F(InstallerUpdate, AnEarlierDownloadOfThatNameIsNeverTakenForTheNewOne) {
  // A signed installer of an earlier update is still there.
  const QByteArray earlier = "ancien installateur";
  ASSERT_TRUE(QDir().mkpath(Folder()));
  QFile file(Downloaded(QStringLiteral("setup.deb")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(earlier);
  // Closing writes out the buffered text, so the update finds the complete file on disk.
  file.close();

  // This download fails: the earlier file is neither opened nor touched.
  Serve(QByteArray(), maker.Sign(earlier));
  // The signature served here fits the earlier file, so an update that checked whatever lies in
  // the folder after a failed download would accept it. The failure of the download itself has to
  // stop it.
  TVeskUpdates().DoUpdate(server.Url(QStringLiteral("/setup.deb")));
  EXPECT_TRUE(desktop->Calls().empty());
  EXPECT_EQ(Content(Downloaded(QStringLiteral("setup.deb"))), earlier);
  EXPECT_EQ(Files(), QStringList{QStringLiteral("setup.deb")});

  // This one succeeds: the new installer replaces it.
  Serve(kInstaller, maker.Sign(kInstaller));
  TVeskUpdates().DoUpdate(server.Url(QStringLiteral("/setup.deb")));
  EXPECT_EQ(Content(Downloaded(QStringLiteral("setup.deb"))), kInstaller);
  EXPECT_TRUE(Opened(Downloaded(QStringLiteral("setup.deb"))));
}

TEST_F(InstallerUpdate, WithoutAPinnedKeyNothingIsOpened) {
  settings.Set(QStringLiteral("InstallerSigningKeys"), QString());
  // The server still offers the matching pair from SetUp, so the changed setting is the only
  // reason to refuse.
  TVeskUpdates().DoUpdate(server.Url(QStringLiteral("/setup.deb")));
  EXPECT_TRUE(desktop->Calls().empty());
  EXPECT_EQ(mainForm->closesAsked, 0);
}

TEST_F(InstallerUpdate, AMainFormThatRefusesToCloseKeepsTheProgramRunning) {
  mainForm->accept = false;
  TVeskUpdates().DoUpdate(server.Url(QStringLiteral("/setup.deb")));
  // The installer is opened before the form is asked to close, so a refusal does not undo the
  // opening.
  EXPECT_TRUE(Opened(Downloaded(QStringLiteral("setup.deb"))));
  EXPECT_EQ(mainForm->closesAsked, 1);
  // Terminate reports the refusal by returning false, and it asks the form anew each time, hence
  // the second close counted below.
  EXPECT_FALSE(ui.Terminate());
  EXPECT_EQ(mainForm->closesAsked, 2);

  // The message loop was not told to end.
  QEventLoop loop;
  // The timer ends the loop with a value of the test's own. Any other result would mean that
  // something else had ended it.
  QTimer::singleShot(0, &loop, [&loop] { loop.exit(7); });
  EXPECT_EQ(loop.exec(), 7);
}
