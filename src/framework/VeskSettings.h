#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Kvarn::inline Framework {

class IVeskOptionsJson;

/// A value that the program's configuration may override: read from the
/// "Values" object of "Vesk.Application.Config" under `name`, else `defaultValue`.
/// A secret one (password, key, token) is never logged or shown.
struct TVeskSetting {
  const char* name;
  const char* defaultValue;
  bool secret = false;
};

/// The one accessor through which every setting is read.
class TVeskSettings {
public:
  TVeskSettings() = delete;

  /// The configured value of `setting`, or its default when the configuration
  /// has none (or when no configuration has been loaded yet).
  static QString Get(const TVeskSetting& setting);
  /// The configured value, read as an integer; the default when absent or
  /// not a number.
  static int GetInt(const TVeskSetting& setting);

  /// Where configured values come from: a lookup by name in the "Values" of
  /// the configuration. The application object installs it once it has read
  /// its configuration file; an empty function means defaults only.
  using Source = std::function<std::optional<QString>(const QString& name)>;
  static void SetSource(Source source);
  /// Makes the "Values" of `options` the source (read at each Get, so later
  /// changes count; the options stay alive as long as they are the source).
  /// Null means defaults only.
  static void SetSourceFromOptions(std::shared_ptr<const IVeskOptionsJson> options);
};

}  // namespace Kvarn::Framework
