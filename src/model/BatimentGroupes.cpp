/*
 * Sorts the buildings of a project into groups by comparing a text key made from their
 * characteristics. GrouperBatiments walks the buildings once, looks each key up in a hash, and
 * appends the building to the group found or to one it creates. Key and description share one
 * helper and differ only in the separator. The caller owns the groups, but these point to
 * buildings the project owns.
 */
#include "BatimentGroupes.h"

#include "Batiment.h"
#include "Projet.h"

#include <QHash>

namespace Kvarn::inline Model {

namespace {
// An undefined characteristic leaves nothing behind, not even its separator: with only source and
// tariff defined, the result is separator, source text, separator, tariff text.
QString Parts(TKVARNMarcheDetaille marche, TKVARNSourceEnergie source, TKVARNNatureDetaillee nature,
              TKVARNTarifDetaille tarif, const QString& before) {
  QString text;
  if (marche != TKVARNMarcheDetaille::NonDefini) text += before + MarcheDetailleTXT(marche);
  if (source != TKVARNSourceEnergie::NonDefini) text += before + SourceEnergieTXT(source);
  if (nature != TKVARNNatureDetaillee::NonDefini) text += before + NatureDetailleeTXT(nature);
  if (tarif != 0) text += before + TarifDetailleTXT(tarif);
  return text;
}
}  // namespace

TBatimentGroupInfo::TBatimentGroupInfo(TKVARNMarcheDetaille marche, TKVARNSourceEnergie source,
                                       TKVARNNatureDetaillee nature, TKVARNTarifDetaille tarif)
    : Fkey(GetKey(marche, source, nature, tarif)),
      FMarcheDetaille(marche),
      FSource(source),
      FNatureDetaillee(nature),
      FTarifDetaille(tarif) {}

QString TBatimentGroupInfo::GetKey(TKVARNMarcheDetaille marche, TKVARNSourceEnergie source,
                                   TKVARNNatureDetaillee nature, TKVARNTarifDetaille tarif) {
  return Parts(marche, source, nature, tarif, QStringLiteral("|"));
}

QString TBatimentGroupInfo::GetDesc() const {
  return Parts(FMarcheDetaille, FSource, FNatureDetaillee, FTarifDetaille, QStringLiteral(", "));
}

std::vector<std::unique_ptr<TBatimentGroupInfo>> GrouperBatiments(TKVARNProject& project) {
  std::vector<std::unique_ptr<TBatimentGroupInfo>> groups;
  QHash<QString, TBatimentGroupInfo*> byKey;
  for (const auto& owned : project.Sites()) {
    TKVARNBatiment* site = owned.get();
    const QString key =
        TBatimentGroupInfo::GetKey(site->MarcheDetaille(), site->Source(), site->NatureDetaillee(), site->TarifDetaille());
    // A key seen for the first time gets a null entry here; the reference lets the new group be
    // recorded without a second lookup.
    TBatimentGroupInfo*& group = byKey[key];
    if (!group) {
      groups.push_back(std::make_unique<TBatimentGroupInfo>(site->MarcheDetaille(), site->Source(),
                                                            site->NatureDetaillee(), site->TarifDetaille()));
      // The raw pointer stays valid when the vector grows, because only the unique_ptr moves, not
      // the group.
      group = groups.back().get();
    }
    group->FLstSite.push_back(site);
  }
  return groups;
}

}  // namespace Kvarn::Model
