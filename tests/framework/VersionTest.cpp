/*
 * Checks how versions are compared, parsed and read from release information, and how the check
 * for a newer release behaves against a local server. Most checks are tables of cases whose
 * results are compared as four-part texts, in which an unset field shows as 65535. The server test
 * writes its options into a configuration, makes that the source of the settings, runs the check
 * and then compares the outcome with what the server saw. It has to put the settings source back
 * at the end because that source is shared by the whole process.
 */
#include "TestServer.h"
#include "TestSupport.h"
#include "VeskException.h"
#include "VeskNetwork.h"
#include "VeskOptions.h"
#include "VeskSettings.h"
#include "VeskVersion.h"

#include <gtest/gtest.h>

using namespace Kvarn;
using Kvarn::Testing::MessageOf;

namespace {

// Shows all four fields, so a comparison also notices a field that should have stayed unset or
// unchanged.
QString Text(const IVeskVersion& v) { return v.GetVersionNoMMRB(); }

// Parses onto an existing version rather than a blank one, which reveals the fields that the
// parser leaves alone.
TVeskVersion Parsed(const QString& start, const QString& text) {
  TVeskVersion v(start);
  v.SetVersionFromString(text);
  return v;
}

}  // namespace

TEST(Version, ComparisonTable) {
  struct Case {
    const char* mine;
    const char* other;
    TVeskVersionDelta delta;
  };
  const Case cases[] = {
      {"5.1.0.12", "5.1.0.12", TVeskVersionDelta::UpToDate},
      {"5.1.0.12", "5.1.1.0", TVeskVersionDelta::ReleaseOutOfDate},
      {"5.1.0.12", "5.0.9.9", TVeskVersionDelta::MoreRecent},
      {"5.1.0.12", "6.0.0.0", TVeskVersionDelta::MajorOutOfDate},
      {"5.1.0.12", "5.2.0.0", TVeskVersionDelta::MinorOutOfDate},
      {"5.1.0.12", "5.1.0.13", TVeskVersionDelta::BuildOutOfDate},
      {"5.1.0.12", "", TVeskVersionDelta::Unknown},
      {"", "5.1.0.12", TVeskVersionDelta::Unknown},
      {"", "", TVeskVersionDelta::Unknown},
      // Unset fields compare as 65535.
      {"5.1.0.12", "6", TVeskVersionDelta::MajorOutOfDate},
      {"5.1.0.12", "5.1", TVeskVersionDelta::ReleaseOutOfDate},
      {"5.1", "5.1.0.12", TVeskVersionDelta::MoreRecent},
  };
  for (const Case& c : cases) {
    const TVeskVersion mine{QString::fromLatin1(c.mine)};
    const TVeskVersion other{QString::fromLatin1(c.other)};
    EXPECT_EQ(mine.DeltaWith(other), c.delta) << c.mine << " vs " << c.other;
  }
}

TEST(Version, TextsParsingAndReleaseInformation) {
  const TVeskVersion blank;
  EXPECT_TRUE(blank.IsUnknown());
  EXPECT_EQ(blank.GetVersionNoMMRB(), QStringLiteral("65535.65535.65535.65535"));
  const TVeskVersion v(QStringLiteral("5.1.2.3"));
  EXPECT_FALSE(v.IsUnknown());
  EXPECT_EQ(v.GetVersionNoMM(), QStringLiteral("5.1"));
  EXPECT_EQ(v.GetVersionNoMMR(), QStringLiteral("5.1.2"));
  EXPECT_EQ(v.GetVersionNoMMRB(), QStringLiteral("5.1.2.3"));
  EXPECT_EQ(v.GetMajorNo(), 5);
  EXPECT_EQ(v.GetMinorNo(), 1);
  EXPECT_EQ(v.GetReleaseNo(), 2);
  EXPECT_EQ(v.GetBuildNo(), 3);

  struct Parse {
    const char* start;  // the version before parsing
    const char* text;
    const char* result;
  };
  const Parse parses[] = {
      {"", "5.1.2.3", "5.1.2.3"},
      {"", "5.*", "5.65535.65535.65535"},
      {"", "5.1", "5.1.65535.65535"},
      {"", "7", "7.65535.65535.65535"},
      {"", "007.0", "7.0.65535.65535"},
      {"1.2.3.4", "9", "9.2.3.4"},
      {"1.2.3.4", "8.*", "8.65535.3.4"},
      {"1.2.3.4", "5.1.2.3.4", "1.2.3.4"},
      {"1.2.3.4", "", "1.2.3.4"},
      {"1.2.3.4", "5.1.", "1.2.3.4"},
      {"1.2.3.4", "v5.1", "1.2.3.4"},
      {"1.2.3.4", "5.*.1", "1.2.3.4"},
      {"1.2.3.4", " 5.1", "1.2.3.4"},
  };
  for (const Parse& p : parses)
    EXPECT_EQ(Text(Parsed(QString::fromLatin1(p.start), QString::fromLatin1(p.text))), QString::fromLatin1(p.result))
        << p.start << " <- " << p.text;
  // These texts have the right form but a number above 65535, and that raises an exception where a
  // malformed text is silently ignored. The last one is also too long for any built-in integer
  // type.
  for (const char* text : {"65536", "5.70000", "99999999999999999999999"}) {
    TVeskVersion w;
    EXPECT_EQ(MessageOf([&] { w.SetVersionFromString(QString::fromLatin1(text)); }), QStringLiteral("Range check error"))
        << text;
  }
  // The highest number a field can hold is accepted, although it is the same value that marks a
  // field as unset.
  EXPECT_EQ(Text(TVeskVersion(QStringLiteral("65535.0"))), QStringLiteral("65535.0.65535.65535"));

  struct Info {
    QStringList lines;
    const char* result;
    bool inRange;
  };
  // Keys match in any case, and the first of two equal keys wins. A value that is no integer
  // leaves its field at 65535 and still counts as in range. A number outside the range makes the
  // result false, yet the other lines are still read: major 70000 with minor 1 gives
  // 65535.1.65535.65535.
  const Info infos[] = {
      {{QStringLiteral("VERSION_INFO_MAJOR=6")}, "6.65535.65535.65535", true},
      {{QStringLiteral("version_info_major=5"), QStringLiteral("Version_Info_Minor=1"),
        QStringLiteral("VERSION_INFO_RELEASE=2"), QStringLiteral("VERSION_INFO_BUILD=3"), QStringLiteral("AUTRE=9")},
       "5.1.2.3", true},
      {{QStringLiteral("VERSION_INFO_MAJOR=abc"), QStringLiteral("VERSION_INFO_MINOR=1.5"),
        QStringLiteral("VERSION_INFO_RELEASE="), QStringLiteral("VERSION_INFO_BUILD 4")},
       "65535.65535.65535.65535", true},
      {{QStringLiteral("VERSION_INFO_MAJOR=70000"), QStringLiteral("VERSION_INFO_MINOR=1")}, "65535.1.65535.65535", false},
      {{QStringLiteral("VERSION_INFO_MAJOR=-1"), QStringLiteral("VERSION_INFO_BUILD=99999999999999999999")},
       "65535.65535.65535.65535", false},
      {{QStringLiteral("VERSION_INFO_MAJOR=5"), QStringLiteral("VERSION_INFO_MAJOR=6")}, "5.65535.65535.65535", true},
  };
  for (const Info& i : infos) {
    TVeskVersion r(QStringLiteral("1.2.3.4"));
    EXPECT_EQ(r.SetFromVersionInfo(i.lines), i.inRange) << i.lines.join(u'|').toStdString();
    EXPECT_EQ(Text(r), QString::fromLatin1(i.result)) << i.lines.join(u'|').toStdString();
  }
  TVeskVersion six;
  six.SetFromVersionInfo({QStringLiteral("VERSION_INFO_MAJOR=6")});
  EXPECT_EQ(TVeskVersion(QStringLiteral("5.9.9.9")).DeltaWith(six), TVeskVersionDelta::MajorOutOfDate);

  TVeskVersion exe;
  exe.SetVersionFromFile(QStringLiteral(KVARN_ARN_PATH));
  EXPECT_EQ(Text(exe), QStringLiteral(KVARN_EXPECTED_VERSION));
  // A file that cannot be read clears the version read just before, so no stale number is left
  // behind.
  exe.SetVersionFromFile(QStringLiteral("/nulle/part"));
  EXPECT_TRUE(exe.IsUnknown());
  EXPECT_EQ(exe.GetVersionNoMM(), QStringLiteral("65535.65535"));
}

TEST(Version, VersionsInfoFlags) {
  TVeskVersionsInfo info;
  EXPECT_EQ(info.GetVersionDelta(), TVeskVersionDelta::Unknown);
  EXPECT_TRUE(info.GetApplication()->IsUnknown());
  EXPECT_TRUE(info.GetCurrentRelease()->IsUnknown());
  EXPECT_TRUE(info.GetUpdateInfo().isEmpty());
  struct Flags {
    TVeskVersionDelta delta;
    bool outOfDate;
    bool current;
  };
  // Unknown is neither out of date nor current, so neither flag can be replaced by the negation of
  // the other. A program more recent than the release counts as current.
  const Flags flags[] = {
      {TVeskVersionDelta::Unknown, false, false},         {TVeskVersionDelta::MajorOutOfDate, true, false},
      {TVeskVersionDelta::MinorOutOfDate, true, false},   {TVeskVersionDelta::ReleaseOutOfDate, true, false},
      {TVeskVersionDelta::BuildOutOfDate, true, false},   {TVeskVersionDelta::UpToDate, false, true},
      {TVeskVersionDelta::MoreRecent, false, true},
  };
  for (const Flags& f : flags) {
    info.SetVersionDelta(f.delta);
    EXPECT_EQ(info.GetIsOutOfDate(), f.outOfDate) << int(f.delta);
    EXPECT_EQ(info.GetIsCurrent(), f.current) << int(f.delta);
  }
  // A value outside the table above makes both getters raise an exception that names the getter,
  // rather than fall back to a default answer.
  info.SetVersionDelta(static_cast<TVeskVersionDelta>(7));
  EXPECT_EQ(MessageOf([&] { (void)info.GetIsOutOfDate(); }),
            QStringLiteral("Cas de DeltaWith dans TVeskVersionsInfo.Get_IsOutOfDate non prévu"));
  EXPECT_EQ(MessageOf([&] { (void)info.GetIsCurrent(); }),
            QStringLiteral("Cas de DeltaWith dans TVeskVersionsInfo.Get_IsCurrent non prévu"));
}


// The latest-release information is fetched as every web request: over
// HTTPS only, with the certificates of the settings, held to the answer cap
// and given up when it stalls.
TEST(Version, LatestReleaseCheckAgainstALocalServer) {
  using Testing::TestReply;
  // The expected version comes from the build, so the replies are derived from it and the table
  // stays valid when the version changes. The four parts are asserted because they are indexed
  // just below.
  const QStringList mine = QStringLiteral(KVARN_EXPECTED_VERSION).split(u'.');
  ASSERT_EQ(mine.size(), 4);
  const QByteArray sameBody = "VERSION_INFO_MAJOR=" + mine[0].toLatin1() + "\r\nVERSION_INFO_MINOR=" +
                              mine[1].toLatin1() + "\r\nVERSION_INFO_RELEASE=" + mine[2].toLatin1() +
                              "\r\nVERSION_INFO_BUILD=" + mine[3].toLatin1() + "\r\n";
  const QByteArray newerMajor = QByteArray::number(mine[0].toInt() + 1);
  TestReply trickling{"200 OK", {}, "VERSION_INFO_MAJOR=" + newerMajor};
  // Twice the idle limit of 150 milliseconds set further down, so each pause is long enough for
  // the client to give up.
  trickling.trickleMs = 300;

  struct Case {
    const char* name;
    bool switchOn;
    bool withUrl;
    TestReply reply;
    bool plain;  // the server speaks http
    // Requests that reached the server. Zero over plain http shows that the address is refused
    // before anything is asked.
    int requests;
    TVeskVersionDelta delta;
    QString release;
    // Lines kept as update information. They are kept even when they hold no version, as with the
    // one line of HTML, but a failed transfer leaves none.
    int lines;
  };
  const QString blank = QStringLiteral("65535.65535.65535.65535");
  // A reply that arrives whole but is out of range keeps its fields and lines while the delta
  // stays Unknown, so callers must judge by the delta. The 404 body holds a valid version that
  // must be ignored. The endless reply offers four times the cap, while the last check in the loop
  // allows less than twice the cap to leave the server, so the client has to break off rather than
  // read on and discard.
  const Case cases[] = {
      {"newer", true, true, {"200 OK", {}, "VERSION_INFO_MAJOR=" + newerMajor}, false, 1,
       TVeskVersionDelta::MajorOutOfDate, QString::fromLatin1(newerMajor) + QStringLiteral(".65535.65535.65535"), 1},
      {"same", true, true, {"200 OK", {}, sameBody}, false, 1, TVeskVersionDelta::UpToDate,
       QStringLiteral(KVARN_EXPECTED_VERSION), 4},
      {"older, UTF-8 with BOM", true, true, {"200 OK", {}, "\xEF\xBB\xBFVERSION_INFO_MAJOR=0\nVERSION_INFO_MINOR=9"},
       false, 1, TVeskVersionDelta::MoreRecent, QStringLiteral("0.9.65535.65535"), 2},
      {"out of range", true, true, {"200 OK", {}, "VERSION_INFO_MAJOR=70000\r\nVERSION_INFO_MINOR=1"}, false, 1,
       TVeskVersionDelta::Unknown, QStringLiteral("65535.1.65535.65535"), 2},
      {"not release information", true, true, {"200 OK", {}, "<html>erreur</html>"}, false, 1,
       TVeskVersionDelta::Unknown, blank, 1},
      {"not found", true, true, {"404 Not Found", {}, "VERSION_INFO_MAJOR=9"}, false, 1, TVeskVersionDelta::Unknown,
       blank, 0},
      {"no answer", true, true, {"200 OK", {}, {}, 5000}, false, 1, TVeskVersionDelta::Unknown, blank, 0},
      {"over plain http", true, true, {"200 OK", {}, "VERSION_INFO_MAJOR=" + newerMajor}, true, 0,
       TVeskVersionDelta::Unknown, blank, 0},
      {"endless", true, true, {"200 OK", {}, {}, 0, 4 * kMaxWebAnswer}, false, 1, TVeskVersionDelta::Unknown, blank,
       0},
      {"trickling", true, true, trickling, false, 1, TVeskVersionDelta::Unknown, blank, 0},
      {"switch off", false, true, {"200 OK", {}, sameBody}, false, 0, TVeskVersionDelta::Unknown, blank, 0},
      {"no address", true, false, {"200 OK", {}, sameBody}, false, 0, TVeskVersionDelta::Unknown, blank, 0},
  };
  // Each case gets its own server and configuration, so request counts and streamed bytes start
  // afresh.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Testing::TestServer server(c.plain ? Testing::TestServer::Mode::Plain : Testing::TestServer::Mode::Tls);
    server.handler = [&](const Testing::TestRequest&) { return c.reply; };
    auto config = std::make_shared<TVeskOptions>();
    if (c.switchOn) config->SetSwitchState(QStringLiteral("CHECK_IS_LATEST_VERSION"), true);
    if (c.withUrl) config->SetParamValue(QStringLiteral("LATEST_VERSION_INFO_URL"), server.Url(QStringLiteral("/release.txt")));
    // Long enough for the trickling answer to end, were it not given up
    // for its silences.
    config->SetParamValue(QStringLiteral("LATEST_VERSION_INFO_TIMEOUT_MS"), c.reply.delayMs ? QStringLiteral("300") : QStringLiteral("20000"));
    // This limits a silence within the answer, while the timeout set above limits the whole
    // request. The trickling case needs both: 20000 milliseconds overall leaves the idle limit as
    // the reason for giving up.
    config->SetParamValue(QStringLiteral("WEB_IDLE_TIMEOUT_MS"), QStringLiteral("150"));
    // The local server's certificate is accepted because it is named here; the TLS cases depend on
    // it.
    config->SetParamValue(QStringLiteral("WEB_CA_CERTIFICATES_FILE"), Testing::LoopbackCertificate().pemFile);
    // Must come before the check, because the web limits and the certificate file are read through
    // the settings, while the switch and the address come from the configuration passed in.
    TVeskSettings::SetSourceFromOptions(config);

    TVeskVersionsInfo info;
    info.CheckLatestVersion(config.get(), QStringLiteral(KVARN_ARN_PATH));
    EXPECT_EQ(Text(*info.GetApplication()), QStringLiteral(KVARN_EXPECTED_VERSION));
    EXPECT_EQ(server.requests.size(), c.requests);
    EXPECT_EQ(info.GetVersionDelta(), c.delta);
    EXPECT_EQ(Text(*info.GetCurrentRelease()), c.release);
    EXPECT_EQ(info.GetUpdateInfo().size(), c.lines);
    // The cap, and what the sockets' buffers hold on the way.
    EXPECT_LT(server.bytesStreamed, 2 * kMaxWebAnswer);
  }
  // Detaches the last case's configuration, so that later tests do not inherit its short limits
  // and certificate.
  TVeskSettings::SetSourceFromOptions(nullptr);

  // Without configuration options only the application version is read.
  TVeskVersionsInfo info;
  info.CheckLatestVersion(nullptr, QStringLiteral(KVARN_ARN_PATH));
  EXPECT_EQ(Text(*info.GetApplication()), QStringLiteral(KVARN_EXPECTED_VERSION));
  EXPECT_EQ(info.GetVersionDelta(), TVeskVersionDelta::Unknown);
}
