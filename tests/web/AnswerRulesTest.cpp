/*
 * Checks the rules that turn JSON answers, dated histories and version numbers into a status, a
 * classification, a validity or a yes or no. The cases sit mostly in tables, with the answers
 * written out as literals and a fresh info filled for each row where the rule needs one, so no
 * result leaks into the next row. Some fields are seeded before the call, because the rules fall
 * back on them when the answer has no history. Two of the rules read the history from top to
 * bottom and count on the newest entry coming first.
 */
#include "../framework/TestSupport.h"
#include "ARNNewVersion.h"
#include "ARNWebUtils.h"
#include "WebTestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace Kvarn::inline Web {
namespace {

using Testing::Day;

// Bad text is reported with EXPECT, since ASSERT can't be used in a function that returns a value.
// The caller then goes on with an empty object, which the rules treat as an answer without
// history.
QJsonObject Json(const char* text) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
  return document.object();
}


// The date expected when the answer has no history at all: the last millisecond of the year 9999.
const QDateTime kLargest(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);

TEST(AnswerRules, EntryInForceFifteenMonthsAgo) {
  // Fifteen months before 15 June 2024: 15 March 2023.
  const QDateTime now(QDate(2024, 6, 15), QTime(10, 0), Qt::UTC);
  struct Case {
    const char* name;
    const char* answer;
    QDateTime date;
    QString status;
    QString classification;
    double version;
  };
  // With the cut-off at 2023-03-15, the second case skips 2024-01-10, takes 2022-11-01 and never
  // reaches 2020-01-01. An entry that is taken replaces the seeded values even where it lacks a
  // field: a missing classification gives an empty text and a missing version gives 0.
  const Case cases[] = {
      {"no history", R"({})", kLargest, "Listed", "Standard", 9},
      {"stops at the first entry on or before the cut-off",
       R"({"versionHistory": [
          {"Date": "2024-01-10", "Status": "Listed", "Classification": "Premium", "Version": 5.1},
          {"Date": "2022-11-01", "Status": "Listed", "Classification": "Standard", "Version": 4.4},
          {"Date": "2020-01-01", "Status": "Delisted", "Classification": "Standard", "Version": 4.0}]})",
       Day(2022, 11, 1), "Listed", "Standard", 4.4},
      {"entry dated on the cut-off day",
       R"({"versionHistory": [{"Date": "2023-03-15", "Status": "Delisted", "Version": 5.0},
                              {"Date": "2021-01-01", "Status": "Listed"}]})",
       Day(2023, 3, 15), "Delisted", "", 5.0},
      {"entries without a date are passed over",
       R"({"versionHistory": [{"Status": "Listed"}, {"Date": "  ", "Status": "Listed"},
                              {"Date": " 2021-05-05 ", "Status": "Delisted", "Classification": "Standard"}]})",
       Day(2021, 5, 5), "Delisted", "Standard", 0},
      {"every entry newer than the cut-off: the oldest",
       R"({"versionHistory": [{"Date": "2024-05-01", "Status": "Listed", "Version": 5.1},
                              {"Date": "2023-06-01", "Status": "Listed", "Version": 5.0}]})",
       Day(2023, 6, 1), "Listed", "", 5.0},
  };
  for (const Case& c : cases) {
    TKVARNDLCModeleInfo info;
    // Seeds for the case without history, which takes over this classification and leaves the
    // version alone. No answer contains 9, so finding it afterwards shows that the version was not
    // written.
    info.currentProductVersionAudit_classification_typeName = QStringLiteral("Standard");
    info.Version_15Month = 9;
    TKVARNWebUtils::TrouverStatut18Mois(Json(c.answer), info, now);
    EXPECT_EQ(info.Date_15Month, c.date) << c.name;
    EXPECT_EQ(info.status_15Month, c.status) << c.name;
    EXPECT_EQ(info.classification_15Month, c.classification) << c.name;
    EXPECT_EQ(info.Version_15Month, c.version) << c.name;
  }
  TKVARNDLCModeleInfo info;
  // A date that is present but impossible, here month 13, has to throw; only a missing or blank
  // one is passed over.
  EXPECT_ANY_THROW(TKVARNWebUtils::TrouverStatut18Mois(Json(R"({"versionHistory": [{"Date": "2024-13-01"}]})"),
                                                       info, now));
}

TEST(AnswerRules, BestOfOverTheHistory) {
  struct Case {
    const char* name;
    const char* answer;
    bool delisted;
    QString status;
    QString classification;
  };
  // Without a history, the status is Listed only if the requirements are a number of at least 4.4
  // and no delisting date is set. With one, the best entry wins as a whole and status outranks
  // classification: listed standard beats delisted premium, and the two are never mixed into
  // listed premium. Case is ignored when ranking, but the text is kept as the entry spells it. If
  // no entry counts, the result is Delisted and Standard.
  const Case cases[] = {
      {"no history, requirements 4.3", R"({"result": {"Technical Requirements Version": 4.3}})", false, "Delisted",
       "Premium"},
      {"no history, requirements 4.4", R"({"result": {"Technical Requirements Version": 4.4}})", false, "Listed",
       "Premium"},
      {"no history, requirements 5.0, delisted", R"({"result": {"Technical Requirements Version": 5.0}})", true,
       "Delisted", "Premium"},
      {"no history, requirements as text", R"({"result": {"Technical Requirements Version": "5.0"}})", false,
       "Delisted", "Premium"},
      {"listed standard, then delisted premium",
       R"({"versionHistory": [{"Version": 4.4, "Status": "Listed", "Classification": "Standard"},
                              {"Version": 5.0, "Status": "Delisted", "Classification": "Premium"}]})",
       false, "Listed", "Standard"},
      {"delisted standard, then listed premium",
       R"({"versionHistory": [{"Version": 5.0, "Status": "Delisted", "Classification": "Standard"},
                              {"Version": 5.1, "Status": "listed", "Classification": "PREMIUM"}]})",
       false, "listed", "PREMIUM"},
      {"versions below the minimum or not numbers do not count",
       R"({"versionHistory": [{"Version": 4.3, "Status": "Listed", "Classification": "Premium"},
                              {"Version": "5.0", "Status": "Listed", "Classification": "Premium"},
                              {"Status": "Listed", "Classification": "Premium"}]})",
       false, "Delisted", "Standard"},
      {"an unknown status ranks lowest",
       R"({"versionHistory": [{"Version": 5.0, "Status": "Pending", "Classification": "Premium"}]})", false,
       "Delisted", "Standard"},
      {"an entry without a status does not count",
       R"({"versionHistory": [{"Version": 5.0, "Classification": "Premium"}]})", false, "Delisted", "Standard"},
  };
  for (const Case& c : cases) {
    TKVARNDLCModeleInfo info;
    // Premium here tells the two fallbacks apart: no history gives this value, while a history
    // without a usable entry gives Standard.
    info.currentProductVersionAudit_classification_typeName = QStringLiteral("Premium");
    if (c.delisted) info.currentProductVersionAudit_dateDelisted = Day(2020, 1, 1);
    // The minimum is inclusive: an entry at 4.4 counts, one at 4.3 does not.
    TKVARNWebUtils::TrouverBestOf(Json(c.answer), info, 4.4);
    EXPECT_EQ(info.Status_BestOf, c.status) << c.name;
    EXPECT_EQ(info.Classification_BestOf, c.classification) << c.name;
  }
}

TEST(AnswerRules, HistoryEntryInForceAtADate) {
  TKVARNDLCModeleInfo info;
  // An empty history has to give an entry with an empty status and not fail.
  EXPECT_EQ(TKVARNWebUtils::GetInfoForDate(info, QDate(2023, 1, 1)).aStatus, QString()) << "empty history";

  // Newest first, as the service lists it.
  info.History = {{Day(2024, 1, 1), "A", 5.1, "Premium"},
                  {Day(2022, 1, 1), "B", 5.0, "Standard"},
                  {Day(2020, 1, 1), "C", 4.4, "Standard"}};
  struct Case {
    QDate date;
    QString status;
  };
  // The first entry dated on or before the day asked for wins, so 2021-12-31 passes over A and B
  // and gives C. A day before all the entries, such as 2019-01-01, falls back on the last one, C
  // again.
  const Case cases[] = {
      {QDate(2023, 6, 1), "B"}, {QDate(2022, 1, 1), "B"}, {QDate(2021, 12, 31), "C"},
      {QDate(2024, 1, 1), "A"}, {QDate(2030, 1, 1), "A"}, {QDate(2019, 1, 1), "C"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TKVARNWebUtils::GetInfoForDate(info, c.date).aStatus, c.status) << c.date.toString().toStdString();

  // An entry without a date counts as the oldest possible.
  info.History.push_back({});
  // The same 2019-01-01 that gave C above now has to give D.
  info.History.back().aStatus = QStringLiteral("D");
  EXPECT_EQ(TKVARNWebUtils::GetInfoForDate(info, QDate(2019, 1, 1)).aStatus, QStringLiteral("D"));
}

TEST(AnswerRules, ValidityAgainstADelistingLimit) {
  const QDateTime limit = Day(2018, 11, 19);
  struct Case {
    const char* name;
    QDateTime limit;
    QDateTime delisted;
    bool valid;
  };
  // A null date means "no limit" on one side and "never delisted" on the other, and both make the
  // model valid. Otherwise the delisting has to come strictly after the limit: the same day is
  // already too late to be valid.
  const Case cases[] = {
      {"no limit", QDateTime(), Day(2017, 1, 1), true},
      {"never delisted", limit, QDateTime(), true},
      {"delisted after the limit", limit, Day(2019, 6, 1), true},
      {"delisted on the limit", limit, limit, false},
      {"delisted before the limit", limit, Day(2018, 1, 1), false},
  };
  for (const Case& c : cases) {
    TKVARNDLCModeleInfo info;
    info.currentProductVersionAudit_dateDelisted = c.delisted;
    EXPECT_EQ(TKVARNWebUtils::DLCValidePourLimite(info, c.limit), c.valid) << c.name;
  }
}

TEST(AnswerRules, PublishedVersionAgainstTheRunningOne) {
  struct Case {
    const char* running;
    const char* published;
    bool newer;
  };
  // Parts are compared as numbers from left to right, so 5.10 is newer than 5.1 because 10 is
  // above 1. Missing parts count as zero, which makes 5.1 and 5.1.0 equal. An empty or malformed
  // number on either side, such as 5.1b or 5..2, never announces a newer version.
  const Case cases[] = {
      {"5.1", "5.1.2", true},   {"5.2", "5.1.3", false},  {"5.1", "5.1", false},    {"5.1", "5.1.0", false},
      {"5.1", "5.10", true},    {"5.1", "5.1b", false},   {"5.1.0.1", "5.1.0.2", true}, {"5.1.2", "5.1", false},
      {"5.1", "6", true},       {"5.1", "", false},       {"", "5.2", false},       {"5.1", "5..2", false},
  };
  for (const Case& c : cases) {
    TKVARNNewVersionInfo info;
    info.VersionNumber = QString::fromLatin1(c.published);
    EXPECT_EQ(VersionPlusRecente(info, QString::fromLatin1(c.running)), c.newer) << c.running << " / " << c.published;
  }
}

TEST(AnswerRules, CacheNamesAndAddresses) {
  // Replaces the lookup host for this test, so the expected addresses don't depend on the
  // configured one.
  Testing::SettingsScope settings({{QStringLiteral("ENERGYSTAR_LOOKUP_HOST"), QStringLiteral("es.test")}});
  // The slash, colon, backslash and bar each become one underscore, while dots stay, even two in a
  // row.
  EXPECT_EQ(TKVARNWebUtils::NomFichierCache(QStringLiteral("A/B:C\\D|E..F")), QStringLiteral("A_B_C_D_E..F"));
  EXPECT_EQ(TKVARNWebUtils::URLRechercheEnergyStar(QStringLiteral("1234567"), 1),
            QStringLiteral("https://es.test/resource/3m3x-a2hy.json?pd_id=1234567"));
  EXPECT_EQ(TKVARNWebUtils::URLRechercheEnergyStar(QStringLiteral("1234567"), 2),
            QStringLiteral("https://es.test/resource/akti-mt5s.json?pd_id=1234567"));
  // The values just outside the two accepted sites, 1 and 2; both have to be refused with the same
  // message and not give an address.
  for (int site : {0, 3})
    EXPECT_EQ(Kvarn::Testing::MessageOf([&] { TKVARNWebUtils::URLRechercheEnergyStar(QStringLiteral("1"), site); }),
              QStringLiteral("site invalide"))
        << site;
}

}  // namespace
}  // namespace Kvarn::Web
