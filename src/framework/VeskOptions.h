#pragma once

// Options as a JSON document: the configuration file "Vesk.Application.Config"
// beside the executable, and the switches of the command line.
//
// A new options root has exactly three members: "Switches" (an object of
// Booleans), "Values" (an object of strings) and "DBConfigs" (an array of
// database configurations). Member names are taken as written, with regard
// to case; a name with a dot is one member, not a path. String values are
// stored with every backslash doubled: writing doubles each backslash,
// reading halves each pair. The file is UTF-8, both ways.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Kvarn::inline Framework {

class IVeskOptionsJson {
public:
  virtual ~IVeskOptionsJson() = default;

  /// Writes the root's JSON text as one line and CR LF, replacing the file
  /// only once it is complete; false when it cannot be written.
  virtual bool SaveToFile(const QString& filename) const = 0;
  virtual QJsonObject GetRoot() const = 0;
  /// Replaces the root by the JSON object of `bytes` (UTF-8); True. Any
  /// other text raises "fichier de config non conforme".
  virtual bool SetRootByBytes(const QByteArray& bytes) = 0;
  /// SetRootByBytes of the file's content when the file can be read; false
  /// when it does not exist or cannot be read.
  virtual bool SetRootByFile(const QString& Value) = 0;
  /// The root's "DBConfigs" array; none when the root has no such array.
  virtual std::optional<QJsonArray> GetRootDbConfig() const = 0;
  /// The string member of "Values", backslash pairs halved; `DefValue` when
  /// "Values" or a string member of that name is missing.
  virtual QString GetParamValue(const QString& ParamName, const QString& DefValue) const = 0;
  /// The Boolean member of "Switches"; `DefValue` when "Switches" or a
  /// Boolean member of that name is missing.
  virtual bool GetSwitchState(const QString& SwitchName, bool DefValue) const = 0;
  /// Sets (adds or replaces) the string member of "Values", backslashes
  /// doubled; nothing when the root has no "Values" object.
  virtual void SetParamValue(const QString& ParamName, const QString& Value) = 0;
  /// Sets the Boolean member of "Switches"; nothing when the root has no
  /// "Switches" object.
  virtual void SetSwitchState(const QString& SwitchName, bool Value) = 0;

  /// The value GetParamValue would read, or none when it would give its
  /// default.
  virtual std::optional<QString> FindParamValue(const QString& ParamName) const = 0;
};

using IVeskOptionsJsonPtr = std::shared_ptr<IVeskOptionsJson>;

class TVeskOptions final : public IVeskOptionsJson {
public:
  /// A root with the three empty members.
  TVeskOptions();

  /// Writes a configuration file holding a new root; false when it cannot be
  /// written.
  static bool CreateNewConfigFile(const QString& filename);

  bool SaveToFile(const QString& filename) const override;
  QJsonObject GetRoot() const override { return FCfgJSONroot; }
  bool SetRootByBytes(const QByteArray& bytes) override;
  bool SetRootByFile(const QString& Value) override;
  std::optional<QJsonArray> GetRootDbConfig() const override;
  QString GetParamValue(const QString& ParamName, const QString& DefValue) const override;
  bool GetSwitchState(const QString& SwitchName, bool DefValue) const override;
  void SetParamValue(const QString& ParamName, const QString& Value) override;
  void SetSwitchState(const QString& SwitchName, bool Value) override;
  std::optional<QString> FindParamValue(const QString& ParamName) const override;

private:
  QJsonObject FCfgJSONroot;
};

/// "Vesk.Application.Config" in the executable's folder.
QString DefaultConfigFileName();

/// The configuration options read from `configFileName`: the file's root
/// when the file exists, else the three empty members (every read gives its
/// default). The root logger records the steps at trace level. A file that
/// is not JSON raises "Fichier de config « <name> » non conforme, ligne L,
/// colonne C : <the fault>", one that is JSON but no object "Fichier de
/// config « <name> » non conforme : un objet JSON est attendu"; one that
/// cannot be read raises "Fichier de config « <name> » non conforme! ".
IVeskOptionsJsonPtr LoadConfigFile(const QString& configFileName);

/// Sorts the command-line `arguments` (without the program name), in order:
/// a switch "-NAME" or "/NAME" sets the switch NAME to True; "-NAME:VALUE"
/// also sets the value NAME to VALUE (the first colon separates them; VALUE
/// may hold more colons). Every other argument is appended to `params`
/// unchanged. An argument beginning with "/" whose text before its first
/// colon holds another "/" is a path, hence a plain parameter:
/// "/home/u/p.kvarn" is plain, "/VDPATH:/tmp/x" a switch.
void ParseCommandLine(const QStringList& arguments, IVeskOptionsJson& options, QStringList& params);

}  // namespace Kvarn::Framework
