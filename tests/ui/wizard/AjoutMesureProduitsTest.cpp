// The measure wizard's product-lookup pages over the shipped reference data,
// their lookups answered by an HTTPS server of the test on 127.0.0.1: where
// each answer leads, what the pages show, and that nothing typed is lost.
#include "ARNAjoutMesure.h"
#include "ARNBatimentPage.h"
#include "ARNCataloguePage.h"
#include "ARNDLCDatePage.h"
#include "ARNDLCModelePage.h"
#include "ARNESModelePage.h"
#include "ARNSommairePage.h"
#include "ARNProduitWiz.h"
#include "ARNWebRequest.h"
#include "KVDesktop.h"
#include "KVDateEdit.h"
#include "MainWindowTestSupport.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "ModalDriver.h"
#include "RecordedHelp.h"
#include "WebTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using Testing::TestReply;
using Testing::TestRequest;
using Testing::TestServer;
using W = TfrmAjoutMesure;

// Click compares these captions letter for letter with the button texts, and two of them are also
// compared with the name of the current category. They must therefore match the reference data
// exactly, accents included.
const QString kFamilleEclairage = QStringLiteral("Éclairage");
const QString kFamilleDLC = QStringLiteral("Luminaires DEL homologués DLC");
const QString kFamilleCVC = QStringLiteral("Chauffage, ventilation et climatisation");
const QString kFamilleES = QStringLiteral("Thermopompes homologuées ENERGY STAR");

// A lighting answer about `code`, of that category and classification.
QByteArray AnswerDLC(const QString& code, const char* category, const char* classification, const char* more = "",
                     const char* history = "[]") {
  // The five strings go in through one call of arg, so a percent sign inside one of them is not
  // taken for a later placeholder. `more` lands right behind the last member of "result" and has
  // to be empty or start with a comma; `history` has to be a whole JSON array.
  return QStringLiteral(R"({"status": {"return": "success", "product": "%1"},
    "result": {"Category": "%2", "Classification": "%3", "Reported Light Output": 4200,
               "Manufacturer": "Lumenord", "Brand Name": "Nordlite", "Model Number": "NL-120"%4},
    "versionHistory": %5})")
      .arg(code, QString::fromLatin1(category), QString::fromLatin1(classification), QString::fromLatin1(more),
           QString::fromLatin1(history))
      .toUtf8();
}

// A list of one model, with its capacities written as strings. `cold` goes between quotes as it
// stands, so HeatPump("NO") ends in "cold_climate": "NO"}].
QByteArray HeatPump(const char* cold) {
  return QByteArray(R"([{"model_number": "OU-36", "outdoor_unit_brand_name": "Frimatic",)") +
         R"( "cooling_capacity_btu_h": "36000", "heating_capacity_at_47_f_btu_h": "38000", "cold_climate": ")" + cold +
         "\"}]";
}

// Where the lookups go.
enum class Service { Server, NoConnection, ClosedPort, Untrusted };

// Answers the wizard's lookups from three tables that a test fills before it opens the wizard. A
// test calls Open first, since it makes the window and the settings that Use then changes; Run
// shows the wizard and drives it from within its own modal loop.
class LookupPages : public Kvarn::Testing::MainWindowTest {
protected:
  LookupPages() : server(TestServer::Mode::Tls) {
    // The handler reads the tables when a request comes in, so a test can put another reply under
    // the same key between two runs without touching the server.
    server.handler = [this](const TestRequest& r) { return Answer(r); };
    // Dates are written under the users' regional settings.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::Canada));
  }
  // Undone in the reverse order of the setup: the settings scope was opened after the window and
  // goes before the base class takes its part down, and the locale set by the constructor is put
  // back last.
  void TearDown() override {
    webSettings.reset();
    MainWindowTest::TearDown();
    QLocale::setDefault(savedLocale);
  }

  // The window with a new project of one building `exemple`.
  void Open(Exemple exemple = Exemple::B1) {
    // Each run ends on the close question.
    MakeWindow(QStringLiteral("yes\n").repeated(40));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->FileCommands().NewProject();
    Caracteriser(window->Project()->Sites().Items(0), exemple);
    // Filling in the building is part of the setup, so the project is marked unmodified again
    // before the test begins.
    window->Project()->ClearModified();
    // After the application object, which gives the settings its own source.
    webSettings.emplace(QHash<QString, QString>{
        {QStringLiteral("DLC_LOOKUP_HOST"), server.Host()},
        {QStringLiteral("ENERGYSTAR_LOOKUP_HOST"), server.Host()},
        {QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile},
        {QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("5000")}});
  }
  // Sets the connection, both hosts and the certificate file on each call, so a case inherits
  // nothing from the one before it in a loop. It needs webSettings and so comes after Open.
  void Use(Service service) {
    // Without a connection the hosts still point at the running server: the flag alone makes the
    // difference.
    environment.connected = service != Service::NoConnection;
    QString host = server.Host();
    if (service == Service::ClosedPort) host = QStringLiteral("127.0.0.1:%1").arg(Testing::ClosedPort());
    webSettings->Set(QStringLiteral("DLC_LOOKUP_HOST"), host);
    webSettings->Set(QStringLiteral("ENERGYSTAR_LOOKUP_HOST"), host);
    // For Untrusted the host stays that of the running server and the test's own certificate is
    // simply not given, so the refusal comes from the certificate check and not from the address.
    webSettings->Set(QStringLiteral("WEB_CA_CERTIFICATES_FILE"),
                     service == Service::Untrusted ? QString() : Testing::LoopbackCertificate().pemFile);
  }

  // The path chooses the table and the query gives the key. A lighting code that no test has
  // entered gets a 404 with an empty JSON object, while an unknown heat pump identifier gets a
  // default-constructed reply, which is also what the `{}` entries of the case tables stand for.
  TestReply Answer(const TestRequest& r) {
    const QUrl url(QString::fromLatin1(r.target));
    const QUrlQuery query(url);
    if (url.path() == u"/tools/ssldetailedlookup")
      return lighting.value(query.queryItemValue(QStringLiteral("product"), QUrl::FullyDecoded),
                            {"404 Not Found", {}, "{}"});
    const QString id = query.queryItemValue(QStringLiteral("pd_id"));
    if (url.path() == u"/resource/3m3x-a2hy.json") return dataset1.value(id);
    if (url.path() == u"/resource/akti-mt5s.json") return dataset2.value(id);
    return {"404 Not Found", {}, "{}"};
  }
  // Compares the start of the target, since the target carries the query behind the path:
  // "/resource/akti-mt5s.json" also counts "/resource/akti-mt5s.json?pd_id=2417789". The count
  // runs since server.requests was last cleared.
  int Asked(const char* path) const {
    return static_cast<int>(std::count_if(server.requests.begin(), server.requests.end(),
                                          [&](const TestRequest& r) { return r.target.startsWith(path); }));
  }

  TfrmAjoutMesure& Wizard() const { return window->AjoutMesure(); }
  // Afficher on the open project; `act` runs on the wizard once shown and
  // leaves it closed.
  void Run(const std::function<void(TfrmAjoutMesure&)>& act) {
    TfrmAjoutMesure& w = Wizard();
    // Afficher does not return while the wizard is open, so the second function opens it and the
    // first one works on it from inside that wait.
    Kvarn::Testing::WithModal(
        [&](QWidget*) {
          act(w);
          // Reached after a failed ASSERT in `act` too, since that leaves only the lambda. Without
          // the reject the wizard would stay open and Afficher would not return.
          if (w.isVisible()) w.reject();
        },
        [&] {
          bool multiple = false;
          return w.Afficher(*window->Project(), multiple);
        });
  }
  // Until the one-shot timer has rebuilt the catalogue.
  static void Settle() { Kvarn::Testing::WaitForModalTimer("Timer1"); }
  static void Click(TfrmAjoutMesure& w, const QString& caption) {
    for (QAbstractButton* b : w.CataloguePage()->CatalogueButtons())
      if (b->text() == caption) {
        // The loop must not go on after the click: once Settle has waited for the catalogue to be
        // rebuilt, the buttons gathered above may no longer exist.
        b->click();
        Settle();
        return;
      }
    ADD_FAILURE() << "no catalogue button " << caption.toStdString();
  }
  // Returns whether the action was enabled and triggered, not whether the page changed: a
  // cancelled lookup gives true and stays on the code page. A false leaves the wizard as it was,
  // which is how the tests check that a page blocks the way forward.
  static bool Next(TfrmAjoutMesure& w) {
    // The enabled state is brought up to date by hand, so that it reflects what was typed just
    // before and does not depend on when the wizard would next refresh it.
    w.UpdateActions();
    const bool enabled = w.ActMoveNext()->isEnabled();
    if (enabled) w.ActMoveNext()->trigger();
    return enabled;
  }
  // Unlike in Next, a disabled action is a failure here, since the tests go back only from pages
  // that must allow it.
  static void Previous(TfrmAjoutMesure& w) {
    w.UpdateActions();
    ASSERT_TRUE(w.ActMovePrevious()->isEnabled());
    w.ActMovePrevious()->trigger();
  }
  // Sends real key presses, so that the field's limits on input apply as they do for a user;
  // setText would pass by a validator. Selecting the old text first makes the first key replace
  // it.
  static void Type(QLineEdit* edit, const QString& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  static QString Text(const TfrmAjoutMesure& w, const char* label) {
    const auto* l = w.findChild<QLabel*>(QString::fromLatin1(label));
    // isHidden tells a label hidden for itself from one that merely sits on a page not shown. A
    // label that does not exist reads the same as a hidden one.
    return l && !l->isHidden() ? l->text() : QStringLiteral("<caché>");
  }
  // With KVARN_UI_SNAPSHOT_DIR set, the wizard as it shows, for a look.
  static void Snapshot(TfrmAjoutMesure& w, const QString& name) {
    const QString dir = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
    if (!dir.isEmpty()) w.grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
  }

  // A default-constructed QLocale takes the default locale of that moment. Members are built
  // before the constructor's body runs, so this holds the locale from before the change to
  // Canadian French.
  QLocale savedLocale;
  Testing::EnvironmentScope environment;
  TestServer server;
  // Optional because the scope can open only once MakeWindow has run, and has to close before the
  // base class's TearDown.
  std::optional<Testing::SettingsScope> webSettings;
  // Replies by product code, as the decoded query gives it. The two tables below are keyed by
  // `pd_id`: dataset1 answers for 3m3x-a2hy and dataset2 for akti-mt5s.
  QHash<QString, TestReply> lighting;
  QHash<QString, TestReply> dataset1;
  QHash<QString, TestReply> dataset2;
};

// The full text as Boxes() records it, with the kind of box in front. The cause brings its own
// full stop, so "Le service est injoignable." is followed directly by the advice to choose by
// hand.
QString Box(const QString& cause) {
  return QStringLiteral("information: La recherche n’a pas pu être faite : ") + cause +
         QStringLiteral(" Choisissez la mesure dans la catégorie.");
}

TEST_F(LookupPages, EachLightingAnswerLeadsToItsPage) {
  Open();
  // This member alone separates "needs a date" from "found indoor": with it the wizard stops to
  // ask for the start date of the works, without it the same product goes straight to the input
  // page of measure 30.
  const char delisted[] = R"(, "Date Delisted": "2030-01-01")";
  // The page decides which of the other fields are read: result and cause on the failure page, the
  // cause alone on the way back to the catalogue, the measure on the input page, none on the date
  // page.
  struct Case {
    const char* name;
    Service service;
    TestReply reply;
    int page;
    QString result;  // the failure page's result
    QString cause;   // under the result, or in the box of the road back
    int mesure = 0;  // the input page's measure
  };
  const QString code = QStringLiteral("DLC-77");
  // Two kinds of failure are kept apart. An empty 503, a closed port, a refused certificate and a
  // timeout open the category for a choice by hand after a box. A connection known to be absent,
  // or a body that came but does not name an eligible product, leads to the failure page without a
  // box. So the 404 with a JSON body ends elsewhere than the 503 without one.
  const Case cases[] = {
      {"no connection", Service::NoConnection, {}, W::tsDLCWizard2Erreur, QStringLiteral("Non vérifié"),
       QStringLiteral("Aucune connexion internet.")},
      {"503 empty", Service::Server, {"503 Service Unavailable", {}, {}}, W::tsSelMesure, {},
       QStringLiteral("Le service a répondu par une erreur (HTTP 503).")},
      {"closed port", Service::ClosedPort, {}, W::tsSelMesure, {}, QStringLiteral("Le service est injoignable.")},
      {"untrusted certificate", Service::Untrusted, {}, W::tsSelMesure, {},
       QStringLiteral("La connexion sécurisée au service a été refusée : son certificat n’a pas pu être vérifié.")},
      {"slower than the timeout", Service::Server, {"200 OK", {}, "{}", 1500}, W::tsSelMesure, {},
       QStringLiteral("Le service n’a pas répondu dans le délai prévu.")},
      {"not JSON", Service::Server, {"200 OK", {}, "<html>maintenance</html>"}, W::tsDLCWizard2Erreur,
       QStringLiteral("Non valide"), QStringLiteral("La réponse du service est illisible.")},
      {"return not success", Service::Server,
       {"200 OK", {}, R"({"status": {"return": "error", "product": "DLC-77"}})"}, W::tsDLCWizard2Erreur,
       QStringLiteral("Non valide"), {}},
      {"404 with JSON", Service::Server, {"404 Not Found", {}, R"({"status": {"return": "not found"}})"},
       W::tsDLCWizard2Erreur, QStringLiteral("Non valide"), QStringLiteral("Le service a répondu par une erreur (HTTP 404).")},
      {"a kind outside the table", Service::Server,
       {"200 OK", {}, AnswerDLC(code, "Projecteur", "Standard")}, W::tsDLCWizard2Erreur,
       QStringLiteral("Non admissible"), {}},
      {"needs a date", Service::Server, {"200 OK", {}, AnswerDLC(code, "Indoor Luminaires", "Standard", delisted)},
       W::tsDLCWizard1Date, {}, {}},
      {"a kit that needs a date", Service::Server,
       {"200 OK", {}, AnswerDLC(code, "Linear Replacement Lamp", "Standard", delisted)}, W::tsDLCWizard1Date, {}, {}},
      {"found indoor", Service::Server, {"200 OK", {}, AnswerDLC(code, "Indoor Luminaires", "Standard")},
       W::tsEditMesureStd, {}, {}, 30},
      {"found outdoor", Service::Server, {"200 OK", {}, AnswerDLC(code, "Outdoor Luminaires", "Standard")},
       W::tsEditMesureStd, {}, {}, 25},
      // 29 is not among the measures of the filter of tariff G, which the building checks.
      {"found outdoor premium, not offered", Service::Server,
       {"200 OK", {}, AnswerDLC(code, "Outdoor Luminaires", "premium")}, W::tsDLCWizard2Erreur,
       QStringLiteral("Non admissible"), {}},
  };
  // The cases share one window and one project, so each has to set the service, the reply and the
  // timeout again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.service);
    lighting[code] = c.reply;
    // The delayed reply takes 1500 ms against a bound of 400 ms and is sure to be late. The other
    // cases keep 5000 ms, so that a slow machine does not turn them into timeouts.
    webSettings->Set(QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"),
                     c.reply.delayMs > 0 ? QStringLiteral("400") : QStringLiteral("5000"));
    // Boxes() goes on growing over the whole test; the count taken here lets mid() below pick out
    // the boxes of this case alone.
    const qsizetype boxesBefore = Boxes().size();
    Run([&](W& w) {
      // Noted before the lookup and compared after it: whatever the answer, the lookup must leave
      // the user's filter as it was.
      const bool filtreTarifG = w.CataloguePage()->FilterBox(3)->isChecked();
      Click(w, kFamilleEclairage);
      Click(w, kFamilleDLC);
      ASSERT_EQ(w.ActivePage(), W::tsDLCWizard1Modele);
      EXPECT_EQ(w.windowTitle(), QStringLiteral("Assistant - Récupération des données du DLC"));
      // Typed with blanks and in lower case on purpose. The reply is stored under "DLC-77", so a
      // request sent with the text as typed would find no entry and get the 404; the field must
      // show the cleaned code afterwards as well.
      Type(w.DLCModelePage()->CodeEdit(), QStringLiteral("  dlc-77 "));
      // True for the first case only, since `cases` decays to the address of its first element.
      // The code page looks the same in the others.
      if (&c == cases) Snapshot(w, QStringLiteral("dlc-code"));
      ASSERT_TRUE(Next(w));
      EXPECT_TRUE(w.isVisible());
      EXPECT_TRUE(w.isEnabled());
      EXPECT_EQ(w.ActivePage(), c.page);
      EXPECT_EQ(w.DLCModelePage()->CodeEdit()->text(), code);
      EXPECT_EQ(w.CataloguePage()->FilterBox(3)->isChecked(), filtreTarifG);
      EXPECT_EQ(w.LstSiteAAppliquer().size(), 1u);
      const QStringList boxes = Boxes().mid(boxesBefore);
      switch (c.page) {
        case W::tsDLCWizard2Erreur:
          Snapshot(w, QStringLiteral("dlc-erreur-") + QString::fromLatin1(c.name).replace(u' ', u'-'));
          EXPECT_EQ(Text(w, "lblDLCWizErrCodeDLC"), code);
          EXPECT_EQ(Text(w, "lblDLCWizErrResultat"), c.result);
          // A case without a cause expects the label to be hidden, not shown empty.
          EXPECT_EQ(Text(w, "lblDLCWizErrCause"), c.cause.isEmpty() ? QStringLiteral("<caché>") : c.cause);
          EXPECT_EQ(Text(w, "lblDLCWizErrDateDebut"), QStringLiteral("<caché>"));
          // The failure page has no way forward; the user can only go back and change the code.
          EXPECT_FALSE(Next(w));
          EXPECT_TRUE(boxes.isEmpty());
          // Back to the code, as typed.
          Previous(w);
          EXPECT_EQ(w.ActivePage(), W::tsDLCWizard1Modele);
          EXPECT_EQ(w.DLCModelePage()->CodeEdit()->text(), code);
          break;
        case W::tsSelMesure:
          // The family opened for a choice by hand, after the cause.
          EXPECT_EQ(boxes, QStringList{Box(c.cause)});
          // The return to the catalogue is complete only when the timer has rebuilt it, so the
          // buttons are counted after this wait.
          Settle();
          // The case name becomes part of the file name: "503 empty" gives
          // dlc-retour-503-empty.png.
          Snapshot(w, QStringLiteral("dlc-retour-") + QString::fromLatin1(c.name).replace(u' ', u'-'));
          {
            // The family's three measures offered here, the lone last one as wide as the first.
            const QList<QAbstractButton*> buttons = w.CataloguePage()->CatalogueButtons();
            ASSERT_EQ(buttons.size(), 3);
            EXPECT_EQ(buttons.last()->parentWidget()->width(), buttons.first()->parentWidget()->width());
          }
          ASSERT_NE(w.CurrentCategory(), nullptr);
          EXPECT_EQ(w.CurrentCategory()->Nom(), kFamilleDLC);
          // The lookup object is kept here and marked as down, so a measure chosen by hand still
          // knows that the service did not answer. The heat pump path differs: there ESWiz() is
          // null after the same return.
          EXPECT_NE(w.DLCWiz(), nullptr);
          EXPECT_TRUE(w.DLCWiz()->GetDLCDown());
          break;
        case W::tsDLCWizard1Date:
          EXPECT_EQ(Text(w, "lblDLCWiz2CodeDLC"), code);
          EXPECT_TRUE(w.DLCDatePage()->DateEdit()->text().isEmpty());
          // The date starts empty and is required, so the wizard cannot go on without it.
          EXPECT_FALSE(Next(w));
          EXPECT_TRUE(boxes.isEmpty());
          break;
        case W::tsEditMesureStd: {
          Snapshot(w, QStringLiteral("dlc-saisie-%1").arg(c.mesure));
          const TKVARNMesureImplantee* m = w.MesureImplantee();
          ASSERT_NE(m, nullptr);
          EXPECT_EQ(m->MesureInfo()->ID(), c.mesure);
          EXPECT_EQ(m->WizUsed(), TKVARNWizard::DLC_SolidState);
          EXPECT_EQ(m->WizDLCRepFabricant(), QStringLiteral("Lumenord"));
          // The light output fills X: the flux itself (X6) or its class (X25).
          if (m->MesureInfo()->X().TypeSaisiCODE == TKVARNTypeSaisiX::TKVType(6)) {
            // 4200 is the "Reported Light Output" that AnswerDLC writes into its replies.
            EXPECT_EQ(m->ValeurX(), 4200);
          } else {
            EXPECT_GT(m->ValeurXID(), 0);
          }
          EXPECT_TRUE(boxes.isEmpty());
          break;
        }
      }
    });
  }
}

// The confirmation of the measure found: no step shows it, so the user's
// acceptance stays; built all the same, its rules hold when it is shown.
TEST_F(LookupPages, TheConfirmationPageIsBuiltButNeverShown) {
  Open();
  const QString code = QStringLiteral("OK-1");
  lighting[code] = {"200 OK", {}, AnswerDLC(code, "Indoor Luminaires", "Standard")};
  Run([&](W& w) {
    Click(w, kFamilleEclairage);
    Click(w, kFamilleDLC);
    // Checked before the lookup and again after it, so that a product found does not bring the
    // page into the steps either.
    EXPECT_FALSE(w.TabVisible(W::tsDLCWizard2Detail));
    Type(w.DLCModelePage()->CodeEdit(), code);
    ASSERT_TRUE(Next(w));
    ASSERT_EQ(w.ActivePage(), W::tsEditMesureStd);
    EXPECT_FALSE(w.TabVisible(W::tsDLCWizard2Detail));
    // The user is never asked, so the acceptance has to hold without a click on the confirmation
    // page.
    EXPECT_TRUE(w.MesureImplantee()->WizDLCMesureSuggereeAcceptee());

    // Forces the page open, as no step leads to it. From here on its own rules are tested: an
    // answer is required, and a "non" needs a reason.
    w.ActivatePage(W::tsDLCWizard2Detail);
    auto* oui = w.findChild<QCheckBox*>(QStringLiteral("chkDLCWizAccepteOui"));
    auto* non = w.findChild<QCheckBox*>(QStringLiteral("chkDLCWizAccepteNon"));
    auto* note = w.findChild<QPlainTextEdit*>(QStringLiteral("memDLCWizJustificatif"));
    auto* groupe = w.findChild<QWidget*>(QStringLiteral("lgDLCWizJustificatif"));
    ASSERT_TRUE(oui && non && note && groupe);
    EXPECT_EQ(Text(w, "lblDLCWizDetailMesure"), QStringLiteral("Luminaire DEL intérieur homologué DLC"));
    EXPECT_EQ(Text(w, "lblDLCWizDetailFabricant"), QStringLiteral("Lumenord"));
    w.UpdateActions();
    // Neither box is ticked yet, so there is no answer to go on with.
    EXPECT_FALSE(w.ActMoveNext()->isEnabled());
    oui->click();
    w.UpdateActions();
    EXPECT_TRUE(w.ActMoveNext()->isEnabled());
    EXPECT_TRUE(groupe->isHidden());
    // Ticking one box unticks the other, and the field for the reason shows only with "non".
    non->click();
    EXPECT_FALSE(oui->isChecked());
    EXPECT_FALSE(groupe->isHidden());
    w.UpdateActions();
    // "Non" with an empty reason blocks the way; the text set below opens it.
    EXPECT_FALSE(w.ActMoveNext()->isEnabled());
    note->setPlainText(QStringLiteral("Usage extérieur sous abri."));
    w.UpdateActions();
    EXPECT_TRUE(w.ActMoveNext()->isEnabled());
    Snapshot(w, QStringLiteral("dlc-confirmation"));
    // Going back skips the input page and lands on the code. It also empties the reason, so that
    // it cannot carry over to the next product.
    Previous(w);
    EXPECT_EQ(w.ActivePage(), W::tsDLCWizard1Modele);
    EXPECT_TRUE(note->toPlainText().isEmpty());
  });
}

// A suggested measure named with "&": the label, without a buddy, shows the
// name as it is.
TEST_F(LookupPages, AnAmpersandOfTheSuggestedMeasureShowsOnce) {
  Open();
  // Measure 30 is the one suggested for a "Standard" indoor luminaire, so the reply below leads to
  // the renamed measure.
  TKVARNMesureInfo* mesure = AppARN()->ListeFamilleMesure().FindMesureByID(30);
  ASSERT_NE(mesure, nullptr);
  const QString name = mesure->Nom();
  // The measure belongs to the application's reference data, not to this test's project. The guard
  // is set before the name changes and puts it back even when an ASSERT ends the test early.
  const auto restore = qScopeGuard([&] { mesure->SetNom(name); });
  mesure->SetNom(QStringLiteral("Luminaire DEL intérieur & extérieur"));
  const QString code = QStringLiteral("OK-1");
  lighting[code] = {"200 OK", {}, AnswerDLC(code, "Indoor Luminaires", "Standard")};
  Run([&](W& w) {
    Click(w, kFamilleEclairage);
    Click(w, kFamilleDLC);
    Type(w.DLCModelePage()->CodeEdit(), code);
    ASSERT_TRUE(Next(w));
    ASSERT_EQ(w.ActivePage(), W::tsEditMesureStd);
    w.ActivatePage(W::tsDLCWizard2Detail);
    const auto* label = w.findChild<QLabel*>(QStringLiteral("lblDLCWizDetailMesure"));
    ASSERT_NE(label, nullptr);
    // QLabel reads "&" as a shortcut mark only when it has a buddy. Without one, a text with the
    // sign doubled would show both, so the name must be passed on unchanged.
    EXPECT_EQ(label->buddy(), nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Luminaire DEL intérieur & extérieur"));
  });
}

TEST_F(LookupPages, HelpOpensTheTopicsOfTheLookupPages) {
  Open();
  Kvarn::Testing::TRecordedHelp help;
  // The expected address comes from opening the topic directly through the same recorder, so the
  // test fixes topic numbers and not the form of the addresses.
  const auto urlOf = [&](int topic) { return help.Opened([topic] { AppARN()->ShowHelp(topic); }); };
  // An object without a "success" status ends on the failure page, and so does an identifier that
  // both datasets answer with an empty list. The help of those two pages can then be reached.
  lighting[QStringLiteral("X-1")] = {"200 OK", {}, "{}"};
  dataset1[QStringLiteral("1234567")] = {"200 OK", {}, "[]"};
  dataset2[QStringLiteral("1234567")] = {"200 OK", {}, "[]"};
  Run([&](W& w) {
    const auto opened = [&](const std::function<void()>& act) { return help.Opened(act); };
    const auto button = [&](const char* name) {
      // Gives back a function instead of clicking at once, since help.Opened has to run the click
      // itself to catch what it opens.
      return [&w, name] { w.findChild<QToolButton*>(QString::fromLatin1(name))->click(); };
    };
    const auto f1 = [&](QWidget* widget) {
      return [widget] {
        // F1 is answered for the field that has the focus, so the focus is set before the key.
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_F1);
      };
    };
    Click(w, kFamilleEclairage);
    Click(w, kFamilleDLC);
    EXPECT_EQ(opened(button("btnAideDLCWizCodeDLC")), urlOf(11022));
    EXPECT_EQ(opened(f1(w.DLCModelePage()->CodeEdit())), urlOf(11022));
    // The wizard's own help button has a topic apart from that of the field: 11622 here against
    // 11022.
    EXPECT_EQ(opened([&] { w.btnHelpClick(); }), urlOf(11622));
    Type(w.DLCModelePage()->CodeEdit(), QStringLiteral("X-1"));
    ASSERT_TRUE(Next(w));
    ASSERT_EQ(w.ActivePage(), W::tsDLCWizard2Erreur);
    EXPECT_EQ(opened(button("btnAideDLCWizErreur")), urlOf(11244));
    // Back to the code, to the catalogue, to its top.
    Previous(w);
    Previous(w);
    Previous(w);
    // Previous does not wait for the catalogue, and Click looks for its button at once, so the
    // rebuild is awaited here.
    Settle();
    Click(w, kFamilleCVC);
    Click(w, kFamilleES);
    EXPECT_EQ(opened(button("btnAideWizESUniqueID")), urlOf(11945));
    // On this page the button, the F1 key and the wizard's help lead to three different topics,
    // whereas the button and F1 share one on the lighting page.
    EXPECT_EQ(opened(f1(w.ESModelePage()->UniqueIDEdit())), urlOf(11786));
    EXPECT_EQ(opened([&] { w.btnHelpClick(); }), urlOf(11959));
    Type(w.ESModelePage()->UniqueIDEdit(), QStringLiteral("1234567"));
    ASSERT_TRUE(Next(w));
    ASSERT_EQ(w.ActivePage(), W::tsESWizardErr);
    EXPECT_EQ(opened(button("btnCodeValidationEnergyStar")), urlOf(11987));
  });
}

TEST_F(LookupPages, AnnulerEndsTheWaitAndKeepsTheCodePage) {
  Open();
  const QString code = QStringLiteral("LENT-1");
  // The answer is held back until the client closes: only « Annuler » ends
  // the wait. A wizard that let the lookup run on would end on the bounds of
  // the transfer, far off here, with its failure shown.
  lighting[code] = {"200 OK", {}, AnswerDLC(code, "Indoor Luminaires", "Standard"), TestReply::kHeldBack};
  webSettings->Set(QStringLiteral("WEB_TRANSFER_TIMEOUT_MS"), QStringLiteral("20000"));
  webSettings->Set(QStringLiteral("WEB_IDLE_TIMEOUT_MS"), QStringLiteral("20000"));
  Run([&](W& w) {
    Click(w, kFamilleEclairage);
    Click(w, kFamilleDLC);
    Type(w.DLCModelePage()->CodeEdit(), code);
    // Filled in by the timer while Next is still waiting on the lookup, and checked after it has
    // returned.
    struct Seen {
      bool progress = false, disabled = false;
      int paints = 0;
      QString text;
    } seen;
    // Counts what the wizard paints while it waits.
    struct PaintCounter : QObject {
      int* count;
      explicit PaintCounter(int* c) : count(c) {}
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++*count;
        // Returning false lets the event go on to the wizard: the filter counts the painting
        // without stopping it.
        return false;
      }
    } counter(&seen.paints);
    // Within the lookup's wait: once its window shows, the wizard under it is
    // asked to paint; once it has painted, « Annuler ».
    QTimer watch;
    // Next does not return before the lookup ends, so the click on « Annuler » has to come from a
    // timer started beforehand, which fires within the lookup's own event loop.
    watch.setInterval(5);
    bool counting = false;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      TKVWebRequestProgress* progress = TKVWebRequestRunner::Progress();
      // The progress window is not up yet; the next tick, 5 ms later, looks again.
      if (!progress || !progress->isVisible()) return;
      if (!counting) {
        counting = true;
        w.installEventFilter(&counter);
        // update() only asks for a paint that the event loop does later, so this tick returns and
        // a following one reads the count. The filter goes in only now, so that earlier painting
        // does not count.
        w.update();
        return;
      }
      if (seen.paints == 0) return;
      watch.stop();
      w.removeEventFilter(&counter);
      seen.progress = true;
      // Has to be read before the cancel, because the wizard is enabled again once the wait is
      // over.
      seen.disabled = !w.isEnabled();
      seen.text = progress->TextLabel()->text();
      Snapshot(w, QStringLiteral("dlc-attente"));
      const QString dir = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
      if (!dir.isEmpty()) progress->grab().save(QDir(dir).filePath(QStringLiteral("progression.png")));
      QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
    });
    watch.start();
    ASSERT_TRUE(Next(w));
    // Needed when the lookup ends without the progress window having been seen, as the timer and
    // the filter would then still be active. Doing it twice is harmless.
    watch.stop();
    w.removeEventFilter(&counter);
    EXPECT_TRUE(seen.progress);
    EXPECT_TRUE(seen.disabled);
    EXPECT_GT(seen.paints, 0);
    EXPECT_EQ(seen.text, QStringLiteral("Vérification en cours..."));
    // The code page as it was, without a lookup and without a box.
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.ActivePage(), W::tsDLCWizard1Modele);
    EXPECT_EQ(w.DLCModelePage()->CodeEdit()->text(), code);
    EXPECT_EQ(w.DLCWiz(), nullptr);
    EXPECT_TRUE(Boxes().isEmpty());
    // The server sees the connection closed while it still held its answer.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.closedBeforeAnswer == 1; }, 5000));
    // A single request: the cancelled lookup is not sent again.
    EXPECT_EQ(server.requests.size(), 1);
  });
}

TEST_F(LookupPages, TheWorksStartDateAgainstTheDelisting) {
  Open();
  const QString code = QStringLiteral("RETIRE-1");
  // Delisted on 1 June 2023, classified "Premium" from 2021, "Standard" before.
  lighting[code] = {"200 OK", {}, AnswerDLC(code, "Indoor Luminaires", "Premium", R"(, "Date Delisted": "2023-06-01")",
                                            R"([{"Date": "2021-03-01", "Status": "Listed", "Classification": "Premium"},
                                                {"Date": "2019-01-10", "Status": "Listed", "Classification": "Standard"}])")};
  struct Case {
    const char* name;
    QString date;
    int page;
    QString result;
    QString shown;  // the date on the failure page
    int mesure;
  };
  // The reply is the same throughout, so the date alone decides. 2023-05-31 falls under the entry
  // of 2021-03-01, "Premium", and gives measure 34. 2020-02-02 lies between 2019-01-10 and
  // 2021-03-01, "Standard", and gives 30. 2023-06-01 is the delisting day itself, which already
  // counts as delisted.
  const Case cases[] = {
      {"the day before the delisting", QStringLiteral("2023-05-31"), W::tsEditMesureStd, {}, {}, 34},
      {"while it was standard", QStringLiteral("2020-02-02"), W::tsEditMesureStd, {}, {}, 30},
      {"on the delisting day", QStringLiteral("2023-06-01"), W::tsDLCWizard2Erreur, QStringLiteral("Non valide"),
       QStringLiteral("1 juin 2023"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run([&](W& w) {
      Click(w, kFamilleEclairage);
      Click(w, kFamilleDLC);
      Type(w.DLCModelePage()->CodeEdit(), code);
      ASSERT_TRUE(Next(w));
      ASSERT_EQ(w.ActivePage(), W::tsDLCWizard1Date);
      // Nothing after today, nothing up to 1 January 2000.
      EXPECT_EQ(w.DLCDatePage()->DateEdit()->Maximum(), QDate::currentDate());
      // The lower bound is itself excluded, so 2000-01-01 must block the way. Tomorrow, one day
      // past the maximum, does the same on the other side.
      Type(w.DLCDatePage()->DateEdit(), QStringLiteral("2000-01-01"));
      EXPECT_FALSE(Next(w));
      Type(w.DLCDatePage()->DateEdit(), QDate::currentDate().addDays(1).toString(Qt::ISODate));
      EXPECT_FALSE(Next(w));
      Type(w.DLCDatePage()->DateEdit(), c.date);
      EXPECT_EQ(w.DLCDatePage()->DateEdit()->Date(), QDate::fromString(c.date, Qt::ISODate));
      Snapshot(w, QStringLiteral("dlc-date"));
      ASSERT_TRUE(Next(w));
      EXPECT_EQ(w.ActivePage(), c.page);
      if (c.page == W::tsEditMesureStd) {
        ASSERT_NE(w.MesureImplantee(), nullptr);
        EXPECT_EQ(w.MesureImplantee()->MesureInfo()->ID(), c.mesure);
        // Leaves only the lambda, and Run then closes the wizard. What follows concerns the
        // failure page.
        return;
      }
      Snapshot(w, QStringLiteral("dlc-erreur-date"));
      EXPECT_EQ(Text(w, "lblDLCWizErrResultat"), c.result);
      // The failure page writes the date in words, "1 juin 2023", which depends on the locale set
      // by the fixture's constructor; the field on the date page keeps the form 2023-06-01.
      EXPECT_EQ(Text(w, "lblDLCWizErrDateDebut"), c.shown);
      // Back to the date, as given.
      Previous(w);
      EXPECT_EQ(w.ActivePage(), W::tsDLCWizard1Date);
      EXPECT_EQ(w.DLCDatePage()->DateEdit()->text(), c.date);
      Previous(w);
      EXPECT_EQ(w.ActivePage(), W::tsDLCWizard1Modele);
      EXPECT_EQ(w.DLCModelePage()->CodeEdit()->text(), code);
    });
  }
}

TEST_F(LookupPages, EachHeatPumpAnswerLeadsToItsPage) {
  Open();
  const QString id = QStringLiteral("2417789");
  const QString inexistant = QStringLiteral("L’identifiant unique ENERGY STAR saisi est inexistant");
  // `first` and `second` are the replies of the two datasets. `askedSecond` is how many requests
  // the second one must receive, by default one, and `heating` the value expected for X.
  struct Case {
    const char* name;
    Service service;
    TestReply first;
    TestReply second;
    int page;
    QString result;
    QString cause;
    int mesure = 0;
    int askedSecond = 1;
    QString dataset = {};
    double heating = 38000;
  };
  // The second dataset is asked when the first brings back an empty list, an empty body or an
  // empty 503. A model found, or a body that cannot be used, ends the lookup at once, hence the
  // zeros. Unlike for lighting, a closed port and a refused certificate lead to the failure page
  // here. In the rows that reach the input page, a cold-climate mark of "Yes" gives measure 315,
  // and "NO" or no mark gives 314.
  const Case cases[] = {
      {"found in dataset 1", Service::Server, {"200 OK", {}, HeatPump("NO")}, {}, W::tsEditMesureStd, {}, {}, 314, 0,
       QStringLiteral("Ducted Heat Pumps")},
      {"in dataset 2 only", Service::Server, {"200 OK", {}, "[]"}, {"200 OK", {}, HeatPump("Yes")},
       W::tsEditMesureStd, {}, {}, 315, 1, QStringLiteral("Mini-Split")},
      {"without heating capacity or cold-climate mark", Service::Server,
       {"200 OK", {}, R"([{"model_number": "OU-9", "cooling_capacity_btu_h": "9000"}])"}, {},
       W::tsEditMesureStd, {}, {}, 314, 0, QStringLiteral("Ducted Heat Pumps"), 0},
      {"both empty lists", Service::Server, {"200 OK", {}, "[]"}, {"200 OK", {}, "[]"}, W::tsESWizardErr,
       inexistant, {}},
      {"both empty", Service::Server, {"200 OK", {}, {}}, {"200 OK", {}, {}}, W::tsSelMesure, {},
       QStringLiteral("La réponse du service est illisible.")},
      {"503 empty", Service::Server, {"503 Service Unavailable", {}, {}}, {"503 Service Unavailable", {}, {}},
       W::tsSelMesure, {}, QStringLiteral("Le service a répondu par une erreur (HTTP 503).")},
      {"not JSON", Service::Server, {"200 OK", {}, "<html>"}, {}, W::tsESWizardErr, QStringLiteral("Non vérifié"),
       QStringLiteral("La réponse du service est illisible."), 0, 0},
      {"a model without capacity", Service::Server,
       {"200 OK", {}, R"([{"model_number": "OU-36", "cold_climate": "NO"}])"}, {}, W::tsESWizardErr,
       QStringLiteral("Non valide"), QStringLiteral("La réponse du service est illisible."), 0, 0},
      {"no connection", Service::NoConnection, {}, {}, W::tsESWizardErr, QStringLiteral("Non vérifié"),
       QStringLiteral("Aucune connexion internet."), 0, 0},
      {"closed port", Service::ClosedPort, {}, {}, W::tsESWizardErr, QStringLiteral("Non vérifié"),
       QStringLiteral("Le service est injoignable."), 0, 0},
      {"untrusted certificate", Service::Untrusted, {}, {}, W::tsESWizardErr, QStringLiteral("Non vérifié"),
       QStringLiteral("La connexion sécurisée au service a été refusée : son certificat n’a pas pu être vérifié."), 0,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.service);
    dataset1[id] = c.first;
    dataset2[id] = c.second;
    // Asked counts over the whole list, so it is emptied to count the requests of this case alone.
    server.requests.clear();
    const qsizetype boxesBefore = Boxes().size();
    Run([&](W& w) {
      Click(w, kFamilleCVC);
      Click(w, kFamilleES);
      ASSERT_EQ(w.ActivePage(), W::tsESWizardModele);
      EXPECT_EQ(w.windowTitle(), QStringLiteral("Assistant - Récupération des données ENERGY STAR"));
      // Seven digits, nothing else.
      Type(w.ESModelePage()->UniqueIDEdit(), QStringLiteral("24a1778"));
      // The letter is dropped and six digits remain, one too few, so the way forward stays closed.
      EXPECT_EQ(w.ESModelePage()->UniqueIDEdit()->text(), QStringLiteral("241778"));
      w.UpdateActions();
      EXPECT_FALSE(w.ActMoveNext()->isEnabled());
      // Eight digits typed: the last one must not enter the field.
      Type(w.ESModelePage()->UniqueIDEdit(), id + QStringLiteral("0"));
      EXPECT_EQ(w.ESModelePage()->UniqueIDEdit()->text(), id);
      if (&c == cases) Snapshot(w, QStringLiteral("es-identifiant"));
      ASSERT_TRUE(Next(w));
      EXPECT_TRUE(w.isVisible());
      EXPECT_TRUE(w.isEnabled());
      EXPECT_EQ(w.ActivePage(), c.page);
      EXPECT_EQ(w.ESModelePage()->UniqueIDEdit()->text(), id);
      if (c.service == Service::Server) {
        // Checked only where the server of the test can answer; with the other services no request
        // gets as far as its list.
        EXPECT_EQ(Asked("/resource/akti-mt5s.json"), c.askedSecond);
      }
      const QStringList boxes = Boxes().mid(boxesBefore);
      switch (c.page) {
        case W::tsESWizardErr:
          Snapshot(w, QStringLiteral("es-erreur-") + QString::fromLatin1(c.name).replace(u' ', u'-'));
          EXPECT_EQ(Text(w, "lblESWizErrUniqueIDValeur"), id);
          EXPECT_EQ(Text(w, "lblESWizErrResultatValeur"), c.result);
          EXPECT_EQ(Text(w, "lblESWizErrCause"), c.cause.isEmpty() ? QStringLiteral("<caché>") : c.cause);
          EXPECT_FALSE(Next(w));
          EXPECT_TRUE(boxes.isEmpty());
          Previous(w);
          EXPECT_EQ(w.ActivePage(), W::tsESWizardModele);
          EXPECT_EQ(w.ESModelePage()->UniqueIDEdit()->text(), id);
          break;
        case W::tsSelMesure:
          EXPECT_EQ(boxes, QStringList{Box(c.cause)});
          Settle();
          ASSERT_NE(w.CurrentCategory(), nullptr);
          EXPECT_EQ(w.CurrentCategory()->Nom(), kFamilleES);
          // A measure chosen by hand takes nothing of a lookup without answer.
          EXPECT_EQ(w.ESWiz(), nullptr);
          break;
        case W::tsEditMesureStd: {
          Snapshot(w, QStringLiteral("es-saisie-%1").arg(c.mesure));
          const TKVARNMesureImplantee* m = w.MesureImplantee();
          ASSERT_NE(m, nullptr);
          EXPECT_EQ(m->MesureInfo()->ID(), c.mesure);
          EXPECT_EQ(m->WizUsed(), TKVARNWizard::EnerygyStar);
          EXPECT_EQ(m->WizESReponseFrom(), c.dataset);
          EXPECT_EQ(m->EnergyStarUniqueID(), id);
          // X takes the heating capacity, 38000 in HeatPump, and not the cooling capacity of
          // 36000. A model without a heating capacity is still accepted, with 0.
          EXPECT_EQ(m->ValeurX(), c.heating);
          EXPECT_TRUE(boxes.isEmpty());
          break;
        }
      }
    });
  }
}

}  // namespace
