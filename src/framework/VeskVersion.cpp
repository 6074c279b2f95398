/*
 * Parses and compares four-part versions, and looks up the latest release to compare it with the
 * application's own. CheckLatestVersion drives the lookup: it reads the application version from
 * its file, Download fetches the release text, LinesOf splits it, SetFromVersionInfo picks out the
 * numbers through ValueOf, and DeltaWith compares the two versions. GetIsOutOfDate and
 * GetIsCurrent only interpret the stored delta, whether it came from that comparison or from
 * SetVersionDelta.
 */
#include "VeskVersion.h"

#include "AnsiCodec.h"
#include "AsciiCase.h"
#include "VeskDebug.h"
#include "VeskException.h"
#include "VeskFileUtils.h"
#include "VeskNetwork.h"
#include "VeskOptions.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <optional>

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(Version, "System.Morvex.Version", "System.Vesk.Version")

constexpr std::uint16_t kUnset = 65535;

[[noreturn]] void RangeError() { throw EVeskException(QStringLiteral("Range check error")); }

// The value of the first line whose name (the text before its first "=")
// equals `name` without regard to case.
std::optional<QString> ValueOf(const QStringList& lines, QStringView name) {
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf(u'=');
    // A line without "=" is skipped, and later "=" signs belong to the value: "A=1=2" gives "1=2".
    // The name is not trimmed, so "A =1" does not match "A".
    if (eq >= 0 && SameTextAscii(QStringView(line).left(eq), name)) return line.mid(eq + 1);
  }
  return std::nullopt;
}

// The bytes of a downloaded text: UTF-8 or UTF-16 when a byte-order mark
// says so, else the ANSI code page; split into lines at CR LF, LF or CR.
QStringList LinesOf(const QByteArray& bytes) {
  QString text;
  // The decoder drops the byte-order mark; left in the text, it would become part of the first
  // line's name and ValueOf would miss it.
  if (const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes)) {
    QStringDecoder decoder(*encoding);
    text = decoder(bytes);
  } else {
    text = Ansi::ToUnicode(bytes);
  }
  // CR LF has to come first among the alternatives, or each such pair would count as two breaks
  // and add an empty line.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  QStringList lines = text.split(lineBreak);
  // A final line break leaves one empty piece after it: "A=1\n" splits into "A=1" and "", and only
  // the first is kept. An empty text gives no lines.
  if (!lines.isEmpty() && lines.constLast().isEmpty()) lines.removeLast();
  return lines;
}

// The body of a successful GET of `url`, as every web request of the
// program makes it (VeskNetwork.h) within `timeoutMs`; none when the request
// fails or the server answers with another status than success.
std::optional<QByteArray> Download(const QUrl& url, int timeoutMs) {
  if (!QCoreApplication::instance()) return std::nullopt;
  TVeskHttpsOptions options = TVeskHttpsOptions::FromSettings();
  options.TimeoutMs = timeoutMs;
  // Declared before the request that appends to it by reference, so that it is destroyed after it.
  QByteArray body;
  TVeskHttpsGet get(url, options, [&body](const QByteArray& part) {
    body += part;
    return true;
  });
  WaitFor(get);
  // The body of an error page, such as a 404, is dropped here. A successful but empty answer still
  // counts as a body and ends as a blank release version.
  if (get.End() != TVeskHttpsEnd::Answered || get.StatusCode() < 200 || get.StatusCode() >= 300) return std::nullopt;
  return body;
}

}  // namespace

// ---------------------------------------------------------------- TVeskVersion

TVeskVersion::TVeskVersion() { FNos.fill(kUnset); }

// Blanking comes first because parsing writes only the fields the text has: "3.1" gives 3, 1,
// 65535, 65535.
TVeskVersion::TVeskVersion(const QString& versionString) : TVeskVersion() { SetVersionFromString(versionString); }

void TVeskVersion::SetVersionFromFile(const QString& Filename) {
  TVeskFileUtils::GetExeVersion(Filename, FNos[0], FNos[1], FNos[2], FNos[3]);
}

void TVeskVersion::SetVersionFromString(const QString& versionString) {
  // With greediness inverted, the optional groups match only when they must, so a short text fills
  // the later groups: "1.2.3" leaves group 1 empty and puts 1, 2 and 3 in groups 2 to 4. The loop
  // therefore skips empty groups and counts fields separately, which makes 1 the major number.
  static const QRegularExpression pattern(QStringLiteral(R"(^(?:(\d+)\.)?(?:(\d+)\.)?(?:(\d+)\.)?(\*|\d+)$)"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::InvertedGreedinessOption);
  const QRegularExpressionMatch m = pattern.match(versionString);
  if (!m.hasMatch()) return;
  std::size_t field = 0;
  for (int group = 1; group <= 4 && field < FNos.size(); ++group) {
    const QString part = m.captured(group).trimmed();
    if (part.isEmpty()) continue;
    if (part == u'*') {
      FNos[field++] = kUnset;
      continue;
    }
    bool ok = false;
    const qulonglong n = part.toULongLong(&ok);
    // A number too long for 64 bits clears ok and is treated like any other above 65535.
    if (!ok || n > 65535) RangeError();
    FNos[field++] = static_cast<std::uint16_t>(n);
  }
}

bool TVeskVersion::SetFromVersionInfo(const QStringList& sl) {
  static const QRegularExpression wholeNumber(QStringLiteral(R"(^[+-]?\d+$)"));
  // In the order of FNos, since one index serves both.
  static constexpr QStringView names[] = {u"VERSION_INFO_MAJOR", u"VERSION_INFO_MINOR", u"VERSION_INFO_RELEASE",
                                          u"VERSION_INFO_BUILD"};
  bool inRange = true;
  for (std::size_t i = 0; i < FNos.size(); ++i) {
    FNos[i] = kUnset;
    const QString value = ValueOf(sl, names[i]).value_or(QString()).trimmed();
    // Missing or non-numeric text such as "1.x" leaves the field unset without making the result
    // false; "-1" and "70000" pass this test and are refused by the range check below, which does.
    if (!wholeNumber.match(value).hasMatch()) continue;
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    if (!ok || n < 0 || n > 65535) {
      inRange = false;
      continue;
    }
    FNos[i] = static_cast<std::uint16_t>(n);
  }
  return inRange;
}

TVeskVersionDelta TVeskVersion::DeltaWith(const IVeskVersion& other) const {
  if (IsUnknown() || other.IsUnknown()) return TVeskVersionDelta::Unknown;
  const std::array<std::uint16_t, 4> theirs = {other.GetMajorNo(), other.GetMinorNo(), other.GetReleaseNo(),
                                               other.GetBuildNo()};
  static constexpr TVeskVersionDelta outOfDate[] = {TVeskVersionDelta::MajorOutOfDate, TVeskVersionDelta::MinorOutOfDate,
                                                    TVeskVersionDelta::ReleaseOutOfDate,
                                                    TVeskVersionDelta::BuildOutOfDate};
  for (std::size_t i = 0; i < FNos.size(); ++i) {
    if (FNos[i] < theirs[i]) return outOfDate[i];
    if (FNos[i] > theirs[i]) return TVeskVersionDelta::MoreRecent;
  }
  return TVeskVersionDelta::UpToDate;
}

bool TVeskVersion::IsUnknown() const {
  // One set field is enough to make the version known.
  return std::all_of(FNos.begin(), FNos.end(), [](std::uint16_t n) { return n == kUnset; });
}

QString TVeskVersion::GetVersionNoMM() const { return QStringLiteral("%1.%2").arg(FNos[0]).arg(FNos[1]); }

QString TVeskVersion::GetVersionNoMMR() const { return GetVersionNoMM() + u'.' + QString::number(FNos[2]); }

QString TVeskVersion::GetVersionNoMMRB() const { return GetVersionNoMMR() + u'.' + QString::number(FNos[3]); }

// ---------------------------------------------------------------- TVeskVersionsInfo

TVeskVersionsInfo::TVeskVersionsInfo()
    : FApplicationVersion(std::make_shared<TVeskVersion>()), FCurrentReleaseVersion(std::make_shared<TVeskVersion>()) {}

bool TVeskVersionsInfo::GetIsOutOfDate() const {
  switch (FVersionDelta) {
    case TVeskVersionDelta::MajorOutOfDate:
    case TVeskVersionDelta::MinorOutOfDate:
    case TVeskVersionDelta::ReleaseOutOfDate:
    case TVeskVersionDelta::BuildOutOfDate: return true;
    // Unknown is false here and in GetIsCurrent too, so "not out of date" does not imply
    // "current".
    case TVeskVersionDelta::Unknown:
    case TVeskVersionDelta::UpToDate:
    case TVeskVersionDelta::MoreRecent: return false;
  }
  throw EVeskException(QStringLiteral("Cas de DeltaWith dans TVeskVersionsInfo.Get_IsOutOfDate non prévu"));
}

bool TVeskVersionsInfo::GetIsCurrent() const {
  switch (FVersionDelta) {
    case TVeskVersionDelta::UpToDate:
    case TVeskVersionDelta::MoreRecent: return true;
    case TVeskVersionDelta::Unknown:
    case TVeskVersionDelta::MajorOutOfDate:
    case TVeskVersionDelta::MinorOutOfDate:
    case TVeskVersionDelta::ReleaseOutOfDate:
    case TVeskVersionDelta::BuildOutOfDate: return false;
  }
  throw EVeskException(QStringLiteral("Cas de DeltaWith dans TVeskVersionsInfo.Get_IsCurrent non prévu"));
}

void TVeskVersionsInfo::CheckLatestVersion(const IVeskOptionsJson* configOptions, const QString& applicationPath) {
  // Read before the early returns below, so the application version is available even when no
  // check is made.
  FApplicationVersion->SetVersionFromFile(applicationPath.isEmpty() ? TVeskFileUtils::GetDllorAppPath()
                                                                    : applicationPath);
  if (!configOptions || !configOptions->GetSwitchState(QStringLiteral("CHECK_IS_LATEST_VERSION"), false)) return;
  const QString url = TVeskSettings::Get(kLatestVersionInfoUrlSetting).trimmed();
  if (url.isEmpty()) return;
  int timeoutMs = TVeskSettings::GetInt(kLatestVersionInfoTimeoutMsSetting);
  // A zero or negative timeout falls back to the setting's default, 10000 ms.
  if (timeoutMs <= 0) timeoutMs = QString::fromLatin1(kLatestVersionInfoTimeoutMsSetting.defaultValue).toInt();

  const std::optional<QByteArray> body = Download(QUrl(url), timeoutMs);
  if (!body) return;
  FUpdateInfo = LinesOf(*body);
  const bool inRange = FCurrentReleaseVersion->SetFromVersionInfo(FUpdateInfo);
  // One out-of-range number makes the whole comparison Unknown, even if an earlier field would
  // have decided it; the lines and the fields that were read are kept.
  FVersionDelta = inRange ? FApplicationVersion->DeltaWith(*FCurrentReleaseVersion) : TVeskVersionDelta::Unknown;
}

}  // namespace Kvarn::Framework
