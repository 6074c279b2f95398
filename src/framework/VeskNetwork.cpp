#include "VeskNetwork.h"

#include "VeskException.h"
#include "VeskFileUtils.h"

#include <QLibrary>

namespace Morvex {
namespace {

INetwork* OpenModule() {
  // The program's own folder only: the module is part of the installation.
  // Never unloaded.
  auto* module = new QLibrary(TVeskFileUtils::GetAppFolder() + QStringLiteral(KVARN_NETWORK_MODULE));
  const auto entry = reinterpret_cast<TKvarnNetworkEntry>(module->resolve("KvarnNetworkModule"));
  INetwork* network = entry ? entry() : nullptr;
  if (!network) {
    const QString why = module->errorString();
    delete module;
    throw EVeskException(QStringLiteral("Module réseau illisible : ") + why);
  }
  return network;
}

}  // namespace

INetwork& Network() {
  static INetwork* const network = OpenModule();
  return *network;
}

}  // namespace Morvex
