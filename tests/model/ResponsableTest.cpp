/*
 * Checks the people responsible for a file, first one at a time and then as a list that counts
 * them, picks principals and converts or removes them by role. The list tests share a fixture with
 * one internal and two external roles, and fill the list through Personne. A missing role is
 * treated differently from one operation to the next, so many tests include a person without one.
 */
#include "LogTestSupport.h"
#include "ModelTestHelpers.h"
#include "Responsable.h"

#include <QStringList>
#include <QtGlobal>

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

class ResponsableListTest : public ::testing::Test {
protected:
  ResponsableListTest() {
    // Role 1 is internal, 2 and 3 are external. Two external roles are needed to tell one
    // principal per role from one per side.
    roles.AddRoleResponsable(1, QStringLiteral("Participant"), true, 1);
    roles.AddRoleResponsable(2, QStringLiteral("Partenaire"), false, 2);
    roles.AddRoleResponsable(3, QStringLiteral("Consultant"), false, 3);
  }

  // The list holds its people through smart pointers, so the reference returned stays valid while
  // later calls add more, until that person is removed. A roleId of 0 gives a person without a
  // role.
  TKVARNResponsable& Personne(int roleId, bool principal, const QString& nom = QStringLiteral("Nom"),
                              bool complet = true) {
    TKVARNResponsable& p = list.Ajouter();
    p.SetRole(roleId ? &roles.Items(roleId) : nullptr);
    p.SetEstPrincipal(principal);
    p.SetNomPrenom(nom);
    if (complet) {
      p.SetTelephone(QStringLiteral("555-0100"));
      p.SetCourriel(QStringLiteral("a@b.test"));
    }
    return p;
  }

  QList<int> Roles() const {
    QList<int> ids;
    for (const auto& p : list) ids << (p->Role() ? p->Role()->DBID() : 0);
    return ids;
  }

  // The order of these two members matters: the list is built from roles while that is still
  // empty, and the constructor body fills it afterwards. The list finds role 2 later on, so it has
  // to refer to this object and not to a copy.
  TKVARNRoleResponsableDict roles;
  TKVARNResponsableList list{roles};
};

}  // namespace

TEST(ResponsableTest, NewPersonAndItsOwnChecks) {
  TKVARNRoleResponsable interne(1, {}, true, 1);
  TKVARNRoleResponsable externe(2, {}, false, 2);
  TKVARNResponsable p;
  EXPECT_EQ(p.DBID(), -1);
  EXPECT_FALSE(p.EstPrincipal());
  EXPECT_EQ(p.Role(), nullptr);
  EXPECT_TRUE(p.NomPrenom().isEmpty() && p.Telephone().isEmpty() && p.Courriel().isEmpty() && p.RoleTXT().isEmpty());
  // With no role set, a person counts as a participant.
  EXPECT_TRUE(p.EstParticipant());
  p.SetRole(&externe);
  EXPECT_TRUE(p.EstPartenaire());
  p.SetRole(&interne);
  EXPECT_TRUE(p.EstParticipant());

  struct Case {
    const char* nom;
    const char* tel;
    const char* courriel;
    bool avecRole;
    bool roleRequis;
    bool complet;
  };
  // The second and third rows differ just in roleRequis: a missing role matters when it is
  // required. The last three each leave one text empty, which is enough to fail even with a role
  // present.
  const Case cases[] = {
      {"A", "1", "x@y", true, true, true},  {"A", "1", "x@y", false, false, true}, {"A", "1", "x@y", false, true, false},
      {"", "1", "x@y", true, false, false}, {"A", "", "x@y", true, false, false},  {"A", "1", "", true, false, false},
  };
  for (const Case& c : cases) {
    TKVARNResponsable r;
    r.SetNomPrenom(QString::fromUtf8(c.nom));
    r.SetTelephone(QString::fromUtf8(c.tel));
    r.SetCourriel(QString::fromUtf8(c.courriel));
    r.SetRole(c.avecRole ? &interne : nullptr);
    EXPECT_EQ(r.InfoCompletes(c.roleRequis), c.complet) << c.nom << "|" << c.tel << "|" << c.courriel << "|" << c.avecRole;
  }
}

TEST_F(ResponsableListTest, CompletenessSkipsPartnersUnlessRequired) {
  Personne(1, true);
  Personne(2, true, QString(), false);  // incomplete partner
  Personne(1, false);
  // Starting from -1, a count of 0 below has to have been written by the call.
  int nbInterne = -1, nbExterne = -1;
  EXPECT_TRUE(list.InfoCompletes(false, nbInterne, nbExterne));
  // There are two internal people, but the count takes just the principal one.
  EXPECT_EQ(nbInterne, 1);
  EXPECT_EQ(nbExterne, 0);
  EXPECT_FALSE(list.InfoCompletes(true, nbInterne, nbExterne));
  EXPECT_EQ(nbInterne, 1);
  EXPECT_EQ(nbExterne, 1);  // still counted after the result turned false
}

TEST_F(ResponsableListTest, PersonWithoutRoleIsIncompleteAndLogged) {
  const Kvarn::Testing::TQtCategoryLog log("kvarn.devlog");
  Personne(1, true);
  Personne(0, true, QStringLiteral("Sans rôle"));
  int nbInterne = 0, nbExterne = 0;
  for (int pass = 0; pass < 2; ++pass) {  // an idle pass asks again and again
    // The person has a name, a telephone and an address, so the missing role alone makes the list
    // incomplete, even when partners are not required.
    EXPECT_FALSE(list.InfoCompletes(false, nbInterne, nbExterne));
    EXPECT_EQ(nbInterne, 1);
    EXPECT_EQ(nbExterne, 0);
  }
  // One line for each of the two calls: the message is repeated and not held back after the first
  // time.
  ASSERT_EQ(log.Lines().size(), 2);
  EXPECT_TRUE(log.Lines()[0].contains(QStringLiteral("responsable sans Role")));
}

TEST_F(ResponsableListTest, CountsAndPrincipals) {
  EXPECT_EQ(list.ResponsableInternePrincipal(), nullptr);
  EXPECT_EQ(list.ResponsableExternePrincipal(), nullptr);
  Personne(1, true, QStringLiteral("I1"));
  TKVARNResponsable& sansRole = Personne(0, true, QStringLiteral("S"));
  Personne(2, true, QStringLiteral("E1"));
  TKVARNResponsable& e2 = Personne(3, true, QStringLiteral("E2"));
  Personne(1, false, QStringLiteral("I2"));
  // I1 and I2 are counted and S, without a role, is not, although S can be the internal principal
  // below.
  EXPECT_EQ(list.NbParticipant(), 2);
  EXPECT_EQ(list.NbPartenaire(), 2);
  EXPECT_EQ(list.ResponsableInternePrincipal(), &sansRole);  // the last principal, a missing role counts as internal
  EXPECT_EQ(list.ResponsableExternePrincipal(), &e2);
}

TEST_F(ResponsableListTest, PrincipalIsOnePerRole) {
  TKVARNResponsable& i1 = Personne(1, true);
  TKVARNResponsable& i2 = Personne(1, false);
  TKVARNResponsable& e1 = Personne(2, true);
  TKVARNResponsable& e2 = Personne(2, false);
  TKVARNResponsable& c1 = Personne(3, true);
  TKVARNResponsable& sans = Personne(0, true);

  list.SetResponsablePrincipale(e2);  // an external person: the internal principal stays
  EXPECT_TRUE(e2.EstPrincipal());
  EXPECT_FALSE(e1.EstPrincipal());
  EXPECT_TRUE(i1.EstPrincipal());
  EXPECT_TRUE(c1.EstPrincipal());  // another external role keeps its flag
  // This person loses the flag although the new principal is external: a missing role does not
  // protect it as another role does.
  EXPECT_FALSE(sans.EstPrincipal());

  list.SetResponsablePrincipale(i2);
  EXPECT_TRUE(i2.EstPrincipal());
  EXPECT_FALSE(i1.EstPrincipal());
  EXPECT_TRUE(e2.EstPrincipal());

  list.SetResponsablePrincipale(sans);  // without a role: nobody else stays principal
  for (const auto& p : list) EXPECT_EQ(p->EstPrincipal(), p.get() == &sans);
}

TEST_F(ResponsableListTest, ConversionsBetweenSides) {
  Personne(1, true).SetNomEntrepriseExterne(QStringLiteral("X"));
  Personne(2, true).SetNomEntrepriseExterne(QStringLiteral("Y"));
  Personne(0, true);
  list.ForcerNomEntrepriseExterne(QStringLiteral("Partenaire inc."));
  EXPECT_EQ(list.Items(0).NomEntrepriseExterne(), QStringLiteral("X"));
  EXPECT_EQ(list.Items(1).NomEntrepriseExterne(), QStringLiteral("Partenaire inc."));

  list.ConvertirTousEnInterne();
  // Both the external person and the one without a role receive role 1. The two converted people
  // also lose their principal flag, which leaves the one who was internal from the start as the
  // sole principal.
  EXPECT_EQ(Roles(), QList<int>({1, 1, 1}));
  for (const auto& p : list) EXPECT_TRUE(p->NomEntrepriseExterne().isEmpty());
  EXPECT_TRUE(list.Items(0).EstPrincipal());  // already internal: keeps its flag
  EXPECT_FALSE(list.Items(1).EstPrincipal());
  EXPECT_FALSE(list.Items(2).EstPrincipal());

  Personne(0, false);
  list.ForcerInterneSiAucunRole();
  EXPECT_EQ(Roles(), QList<int>({1, 1, 1, 1}));
}

TEST_F(ResponsableListTest, ExternalPersonCreatedOnlyWhenMissingAndRemovedWithTheOthers) {
  Personne(1, true);
  Personne(2, false);
  // An external person is already there but is not principal, so one is still created: what has to
  // be missing is an external principal. The second call finds the new one and adds nothing.
  list.CreerExterneSiRequis();
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Items(2).Role()->DBID(), 2);
  EXPECT_TRUE(list.Items(2).EstPrincipal());
  list.CreerExterneSiRequis();
  EXPECT_EQ(list.Count(), 3);

  Personne(0, false);
  Personne(3, false);
  Personne(1, false);
  list.SupprimerExterne();
  // The roles were 1, 2, 2, 0, 3, 1 before the call. The person without a role goes along with the
  // external ones, and the internal ones stay.
  EXPECT_EQ(Roles(), QList<int>({1, 1}));

  EXPECT_THROW(list.Items(2), EKVARNArgumentOutOfRange);
  list.Delete(0);
  EXPECT_EQ(list.Count(), 1);
}
