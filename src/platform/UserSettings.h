#pragma once

// The per-user settings of the program: one key of the user's own settings
// store, "Velor-Maudin/ARN", group "5.1" (an INI file of the user's
// configuration folder, ~/.config/Velor-Maudin/ARN.ini). The key holds plain
// values and sections of values; every value is text, integers and Booleans
// being written as decimal numbers (a Boolean as 1 or 0).
//
// Every access opens and closes the key on its own, so a value written is on
// disk when the call returns. User-interface thread only.

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace Kvarn::inline Platform {

/// One key of the per-user settings store. `section` names a section of the
/// key (the recent lists have "RecentDocuments" and "RecentPaths"); the empty
/// text names the key itself.
class IUserSettings {
public:
  virtual ~IUserSettings() = default;

  /// The value, or nothing when it is absent or the store cannot be read.
  virtual std::optional<QString> ReadValue(const QString& section, const QString& name) const = 0;
  /// Writes the value, creating the key and the section when absent. False
  /// when the store cannot be written.
  virtual bool WriteValue(const QString& section, const QString& name, const QString& value) = 0;
  /// Removes the value; true when it existed and is gone.
  virtual bool DeleteValue(const QString& section, const QString& name) = 0;
  /// Removes the section and every value in it. False when the store cannot
  /// be written.
  virtual bool EraseSection(const QString& section) = 0;

  bool ValueExists(const QString& section, const QString& name) const { return ReadValue(section, name).has_value(); }
  QString ReadString(const QString& section, const QString& name, const QString& defaultValue = {}) const;
  /// `defaultValue` when absent or not a whole number.
  int ReadInteger(const QString& section, const QString& name, int defaultValue) const;
  /// A whole number is true unless 0; "true" and "false" are read too, in
  /// any case. `defaultValue` when absent or unreadable.
  bool ReadBool(const QString& section, const QString& name, bool defaultValue) const;
  bool WriteInteger(const QString& section, const QString& name, int value);
  /// Writes 1 or 0.
  bool WriteBool(const QString& section, const QString& name, bool value);
};

/// The real store, through QSettings in INI form.
class TQSettingsUserSettings final : public IUserSettings {
public:
  /// The user's own file, or `iniFile` when given (the tests use a file of
  /// their own).
  explicit TQSettingsUserSettings(QString iniFile = {});

  std::optional<QString> ReadValue(const QString& section, const QString& name) const override;
  bool WriteValue(const QString& section, const QString& name, const QString& value) override;
  bool DeleteValue(const QString& section, const QString& name) override;
  bool EraseSection(const QString& section) override;

  /// The file that holds the key.
  QString FileName() const;

private:
  QString m_iniFile;
};

/// A store in memory, for tests: it starts empty (or with `values`, keyed
/// "section/name", "name" for the key itself) and can be told to refuse
/// writes.
class TMemoryUserSettings final : public IUserSettings {
public:
  TMemoryUserSettings() = default;
  explicit TMemoryUserSettings(QHash<QString, QString> values) : m_values(std::move(values)) {}

  std::optional<QString> ReadValue(const QString& section, const QString& name) const override;
  bool WriteValue(const QString& section, const QString& name, const QString& value) override;
  bool DeleteValue(const QString& section, const QString& name) override;
  bool EraseSection(const QString& section) override;

  /// Every value, keyed "section/name" ("name" for the key itself).
  const QHash<QString, QString>& Values() const { return m_values; }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
  /// Writes and deletions asked for so far, refused ones included.
  int WriteCount() const { return m_writes; }

private:
  QHash<QString, QString> m_values;
  bool m_readOnly = false;
  int m_writes = 0;
};

/// The store in use: the real one unless SetUserSettings installed another.
IUserSettings& UserSettings();
/// Installs `settings` (null: back to the real store).
void SetUserSettings(std::shared_ptr<IUserSettings> settings);

}  // namespace Kvarn::Platform
