#pragma once

#include "MesureCatalogue.h"

#include <memory>

// Builds small catalogues the way the loader does: families keyed by id in
// one dictionary, each owning its measures.
struct CatalogueBuilder {
  KV::ARN::TKVARNFamilleMesureList familles{KV::ARN::TKVZEPDictionnaryType::Master};

  KV::ARN::TKVARNFamilleMesureInfo& Famille(int id, const QString& nom, int parent, int ordre = 1) {
    auto f = std::make_unique<KV::ARN::TKVARNFamilleMesureInfo>(familles);
    f->SetID(id);
    f->SetNom(nom);
    f->SetParentCatID(parent);
    f->SetOrdre(ordre);
    return familles.Add(id, std::move(f));
  }

  KV::ARN::TKVARNMesureInfo& Mesure(KV::ARN::TKVARNFamilleMesureInfo& famille, int id, const QString& nom,
                                    int ordre = 1) {
    auto m = std::make_unique<KV::ARN::TKVARNMesureInfo>(famille.Mesures());
    m->SetID(id);
    m->SetNom(nom);
    m->SetOrdre(ordre);
    m->SetFamilleID(famille.ID());
    return famille.Mesures().Add(id, std::move(m));
  }
};
