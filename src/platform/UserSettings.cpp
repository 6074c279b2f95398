/*
 * Integer and Boolean settings are converted to and from text here, and all of them pass through
 * the virtual ReadValue and WriteValue, so a store handles text alone. The QSettings store builds
 * a TOpenKey for each call and ends a change with Commit, whose result the caller gets. The memory
 * store keeps the same "section/name" paths in a hash. A single static pointer, with no lock,
 * holds the store in use.
 */
#include "UserSettings.h"

#include <QSettings>

namespace Kvarn::inline Platform {
namespace {

const QString kOrganisation = QStringLiteral("Velor-Maudin");
const QString kApplication = QStringLiteral("ARN");
const QString kKeyGroup = QStringLiteral("5.1");

QString KeyPath(const QString& section, const QString& name) {
  return section.isEmpty() ? name : section + QLatin1Char('/') + name;
}

// The key itself, opened for one access: every call makes its own, so that
// its destructor writes what the call changed.
class TOpenKey {
public:
  // Entering the group here makes later paths relative to it: "RecentPaths/x" is stored as
  // "5.1/RecentPaths/x".
  explicit TOpenKey(const QString& iniFile)
      : m_settings(iniFile.isEmpty()
                       ? std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kOrganisation,
                                                     kApplication)
                       : std::make_unique<QSettings>(iniFile, QSettings::IniFormat)) {
    m_settings->beginGroup(kKeyGroup);
  }
  QSettings& operator*() { return *m_settings; }
  QSettings* operator->() { return m_settings.get(); }
  // Writes now and says whether the file took it.
  bool Commit() {
    // The status is read after the sync, because a failed write shows only once the file has been
    // written.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError && m_settings->isWritable();
  }

private:
  // Held by pointer because the constructor chooses between two QSettings constructors, and a
  // QSettings cannot be copied or moved.
  std::unique_ptr<QSettings> m_settings;
};

std::shared_ptr<IUserSettings>& Installed() {
  static std::shared_ptr<IUserSettings> settings;
  return settings;
}

}  // namespace

QString IUserSettings::ReadString(const QString& section, const QString& name, const QString& defaultValue) const {
  // The default replaces an absent value only; a stored empty text is returned as it is.
  return ReadValue(section, name).value_or(defaultValue);
}

int IUserSettings::ReadInteger(const QString& section, const QString& name, int defaultValue) const {
  const std::optional<QString> text = ReadValue(section, name);
  if (!text) return defaultValue;
  bool ok = false;
  // " 12 " gives 12, while "12.5" and "3000000000" (beyond a 32-bit int) fail and give the
  // default.
  const int value = text->trimmed().toInt(&ok);
  return ok ? value : defaultValue;
}

bool IUserSettings::ReadBool(const QString& section, const QString& name, bool defaultValue) const {
  const std::optional<QString> text = ReadValue(section, name);
  if (!text) return defaultValue;
  const QString value = text->trimmed();
  bool ok = false;
  // Read as 64 bits so that "3000000000", too large for ReadInteger, still counts as true; "-1" is
  // true and "00" false.
  const qlonglong number = value.toLongLong(&ok);
  if (ok) return number != 0;
  if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  return defaultValue;
}

bool IUserSettings::WriteInteger(const QString& section, const QString& name, int value) {
  return WriteValue(section, name, QString::number(value));
}

bool IUserSettings::WriteBool(const QString& section, const QString& name, bool value) {
  return WriteValue(section, name, value ? QStringLiteral("1") : QStringLiteral("0"));
}

TQSettingsUserSettings::TQSettingsUserSettings(QString iniFile) : m_iniFile(std::move(iniFile)) {}

std::optional<QString> TQSettingsUserSettings::ReadValue(const QString& section, const QString& name) const {
  TOpenKey key(m_iniFile);
  const QVariant value = key->value(KeyPath(section, name));
  if (!value.isValid()) return std::nullopt;
  return value.toString();
}

bool TQSettingsUserSettings::WriteValue(const QString& section, const QString& name, const QString& value) {
  TOpenKey key(m_iniFile);
  key->setValue(KeyPath(section, name), value);
  return key.Commit();
}

bool TQSettingsUserSettings::DeleteValue(const QString& section, const QString& name) {
  TOpenKey key(m_iniFile);
  const QString path = KeyPath(section, name);
  // QSettings::remove does not say whether the value existed, so this is asked first; an absent
  // value gives false and nothing is written.
  if (!key->contains(path)) return false;
  key->remove(path);
  return key.Commit();
}

bool TQSettingsUserSettings::EraseSection(const QString& section) {
  TOpenKey key(m_iniFile);
  // For an empty section QSettings removes everything in the current group, here the whole "5.1"
  // key.
  key->remove(section);
  return key.Commit();
}

QString TQSettingsUserSettings::FileName() const { return TOpenKey(m_iniFile)->fileName(); }

std::optional<QString> TMemoryUserSettings::ReadValue(const QString& section, const QString& name) const {
  const auto found = m_values.constFind(KeyPath(section, name));
  if (found == m_values.cend()) return std::nullopt;
  return *found;
}

bool TMemoryUserSettings::WriteValue(const QString& section, const QString& name, const QString& value) {
  ++m_writes;
  if (m_readOnly) return false;
  m_values.insert(KeyPath(section, name), value);
  return true;
}

bool TMemoryUserSettings::DeleteValue(const QString& section, const QString& name) {
  ++m_writes;
  return !m_readOnly && m_values.remove(KeyPath(section, name)) > 0;
}

bool TMemoryUserSettings::EraseSection(const QString& section) {
  ++m_writes;
  if (m_readOnly) return false;
  // The slash limits the match to the section itself: erasing "Recent" leaves "RecentPaths/x" in
  // place.
  const QString prefix = section + QLatin1Char('/');
  m_values.removeIf([&](const QHash<QString, QString>::iterator it) { return it.key().startsWith(prefix); });
  return true;
}

IUserSettings& UserSettings() {
  if (!Installed()) Installed() = std::make_shared<TQSettingsUserSettings>();
  return *Installed();
}

// A reference taken from UserSettings() earlier must not be used after this call unless the caller
// shares ownership of the old store.
void SetUserSettings(std::shared_ptr<IUserSettings> settings) { Installed() = std::move(settings); }

}  // namespace Kvarn::Platform
