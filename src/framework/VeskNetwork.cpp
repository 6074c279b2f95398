#include "VeskNetwork.h"

#include "VeskException.h"
#include "VeskFileUtils.h"

#include <QLibrary>

namespace Morvex {
namespace {

INetwork* OpenModule(QLibrary& module) {
  const auto entry = reinterpret_cast<TKvarnNetworkEntry>(module.resolve("KvarnNetworkModule"));
  INetwork* network = entry ? entry() : nullptr;
  if (!network) throw EVeskException(QStringLiteral("Module réseau illisible : ") + module.errorString());
  return network;
}

}  // namespace

INetwork& Network() {
  // The program's own folder only: the module is part of the installation.
  // It stays loaded until the process ends (a QLibrary never unloads by
  // itself); a failed opening is tried again on the next request.
  static QLibrary module(TVeskFileUtils::GetAppFolder() + QStringLiteral(KVARN_NETWORK_MODULE));
  static INetwork* const network = OpenModule(module);
  return *network;
}

}  // namespace Morvex
