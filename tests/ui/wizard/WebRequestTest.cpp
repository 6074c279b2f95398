// The web-request runner of the forms: the form disabled while a request is
// out, the progress window after a moment, its "Annuler", and what a cancel,
// a failure and a second request give.
#include "ARNHttpClient.h"
#include "ARNWebRequest.h"
#include "WebTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace Kvarn::inline Ui {
namespace {

using Runner = TKVWebRequestRunner;
using Testing::SettingsScope;
using Testing::TestReply;
using Testing::TestRequest;
using Testing::TestServer;

// Gives each test its own shown form and a TLS server whose answer comes after 8000 ms. Both
// timeouts are 20000 ms, above that delay, so a slow request ends by a cancel or by the late
// answer and not by a timeout.
class WebRequest : public ::testing::Test {
protected:
  WebRequest()
      : settings({{QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("20000")},
                  {QStringLiteral("WEB_IDLE_TIMEOUT_MS"), QStringLiteral("20000")},
                  {QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile}}),
        server(TestServer::Mode::Tls) {
    form.resize(400, 300);
    form.show();
    // Answers long after any test would wait for it.
    server.handler = [](const TestRequest&) { return TestReply{"200 OK", {}, "tard", 8000}; };
  }
  void SlowGet() { TKVHTTPClient().Get(QUrl(server.Url(QStringLiteral("/lent")))); }

  // Declared before the server, so the settings are in place when it is built and outlive it on
  // destruction.
  SettingsScope settings;
  TestServer server;
  QWidget form;
};

TEST_F(WebRequest, AQuickRequestShowsNoWindow) {
  bool disabled = false;
  // The lambda looks at the form from inside Run, since the disabled state exists only while the
  // work is running.
  EXPECT_EQ(Runner::Run(form, [&] { disabled = !form.isEnabled() && Runner::Busy(); }), Runner::TResult::Done);
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(form.isEnabled());
  EXPECT_FALSE(Runner::Busy());
  EXPECT_EQ(Runner::Progress(), nullptr);
}

TEST_F(WebRequest, TheWindowOpensAfterAMomentAndAnnulerStopsTheRequest) {
  struct Seen {
    bool shown = false, modal = false, formDisabled = false;
    QString text, button;
    // Starts at Done, so that the check for Refused fails if the timer below never finds a window.
    Runner::TResult second = Runner::TResult::Done;
  } seen;
  // Armed before Run, because Run returns only once the request is over; the timer fires from the
  // event handling inside that wait. The extra 300 ms leave the window time to open, and the sum
  // has to stay under the server's 8000 ms.
  QTimer::singleShot(Runner::kProgressDelayMs + 300, [&] {
    TKVWebRequestProgress* progress = Runner::Progress();
    if (!progress) return;
    // Copied into seen while the window exists: after Run, Progress() is null.
    seen.shown = progress->isVisible();
    seen.modal = QApplication::activeModalWidget() == progress;
    seen.formDisabled = !form.isEnabled();
    seen.text = progress->TextLabel()->text();
    seen.button = progress->CancelButton()->text();
    // No second request while one is out.
    seen.second = Runner::Run(form, [] { ADD_FAILURE() << "a second request ran"; });
    QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
  });
  bool reachedTheEnd = false;
  EXPECT_EQ(Runner::Run(form,
                        [&] {
                          SlowGet();
                          reachedTheEnd = true;
                        }),
            Runner::TResult::Cancelled);
  EXPECT_FALSE(reachedTheEnd);
  EXPECT_TRUE(seen.shown);
  EXPECT_TRUE(seen.modal);
  EXPECT_TRUE(seen.formDisabled);
  EXPECT_EQ(seen.text, QStringLiteral("Vérification en cours..."));
  EXPECT_EQ(seen.button, QStringLiteral("Annuler"));
  EXPECT_EQ(seen.second, Runner::TResult::Refused);
  EXPECT_TRUE(form.isEnabled());
  EXPECT_EQ(Runner::Progress(), nullptr);
  EXPECT_FALSE(Runner::Busy());
}

TEST_F(WebRequest, EscapeCancelsAndASwallowedCancelStaysACancel) {
  QTimer::singleShot(Runner::kProgressDelayMs + 300, [&] {
    if (TKVWebRequestProgress* progress = Runner::Progress()) QTest::keyClick(progress, Qt::Key_Escape);
  });
  bool failed = false;
  EXPECT_EQ(Runner::Run(form,
                        [&] {
                          // The handler eats the exception and the lambda returns normally, so Run
                          // can't learn of the cancel from an exception reaching it. It still has
                          // to answer Cancelled and not Done.
                          try {
                            SlowGet();
                          } catch (const std::exception&) {
                            failed = true;  // a lookup that takes every exception for a failure
                          }
                        }),
            Runner::TResult::Cancelled);
  EXPECT_TRUE(failed);
}

TEST_F(WebRequest, AFailureGoesOnWithTheFormEnabledAgain) {
  // An exception that is no cancel leaves Run with its own type, after the form and the busy state
  // have been put back.
  EXPECT_THROW(Runner::Run(form, [] { throw std::runtime_error("panne"); }), std::runtime_error);
  EXPECT_TRUE(form.isEnabled());
  EXPECT_FALSE(Runner::Busy());
  // A form disabled before stays disabled.
  form.setEnabled(false);
  // Run has to restore the state it found; enabling the form unconditionally would pass the checks
  // above and fail here.
  EXPECT_EQ(Runner::Run(form, [] {}), Runner::TResult::Done);
  EXPECT_FALSE(form.isEnabled());
}

}  // namespace
}  // namespace Kvarn::Ui
