// The reading of the reference tables into the application's dictionaries.
#include "ARNReferenceData.h"
#include "ModelTestHelpers.h"
#include "RefFixture.h"

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;
using Kvarn::Storage::TDbConnection;

namespace {

// Has to run after kCatalogue, since the UPDATE at the end changes measure 10, which must exist by
// then. The INSERTs name no columns, so what a value means rests on the column order of the
// tables; adding or moving a column there shifts or breaks these rows.
const char* const kListes = R"sql(
INSERT INTO tblFournisseurElectricite VALUES (1, 'Velor-Maudin', 1, 1), (2, 'Hydro-Rivière', 0, 2);
INSERT INTO tblRoleResponsable VALUES (1, 'Responsable du participant', 1, 1), (2, 'Responsable du partenaire', 0, 2);
INSERT INTO tblOptionParticipation VALUES (1, 'Client seul', 1, 1), (2, 'Client avec partenaire', 0, 2),
  (3, 'Agrégateur', 0, 3);
INSERT INTO tblIdentificationParticipant VALUES (1, 'NEQ', 1, 1, 1), (2, 'TVQ', 1, 0, 2), (3, 'Autre', 0, 1, 3);
INSERT INTO tblListeChoix VALUES (7, 'TYPE_LAMPE'), (8, 'LISTE_VIDE');
INSERT INTO tblListeChoixValeur VALUES
  (1, 7, 'Halogène', 100.0, 2, 1, 0, 0.85, 0.0, 1, 0, 1.5, 0.0),
  (2, 7, 'Fluocompacte', 250.5, 1, NULL, NULL, 0.5, 0.6, NULL, NULL, 0, 0);
INSERT INTO tblCondition VALUES (1, 'Bâtiment chauffé à l’électricité'), (2, 'Présence d’un système de gestion');
INSERT INTO tblConditionRequise VALUES (1, 1, 10), (2, 2, 10);
INSERT INTO tblConditionActivee VALUES (1, 10, 2);
UPDATE tblMesure SET Mesure_CalculMesureID = 25, Mesure_NoHelpTopic = 11622,
  Mesure_XActif = 1, Mesure_XTypeSaisiCODE = 3, Mesure_XListeChoixID = 7, Mesure_XValeurMin = 1, Mesure_XValeurMax = 500.5,
  Mesure_SActif = 1, Mesure_STypeSaisiCODE = 2, Mesure_PTypeSaisiCODE = 1, Mesure_KValeurMax = 8,
  Mesure_A1Actif = 1, Mesure_A12Actif = 1, Mesure_IncitatifExclusAgricole = 1
  WHERE id_Mesure = 10;
)sql";

// The connection is local and gone once this returns, so what the tests read from the result has
// to stand on its own, without going back to the database.
std::unique_ptr<TKVARNDonneesReference> Charger(const Kvarn::Testing::RefFixture::TRefFolder& ref) {
  TDbConnection db(ref.Params());
  auto d = std::make_unique<TKVARNDonneesReference>();
  ChargerDonneesReference(db, *d);
  return d;
}

}  // namespace

TEST(ReferenceLoader, ReadsEachTableIntoItsDictionary) {
  Kvarn::Testing::RefFixture::TRefFolder ref;
  ref.Create(QString::fromUtf8(Kvarn::Testing::RefFixture::kCatalogue) + QString::fromUtf8(kListes));
  // Declared after the folder and so destroyed before it: the connection is gone by the time the
  // folder that holds its file is cleaned up.
  TDbConnection db(ref.Params());
  TKVARNDonneesReference d;
  ChargerDonneesReference(db, d);

  ASSERT_EQ(d.LstFournisseurElectricite.Count(), 2);
  EXPECT_TRUE(d.LstFournisseurElectricite.Items(1).EstKV());
  EXPECT_FALSE(d.LstFournisseurElectricite.Items(2).EstKV());
  EXPECT_EQ(d.LstFournisseurElectricite.Items(2).Nom(), QStringLiteral("Hydro-Rivière"));
  EXPECT_EQ(d.LstFournisseurElectricite.Items(2).Ordre(), 2);
  EXPECT_TRUE(d.LstRoleResponsable.ResponsableInterne().EstInterne());
  EXPECT_EQ(d.LstRoleResponsable.ResponsableExterne().Description(), QStringLiteral("Responsable du partenaire"));
  EXPECT_EQ(d.LstOptionParticipation.Count(), 3);
  EXPECT_TRUE(d.LstOptionParticipation.Items(3).EstAgregateur());
  // The rows of TVQ and Autre hold opposite flags, 1, 0 and 0, 1, so two columns read in exchange
  // would fail here.
  const auto& tvq = d.LstIdentificationParticipant.Items(2);
  EXPECT_TRUE(tvq.EstValideARN());
  EXPECT_FALSE(tvq.EstValideAgricole());
  EXPECT_TRUE(d.LstIdentificationParticipant.Items(3).EstValideAgricole());

  // Families: a NULL parent reads as 0; the tree needs no row order.
  ASSERT_EQ(d.LstFamilleMesure.Count(), 6);
  const auto& commandes = d.LstFamilleMesure.Items(3);
  EXPECT_EQ(commandes.Nom(), QStringLiteral("Commandes & capteurs"));
  // The path runs from the root down to the family itself, joined by a spaced en dash, so it
  // depends on the parents being linked and not just on the row of family 3.
  EXPECT_EQ(commandes.GetFamilleFullDesc(), QStringLiteral("Éclairage – Intérieur – Commandes & capteurs"));
  EXPECT_EQ(d.LstFamilleMesure.Items(4).ParentCatID(), 0);
  EXPECT_EQ(d.LstFamilleMesure.Items(4).AssistantNo(), 2);
  EXPECT_EQ(d.LstFamilleMesure.Items(1).NoHelpTopic(), 11100);

  // Choice lists with their values; NULL activity columns offer a value for
  // no nature; a list without values is loaded empty.
  ASSERT_EQ(d.LstListeChoix.Count(), 2);
  const auto& lampes = d.LstListeChoix.Items(7);
  EXPECT_EQ(lampes.Code(), QStringLiteral("TYPE_LAMPE"));
  ASSERT_EQ(lampes.ListeChoix().Count(), 2);
  // In each pair of columns the existing building comes ahead of the new one. The flags 1, 0 show
  // the value for the first and hide it for the second; 0.85 and 1.5 are then the two numbers read
  // for an existing building.
  const auto& halogene = lampes.ListeChoix().Items(1);
  EXPECT_EQ(halogene.WizValeurMax(), 100.0);
  EXPECT_EQ(halogene.Ordre(), 2);
  EXPECT_TRUE(halogene.VisibleNature(TKVARNNature::BatimentExistant));
  EXPECT_FALSE(halogene.VisibleNature(TKVARNNature::NouveauBatiment));
  EXPECT_EQ(halogene.Valeur(TKVARNNature::BatimentExistant), 0.85);
  EXPECT_EQ(halogene.Valeur2(TKVARNNature::BatimentExistant), 1.5);
  const auto& fluo = lampes.ListeChoix().Items(2);
  EXPECT_EQ(fluo.WizValeurMax(), 250.5);
  // The row still holds 0.5 and 0.6, but numbers without an activity flag do not make the value
  // visible.
  EXPECT_FALSE(fluo.VisibleNature(TKVARNNature::BatimentExistant));
  EXPECT_FALSE(fluo.VisibleNature(TKVARNNature::NouveauBatiment));
  EXPECT_EQ(d.LstListeChoix.Items(8).ListeChoix().Count(), 0);

  ASSERT_EQ(d.LstConditions.Count(), 2);
  EXPECT_EQ(d.LstConditions.Items(2).Description(), QStringLiteral("Présence d’un système de gestion"));

  // Filters keep the row order and repeat a repeated row; filter 2 has none.
  EXPECT_EQ(d.LstFiltresMesures.at(1), (std::vector<int>{10, 12, 13, 13}));
  EXPECT_EQ(d.LstFiltresMesures.at(3), (std::vector<int>{10, 13, 14}));
  // A filter without rows has no entry at all, not an empty one, so code that reads a filter has
  // to test for its key before calling at.
  EXPECT_FALSE(d.LstFiltresMesures.contains(2));

  // The catalogue: each measure in its family, the row of family 0 left out.
  EXPECT_EQ(d.LstFamilleMesure.Items(6).Mesures().Count(), 3);
  // The search goes through the families, so a measure placed in none of them cannot be found. The
  // answer is null and not an exception, and the caller has to check it.
  EXPECT_EQ(d.LstFamilleMesure.FindMesureByID(15), nullptr);
  const TKVARNMesureInfo* del = d.LstFamilleMesure.FindMesureByID(10);
  ASSERT_NE(del, nullptr);
  // Compared by address: the measure must refer to the very family held in the dictionary, not to
  // a copy of it.
  EXPECT_EQ(&del->Famille(), &d.LstFamilleMesure.Items(2));
  EXPECT_EQ(del->Nom(), QStringLiteral("DEL intérieures"));
  EXPECT_EQ(del->FamilleID(), 2);
  EXPECT_EQ(del->MesureCalculID(), 25);
  EXPECT_EQ(del->NoHelpTopic(), 11622);
  EXPECT_TRUE(del->X().Actif);
  EXPECT_EQ(del->X().TypeSaisiCODE, 3);
  EXPECT_EQ(del->X().ListeChoixID, 7);
  EXPECT_EQ(del->X().ValeurMin, 1.0);
  EXPECT_EQ(del->X().ValeurMax, 500.5);
  EXPECT_TRUE(del->S().Actif);
  EXPECT_EQ(del->S().TypeSaisiCODE, TKVARNTypeSaisiSCode::tss_S2);
  // P has a type code but no active flag, and the code is loaded all the same. Code that uses
  // these fields has to look at Actif itself.
  EXPECT_FALSE(del->P().Actif);
  EXPECT_EQ(del->P().TypeSaisiCODE, TKVARNTypeSaisiPCode::tsp_P1);
  EXPECT_EQ(del->K().ValeurMax, 8.0);
  EXPECT_FALSE(del->Y().Actif);
  // The index is the number in the column name and starts at 1. The UPDATE sets A1 and A12, so the
  // first answers true, 4 answers false and 12 true.
  EXPECT_TRUE(del->AActif(1));
  EXPECT_FALSE(del->AActif(4));
  EXPECT_TRUE(del->AActif(12));
  EXPECT_TRUE(del->ExclusIncitatifAgricole());
  EXPECT_FALSE(del->DoublonInterdit());
  EXPECT_TRUE(d.LstFamilleMesure.FindMesureByID(12)->DoublonInterdit());
  // The two tables place their columns differently. tblConditionRequise has the condition and then
  // the measure, as in (2, 2, 10); tblConditionActivee has the measure and then the condition, as
  // in (1, 10, 2). Reading both in the same order would attach conditions to the wrong measures.
  EXPECT_EQ(del->ConditionsRequises().Keys(), (std::vector<int>{1, 2}));
  EXPECT_EQ(del->ConditionsActivees().Keys(), (std::vector<int>{2}));
  EXPECT_EQ(d.LstFamilleMesure.FindMesureByID(11)->ConditionsRequises().Count(), 0);
}

// Each table is read whole: a list's values keep their row order among the
// rows of other lists, and rows of a list or a measure that is not loaded
// (a measure of family 0, an unknown id) are left out without failing.
TEST(ReferenceLoader, RowsOfListsAndMeasuresNotLoadedAreLeftOut) {
  Kvarn::Testing::RefFixture::TRefFolder ref;
  ref.Create(QString::fromUtf8(Kvarn::Testing::RefFixture::kCatalogue) +
             QStringLiteral("INSERT INTO tblListeChoix VALUES (7, 'A'), (8, 'B');"
                            "INSERT INTO tblListeChoixValeur (id_ListeChoixValeur, ListeChoixValeur_ListeChoixID,"
                            "  ListeChoixValeur_Description) VALUES (30, 8, 'b1'), (5, 7, 'a1'), (31, 99, 'orpheline'),"
                            "  (2, 7, 'a2'), (40, 8, 'b2'), (1, 7, 'a3');"
                            "INSERT INTO tblCondition VALUES (1, 'Chauffage électrique'), (2, 'Gestion');"
                            "INSERT INTO tblConditionRequise VALUES (1, 2, 13), (2, 9, 15), (3, 1, 13), (4, 9, 77);"
                            "INSERT INTO tblConditionActivee VALUES (1, 15, 9), (2, 13, 2), (3, 77, 9);"));
  // The rows for measures 15 and 77 also name condition 9, which does not exist. Loading succeeds
  // only because a row whose measure is not loaded is dropped before its condition is looked up;
  // with the two steps swapped it would raise for a missing condition.
  const auto d = Charger(ref);
  auto ids = [](const TKVARNListeChoix& liste) {
    std::vector<int> result;
    for (const TKVARNListeChoixValeur* v : liste.ListeChoix().Values()) result.push_back(v->ID());
    return result;
  };
  // The values of list 7 arrive as 5, 2, 1 with rows of lists 8 and 99 between them. Sorting by id
  // would give 1, 2, 5, so this holds the loader to the row order.
  EXPECT_EQ(ids(d->LstListeChoix.Items(7)), (std::vector<int>{5, 2, 1}));
  EXPECT_EQ(ids(d->LstListeChoix.Items(8)), (std::vector<int>{30, 40}));
  EXPECT_EQ(d->LstListeChoix.Items(7).ListeChoix().Items(2).Description(), QStringLiteral("a2"));
  const TKVARNMesureInfo* fuites = d->LstFamilleMesure.FindMesureByID(13);
  ASSERT_NE(fuites, nullptr);
  // Condition 2 is read before condition 1 for this measure, yet the keys come out as 1, 2: Keys
  // sorts, unlike the Values of a choice list above.
  EXPECT_EQ(fuites->ConditionsRequises().Keys(), (std::vector<int>{1, 2}));
  EXPECT_EQ(fuites->ConditionsActivees().Keys(), (std::vector<int>{2}));
  EXPECT_EQ(d->LstFamilleMesure.FindMesureByID(14)->ConditionsRequises().Count(), 0);
}

// A family is available for both natures when it or a descendant holds a
// measure; one with neither is available for none.
TEST(ReferenceLoader, MarksTheNatureAvailabilityOfTheFamilyTree) {
  Kvarn::Testing::RefFixture::TRefFolder ref;
  ref.Create(QString::fromUtf8(Kvarn::Testing::RefFixture::kCatalogue) +
             QStringLiteral("INSERT INTO tblFamilleMesure VALUES (7, 'Réfrigération', 0, 5, 0, 0), "
                            "(8, 'Chambres froides', 7, 1, 0, 0);"));
  const auto d = Charger(ref);
  for (int id : {1, 2, 3, 4, 5, 6, 7, 8}) {
    // Family 7 is the parent of 8, and neither holds a measure. Having a child is therefore not
    // enough: a measure has to be found somewhere below for the parent to become available.
    const bool attendu = id != 5 && id != 7 && id != 8;
    for (TKVARNNature nature : {TKVARNNature::NouveauBatiment, TKVARNNature::BatimentExistant})
      EXPECT_EQ(d->LstFamilleMesure.Items(id).IsActifFor(nature), attendu) << "famille " << id;
  }
}

// Each failure is raised with the cause after the loading's own text, and
// what was read before it stays loaded.
TEST(ReferenceLoader, FailuresNameTheirCause) {
  struct Case {
    const char* name;
    const char* sql;
    const char* cause;
  };
  // Each statement breaks one thing on its own. The condition rows name measures 13 and 14, which
  // are loaded; on a measure left out, the missing condition would go unnoticed. The %1 in the
  // last two causes stands for the file path, known once the folder is created.
  const Case cases[] = {
      {"famille absente", "INSERT INTO tblMesure (id_Mesure, Mesure_FamilleMesureID) VALUES (40, 99);",
       "Item not found"},
      {"condition requise absente", "INSERT INTO tblConditionRequise VALUES (1, 9, 13);", "Condition inexistante"},
      {"condition activée absente", "INSERT INTO tblConditionActivee VALUES (1, 14, 9);", "Condition inexistante"},
      {"mesure en double", "INSERT INTO tblMesure (id_Mesure, Mesure_FamilleMesureID) VALUES (13, 6);",
       "Duplicates not allowed"},
      {"condition répétée", "INSERT INTO tblConditionRequise VALUES (1, 1, 13), (2, 1, 13);", "Duplicates not allowed"},
      {"famille en double", "INSERT INTO tblFamilleMesure (id_FamilleMesure) VALUES (4);", "Duplicates not allowed"},
      {"parent absent",
       "UPDATE tblFamilleMesure SET FamilleMesure_FamilleMesureParentID = 77 WHERE id_FamilleMesure = 4;",
       "Item not found"},
      {"table absente", "DROP TABLE tblConditionActivee;", "la table « tblConditionActivee » manque au fichier « %1 »"},
      {"colonne absente", "ALTER TABLE tblCondition DROP COLUMN Condition_Description;",
       "la colonne « Condition_Description » manque au fichier « %1 »"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, so that a dropped table or a changed parent does not carry over
    // to the next one.
    Kvarn::Testing::RefFixture::TRefFolder ref;
    // The statement of the case comes last because it may alter rows or tables set up before it:
    // the repeated condition, for instance, needs condition 1 to exist, or it would fail for
    // another cause.
    ref.Create(QString::fromUtf8(Kvarn::Testing::RefFixture::kCatalogue) +
               QStringLiteral("INSERT INTO tblFournisseurElectricite VALUES (1, 'Velor-Maudin', 1, 1);"
                              "INSERT INTO tblCondition VALUES (1, 'Chauffage électrique');") +
               QString::fromUtf8(c.sql));
    TDbConnection db(ref.Params());
    TKVARNDonneesReference d;
    // The whole message is compared, prefix and cause together. Causes without a %1 pass through
    // the replacement unchanged.
    EXPECT_EQ(MessageOf([&] { ChargerDonneesReference(db, d); }),
              QStringLiteral("Erreur d’initialisation de ARN-Database : ") +
                  QString::fromUtf8(c.cause).replace(QStringLiteral("%1"), ref.File()));
    // The supplier table is read ahead of the tables that the cases break, so its row is there
    // after each failure. Loading it later would make this check fail, and a caller that catches
    // the error is left with partly filled data.
    EXPECT_EQ(d.LstFournisseurElectricite.Count(), 1);
  }
}
