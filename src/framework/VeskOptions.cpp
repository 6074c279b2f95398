/*
 * Keeps a JSON root in memory, reads and edits its sections, and writes it out through one
 * serializer that fixes the order of the sections. Each read looks its section up afresh and gives
 * a fallback when a member is missing or of the wrong type. String values are stored with doubled
 * backslashes and halved when read, so code that takes them straight from the root sees the
 * doubled form. LoadConfigFile builds such an object from disk, and ParseCommandLine adds switches
 * and values through the same setters.
 */
#include "VeskOptions.h"

#include "JsonFaults.h"
#include "VeskException.h"
#include "VeskFileUtils.h"
#include "VeskLog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QSaveFile>

namespace Kvarn::inline Framework {
namespace {

const QLatin1StringView kSwitches("Switches");
const QLatin1StringView kValues("Values");
const QLatin1StringView kDBConfigs("DBConfigs");

QJsonObject NewRoot() {
  QJsonObject root;
  root.insert(kSwitches, QJsonObject());
  root.insert(kValues, QJsonObject());
  root.insert(kDBConfigs, QJsonArray());
  return root;
}

// The root's compact JSON text with its sections first, in the order a new
// root has them, then any other member. Qt's JSON object keeps its members
// sorted by name, so each member is written alone and the braces trimmed.
QByteArray RootText(const QJsonObject& root) {
  QStringList order = {kSwitches, kValues, kDBConfigs};
  for (const QString& key : root.keys())
    if (!order.contains(key)) order.append(key);
  QByteArray text = "{";
  for (const QString& key : order) {
    // A root read from a file may lack a section. Without this skip its undefined value would give
    // an empty member, which can leave a stray comma in the text.
    if (!root.contains(key)) continue;
    // For a key "A" holding 1 the compact text is {"A":1}; dropping its first and last characters
    // leaves "A":1, ready to be joined by commas.
    const QByteArray member = QJsonDocument(QJsonObject{{key, root.value(key)}}).toJson(QJsonDocument::Compact);
    if (text.size() > 1) text += ',';
    text += member.mid(1, member.size() - 2);
  }
  return text + '}';
}

// QSaveFile gathers the text in a temporary file. A failed or short write returns before commit(),
// which discards that file and leaves the old one intact.
bool WriteRoot(const QJsonObject& root, const QString& filename) {
  QSaveFile file(filename);
  if (!file.open(QIODevice::WriteOnly)) return false;
  const QByteArray text = RootText(root) + "\r\n";
  return file.write(text) == text.size() && file.commit();
}

// This comes on top of JSON's own escaping: the value C:\x is held as C:\\x and appears in the
// file as C:\\\\x.
QString DoubleBackslashes(QString text) { return text.replace(u'\\', QStringLiteral("\\\\")); }
// Pairs are replaced from left to right without overlap, so doubled text comes back exactly, and a
// lone backslash is kept.
QString HalveBackslashes(QString text) { return text.replace(QStringLiteral("\\\\"), QStringLiteral("\\")); }

}  // namespace

TVeskOptions::TVeskOptions() : FCfgJSONroot(NewRoot()) {}

bool TVeskOptions::CreateNewConfigFile(const QString& filename) { return WriteRoot(NewRoot(), filename); }

bool TVeskOptions::SaveToFile(const QString& filename) const { return WriteRoot(FCfgJSONroot, filename); }

bool TVeskOptions::SetRootByBytes(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  // A top-level array parses without error, hence the separate object test. The root is assigned
  // only after both tests, so refused text leaves the former options in place.
  if (error.error != QJsonParseError::NoError || !document.isObject())
    throw EVeskException(QStringLiteral("fichier de config non conforme"));
  FCfgJSONroot = document.object();
  return true;
}

// Failure has two forms here: false for a file that cannot be read, an exception from
// SetRootByBytes for content that is refused.
bool TVeskOptions::SetRootByFile(const QString& Value) {
  QFile file(Value);
  if (!QFileInfo(Value).isFile() || !file.open(QIODevice::ReadOnly)) return false;
  return SetRootByBytes(file.readAll());
}

std::optional<QJsonArray> TVeskOptions::GetRootDbConfig() const {
  const QJsonValue value = FCfgJSONroot.value(kDBConfigs);
  if (!value.isArray()) return std::nullopt;
  return value.toArray();
}

std::optional<QString> TVeskOptions::FindParamValue(const QString& ParamName) const {
  // toObject() gives an empty object for a missing or wrongly typed section, so the lookup needs
  // no test of its own.
  const QJsonValue value = FCfgJSONroot.value(kValues).toObject().value(ParamName);
  if (!value.isString()) return std::nullopt;
  return HalveBackslashes(value.toString());
}

QString TVeskOptions::GetParamValue(const QString& ParamName, const QString& DefValue) const {
  // A member that is present but empty counts as a value: the result is then the empty string, not
  // DefValue.
  return FindParamValue(ParamName).value_or(DefValue);
}

bool TVeskOptions::GetSwitchState(const QString& SwitchName, bool DefValue) const {
  const QJsonValue value = FCfgJSONroot.value(kSwitches).toObject().value(SwitchName);
  // Only a JSON Boolean counts; the string "true" or the number 1 gives DefValue.
  return value.isBool() ? value.toBool() : DefValue;
}

void TVeskOptions::SetParamValue(const QString& ParamName, const QString& Value) {
  const QJsonValue section = FCfgJSONroot.value(kValues);
  if (!section.isObject()) return;
  // toObject() returns a copy, so the changed section has to be inserted again to reach the root.
  QJsonObject values = section.toObject();
  values.insert(ParamName, DoubleBackslashes(Value));
  FCfgJSONroot.insert(kValues, values);
}

void TVeskOptions::SetSwitchState(const QString& SwitchName, bool Value) {
  const QJsonValue section = FCfgJSONroot.value(kSwitches);
  if (!section.isObject()) return;
  QJsonObject switches = section.toObject();
  switches.insert(SwitchName, Value);
  FCfgJSONroot.insert(kSwitches, switches);
}

QString DefaultConfigFileName() { return TVeskFileUtils::GetAppFolder() + QStringLiteral("Vesk.Application.Config"); }

IVeskOptionsJsonPtr LoadConfigFile(const QString& configFileName) {
  auto options = std::make_shared<TVeskOptions>();
  if (!QFileInfo::exists(configFileName)) return options;
  TVeskLogger* log = TVeskLogger::GetInstance();
  log->Trace(QStringLiteral("Config file exist"));
  QFile file(configFileName);
  // A folder of that name passes the existence test above and is refused here, so only a name that
  // does not exist leads to default options.
  if (!QFileInfo(configFileName).isFile() || !file.open(QIODevice::ReadOnly))
    throw EVeskException(QStringLiteral("Fichier de config « ") + configFileName + QStringLiteral(" » non conforme! "));
  // The installer of the program reads this message: it names the file and
  // what is wrong in it, not only that it is wrong.
  const QByteArray bytes = file.readAll();
  try {
    options->SetRootByBytes(bytes);
  } catch (const EVeskException&) {
    // Parsed again only to tell what the refused text is.
    QJsonParseError error{};
    QJsonDocument::fromJson(bytes, &error);
    // Without a parse error the refusal can only mean that the root is no object, as with [1,2].
    if (error.error != QJsonParseError::NoError) {
      const TJsonFault fault = DescribeJsonFault(bytes, error);
      throw EVeskException(QStringLiteral("Fichier de config « %1 » non conforme, %2 : %3")
                               .arg(configFileName, fault.Place(), fault.What));
    }
    throw EVeskException(QStringLiteral("Fichier de config « %1 » non conforme : un objet JSON est attendu")
                             .arg(configFileName));
  }
  log->Trace(QStringLiteral("Config file exist and used "));
  return options;
}

void ParseCommandLine(const QStringList& arguments, IVeskOptionsJson& options, QStringList& params) {
  // Inverted greediness makes each .* take as little as it can: in "-a:b:c" the first group stops
  // at "a", and the second is stretched by the final $ to "b:c".
  const auto flags = QRegularExpression::CaseInsensitiveOption | QRegularExpression::InvertedGreedinessOption;
  static const QRegularExpression isSwitch(QStringLiteral("^[-/](.*)$"), flags);
  static const QRegularExpression withValue(QStringLiteral("^[-/](.*):(.*)$"), flags);
  for (const QString& arg : arguments) {
    // A Linux path is no switch, though it begins with the switch sign.
    const bool isPath = arg.startsWith(u'/') && arg.left(arg.indexOf(u':')).indexOf(u'/', 1) >= 0;
    const QRegularExpressionMatch plainSwitch = isSwitch.match(arg);
    // Without a colon, indexOf gives -1 and left(-1) the whole argument, so the path test searches
    // all of "/usr/bin" for a second slash, but only "/V" in "/V:/tmp/x".
    if (isPath || !plainSwitch.hasMatch()) {
      params.append(arg);
      continue;
    }
    if (const QRegularExpressionMatch m = withValue.match(arg); m.hasMatch()) {
      options.SetSwitchState(m.captured(1), true);
      // "-a:" stores an empty value, which then counts as set.
      options.SetParamValue(m.captured(1), m.captured(2));
    } else {
      options.SetSwitchState(plainSwitch.captured(1), true);
    }
  }
}

}  // namespace Kvarn::Framework
