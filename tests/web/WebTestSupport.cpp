/*
 * Installs callbacks for the life of a scope and removes them in its destructor, since they
 * capture `this`. Fields changed during a test take effect at the next call.
 */
#include "WebTestSupport.h"

#include "VeskSettings.h"

namespace Kvarn::Testing {

SettingsScope::SettingsScope(QHash<QString, QString> values) : FValues(std::move(values)) {
  Kvarn::Framework::TVeskSettings::SetSource([this](const QString& name) -> std::optional<QString> {
    const auto it = FValues.constFind(name);
    // Tells a setting not given apart from one given as empty.
    if (it == FValues.constEnd()) return std::nullopt;
    return *it;
  });
}

SettingsScope::~SettingsScope() { Kvarn::Framework::TVeskSettings::SetSource({}); }

EnvironmentScope::EnvironmentScope() {
  SetWebEnvironment({[this] { return connected; }, [this] { return debugger; }, [this] { return keys; },
                     [this] { return CacheFolder(); }});
}

EnvironmentScope::~EnvironmentScope() { ResetWebEnvironment(); }

}  // namespace Kvarn::Testing
