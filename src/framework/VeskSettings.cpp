/*
 * Looks settings up by name through one replaceable function shared by the whole process, and
 * falls back to the setting's own default when no function is installed or it finds nothing.
 */
#include "VeskSettings.h"

#include "VeskOptions.h"

namespace Kvarn::inline Framework {
namespace {
TVeskSettings::Source& CurrentSource() {
  // Built at first use, so it is ready even for a call made during static initialization.
  static TVeskSettings::Source source;
  return source;
}
}  // namespace

QString TVeskSettings::Get(const TVeskSetting& setting) {
  if (const auto& source = CurrentSource()) {
    if (std::optional<QString> value = source(QString::fromLatin1(setting.name))) return *value;
  }
  return QString::fromUtf8(setting.defaultValue);
}

int TVeskSettings::GetInt(const TVeskSetting& setting) {
  bool ok = false;
  const int value = Get(setting).trimmed().toInt(&ok);
  // "12x" is no number and gives the default; a default that is no number gives 0.
  return ok ? value : QString::fromUtf8(setting.defaultValue).toInt();
}

void TVeskSettings::SetSource(Source source) { CurrentSource() = std::move(source); }

void TVeskSettings::SetSourceFromOptions(std::shared_ptr<const IVeskOptionsJson> options) {
  if (!options) {
    SetSource({});
    return;
  }
  SetSource([options = std::move(options)](const QString& name) { return options->FindParamValue(name); });
}

}  // namespace Kvarn::Framework
