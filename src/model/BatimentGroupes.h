#pragma once

// The buildings of a project grouped by their four characteristics: a
// measure may go to every building of a group at once.

#include "ARNEnums.h"

#include <QString>

#include <memory>
#include <vector>

namespace Kvarn::inline Model {

class TKVARNBatiment;
class TKVARNProject;

/// The buildings of a project that share their four characteristics.
class TBatimentGroupInfo {
public:
  TBatimentGroupInfo(TKVARNMarcheDetaille marche, TKVARNSourceEnergie source, TKVARNNatureDetaillee nature,
                     TKVARNTarifDetaille tarif);

  /// "|" and the text of each characteristic that is defined, in the order
  /// market, source, nature, tariff; empty when none is.
  static QString GetKey(TKVARNMarcheDetaille marche, TKVARNSourceEnergie source, TKVARNNatureDetaillee nature,
                        TKVARNTarifDetaille tarif);
  /// The same parts, each after ", ".
  QString GetDesc() const;

  QString Fkey;
  TKVARNMarcheDetaille FMarcheDetaille;
  TKVARNSourceEnergie FSource;
  TKVARNNatureDetaillee FNatureDetaillee;
  TKVARNTarifDetaille FTarifDetaille;
  /// The buildings of the group, in project order; not owned.
  std::vector<TKVARNBatiment*> FLstSite;
};

/// The groups of the buildings of `project`, one per key, in the order of
/// the first building of each; a building alone with its characteristics is
/// a group of one.
std::vector<std::unique_ptr<TBatimentGroupInfo>> GrouperBatiments(TKVARNProject& project);

}  // namespace Kvarn::Model
