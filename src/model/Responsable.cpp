/*
 * Manages a project's list of persons responsible, which owns them through unique pointers while
 * their roles are borrowed from FRoles. The internal or external role of a person drives the
 * counts, the completeness check and the bulk conversions. The principal flag is stored on each
 * person, so SetResponsablePrincipale has to clear it on the others for a role to keep a single
 * principal.
 */
#include "Responsable.h"

#include "ARNLog.h"

#include <algorithm>

namespace Kvarn::inline Model {

bool TKVARNResponsable::InfoCompletes(bool RoleRequis) const {
  if (FNomPrenom.isEmpty() || FTelephone.isEmpty() || FCourriel.isEmpty()) return false;
  return !RoleRequis || FRole != nullptr;
}

// The returned reference survives later additions, since the vector moves only the pointers; it
// dies when the person is removed.
TKVARNResponsable& TKVARNResponsableList::Add(std::unique_ptr<TKVARNResponsable> responsable) {
  FItems.push_back(std::move(responsable));
  return *FItems.back();
}

TKVARNResponsable& TKVARNResponsableList::Ajouter() { return Add(std::make_unique<TKVARNResponsable>()); }

void TKVARNResponsableList::Delete(int index) {
  // Called only for its range check, which throws before erase could receive an invalid position.
  Items(index);
  FItems.erase(FItems.begin() + index);
}

TKVARNResponsable& TKVARNResponsableList::Items(int index) const {
  if (index < 0 || index >= Count()) throw EKVARNArgumentOutOfRange();
  return *FItems[static_cast<size_t>(index)];
}

// The loop never stops early, because both counts must cover the whole list even once someone is
// incomplete. Persons without a role are not counted.
bool TKVARNResponsableList::InfoCompletes(bool PartenaireRequis, int& nbRespInterne, int& nbRespExterne) const {
  nbRespInterne = 0;
  nbRespExterne = 0;
  bool completes = true;
  for (const auto& p : FItems) {
    if (!p->Role()) {
      // Left to the assertion, this would come back at every idle pass once
      // a file with an unknown role id is open: the person is simply
      // incomplete until the user gives it a role.
      LogAnomalie(QStringLiteral("responsable sans Role : ") + p->NomPrenom());
      completes = false;
      continue;
    }
    // Without a required partner, external persons are neither checked nor counted.
    if (!PartenaireRequis && p->ARoleExterne()) continue;
    if (completes && !p->InfoCompletes(PartenaireRequis)) completes = false;
    if (p->EstPrincipal()) ++(p->ARoleInterne() ? nbRespInterne : nbRespExterne);
  }
  return completes;
}

int TKVARNResponsableList::NbParticipant() const {
  return static_cast<int>(std::count_if(FItems.begin(), FItems.end(), [](const auto& p) { return p->ARoleInterne(); }));
}

int TKVARNResponsableList::NbPartenaire() const {
  return static_cast<int>(std::count_if(FItems.begin(), FItems.end(), [](const auto& p) { return p->ARoleExterne(); }));
}

// If several persons qualify, the last in list order wins.
TKVARNResponsable* TKVARNResponsableList::ResponsableInternePrincipal() const {
  TKVARNResponsable* dernier = nullptr;
  for (const auto& p : FItems)
    if (p->EstPrincipal() && !p->ARoleExterne()) dernier = p.get();
  return dernier;
}

TKVARNResponsable* TKVARNResponsableList::ResponsableExternePrincipal() const {
  TKVARNResponsable* dernier = nullptr;
  for (const auto& p : FItems)
    if (p->EstPrincipal() && p->ARoleExterne()) dernier = p.get();
  return dernier;
}

void TKVARNResponsableList::SetResponsablePrincipale(TKVARNResponsable& xResponsable) {
  const TKVARNRoleResponsable* role = xResponsable.Role();
  for (const auto& p : FItems) {
    if (p.get() == &xResponsable) continue;
    // Roles are compared by address. Naming an internal principal clears the other internal ones
    // and those without a role, but leaves the external one; if the new principal has no role,
    // everyone else is cleared.
    if (!role || !p->Role() || p->Role() == role) p->SetEstPrincipal(false);
  }
  xResponsable.SetEstPrincipal(true);
}

void TKVARNResponsableList::ConvertirTousEnInterne() {
  for (const auto& p : FItems) {
    p->SetNomEntrepriseExterne({});
    if (!p->ARoleInterne()) {
      p->SetRole(&FRoles.ResponsableInterne());
      // A converted person loses the flag so as not to compete with an existing internal
      // principal.
      p->SetEstPrincipal(false);
    }
  }
}

void TKVARNResponsableList::ForcerInterneSiAucunRole() {
  for (const auto& p : FItems)
    if (!p->Role()) p->SetRole(&FRoles.ResponsableInterne());
}

void TKVARNResponsableList::ForcerNomEntrepriseExterne(const QString& sNom) {
  for (const auto& p : FItems)
    if (p->ARoleExterne()) p->SetNomEntrepriseExterne(sNom);
}

void TKVARNResponsableList::CreerExterneSiRequis() {
  if (ResponsableExternePrincipal()) return;
  // Fetched before Ajouter, so a missing role throws while the list is still unchanged.
  const TKVARNRoleResponsable& externe = FRoles.ResponsableExterne();
  TKVARNResponsable& nouveau = Ajouter();
  nouveau.SetRole(&externe);
  nouveau.SetEstPrincipal(true);
}

void TKVARNResponsableList::SupprimerExterne() {
  // Destroys everyone whose role is not internal, so pointers to them become invalid.
  std::erase_if(FItems, [](const auto& p) { return !p->ARoleInterne(); });
}

}  // namespace Kvarn::Model
