/*
 * Feeds broken JSON texts to QJsonDocument::fromJson and passes the same bytes, with the error Qt
 * reports, to DescribeJsonFault. Each row then checks the line, the column, the French message and
 * the text that Place() builds from the two numbers. The rows share nothing, so one can be added
 * anywhere in the table.
 */
#include "JsonFaults.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace Kvarn::inline Framework {
namespace {

// Each fault at the character that is wrong, or just after the last one when
// the text stops too early, with what was expected there.
TEST(JsonFaults, PlaceAndTextOfEachFault) {
  struct Case {
    const char* json;
    int line;
    // Counted from 1 within the line: in {"a": } the closing brace is the seventh character. A
    // leading byte order mark does not count, so the same text after one still gives 7.
    int column;
    const char* what;
  };
  const char* const early = "le document s’arrête avant sa fin";
  const Case cases[] = {
      {"{\"a\": }", 1, 7, "une valeur est attendue après « : »"},
      {"{\"pages\": [\n  {\"size\": \"Letter\",}\n]}", 2, 21, "un nom entre guillemets est attendu après la virgule"},
      {"[1,]", 1, 4, "une valeur est attendue après la virgule"},
      {"{\"a\": [}", 1, 8, "une valeur ou « ] » est attendue"},
      {"{\"a\": ,}", 1, 7, "une valeur est attendue avant la virgule"},
      {"{\"a\": tru}", 1, 7, "valeur incorrecte"},
      {"x", 1, 1, "valeur incorrecte"},
      {"{\"a\" 1}", 1, 6, "« : » est attendu après le nom"},
      {"{\"a\"}", 1, 5, "« : » est attendu après le nom"},
      {"{\"a\": 1 \"b\": 2}", 1, 9, "« , » ou « } » est attendu"},
      {"{\"a\": 1,,}", 1, 9, "un nom entre guillemets est attendu"},
      {"{1: 2}", 1, 2, "un nom entre guillemets est attendu"},
      {"[1 2]", 1, 4, "« , » ou « ] » est attendu"},
      {"{\"a\": -}", 1, 8, "nombre incorrect"},
      {"{\"a\": 1.5e}", 1, 11, "nombre incorrect"},
      {"{\"a\": vrai}", 1, 7, "valeur incorrecte"},
      {"{\"a\": \"\\uZZZZ\"}", 1, 10, "séquence d’échappement incorrecte"},
      {"{\"a\": \"\xff\"}", 1, 8, "caractère qui n’est pas de l’UTF-8"},
      {"{}\n{}", 2, 1, "texte en trop après la fin du document"},
      // Columns count characters: « é » is two bytes.
      {"{\"été\": }", 1, 9, "une valeur est attendue après « : »"},
      {"\xEF\xBB\xBF{\"a\": }", 1, 7, "une valeur est attendue après « : »"},
      // The text stops: the place is just after its last character.
      {"{", 1, 2, early},
      {"{\"a\": 1,\n  \"b\": [1, 2\n\n", 2, 13, early},
      {"{\"a\": \"texte", 1, 13, early},
      {"[1, 2", 1, 6, early},
      {"", 1, 1, early},
      {"  \n ", 1, 1, early},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    QJsonParseError error;
    QJsonDocument::fromJson(QByteArray(c.json), &error);
    // A text that Qt accepts has no fault to describe, so the test stops at such a row.
    ASSERT_NE(error.error, QJsonParseError::NoError);
    const TJsonFault fault = DescribeJsonFault(QByteArray(c.json), error);
    EXPECT_EQ(fault.Line, c.line);
    EXPECT_EQ(fault.Column, c.column);
    EXPECT_EQ(fault.What.toStdString(), std::string(c.what));
    EXPECT_EQ(fault.Place(), QStringLiteral("ligne %1, colonne %2").arg(c.line).arg(c.column));
  }
}

}  // namespace
}  // namespace Kvarn::Framework
