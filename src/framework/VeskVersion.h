#pragma once

// Four-part versions (major, minor, release, build; 16 bits each) and the
// versions information of the running application: its own version, the
// latest released version when it was looked up, and how the two compare.
//
// 65535 in a field means "not set"; a version whose four fields are unset is
// blank (IsUnknown). Remote release information never stops the start-up: a
// malformed or out-of-range number leaves its field unset and the comparison
// unknown, and the download has a timeout.

#include "VeskSettings.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>

namespace Kvarn::inline Framework {

class IVeskOptionsJson;

/// The address of the latest-release information (name=value lines); empty,
/// the default, means no check.
inline constexpr TVeskSetting kLatestVersionInfoUrlSetting{"LATEST_VERSION_INFO_URL", ""};
/// How long the download of the latest-release information may take, in
/// milliseconds, from the request to the last byte.
inline constexpr TVeskSetting kLatestVersionInfoTimeoutMsSetting{"LATEST_VERSION_INFO_TIMEOUT_MS", "10000"};

enum class TVeskVersionDelta : int {
  Unknown = 0,
  MajorOutOfDate = 1,
  MinorOutOfDate = 2,
  ReleaseOutOfDate = 3,
  BuildOutOfDate = 4,
  UpToDate = 5,
  MoreRecent = 6,
};

class IVeskVersion {
public:
  virtual ~IVeskVersion() = default;
  /// The version embedded in an executable or library; blank when the file
  /// is missing or carries none.
  virtual void SetVersionFromFile(const QString& Filename) = 0;
  /// Parses "[major.][minor.][release.]last", where each part is a number and
  /// the last may be "*" (unset). The parts fill the fields from major on;
  /// fields beyond them keep their values. A text that does not match leaves
  /// the version unchanged; a number above 65535 raises "Range check error".
  virtual void SetVersionFromString(const QString& versionString) = 0;
  /// Reads VERSION_INFO_MAJOR, _MINOR, _RELEASE and _BUILD from name=value
  /// lines (names compared without regard to case). A missing value, one that
  /// is not a whole number or one outside 0..65535 leaves its field unset;
  /// false when some value was a number outside 0..65535.
  virtual bool SetFromVersionInfo(const QStringList& sl) = 0;
  /// How this version compares with `other`: Unknown when either is blank,
  /// else the first differing field decides (smaller: that field's
  /// OutOfDate; greater: MoreRecent); UpToDate when all four are equal.
  virtual TVeskVersionDelta DeltaWith(const IVeskVersion& other) const = 0;
  virtual bool IsUnknown() const = 0;
  virtual std::uint16_t GetMajorNo() const = 0;
  virtual std::uint16_t GetMinorNo() const = 0;
  virtual std::uint16_t GetReleaseNo() const = 0;
  virtual std::uint16_t GetBuildNo() const = 0;
  /// "major.minor", "major.minor.release", "major.minor.release.build", in
  /// plain decimal; an unset field prints as 65535.
  virtual QString GetVersionNoMM() const = 0;
  virtual QString GetVersionNoMMR() const = 0;
  virtual QString GetVersionNoMMRB() const = 0;
};

using IVeskVersionPtr = std::shared_ptr<IVeskVersion>;

class TVeskVersion final : public IVeskVersion {
public:
  /// A blank version.
  TVeskVersion();
  /// A blank version, then SetVersionFromString.
  explicit TVeskVersion(const QString& versionString);

  void SetVersionFromFile(const QString& Filename) override;
  void SetVersionFromString(const QString& versionString) override;
  bool SetFromVersionInfo(const QStringList& sl) override;
  TVeskVersionDelta DeltaWith(const IVeskVersion& other) const override;
  bool IsUnknown() const override;
  std::uint16_t GetMajorNo() const override { return FNos[0]; }
  std::uint16_t GetMinorNo() const override { return FNos[1]; }
  std::uint16_t GetReleaseNo() const override { return FNos[2]; }
  std::uint16_t GetBuildNo() const override { return FNos[3]; }
  QString GetVersionNoMM() const override;
  QString GetVersionNoMMR() const override;
  QString GetVersionNoMMRB() const override;

private:
  std::array<std::uint16_t, 4> FNos;
};

class IVeskVersionsInfo {
public:
  virtual ~IVeskVersionsInfo() = default;
  virtual TVeskVersionDelta GetVersionDelta() const = 0;
  virtual void SetVersionDelta(TVeskVersionDelta aValue) = 0;
  /// True from MajorOutOfDate to BuildOutOfDate. A value outside the
  /// enumeration raises "Cas de DeltaWith dans
  /// TVeskVersionsInfo.Get_IsOutOfDate non prévu".
  virtual bool GetIsOutOfDate() const = 0;
  /// True for UpToDate and MoreRecent. A value outside the enumeration
  /// raises "Cas de DeltaWith dans TVeskVersionsInfo.Get_IsCurrent non prévu".
  virtual bool GetIsCurrent() const = 0;
  virtual IVeskVersionPtr GetApplication() const = 0;
  virtual IVeskVersionPtr GetCurrentRelease() const = 0;
  /// The latest-release information as name=value lines.
  virtual const QStringList& GetUpdateInfo() const = 0;
};

using IVeskVersionsInfoPtr = std::shared_ptr<IVeskVersionsInfo>;

class TVeskVersionsInfo final : public IVeskVersionsInfo {
public:
  /// Delta Unknown, two blank versions, no information.
  TVeskVersionsInfo();

  TVeskVersionDelta GetVersionDelta() const override { return FVersionDelta; }
  void SetVersionDelta(TVeskVersionDelta aValue) override { FVersionDelta = aValue; }
  bool GetIsOutOfDate() const override;
  bool GetIsCurrent() const override;
  IVeskVersionPtr GetApplication() const override { return FApplicationVersion; }
  IVeskVersionPtr GetCurrentRelease() const override { return FCurrentReleaseVersion; }
  const QStringList& GetUpdateInfo() const override { return FUpdateInfo; }

  /// Reads the application version from `applicationPath` (the running
  /// executable by default). Then, when `configOptions` is given and its
  /// switch "CHECK_IS_LATEST_VERSION" is True, downloads the latest-release
  /// information from the setting LATEST_VERSION_INFO_URL (when not empty;
  /// https only) as every web request is made (VeskNetwork.h: its answer
  /// cap, certificates and idle bound), within the setting
  /// LATEST_VERSION_INFO_TIMEOUT_MS, keeps its lines,
  /// reads the latest-release version from them and compares. A failed or
  /// late download leaves the delta Unknown, the lines empty and the release
  /// version blank. The download runs a local event loop, so a
  /// QCoreApplication must exist (without one nothing is downloaded).
  void CheckLatestVersion(const IVeskOptionsJson* configOptions, const QString& applicationPath = {});

private:
  QStringList FUpdateInfo;
  TVeskVersionDelta FVersionDelta = TVeskVersionDelta::Unknown;
  IVeskVersionPtr FApplicationVersion;
  IVeskVersionPtr FCurrentReleaseVersion;
};

}  // namespace Kvarn::Framework
