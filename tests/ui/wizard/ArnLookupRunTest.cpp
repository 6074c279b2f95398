// The product lookups in the real executable: a copy of arn whose lookup
// hosts are an HTTPS server of this test adds a lighting product and a heat
// pump to a saved project, meets one failing lookup, and saves; the test
// reads the file back through the model.
#include "ARNDataAccess.h"
#include "Batiment.h"
#include "FichierProjet.h"
#include "MesureImplantee.h"
#include "OffscreenScreens.h"
#include "ProjectMaker.h"
#include "ProjetTestFixture.h"
#include "VeskDialogs.h"
#include "WebTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using namespace Kvarn;
using Testing::TestReply;
using Testing::TestRequest;
using Testing::TestServer;

// arn copied to `folder` with the reference data, and its settings there.
void InstallArn(const QString& folder, const QJsonObject& values) {
  // ASSERT macros may stand only in a function that returns void, hence the signature.
  // KVARN_ARN_PATH names the built executable, and kvarndata.sdb is taken from the folder beside
  // it.
  const QFileInfo arn(QStringLiteral(KVARN_ARN_PATH));
  ASSERT_TRUE(QFile::copy(arn.filePath(), folder + QStringLiteral("/arn")));
  ASSERT_TRUE(QFile::copy(arn.dir().filePath(QStringLiteral("kvarndata.sdb")), folder + QStringLiteral("/kvarndata.sdb")));
  // The settings go into the folder that receives the copy, so the values of this test leave the
  // build folder alone. The file is flushed and closed when `config` goes out of scope, before arn
  // is started.
  QFile config(folder + QStringLiteral("/Vesk.Application.Config"));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(QJsonDocument(QJsonObject{{QStringLiteral("Values"), values}}).toJson());
}

TEST(ArnLookupRun, AddsALightingProductAndAHeatPumpAndShowsAFailedLookup) {
  QTemporaryDir dir;
  const QString install = dir.filePath(QStringLiteral("arn"));
  ASSERT_TRUE(QDir().mkpath(install));
  // The server speaks TLS, so arn must accept its certificate. That is why the settings below name
  // the loopback certificate's PEM file next to the two hosts.
  TestServer server(TestServer::Mode::Tls);
  // One handler serves both services: a DLC request is recognised by its `product` parameter, an
  // ENERGY STAR one by its path together with `pd_id`. A request that matches neither gets 200
  // with an empty array, an answer that holds no model.
  server.handler = [](const TestRequest& r) -> TestReply {
    const QUrl url(QString::fromLatin1(r.target));
    const QString id = QUrlQuery(url).queryItemValue(QStringLiteral("pd_id"));
    const QString product = QUrlQuery(url).queryItemValue(QStringLiteral("product"), QUrl::FullyDecoded);
    // This comparison is case-sensitive while the script types "dlc-77". The product is found only
    // if the code reaches the server in upper case, so the test also covers that conversion; the
    // same holds for "panne-1".
    if (product == u"DLC-77")
      return {"200 OK", {}, R"({"status": {"return": "success", "product": "DLC-77"},
        "result": {"Category": "Indoor Luminaires", "Classification": "Standard", "Reported Light Output": 4200,
                   "Manufacturer": "Lumenord", "Brand Name": "Nordlite", "Model Number": "NL-120"},
        "versionHistory": []})"};
    if (product == u"PANNE-1") return {"503 Service Unavailable", {}, {}};
    // Both the resource path and the identifier must match. The same identifier asked of another
    // resource falls through to the empty array, which ties the "Ducted Heat Pumps" expected at
    // the end to this one path.
    if (url.path() == u"/resource/3m3x-a2hy.json" && id == u"2417789")
      return {"200 OK", {}, R"([{"model_number": "OU-36", "outdoor_unit_brand_name": "Frimatic",
        "cooling_capacity_btu_h": "36000", "heating_capacity_at_47_f_btu_h": "38000", "cold_climate": "YES"}])"};
    return {"200 OK", {}, "[]"};
  };
  InstallArn(install, {{QStringLiteral("DLC_LOOKUP_HOST"), server.Host()},
                       {QStringLiteral("ENERGYSTAR_LOOKUP_HOST"), server.Host()},
                       {QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile}});

  const QString file = dir.filePath(QStringLiteral("produits.kvarn"));
  // The example project may already hold measures in its first building. Their number is kept so
  // that the reloaded file can be compared with `before + 2` instead of a fixed count.
  int before = 0;
  {
    // The inner scope ends the reference fixture and the project before arn opens the file. `ref`
    // is declared first and so destroyed last, after the project built under it.
    Testing::ReferenceExpediee ref;
    Testing::TExampleProject example;
    example.Sealed = true;
    const auto prj = Testing::BuildExampleProject(example);
    before = prj->Sites().Items(0).MesuresImplantees().Count();
    ASSERT_TRUE(prj->SaveToFile(file));
  }

  // Each lookup: the first building, the top family `top`, its lookup
  // family, the code or identifier and "Suivant", until `found` holds. The
  // buttons follow the inputs on the wizard's idle pass, the catalogue of a
  // family is made once the click is over: each step waits for what the
  // next one needs.
  const auto lookup = [](int top, const QString& edit, const QString& text, const QString& picture,
                         const QString& found) {
    // The picture is taken before "Suivant" and so shows the typed code. The closing "state -"
    // makes arn print one JSON line on its standard output; the assertions further down read these
    // lines by position, so adding or moving one shifts the indexes.
    return QStringList{QStringLiteral("trigger actMesureAjout"), QStringLiteral("wait-for modal frmAjoutMesure 10000"),
                       QStringLiteral("select cboBatiment 0"), QStringLiteral("wait-for enabled btnMoveNext 10000"),
                       QStringLiteral("click btnMoveNext"), QStringLiteral("wait-for shown btnCatalogue0 10000"),
                       QStringLiteral("wait-for idle 10000"), QStringLiteral("click btnCatalogue%1").arg(top),
                       QStringLiteral("wait-for idle 10000"), QStringLiteral("click btnCatalogue0"),
                       QStringLiteral("wait-for shown %1 10000").arg(edit), QStringLiteral("type %1 %2").arg(edit, text),
                       QStringLiteral("wait-for enabled btnMoveNext 10000"), QStringLiteral("grab %1").arg(picture),
                       QStringLiteral("click btnMoveNext"), QStringLiteral("wait-for %1 10000").arg(found),
                       QStringLiteral("state -")};
  };
  // A lookup that succeeds lands on this page, where the remaining inputs of the measure are
  // typed. The failing one is recognised by the header of the catalogue instead.
  const QString inputPage = QStringLiteral("shown tsEditMesureStd");
  // The two measures are finished with their last input and "Terminer"; the
  // failed lookup goes back to the catalogue, and the wizard is closed.
  const QStringList commands =
      QStringList{QStringLiteral("trigger actEtape2")} +
      lookup(0, QStringLiteral("teDLCWizCodeDLC"), QStringLiteral("dlc-77"), QStringLiteral("dlc-code.png"), inputPage) +
      QStringList{QStringLiteral("grab dlc-saisie.png"), QStringLiteral("type edY1Quantite 12"),
                  QStringLiteral("wait-for enabled btnComplet 10000"), QStringLiteral("click btnComplet"),
                  QStringLiteral("wait-for closed frmAjoutMesure 10000")} +
      lookup(1, QStringLiteral("meESWizUniqueID"), QStringLiteral("2417789"), QStringLiteral("es-identifiant.png"),
             inputPage) +
      QStringList{QStringLiteral("grab es-saisie.png"), QStringLiteral("select cboP1OptionChauffage 0"),
                  QStringLiteral("wait-for enabled btnComplet 10000"), QStringLiteral("click btnComplet"),
                  QStringLiteral("wait-for closed frmAjoutMesure 10000")} +
      lookup(0, QStringLiteral("teDLCWizCodeDLC"), QStringLiteral("panne-1"), QStringLiteral("dlc-panne.png"),
             QStringLiteral("text lliHeader Catégorie : Éclairage – Luminaires DEL homologués DLC")) +
      QStringList{QStringLiteral("grab dlc-retour.png"), QStringLiteral("close"),
                  QStringLiteral("wait-for closed frmAjoutMesure 10000"), QStringLiteral("trigger SaveProjectACT"),
                  QStringLiteral("wait-for idle 10000"), QStringLiteral("state -"), QStringLiteral("close")};
  // One command per line. The file is closed before arn starts so that the whole script is on disk
  // when it is read.
  QFile ui(dir.filePath(QStringLiteral("window.txt")));
  ASSERT_TRUE(ui.open(QIODevice::WriteOnly));
  ui.write(commands.join(u'\n').toUtf8());
  ui.close();
  QFile answers(dir.filePath(QStringLiteral("answers.txt")));
  ASSERT_TRUE(answers.open(QIODevice::WriteOnly));
  answers.write("yes\n");  // the close question of the wizard
  answers.close();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), Kvarn::Testing::TestOffscreenPlatform());
  // The script, answer and log names are relative: they resolve against the working directory set
  // below, which is the temporary folder and not the install folder inside it.
  env.insert(QString::fromLatin1(Kvarn::Framework::kDialogScriptVariable), QStringLiteral("answers.txt"));
  env.insert(QString::fromLatin1(Kvarn::Framework::kDialogLogVariable), QStringLiteral("dialogs.jsonl"));
  env.insert(QStringLiteral("KVARN_UI_SCRIPT"), QStringLiteral("window.txt"));
  // Settings kept under the XDG configuration folder land in the temporary folder too, so the run
  // neither reads nor changes those of the user.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
  QProcess arn;
  arn.setProcessEnvironment(env);
  arn.setWorkingDirectory(dir.path());
  arn.start(install + QStringLiteral("/arn"), {file});
  // The server answers only while this loop turns. A command that fails
  // leaves arn waiting in its window.
  QElapsedTimer clock;
  clock.start();
  QString errors;
  // Three things end the loop: arn exits, 90 seconds pass, or its error output names
  // KVARN_UI_SCRIPT, the sign of a failed command. The last one spares the full wait. Standard
  // output is left in the buffer of QProcess and read once afterwards.
  while (arn.state() != QProcess::NotRunning && clock.elapsed() < 90000 &&
         !errors.contains(QStringLiteral("KVARN_UI_SCRIPT"))) {
    QTest::qWait(20);
    errors += QString::fromLocal8Bit(arn.readAllStandardError());
  }
  // Still running means a timeout or a failed command. The process is killed, and the modal part
  // of each printed state goes into the message to show how far the script came; FAIL then leaves
  // the test.
  if (arn.state() != QProcess::NotRunning) {
    arn.kill();
    arn.waitForFinished();
    QString modals;
    for (const QByteArray& line : arn.readAllStandardOutput().split('\n'))
      modals += QString::fromUtf8(QJsonDocument(QJsonDocument::fromJson(line).object().value("modal").toObject()).toJson(QJsonDocument::Compact)) + u'\n';
    FAIL() << "arn did not end: " << errors.toStdString() << modals.toStdString();
  }
  // Takes what was written between the last read in the loop and the end of the process.
  errors += QString::fromLocal8Bit(arn.readAllStandardError());
  EXPECT_EQ(arn.exitCode(), 0) << errors.toStdString();
  EXPECT_FALSE(errors.contains(QStringLiteral("KVARN_UI_SCRIPT"))) << errors.toStdString();

  std::vector<QJsonObject> states;
  for (const QByteArray& line : arn.readAllStandardOutput().split('\n'))
    if (!line.trimmed().isEmpty()) states.push_back(QJsonDocument::fromJson(line).object());
  // Three lookups print one state each and the last is printed after saving: 3 + 1 = 4. The count
  // is asserted because the indexes below rely on it.
  ASSERT_EQ(states.size(), 4u);
  const auto modal = [&](size_t i) { return states[i].value("modal").toObject(); };
  EXPECT_EQ(modal(0).value("page").toString(), QStringLiteral("tsEditMesureStd"));
  // The quantity, then the heating option, still to give.
  EXPECT_FALSE(modal(0).value("complete").toObject().value("enabled").toBool());
  EXPECT_EQ(modal(1).value("page").toString(), QStringLiteral("tsEditMesureStd"));
  EXPECT_FALSE(modal(1).value("complete").toObject().value("enabled").toBool());
  // After the 503 the wizard is back on the choice of a measure, still in the DLC category.
  EXPECT_EQ(modal(2).value("page").toString(), QStringLiteral("tsSelMesure"));
  EXPECT_EQ(modal(2).value("header").toString(),
            QStringLiteral("Catégorie : Éclairage – Luminaires DEL homologués DLC"));
  // No modal means that the wizard is closed, and an unmodified project means that the save went
  // through before the window closed.
  EXPECT_TRUE(modal(3).isEmpty());
  EXPECT_FALSE(states[3].value("project").toObject().value("modified").toBool());

  QFile log(dir.filePath(QStringLiteral("dialogs.jsonl")));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QString dialogs = QString::fromUtf8(log.readAll());
  EXPECT_TRUE(dialogs.contains(QStringLiteral(
      "La recherche n’a pas pu être faite : Le service a répondu par une erreur (HTTP 503). "
      "Choisissez la mesure dans la catégorie.")))
      << dialogs.toStdString();
  // A missing file also has size 0 here, so this covers a picture that was not taken as well as an
  // empty one.
  for (const char* picture : {"dlc-code.png", "dlc-saisie.png", "es-identifiant.png", "es-saisie.png", "dlc-retour.png"})
    EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(picture))).size() > 0) << picture;
  if (const QString shots = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR"); !shots.isEmpty())
    for (const char* picture : {"dlc-code.png", "dlc-saisie.png", "es-identifiant.png", "es-saisie.png", "dlc-retour.png"}) {
      const QString target = QDir(shots).filePath(QStringLiteral("arn-") + picture);
      // QFile::copy does not overwrite, so a picture left by an earlier run has to go first.
      QFile::remove(target);
      QFile::copy(dir.filePath(QString::fromLatin1(picture)), target);
    }

  // The two measures, read back from the file.
  Testing::ReferenceExpediee ref;
  TKVARNProject loaded(ContexteProjetAvecFichier(*AppARN(), *ARNDM()));
  TKVARNProject* prj = &loaded;
  ASSERT_TRUE(prj->LoadFromFile(file, false));
  const TKVARNBatiment& site = prj->Sites().Items(0);
  // Exactly two more: the abandoned third lookup must leave nothing in the file.
  ASSERT_EQ(site.MesuresImplantees().Count(), before + 2);
  const TKVARNMesureImplantee* lighting = nullptr;
  const TKVARNMesureImplantee* heatPump = nullptr;
  // The measures are recognised by the wizard that made them, not by their position. The pointers
  // belong to `loaded` and stay usable while it lives unchanged.
  for (const auto& m : site.MesuresImplantees().Values()) {
    if (m->WizUsed() == TKVARNWizard::DLC_SolidState) lighting = m.get();
    if (m->WizUsed() == TKVARNWizard::EnerygyStar) heatPump = m.get();
  }
  ASSERT_NE(lighting, nullptr);
  EXPECT_EQ(lighting->MesureInfo()->ID(), 30);
  // X is the reported light output of the answer, 4200, and Y the quantity typed in the script,
  // 12.
  EXPECT_EQ(lighting->ValeurX(), 4200);
  EXPECT_EQ(lighting->ValeurY(), 12);
  EXPECT_EQ(lighting->Etat(), TKVARNEtatMesure::DLCWizSuggestionAcceptee);
  EXPECT_EQ(lighting->DLCModele(), QStringLiteral("DLC-77"));
  EXPECT_EQ(lighting->WizDLCRepModele(), QStringLiteral("NL-120"));
  EXPECT_FALSE(lighting->WizDLCIsDown());
  ASSERT_NE(heatPump, nullptr);
  EXPECT_EQ(heatPump->MesureInfo()->ID(), 315);
  // The heating capacity of the answer, 38000, and not its cooling capacity, 36000. Measure 315
  // above goes with the "YES" given for cold climate.
  EXPECT_EQ(heatPump->ValeurX(), 38000);
  EXPECT_EQ(heatPump->EnergyStarUniqueID(), QStringLiteral("2417789"));
  EXPECT_EQ(heatPump->WizESReponseFrom(), QStringLiteral("Ducted Heat Pumps"));
  EXPECT_TRUE(heatPump->WizESRepColdClimat());
}

}  // namespace
