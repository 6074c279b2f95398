/*
 * Checks the options store through JSON text, files and command-line arguments, then as the source
 * behind TVeskSettings. Options hold one JSON root with the sections Switches, Values and
 * DBConfigs; the setters write into it, and the switch and value getters fall back on a given
 * default. Files are compared byte for byte, so member order, escaping and the final line end
 * count. The logger and the settings source are shared by the process, so the tests that touch
 * them put them back.
 */
#include "LogTestSupport.h"
#include "TestSupport.h"

#include "VeskException.h"
#include "VeskFileUtils.h"
#include "VeskOptions.h"
#include "VeskSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Kvarn;
using Kvarn::Testing::MessageOf;
using Kvarn::Testing::ReadAll;
using Kvarn::Testing::Write;

TEST(Options, NewRootAndConfigurationFileRoundTrip) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/Vesk.Application.Config");

  ASSERT_TRUE(TVeskOptions::CreateNewConfigFile(path));
  EXPECT_EQ(ReadAll(path), QByteArray("{\"Switches\":{},\"Values\":{},\"DBConfigs\":[]}\r\n"));

  TVeskOptions options;
  EXPECT_EQ(options.GetRootDbConfig(), QJsonArray());
  const QString accented = QStringLiteral("C:\\Données\\Été « 2024 »");
  options.SetParamValue(QStringLiteral("Dossier"), QStringLiteral("ancien"));
  options.SetParamValue(QStringLiteral("Dossier"), accented);  // replaces
  options.SetParamValue(QStringLiteral("web.host"), QStringLiteral("h.local"));
  // Each backslash of a value takes four in the file: it is doubled once for the value and once
  // more by JSON. The two that open this path become eight, the one before "partage" four.
  options.SetParamValue(QStringLiteral("UNC"), QStringLiteral("\\\\serveur\\partage"));
  options.SetSwitchState(QStringLiteral("CHECK_IS_LATEST_VERSION"), true);
  options.SetSwitchState(QStringLiteral("CHECK_IS_LATEST_VERSION"), false);
  ASSERT_TRUE(options.SaveToFile(path));

  // The sections in the order of a new root; their members by name.
  EXPECT_EQ(ReadAll(path), QByteArray("{\"Switches\":{\"CHECK_IS_LATEST_VERSION\":false},"
                                      "\"Values\":{\"Dossier\":\"C:\\\\\\\\Donn\xC3\xA9" "es\\\\\\\\\xC3\x89t\xC3\xA9 \xC2\xAB 2024 \xC2\xBB\","
                                      "\"UNC\":\"\\\\\\\\\\\\\\\\serveur\\\\\\\\partage\",\"web.host\":\"h.local\"},"
                                      "\"DBConfigs\":[]}\r\n"));

  TVeskOptions loaded;
  ASSERT_TRUE(loaded.SetRootByFile(path));
  EXPECT_EQ(loaded.GetParamValue(QStringLiteral("Dossier"), QString()), accented);
  EXPECT_EQ(loaded.GetParamValue(QStringLiteral("web.host"), QString()), QStringLiteral("h.local"));
  EXPECT_EQ(loaded.GetParamValue(QStringLiteral("UNC"), QString()), QStringLiteral("\\\\serveur\\partage"));
  // Names are compared with their case: "Dossier" is there, "dossier" is not, so the default comes
  // back.
  EXPECT_EQ(loaded.GetParamValue(QStringLiteral("dossier"), QStringLiteral("défaut")), QStringLiteral("défaut"));
  EXPECT_FALSE(loaded.GetSwitchState(QStringLiteral("CHECK_IS_LATEST_VERSION"), true));
  EXPECT_TRUE(loaded.GetSwitchState(QStringLiteral("ABSENT"), true));

  // A file written by hand: single backslashes stay, pairs become one.
  Write(path, R"({"Values":{"A":"C:\\Data","B":"C:\\\\Data","C":"\\\\\\\\srv"},"Switches":{"S":true}})");
  ASSERT_TRUE(loaded.SetRootByFile(path));
  // JSON takes off one level of backslashes first. A is left with one, which stays; B with two,
  // which become one; the eight of C become four, then two.
  EXPECT_EQ(loaded.GetParamValue(QStringLiteral("A"), QString()), QStringLiteral("C:\\Data"));
  EXPECT_EQ(loaded.GetParamValue(QStringLiteral("B"), QString()), QStringLiteral("C:\\Data"));
  EXPECT_EQ(loaded.GetParamValue(QStringLiteral("C"), QString()), QStringLiteral("\\\\srv"));
  EXPECT_TRUE(loaded.GetSwitchState(QStringLiteral("S"), false));
  // A load replaces the whole root instead of merging: the DBConfigs array of the file loaded
  // before is gone, and an absent section gives nullopt, not an empty array.
  EXPECT_EQ(loaded.GetRootDbConfig(), std::nullopt);
  // Members of the root that are not sections follow them.
  Write(path, R"({"Z":1,"DBConfigs":[{"x":"y"}],"A":[2],"Values":{}})");
  ASSERT_TRUE(loaded.SetRootByFile(path));
  // Saving adds no section that the root lacks: Switches is absent from the result. A comes before
  // Z because the other members are sorted by name.
  ASSERT_TRUE(loaded.SaveToFile(path));
  EXPECT_EQ(ReadAll(path), QByteArray(R"({"Values":{},"DBConfigs":[{"x":"y"}],"A":[2],"Z":1})" "\r\n"));

  EXPECT_FALSE(loaded.SetRootByFile(dir.path() + QStringLiteral("/absent")));
  EXPECT_FALSE(options.SaveToFile(dir.path() + QStringLiteral("/absent/x.config")));
}

// There are two degrees of fault: text that is not one JSON object is refused with a message,
// while an object with missing or mistyped sections loads and answers with defaults.
TEST(Options, MalformedRootsAndSectionsGiveDefaults) {
  for (const char* text : {"", "[]", "\"texte\"", "null", "{", "{} {}", "{\"Values\":}"}) {
    TVeskOptions options;
    EXPECT_EQ(MessageOf([&] { options.SetRootByBytes(QByteArray(text)); }),
              QStringLiteral("fichier de config non conforme"))
        << text;
  }

  struct Case {
    const char* text;
    // True when Values and Switches are both JSON objects. Otherwise the setters drop what they
    // are given and create no section.
    bool sectionsWritable;
  };
  const Case cases[] = {
      {"{}", false},
      {R"({"Values":[],"Switches":"oui","DBConfigs":{}})", false},
      {R"({"Values":{"N":5,"L":["a"]},"Switches":{"N":"true","L":1}})", true},
  };
  for (const Case& c : cases) {
    TVeskOptions options;
    ASSERT_TRUE(options.SetRootByBytes(QByteArray(c.text))) << c.text;
    // Types are not converted: 5 is no string, and neither "true" nor 1 is a switch state. Asking
    // with both defaults shows that the answer is the default and not a fixed value.
    for (const char* name : {"N", "L", "absent"}) {
      EXPECT_EQ(options.GetParamValue(QString::fromLatin1(name), QStringLiteral("déf")), QStringLiteral("déf"));
      EXPECT_FALSE(options.GetSwitchState(QString::fromLatin1(name), false));
      EXPECT_TRUE(options.GetSwitchState(QString::fromLatin1(name), true));
    }
    EXPECT_EQ(options.GetRootDbConfig(), std::nullopt);
    options.SetParamValue(QStringLiteral("N"), QStringLiteral("v"));
    options.SetSwitchState(QStringLiteral("N"), true);
    EXPECT_EQ(options.GetParamValue(QStringLiteral("N"), QString()), c.sectionsWritable ? QStringLiteral("v") : QString())
        << c.text;
    EXPECT_EQ(options.GetSwitchState(QStringLiteral("N"), false), c.sectionsWritable) << c.text;
  }

  // A UTF-8 byte-order mark is no obstacle.
  TVeskOptions bom;
  ASSERT_TRUE(bom.SetRootByBytes("\xEF\xBB\xBF{\"Values\":{\"P\":\"\xC3\xA9\"}}"));
  EXPECT_EQ(bom.GetParamValue(QStringLiteral("P"), QString()), QStringLiteral("é"));
}

TEST(Options, LoadingTheConfigurationFile) {
  // Comes before the appender is added: it frees the loggers now and again on leaving the test, so
  // the appender does not stay attached for later tests.
  Kvarn::Testing::LoggingReset reset;
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/Vesk.Application.Config");
  EXPECT_EQ(DefaultConfigFileName(), TVeskFileUtils::GetAppFolder() + QStringLiteral("Vesk.Application.Config"));

  auto trace = std::make_shared<Kvarn::Testing::TRecordingAppender>();
  TVeskLogger::GetInstance()->AddAppender(trace);

  // Nothing has been written at this path yet. A missing file is no fault: the result is a usable
  // root with an empty DBConfigs, and nothing is traced.
  const IVeskOptionsJsonPtr none = LoadConfigFile(path);
  EXPECT_FALSE(none->GetSwitchState(QStringLiteral("CHECK_IS_LATEST_VERSION"), false));
  EXPECT_EQ(none->GetParamValue(QStringLiteral("LATEST_VERSION_INFO_URL"), QString()), QString());
  EXPECT_EQ(none->GetRootDbConfig(), QJsonArray());
  EXPECT_TRUE(trace->lines.isEmpty());

  Write(path, R"({"Switches":{"CHECK_IS_LATEST_VERSION":true},"Values":{"LATEST_VERSION_INFO_URL":"http://h/v.txt"}})");
  const IVeskOptionsJsonPtr read = LoadConfigFile(path);
  EXPECT_TRUE(read->GetSwitchState(QStringLiteral("CHECK_IS_LATEST_VERSION"), false));
  EXPECT_EQ(read->GetParamValue(QStringLiteral("LATEST_VERSION_INFO_URL"), QString()), QStringLiteral("http://h/v.txt"));
  EXPECT_EQ(trace->lines,
            (QStringList{QStringLiteral("TRACE|Config file exist"), QStringLiteral("TRACE|Config file exist and used ")}));

  // A faulty file is named, with its fault and where it lies.
  const QString named = QStringLiteral("Fichier de config « ") + path + QStringLiteral(" » non conforme");
  const struct {
    QByteArray text;
    QString message;
  } faulty[] = {
      {"pas du JSON", named + QStringLiteral(", ligne 1, colonne 1 : valeur incorrecte")},
      {"{\"Values\": {\"A\": \"x\",}}",
       named + QStringLiteral(", ligne 1, colonne 22 : un nom entre guillemets est attendu après la virgule")},
      {"{\"Switches\": {\n  \"CHECK_IS_LATEST_VERSION\": vrai}}",
       named + QStringLiteral(", ligne 2, colonne 30 : valeur incorrecte")},
      {"", named + QStringLiteral(", ligne 1, colonne 1 : le document s’arrête avant sa fin")},
      {"[1, 2]", named + QStringLiteral(" : un objet JSON est attendu")},
  };
  for (const auto& f : faulty) {
    Write(path, f.text);
    EXPECT_EQ(MessageOf([&] { LoadConfigFile(path); }), f.message) << f.text.constData();
  }
  const QString folder = dir.path() + QStringLiteral("/dossier.config");
  // A folder at the path exists but cannot be read as a file, which gives another message: no
  // position, and a final exclamation mark and space.
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_EQ(MessageOf([&] { LoadConfigFile(folder); }),
            QStringLiteral("Fichier de config « ") + folder + QStringLiteral(" » non conforme! "));
}

TEST(Options, CommandLineSwitchesAndPlainParameters) {
  struct Case {
    QString arg;
    bool isSwitch;
    QString name;   // switch name
    bool hasValue;  // sets a value of that name too
    QString value;
  };
  // A leading dash makes a switch whatever follows. A leading slash makes one unless another slash
  // comes before the first colon: /home/u/p:1.kvarn is a path, /VDPATH:/tmp/x a switch. The first
  // colon ends the name, and the rest, further colons included, is the value. So "-x:" sets an
  // empty value and "-TRACE" sets none.
  const Case cases[] = {
      {QStringLiteral("/VDPATH:C:\\Debug"), true, QStringLiteral("VDPATH"), true, QStringLiteral("C:\\Debug")},
      {QStringLiteral("-TRACE"), true, QStringLiteral("TRACE"), false, {}},
      {QStringLiteral("projet.kvarn"), false, {}, false, {}},
      {QStringLiteral("/A:B:C"), true, QStringLiteral("A"), true, QStringLiteral("B:C")},
      {QStringLiteral("/:X"), true, QString(), true, QStringLiteral("X")},
      {QStringLiteral("-"), true, QString(), false, {}},
      {QStringLiteral("/"), true, QString(), false, {}},
      {QStringLiteral("VDPATH"), false, {}, false, {}},
      {QStringLiteral("-x:"), true, QStringLiteral("x"), true, QString()},
      {QStringLiteral("-a/b"), true, QStringLiteral("a/b"), false, {}},
      {QStringLiteral("/home/u/p.kvarn"), false, {}, false, {}},
      {QStringLiteral("/home/u/p:1.kvarn"), false, {}, false, {}},
      {QStringLiteral("/VDPATH:/tmp/x"), true, QStringLiteral("VDPATH"), true, QStringLiteral("/tmp/x")},
      {QStringLiteral("/P:\\\\srv\\partage"), true, QStringLiteral("P"), true, QStringLiteral("\\\\srv\\partage")},
  };
  QStringList arguments;
  QStringList expectedParams;
  for (const Case& c : cases) {
    TVeskOptions options;
    QStringList params;
    ParseCommandLine({c.arg}, options, params);
    const QString label = c.arg;
    EXPECT_EQ(params, c.isSwitch ? QStringList() : QStringList{c.arg}) << label.toStdString();
    if (c.isSwitch) {
      EXPECT_TRUE(options.GetSwitchState(c.name, false)) << label.toStdString();
      // FindParamValue tells an empty value from an absent one, which GetParamValue with an empty
      // default could not.
      EXPECT_EQ(options.FindParamValue(c.name), c.hasValue ? std::optional<QString>(c.value) : std::nullopt)
          << label.toStdString();
    } else {
      // The options are new for each argument, so an unchanged root shows that a plain parameter
      // leaves no mark in them.
      EXPECT_EQ(options.GetRoot(), TVeskOptions().GetRoot()) << label.toStdString();
    }
    arguments.append(c.arg);
    if (!c.isSwitch) expectedParams.append(c.arg);
  }
  // All at once: the plain parameters keep their order.
  TVeskOptions options;
  QStringList params;
  ParseCommandLine(arguments, options, params);
  EXPECT_EQ(params, expectedParams);
}

TEST(Settings, ValuesOfTheConfigurationAreTheSource) {
  const TVeskSetting host{"ServiceHost", "defaut.local"};
  const TVeskSetting timeout{"ServiceTimeoutMs", "10000"};
  auto options = std::make_shared<TVeskOptions>();
  options->SetParamValue(QStringLiteral("ServiceHost"), QStringLiteral("h\\1.local"));
  // The source reads the options at each lookup, not a copy taken here: the timeout set after this
  // call is found by the next GetInt.
  TVeskSettings::SetSourceFromOptions(options);
  EXPECT_EQ(TVeskSettings::Get(host), QStringLiteral("h\\1.local"));
  EXPECT_EQ(TVeskSettings::GetInt(timeout), 10000);
  options->SetParamValue(QStringLiteral("ServiceTimeoutMs"), QStringLiteral("250"));
  EXPECT_EQ(TVeskSettings::GetInt(timeout), 250);
  // A null pointer takes the source away: the defaults hold again, for the tests that follow too.
  TVeskSettings::SetSourceFromOptions(nullptr);
  EXPECT_EQ(TVeskSettings::Get(host), QStringLiteral("defaut.local"));
}
