// The enumerations, event objects and JSON parameter reader of the
// database-connection service.
#include "VeskDBEvents.h"
#include "VeskDatabaseParams.h"
#include "VeskEncrypt.h"

#include "TestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Kvarn;
using Kvarn::Testing::MessageOf;

namespace {

// Text that does not parse gives an empty object rather than a failure, so a typo in a test's JSON
// shows up only in later expectations.
QJsonObject DbEntry(const char* json) { return QJsonDocument::fromJson(json).object(); }

}  // namespace

TEST(DatabaseDeclarations, DatabaseTypeTexts) {
  // Case is ignored but the whole text must match: "sqlite" is found, while the leading space in "
  // SQLite" and the shortened "MSAcc" both give Unknown, as does a null string.
  const std::vector<std::pair<QString, TVeskDBType>> cases = {
      {QStringLiteral("SQLite"), TVeskDBType::SQLite}, {QStringLiteral("sqlite"), TVeskDBType::SQLite},
      {QStringLiteral("MSSQL"), TVeskDBType::MSSQL},   {QStringLiteral("mysql"), TVeskDBType::MySQL},
      {QStringLiteral("unknown"), TVeskDBType::Unknown}, {QStringLiteral("MSAcc"), TVeskDBType::Unknown},
      {QString(), TVeskDBType::Unknown},               {QStringLiteral(" SQLite"), TVeskDBType::Unknown},
  };
  for (const auto& [text, type] : cases) EXPECT_EQ(TVeskDBTypeFromText(text), type) << text.toStdString();
  EXPECT_EQ(ToString(TVeskDBType::MySQL), QStringLiteral("MySQL"));
  EXPECT_EQ(ToString(TVeskDBType::Unknown), QStringLiteral("Unknown"));
}

TEST(DatabaseDeclarations, SimpleEventsTakeTheTextOfTheirType) {
  const std::runtime_error cause("cause");
  const TVeskDBConnectionSimpleEventCreateParams params(TVeskDBConnectionSimpleEventType::AfterRollbackEvent,
                                                        QStringLiteral("message"), &cause);
  const TVeskDBConnectionSimpleEvent event(params);
  EXPECT_EQ(event.GetMsg(), QStringLiteral("message"));
  // The details come from the event type's name, not from the text of the exception.
  EXPECT_EQ(event.GetDetails(), QStringLiteral("AfterRollbackEvent"));
  EXPECT_EQ(event.GetEventType(), TVeskDBConnectionSimpleEventType::AfterRollbackEvent);
  // Pointers are compared: the event hands back the address it was given, so the exception has to
  // outlive any use of it through the event.
  EXPECT_EQ(event.GetException(), &cause);

  EXPECT_EQ(ToString(TVeskDBConnectionSimpleEventType::OnErrorEvent), QStringLiteral("OnErrorEvent"));
  EXPECT_EQ(ToString(TVeskDBConnectionSimpleEventType::BeforeDisconnectEvent), QStringLiteral("BeforeDisconnectEvent"));
  for (const int outside : {-1, 13}) {
    const TVeskDBConnectionSimpleEventCreateParams bad(TVeskDBConnectionSimpleEventType(outside), {}, nullptr);
    // The braces matter: with parentheses the statement would declare a local variable named bad
    // instead of building an event from the parameters, and the constructor's exception would not
    // be tested.
    EXPECT_EQ(MessageOf([&] { TVeskDBConnectionSimpleEvent{bad}; }),
              QStringLiteral("Type TVeskDatabaseSimpleEvent non supporté"));
  }
}

TEST(DatabaseDeclarations, ParamsAreTheMembersTextsWithThePasswordDecoded) {
  // The settings source is set before the password is encoded, so encoding and the later decoding
  // run under the same settings.
  TVeskSettings::SetSource({});
  // The password holds an accent and an equals sign, to show that both survive; in the resulting
  // line only the first "=" separates name from value.
  const QByteArray encoded = TVeskEncryption::EncodePassword(QStringLiteral("Sésame=1"), QString());
  // The encoded password is pasted between JSON quotes without escaping, so it must hold no quote
  // or backslash. The joined bytes are a temporary that lives until DbEntry has returned, which is
  // long enough for the pointer it receives.
  const QJsonObject entry = DbEntry(
      R"({"_DatabaseName": "x", "_PwdEncoded": true, "_Params": {"DriverID": "SQLite", "Port": 5432,
          "Ratio": 0.25, "Pooled": false, "Nothing": null, "PASSWORD": ")" + encoded + R"("}})");
  const TVeskDatabaseParamsFromJSON reader(entry);
  EXPECT_TRUE(reader.IsPasswordEncoded());
  // The line already in the list must be gone afterwards: GetParams replaces the content and does
  // not append to it.
  QStringList lines{QStringLiteral("old line")};
  reader.GetParams(&lines);
  // QJsonObject holds its members sorted by name.
  EXPECT_EQ(lines, QStringList({"DriverID=SQLite", "Nothing=null", "PASSWORD=Sésame=1", "Pooled=false", "Port=5432",
                                "Ratio=0.25"}));

  EXPECT_EQ(MessageOf([&] { reader.GetParams(nullptr); }), QStringLiteral("sl non assigné"));
  // An absent "_Params" and one that is a string instead of an object give the same error; the
  // reader is built without complaint and fails only when the parameters are asked for.
  for (const char* json : {R"({"_DatabaseName": "x"})", R"({"_DatabaseName": "x", "_Params": "a=b"})"}) {
    const TVeskDatabaseParamsFromJSON noNode(DbEntry(json));
    EXPECT_EQ(MessageOf([&] { noNode.GetParams(&lines); }), QStringLiteral("Node non assigné")) << json;
  }
}
