#pragma once

#include "MesureCatalogue.h"

#include <memory>

namespace Kvarn::Testing {

// Builds small catalogues the way the loader does: families keyed by id in
// one dictionary, each owning its measures.
struct CatalogueBuilder {
  Kvarn::TKVARNFamilleMesureList familles{Kvarn::TKVZEPDictionnaryType::Master};

  Kvarn::TKVARNFamilleMesureInfo& Famille(int id, const QString& nom, int parent, int ordre = 1) {
    auto f = std::make_unique<Kvarn::TKVARNFamilleMesureInfo>(familles);
    f->SetID(id);
    f->SetNom(nom);
    f->SetParentCatID(parent);
    f->SetOrdre(ordre);
    return familles.Add(id, std::move(f));
  }

  Kvarn::TKVARNMesureInfo& Mesure(Kvarn::TKVARNFamilleMesureInfo& famille, int id, const QString& nom,
                                    int ordre = 1) {
    auto m = std::make_unique<Kvarn::TKVARNMesureInfo>(famille.Mesures());
    m->SetID(id);
    m->SetNom(nom);
    m->SetOrdre(ordre);
    m->SetFamilleID(famille.ID());
    return famille.Mesures().Add(id, std::move(m));
  }
};

}  // namespace Kvarn::Testing
