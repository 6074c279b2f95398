#pragma once

#include "ReferenceItems.h"

#include <QString>

#include <memory>
#include <vector>

namespace Kvarn::inline Model {

/// A person responsible for a project. Its role is shared reference data
/// (nullptr for none). A role is internal when its `EstInterne` flag is set
/// and external otherwise.
class TKVARNResponsable {
public:
  TKVARNResponsable() = default;
  /// A person read back from a project file keeps its row id.
  explicit TKVARNResponsable(int dbid) : FDBID(dbid) {}

  /// -1 for a person not yet saved.
  int DBID() const { return FDBID; }
  const QString& NomPrenom() const { return FNomPrenom; }
  void SetNomPrenom(const QString& value) { FNomPrenom = value; }
  bool EstPrincipal() const { return FEstPrincipal; }
  void SetEstPrincipal(bool value) { FEstPrincipal = value; }
  const QString& NomEntrepriseExterne() const { return FNomEntrepriseExterne; }
  void SetNomEntrepriseExterne(const QString& value) { FNomEntrepriseExterne = value; }
  const QString& Telephone() const { return FTelephone; }
  void SetTelephone(const QString& value) { FTelephone = value; }
  const QString& Courriel() const { return FCourriel; }
  void SetCourriel(const QString& value) { FCourriel = value; }
  const TKVARNRoleResponsable* Role() const { return FRole; }
  void SetRole(const TKVARNRoleResponsable* value) { FRole = value; }
  /// The role text kept from the file.
  const QString& RoleTXT() const { return FRoleTXT; }
  void SetRoleTXT(const QString& value) { FRoleTXT = value; }

  bool ARoleInterne() const { return FRole && FRole->EstInterne(); }
  bool ARoleExterne() const { return FRole && !FRole->EstInterne(); }

  /// On the participant's side: no role or an internal role.
  bool EstParticipant() const { return !ARoleExterne(); }
  bool EstPartenaire() const { return !EstParticipant(); }
  /// Name, telephone and e-mail are filled; when `RoleRequis`, a role is set.
  bool InfoCompletes(bool RoleRequis) const;

private:
  int FDBID = -1;
  QString FNomPrenom;
  bool FEstPrincipal = false;
  QString FNomEntrepriseExterne;
  QString FTelephone;
  QString FCourriel;
  const TKVARNRoleResponsable* FRole = nullptr;
  QString FRoleTXT;
};

/// The people responsible of a project, in insertion order; the list owns
/// them. The fixed internal and external roles come from the role
/// dictionary that the list is given, which must outlive it.
class TKVARNResponsableList {
public:
  explicit TKVARNResponsableList(const TKVARNRoleResponsableDict& roles) : FRoles(roles) {}

  TKVARNResponsableList(const TKVARNResponsableList&) = delete;
  TKVARNResponsableList& operator=(const TKVARNResponsableList&) = delete;

  TKVARNResponsable& Add(std::unique_ptr<TKVARNResponsable> responsable);
  /// Appends a new person (no role, not principal) and returns it.
  TKVARNResponsable& Ajouter();
  /// Removes and frees the person at `index`.
  void Delete(int index);
  int Count() const { return static_cast<int>(FItems.size()); }
  /// EKVARNArgumentOutOfRange outside the list.
  TKVARNResponsable& Items(int index) const;
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

  /// True when every person that counts is complete. A person with an
  /// external role counts only when `PartenaireRequis`, and then must have a
  /// role too. A person without a role is incomplete and is logged: it can
  /// only come from a file whose role id is not in the reference data. The
  /// principal persons are counted by side in `nbRespInterne` and
  /// `nbRespExterne`.
  bool InfoCompletes(bool PartenaireRequis, int& nbRespInterne, int& nbRespExterne) const;
  /// The number of persons with an internal role, with an external role;
  /// persons without a role count in neither.
  int NbParticipant() const;
  int NbPartenaire() const;
  /// The last principal person whose role is internal or missing; nullptr.
  TKVARNResponsable* ResponsableInternePrincipal() const;
  /// The last principal person whose role is external; nullptr.
  TKVARNResponsable* ResponsableExternePrincipal() const;
  /// Makes `xResponsable` principal, and every other person of the same role,
  /// or without a role, not principal (every other person when
  /// `xResponsable` has no role).
  void SetResponsablePrincipale(TKVARNResponsable& xResponsable);
  /// Every person loses its external company; every person without a role or
  /// with an external role gets the internal role and stops being principal.
  void ConvertirTousEnInterne();
  void ForcerInterneSiAucunRole();
  /// Every person with an external role gets `sNom` as external company.
  void ForcerNomEntrepriseExterne(const QString& sNom);
  /// Appends a principal person with the external role when no principal
  /// person has it.
  void CreerExterneSiRequis();
  /// Removes and frees every person without a role or with an external role.
  void SupprimerExterne();

private:
  const TKVARNRoleResponsableDict& FRoles;
  std::vector<std::unique_ptr<TKVARNResponsable>> FItems;
};

}  // namespace Kvarn::Model
