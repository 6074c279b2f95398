/*
 * Exercises the reference items, their dictionaries, the choice lists and the sorted enumerators
 * in memory, without a database. Items are built directly or through the Add methods of a
 * dictionary, then read back by fixed id, by name, by nature or through GetEnumerator. Calls that
 * must fail go through MessageOf, so both the exception type and its exact text are compared. The
 * settings source used by the help texts is shared by the process, so the test that replaces it
 * also has to clear it.
 */
#include "ModelTestHelpers.h"
#include "ReferenceItems.h"

#include <gtest/gtest.h>

#include <QSet>

#include <optional>
#include <vector>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {


// The texts of the items, walked with MoveNext and Current.
template <typename Enumerator, typename TextOf>
QStringList Noms(Enumerator e, TextOf texte) {
  // The enumerator starts before its first item, so MoveNext has to succeed ahead of each Current.
  // One with no items gives an empty list.
  QStringList noms;
  while (e.MoveNext()) noms << texte(*e.Current());
  return noms;
}

}  // namespace

TEST(IdentificationParticipantTest, MasksMessagesAndChecksByKind) {
  struct Kind {
    int id;
    const char16_t* mask;
    const char16_t* format;
    const char16_t* validation;
    bool requis;
  };
  // Ids 1 and 2 have a mask, two messages and a required number; 3 and 4 give empty texts and
  // require nothing. The apostrophes and the spacing are part of the comparison, so a straight
  // apostrophe in a message would fail it.
  const Kind kinds[] = {
      {1, u"[0-9]{10}", u"Le NEQ doit contenir 10 chiffres.", u"Le NEQ n’est pas valide !", true},
      {2, u"[0-9]{10}TQ[0-9]{4}", u"Le N° de TVQ doit contenir 16 caractères.", u"Le N° de TVQ n’est pas valide !",
       true},
      {3, u"", u"", u"", false},
      {4, u"", u"", u"", false},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.id);
    const TKVARNIdentificationParticipant kind(k.id, QStringLiteral("kind"), true, false, 1);
    EXPECT_EQ(kind.GetMaskEdit(), Q(k.mask));
    EXPECT_EQ(kind.GetErrorFormatMessage(), Q(k.format));
    EXPECT_EQ(kind.GetErrorValidationMessage(), Q(k.validation));
    EXPECT_EQ(kind.RequireNoIdentification(), k.requis);
  }

  struct Valid {
    int id;
    const char16_t* numero;
    bool valide;
  };
  // Id 1 is checked beyond its length: 1100000091 and 1100000090 both have ten digits and differ
  // in the last one, yet just the first passes. Id 2 wants 16 characters, so the numbers of 15 and
  // 17 fail. Id 3 takes an empty or a free text, while id 4 refuses even the number that id 1
  // accepts.
  const Valid checks[] = {
      {1, u"1100000091", true},       {1, u"1100000090", false},        {1, u"11000000", false},
      {2, u"1234567890TQ0001", true}, {2, u"xxxxxxxxxxxxxxxx", true},   // only the length counts
      {2, u"1234567890TQ001", false}, {2, u"1234567890TQ00011", false}, {3, u"", true},
      {3, u"n’importe", true},        {4, u"1100000091", false},
  };
  for (const Valid& c : checks) {
    const TKVARNIdentificationParticipant kind(c.id, QString(), true, true, 1);
    EXPECT_EQ(kind.IsValid(Q(c.numero)), c.valide) << c.id << " " << Q(c.numero).toStdString();
  }
}

TEST(IdentificationParticipantTest, TaskHelpTexts) {
  // A new item is built for each call, so two reads of the same id can differ only through the
  // settings source in force.
  const auto aide = [](int id) { return TKVARNIdentificationParticipant(id, {}, true, true, 1).GetAideALaTache(); };
  EXPECT_EQ(aide(2), Q(u"Indiquez votre numéro d’inscription aux fichiers de la taxe de vente du Maudin (TVQ)\n"
                       u" p. ex: 9999999999TQ0001"));
  EXPECT_EQ(aide(3), Q(u"Si Velor-Maudin doit émettre un formulaire fiscal (Relevé 27), Velor-Maudin vous invitera "
                       u"à nous fournir votre NAS selon une procédure sécurisée."));
  EXPECT_EQ(aide(4), QString());

  const QString debut = Q(u"Indiquez votre numéro d’entreprise du Maudin (NEQ) ou votre numéro de dossier au "
                          u"Registraire des entreprises : \n");
  // Runs ahead of SetSource, so the text ends with the default value of the setting. It relies on
  // no earlier test having left a source behind.
  EXPECT_EQ(aide(1), debut + QString::fromUtf8(kRegistraireEntreprisesNEQUrl.defaultValue));
  // The source answers for this one name and gives nullopt, no value, for other names. The check
  // after it shows that the setting is read again at the call and not kept from the first read.
  Kvarn::Framework::TVeskSettings::SetSource([](const QString& name) -> std::optional<QString> {
    if (name == QLatin1String(kRegistraireEntreprisesNEQUrl.name)) return QStringLiteral("https://registre.test/neq");
    return std::nullopt;
  });
  EXPECT_EQ(aide(1), debut + QStringLiteral("https://registre.test/neq"));
  // Clears the source, which would otherwise go on answering in tests that run later in the same
  // process. The checks above are EXPECT, which do not leave the test on failure, so this line is
  // still reached.
  Kvarn::Framework::TVeskSettings::SetSource({});
}

TEST(ReferenceListsTest, ParticipationOptionsByFixedId) {
  struct Row {
    int id;
    bool seul, avecPartenaire, agregateur, admissible;
  };
  // The description is empty and the other arguments are the same in each row, so the answers
  // follow from the id alone. Ids 2 and 3 are both eligible for the incentive, 1 is not, and 4
  // answers false to the four questions.
  const Row rows[] = {{1, true, false, false, false},
                      {2, false, true, false, true},
                      {3, false, false, true, true},
                      {4, false, false, false, false}};
  for (const Row& r : rows) {
    const TKVARNOptionParticipation o(r.id, {}, true, 1);
    EXPECT_EQ(o.EstClientSeul(), r.seul) << r.id;
    EXPECT_EQ(o.EstClientAvecPartenaire(), r.avecPartenaire) << r.id;
    EXPECT_EQ(o.EstAgregateur(), r.agregateur) << r.id;
    EXPECT_EQ(o.EstAdmissibleRenumerationIncitative(), r.admissible) << r.id;
  }
}

TEST(ReferenceListsTest, DefaultsAndFixedRolesNeedTheirIds) {
  TKVARNOptionParticipationDict options;
  TKVARNIdentificationParticipantDict kinds;
  TKVARNRoleResponsableDict roles;
  TKVARNFournisseurElectriciteDict fournisseurs;
  // On empty dictionaries these three lookups raise. The ChoixParDefaut of the roles and of the
  // suppliers, checked further down, gives null instead, so a caller has to handle the two styles
  // differently.
  EXPECT_EQ(MessageOf<EKVARNItemNotFound>([&] { options.ChoixParDefaut(); }), QStringLiteral("Item not found"));
  EXPECT_EQ(MessageOf<EKVARNItemNotFound>([&] { kinds.ChoixParDefaut(); }), QStringLiteral("Item not found"));
  EXPECT_EQ(MessageOf<EKVARNItemNotFound>([&] { roles.ResponsableExterne(); }), QStringLiteral("Item not found"));

  // Id 2 is added ahead of id 1, both here and for the roles, so a result of 1 cannot come from
  // taking the first item added.
  options.AddOptionParticipation(2, QStringLiteral("Client et partenaire"), false, 2);
  options.AddOptionParticipation(1, QStringLiteral("Client seul"), true, 1);
  kinds.AddIdentificationParticipant(1, QStringLiteral("NEQ"), true, true, 1);
  roles.AddRoleResponsable(2, QStringLiteral("Externe"), false, 2);
  roles.AddRoleResponsable(1, QStringLiteral("Interne"), true, 1);
  EXPECT_EQ(options.ChoixParDefaut().DBID(), 1);
  EXPECT_EQ(kinds.ChoixParDefaut().DBID(), 1);
  EXPECT_EQ(roles.ResponsableInterne().Description(), QStringLiteral("Interne"));
  EXPECT_EQ(roles.ResponsableExterne().Description(), QStringLiteral("Externe"));
  // Null even with two roles loaded: this dictionary offers no default, whereas its internal and
  // external roles are found.
  EXPECT_EQ(roles.ChoixParDefaut(), nullptr);
  EXPECT_EQ(fournisseurs.ChoixParDefaut(), nullptr);

  // A second item under an id is refused, and the refused item is freed.
  EXPECT_EQ(MessageOf<EKVARNDuplicate>([&] { roles.AddRoleResponsable(1, QStringLiteral("Autre"), true, 3); }),
            QStringLiteral("Duplicates not allowed"));
  // The count shows that the refused add left the dictionary as it was, with the two roles from
  // before.
  EXPECT_EQ(roles.Count(), 2);
}

TEST(ReferenceListsTest, FindByNameFoldsCaseButNotAccents) {
  TKVARNFournisseurElectriciteDict fournisseurs;
  fournisseurs.AddFournisseurElectricite(7, QStringLiteral("Velor-Maudin"), true, 1);
  fournisseurs.AddFournisseurElectricite(3, QStringLiteral("Énergie Nord"), false, 2);
  // Same name as id 7 apart from the case, so the first search has two matches to choose from.
  fournisseurs.AddFournisseurElectricite(9, QStringLiteral("VELOR-MAUDIN"), false, 3);
  EXPECT_EQ(fournisseurs.FindByName(u"velor-maudin")->DBID(), 7);  // the first added
  // The É is typed as stored and just the n differs in case, which folds, so the item is found.
  EXPECT_EQ(fournisseurs.FindByName(u"Énergie nord")->DBID(), 3);
  EXPECT_EQ(fournisseurs.FindByName(u"Energie Nord"), nullptr);
  EXPECT_EQ(fournisseurs.FindByName(u"énergie nord"), nullptr);  // É and é are different letters here

  TKVARNRoleResponsableDict roles;
  roles.AddRoleResponsable(1, QStringLiteral("Représentant"), true, 1);
  // The é matches as it is stored while the plain letters around it fold. Typed as a plain e, as
  // in the next search, it finds nothing.
  EXPECT_EQ(roles.FindByDescription(u"REPRéSENTANT")->DBID(), 1);
  EXPECT_EQ(roles.FindByDescription(u"Representant"), nullptr);
}

TEST(ChoiceListTest, WizardValueIsTheSmallestMaximumAboveTheInput) {
  TKVARNListeChoix liste(5, QStringLiteral("LST"));
  // Builds a value from a fresh record, whose other fields keep their defaults, and hands its
  // ownership to the list.
  auto ajoute = [&](int id, double max, bool nb, bool be) {
    TKVARNListeChoixValeurDonnees d;
    d.ID = id;
    d.WizValeurMax = max;
    d.ActifNB = nb;
    d.ActifBE = be;
    liste.ListeChoix().Add(id, std::make_unique<TKVARNListeChoixValeur>(d));
  };
  ajoute(1, 10, true, true);
  ajoute(2, 20, true, true);
  ajoute(3, 20, true, true);
  ajoute(4, 12, false, true);  // offered for existing buildings only

  // For 15 in a new building, 10 and 12 are too small and the two values of 20 remain. Either may
  // be returned, so the maximum is checked and not the id.
  const TKVARNListeChoixValeur* v = liste.WizFindMatchingValue(15, TKVARNNature::NouveauBatiment);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->WizValeurMax(), 20);
  EXPECT_EQ(liste.WizFindMatchingValue(20, TKVARNNature::NouveauBatiment), nullptr);  // strictly above
  // 10, 20 and 20 lie above 9.5, and the smallest of them is 10, which is id 1.
  EXPECT_EQ(liste.WizFindMatchingValue(9.5, TKVARNNature::NouveauBatiment)->ID(), 1);
  // The same input gives two answers. A maximum of 10 is not above 10, so an existing building
  // gets 12, id 4; a new one, for which 12 is not offered, goes on to 20.
  EXPECT_EQ(liste.WizFindMatchingValue(10, TKVARNNature::BatimentExistant)->ID(), 4);
  EXPECT_EQ(liste.WizFindMatchingValue(10, TKVARNNature::NouveauBatiment)->WizValeurMax(), 20);
  EXPECT_EQ(MessageOf<EKVARNAssertionFailed>([&] { liste.WizFindMatchingValue(1, TKVARNNature::NonDefini); }),
            QStringLiteral("Nature non définie"));

  const TKVARNListeChoix vide(6, QString());
  // An empty list gives null even for NonDefini, which raises on the filled list above, so a
  // caller cannot count on the exception to catch an undefined nature.
  EXPECT_EQ(vide.WizFindMatchingValue(0, TKVARNNature::NonDefini), nullptr);
}

TEST(ChoiceListTest, ValuesByNature) {
  // The BE side is active and the NB side is not, but both have numbers. A read from the wrong
  // side would therefore show up as 7.0 or 0.3.
  TKVARNListeChoixValeurDonnees d;
  d.ID = 1;
  d.ActifBE = true;
  d.ValeurBE = 2.5;
  d.ValeurNB = 7.0;
  d.Actif2BE = true;
  d.Valeur2BE = 0.8;
  d.Valeur2NB = 0.3;
  const TKVARNListeChoixValeur v(d);
  EXPECT_TRUE(v.VisibleNature(TKVARNNature::BatimentExistant));
  EXPECT_FALSE(v.VisibleNature(TKVARNNature::NouveauBatiment));
  EXPECT_EQ(v.Valeur(TKVARNNature::BatimentExistant), 2.5);
  EXPECT_EQ(v.Valeur2(TKVARNNature::BatimentExistant), 0.8);
  // An inactive second value does not raise: it gives 1.0 and the stored 0.3 is ignored. The first
  // value, asked for the same nature, raises instead.
  EXPECT_EQ(v.Valeur2(TKVARNNature::NouveauBatiment), 1.0);
  EXPECT_EQ(MessageOf<EKVARNAssertionFailed>([&] { v.Valeur(TKVARNNature::NouveauBatiment); }),
            QStringLiteral("non actif !"));
  // The nature made from ordinal 3 is refused by the three methods with the same message as
  // NonDefini, so a number read from elsewhere does not pass as one of the two building natures.
  for (auto nature : {TKVARNNature::NonDefini, DeOrd<TKVARNNature>(3)}) {
    EXPECT_EQ(MessageOf<EKVARNAssertionFailed>([&] { v.VisibleNature(nature); }), QStringLiteral("Nature non définie"));
    EXPECT_EQ(MessageOf<EKVARNAssertionFailed>([&] { v.Valeur(nature); }), QStringLiteral("Nature non définie"));
    EXPECT_EQ(MessageOf<EKVARNAssertionFailed>([&] { v.Valeur2(nature); }), QStringLiteral("Nature non définie"));
  }
}

TEST(SortedEnumeratorTest, ReferenceItemsComeByOrderThenAccentFreeText) {
  TKVARNFournisseurElectriciteDict fournisseurs;
  fournisseurs.AddFournisseurElectricite(1, QStringLiteral("Gaz Métro"), false, 2);
  fournisseurs.AddFournisseurElectricite(2, QStringLiteral("Zénith"), false, 1);
  fournisseurs.AddFournisseurElectricite(3, QStringLiteral("Électricité Sud"), false, 2);
  fournisseurs.AddFournisseurElectricite(4, QStringLiteral("eau vive"), false, 2);
  fournisseurs.AddFournisseurElectricite(5, QStringLiteral("Aval"), false, 3);
  fournisseurs.AddFournisseurElectricite(6, QStringLiteral("Nord"), false, -4);
  // The order comes first, as a signed number: -4 puts Nord ahead of 1. The three items of order 2
  // then compare without case or accents, as eau vive, electricite sud, gaz metro. Comparing by
  // code point would put Gaz Métro first, since both e and É lie after G.
  EXPECT_EQ(Noms(fournisseurs.GetEnumerator(), [](const TKVARNFournisseurElectricite& f) { return f.Nom(); }),
            QStringList({"Nord", "Zénith", "eau vive", "Électricité Sud", "Gaz Métro", "Aval"}));

  TKVARNRoleResponsableDict roles;
  roles.AddRoleResponsable(1, QStringLiteral("Interne"), true, 1);
  roles.AddRoleResponsable(2, QStringLiteral("Externe"), false, 1);
  // Both roles have order 1, so the text decides and Externe comes first despite its later
  // insertion and larger id.
  EXPECT_EQ(Noms(roles.GetEnumerator(), [](const TKVARNRoleResponsable& r) { return r.Description(); }),
            QStringList({"Externe", "Interne"}));

  TKVARNOptionParticipationDict options;
  options.AddOptionParticipation(1, QStringLiteral("Client seul"), true, 3);
  options.AddOptionParticipation(2, QStringLiteral("Agrégateur"), false, 2);
  EXPECT_EQ(Noms(options.GetEnumerator(), [](const TKVARNOptionParticipation& o) { return o.Description(); }),
            QStringList({"Agrégateur", "Client seul"}));

  TKVARNIdentificationParticipantDict kinds;
  kinds.AddIdentificationParticipant(1, QStringLiteral("NEQ"), true, true, 1);
  kinds.AddIdentificationParticipant(2, QStringLiteral("Autre"), true, true, 1);
  EXPECT_EQ(Noms(kinds.GetEnumerator(), [](const TKVARNIdentificationParticipant& i) { return i.Description(); }),
            QStringList({"Autre", "NEQ"}));
}

TEST(SortedEnumeratorTest, EqualItemsComeOutInEitherOrder) {
  TKVARNFournisseurElectriciteDict fournisseurs;
  fournisseurs.AddFournisseurElectricite(1, QStringLiteral("Énergie"), false, 1);
  fournisseurs.AddFournisseurElectricite(2, QStringLiteral("energie"), false, 1);
  fournisseurs.AddFournisseurElectricite(3, QStringLiteral("Aube"), false, 2);
  const QStringList noms =
      Noms(fournisseurs.GetEnumerator(), [](const TKVARNFournisseurElectricite& f) { return f.Nom(); });
  // The indexes below need three entries, so a wrong size has to end the test here.
  ASSERT_EQ(noms.size(), 3);
  // Without case and accents both texts are energie, and both have order 1, so nothing ranks one
  // above the other. Comparing them as a set accepts either arrangement; code that lists items
  // must not rely on one.
  EXPECT_EQ(QSet<QString>({noms[0], noms[1]}), QSet<QString>({"Énergie", "energie"}));
  EXPECT_EQ(noms[2], QStringLiteral("Aube"));
}

TEST(SortedEnumeratorTest, WalksASnapshot) {
  TKVARNRoleResponsableDict roles;
  roles.AddRoleResponsable(1, QStringLiteral("B"), true, 1);
  auto e = roles.GetEnumerator();
  // A would sort ahead of B at equal order, so an enumerator reading the dictionary live would
  // start with it.
  roles.AddRoleResponsable(2, QStringLiteral("A"), true, 1);  // after the snapshot: not listed

  EXPECT_THROW(e.Current(), EKVARNArgumentOutOfRange);  // before the first MoveNext
  ASSERT_TRUE(e.MoveNext());
  EXPECT_EQ(e.Current()->Description(), QStringLiteral("B"));
  EXPECT_FALSE(e.MoveNext());
  EXPECT_FALSE(e.MoveNext());  // stays past the end
  EXPECT_THROW(e.Current(), EKVARNArgumentOutOfRange);

  int n = 0;
  // A new enumerator takes its own snapshot, which now holds both roles. It also works in a
  // range-for, where the loop does the MoveNext and Current steps.
  for (const TKVARNRoleResponsable* role : roles.GetEnumerator()) n += role ? 1 : 0;
  EXPECT_EQ(n, 2);
  EXPECT_FALSE(TKVARNRoleResponsableDict().GetEnumerator().MoveNext());
}
