// Buildings: the summary characteristics derived from the detailed ones, the
// change flag, administrative completeness, totals and incentive over the
// measures, and the revalidation of measures by conditions.

#include "Batiment.h"
#include "CalculTestFixture.h"
#include "CatalogueTestFixture.h"
#include "ModelTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using B = TKVARNBatiment;

// A project whose context is in report mode.
struct ModeRapportEssai : ProjetEssai {
  ModeRapportEssai() { reference.ModeRapport = true; }
};

// The tests compare suppliers by address, so these objects must outlive the buildings that refer
// to them. The completeness table calls this one "the maker".
const TKVARNFournisseurElectricite kKV(1, QStringLiteral("Velor"), true, 1);
const TKVARNFournisseurElectricite kAutre(2, QStringLiteral("Réseau municipal"), false, 2);

const QString kCompteValide = QStringLiteral("299 123 456 789");  // 12 digits, not a big customer
// Also 12 digits, but taken as a big customer's account, for which neither a contract nor a meter
// number is required.
const QString kCompteGrosClient = QStringLiteral("123456789012");
// Nine digits; the completeness table uses the same number with a leading 4 as its invalid
// counterpart.
const QString kContratValide = QStringLiteral("312345678");
const QString kCompteurValide = QStringLiteral("12345678901");

}  // namespace

TEST(BatimentTest, DetailedCharacteristicsGiveTheSummaryOnes) {
  using ND = TKVARNNatureDetaillee;
  using N = TKVARNNature;
  // Several detailed natures share one summary: extensions, major renovations, added industrial
  // equipment and new plants count as new buildings, both modernisations as existing ones. The
  // summary therefore cannot give the detailed value back.
  const std::pair<ND, N> natures[] = {
      {ND::NonDefini, N::NonDefini},
      {ND::NouveauBatiment, N::NouveauBatiment},
      {ND::BatimentExistant, N::BatimentExistant},
      {ND::Agrandissement, N::NouveauBatiment},
      {ND::RenovationMajeureBatiment, N::NouveauBatiment},
      {ND::ModernisationEquipements, N::BatimentExistant},
      {ND::ModernisationBatiment, N::BatimentExistant},
      {ND::AjoutEquipementsIndustriels, N::NouveauBatiment},
      {ND::NouvelleUsine, N::NouveauBatiment},
  };
  for (auto [detaillee, nature] : natures) {
    B b(nullptr);
    b.SetNature(N::BatimentExistant);  // so that NonDefini is seen to be set too
    // Gives the NonDefini row something to undo: the summary is NouveauBatiment after this call
    // and must return to NonDefini after the next.
    b.SetNatureDetaillee(ND::NouvelleUsine);
    b.SetNatureDetaillee(detaillee);
    EXPECT_EQ(b.NatureDetaillee(), detaillee);
    EXPECT_EQ(b.Nature(), nature) << Ord(detaillee);
  }

  using MD = TKVARNMarcheDetaille;
  using M = TKVARNMarche;
  // InstitutionnelPrive is the one detailed market without a summary of its own; it falls under
  // Institutionnel.
  const std::pair<MD, M> marches[] = {
      {MD::NonDefini, M::NonDefini},         {MD::Commercial, M::Commercial}, {MD::Industriel, M::Industriel},
      {MD::Institutionnel, M::Institutionnel}, {MD::Agricole, M::Agricole},
      {MD::InstitutionnelPrive, M::Institutionnel},
  };
  for (auto [detaille, marche] : marches) {
    B b(nullptr);
    b.SetMarcheDetaille(MD::Agricole);
    b.SetMarcheDetaille(detaille);
    EXPECT_EQ(b.MarcheDetaille(), detaille);
    EXPECT_EQ(b.Marche(), marche) << Ord(detaille);
  }

  // Detailed tariff 3 is summarised as 2; the other listed values keep their number, and 0 stands
  // for no tariff.
  const std::pair<int, int> tarifs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {11, 11}, {12, 12}, {13, 13}, {14, 14}};
  for (auto [detaille, tarif] : tarifs) {
    B b(nullptr);
    b.SetTarifDetaille(13);
    b.SetTarifDetaille(TKVARNTarifDetaille(detaille));
    EXPECT_EQ(b.TarifDetaille(), detaille);
    EXPECT_EQ(b.Tarif(), tarif) << detaille;
  }
}

TEST(BatimentTest, AnUnknownDetailedNatureChangesNothing) {
  B b(nullptr);
  b.SetNatureDetaillee(TKVARNNatureDetaillee::Agrandissement);
  // Lowered so that the last check sees only what the refused call did.
  b.SetValeurModifiee(false);
  // Ordinal 9 matches none of the natures the setter knows. It has to throw before storing
  // anything, or the detailed value, the summary and the change flag would no longer agree.
  EXPECT_EQ(MessageOf<EKVARNAssertionFailed>([&] { b.SetNatureDetaillee(DeOrd<TKVARNNatureDetaillee>(9)); }),
            QStringLiteral("Nature non définie"));
  EXPECT_EQ(b.NatureDetaillee(), TKVARNNatureDetaillee::Agrandissement);
  EXPECT_EQ(b.Nature(), TKVARNNature::NouveauBatiment);
  EXPECT_FALSE(b.ValeurModifiee());
}

TEST(BatimentTest, EverySetterMarksAChangeAndOnlyAChange) {
  struct Cas {
    const char* nom;
    // Run in this order on one building: `initial` gives a first value, `meme` sets the same one
    // again, `autre` sets a different one.
    std::function<void(B&)> initial, meme, autre;
    std::function<bool(const B&)> garde;  // the new value is kept
  };
  const QDate jour(2024, 5, 6);
  // Some rows aim at differences that are easily missed. Corrected capitals, as in "usine nord"
  // and "Usine Nord", must count, so texts are compared with their case. The "same nature", "same
  // market" and "same tariff" rows change the detailed value while the summary stays put, for
  // example tariff 2 to 3, both summarised as 2; the detailed value alone must raise the flag.
  const Cas cas[] = {
      {"No", [](B& b) { b.SetNo(3); }, [](B& b) { b.SetNo(3); }, [](B& b) { b.SetNo(4); },
       [](const B& b) { return b.No() == 4; }},
      {"Nom", [](B& b) { b.SetNom(QStringLiteral("Usine")); }, [](B& b) { b.SetNom(QStringLiteral("Usine")); },
       [](B& b) { b.SetNom(QStringLiteral("Entrepôt")); }, [](const B& b) { return b.Nom() == u"Entrepôt"; }},
      {"Nom, capitals corrected", [](B& b) { b.SetNom(QStringLiteral("usine nord")); },
       [](B& b) { b.SetNom(QStringLiteral("usine nord")); }, [](B& b) { b.SetNom(QStringLiteral("Usine Nord")); },
       [](const B& b) { return b.Nom() == u"Usine Nord"; }},
      {"source", [](B& b) { b.SetSource(TKVARNSourceEnergie::Electrique); },
       [](B& b) { b.SetSource(TKVARNSourceEnergie::Electrique); },
       [](B& b) { b.SetSource(TKVARNSourceEnergie::Multiple); },
       [](const B& b) { return b.Source() == TKVARNSourceEnergie::Multiple; }},
      {"nature", [](B& b) { b.SetNature(TKVARNNature::NouveauBatiment); },
       [](B& b) { b.SetNature(TKVARNNature::NouveauBatiment); },
       [](B& b) { b.SetNature(TKVARNNature::BatimentExistant); }, [](const B& b) { return b.IsExistant(); }},
      {"NatureDetaillee, same nature", [](B& b) { b.SetNatureDetaillee(TKVARNNatureDetaillee::Agrandissement); },
       [](B& b) { b.SetNatureDetaillee(TKVARNNatureDetaillee::Agrandissement); },
       [](B& b) { b.SetNatureDetaillee(TKVARNNatureDetaillee::NouvelleUsine); },
       [](const B& b) { return b.NatureDetaillee() == TKVARNNatureDetaillee::NouvelleUsine; }},
      {"Marche", [](B& b) { b.SetMarche(TKVARNMarche::Industriel); }, [](B& b) { b.SetMarche(TKVARNMarche::Industriel); },
       [](B& b) { b.SetMarche(TKVARNMarche::Agricole); }, [](const B& b) { return b.IsMarcheAgricole(); }},
      {"MarcheDetaille, same market", [](B& b) { b.SetMarcheDetaille(TKVARNMarcheDetaille::Institutionnel); },
       [](B& b) { b.SetMarcheDetaille(TKVARNMarcheDetaille::Institutionnel); },
       [](B& b) { b.SetMarcheDetaille(TKVARNMarcheDetaille::InstitutionnelPrive); },
       [](const B& b) { return b.MarcheDetaille() == TKVARNMarcheDetaille::InstitutionnelPrive; }},
      {"summary tariff", [](B& b) { b.SetTarif(1); }, [](B& b) { b.SetTarif(1); }, [](B& b) { b.SetTarif(2); },
       [](const B& b) { return b.IsTarifAutre(); }},
      {"TarifDetaille, same tariff", [](B& b) { b.SetTarifDetaille(2); }, [](B& b) { b.SetTarifDetaille(2); },
       [](B& b) { b.SetTarifDetaille(3); }, [](const B& b) { return b.TarifDetaille() == 3; }},
      {"FournisseurElectricite", [](B& b) { b.SetFournisseurElectricite(&kKV); },
       [](B& b) { b.SetFournisseurElectricite(&kKV); }, [](B& b) { b.SetFournisseurElectricite(&kAutre); },
       [](const B& b) { return b.FournisseurElectricite() == &kAutre; }},
      {"Adresse, capitals corrected", [](B& b) { b.SetAdresse(QStringLiteral("1 rue du port")); },
       [](B& b) { b.SetAdresse(QStringLiteral("1 rue du port")); },
       [](B& b) { b.SetAdresse(QStringLiteral("1 rue du Port")); },
       [](const B& b) { return b.Adresse() == u"1 rue du Port"; }},
      {"NoCompteFournElec", [](B& b) { b.SetNoCompteFournElec(QStringLiteral("a1")); },
       [](B& b) { b.SetNoCompteFournElec(QStringLiteral("a1")); },
       [](B& b) { b.SetNoCompteFournElec(QStringLiteral("A1")); },
       [](const B& b) { return b.NoCompteFournElec() == u"A1"; }},
      {"KVNoContrat", [](B& b) { b.SetKVNoContrat(QStringLiteral("1")); }, [](B& b) { b.SetKVNoContrat(QStringLiteral("1")); },
       [](B& b) { b.SetKVNoContrat(QStringLiteral("2")); }, [](const B& b) { return b.KVNoContrat() == u"2"; }},
      {"KVNoCompteur", [](B& b) { b.SetKVNoCompteur(QStringLiteral("m-1")); },
       [](B& b) { b.SetKVNoCompteur(QStringLiteral("m-1")); }, [](B& b) { b.SetKVNoCompteur(QStringLiteral("M-1")); },
       [](const B& b) { return b.KVNoCompteur() == u"M-1"; }},
      {"DateFinTravaux", [&](B& b) { b.SetDateFinTravaux(jour); }, [&](B& b) { b.SetDateFinTravaux(jour); },
       [&](B& b) { b.SetDateFinTravaux(jour.addDays(1)); },
       [&](const B& b) { return b.DateFinTravaux() == jour.addDays(1); }},
      {"AppuiParKwh", [](B& b) { b.SetAppuiParKwh(0.05); }, [](B& b) { b.SetAppuiParKwh(0.05); },
       [](B& b) { b.SetAppuiParKwh(0.06); }, [](const B& b) { return b.AppuiParKwh() == 0.06; }},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    B b(nullptr);
    c.initial(b);
    EXPECT_TRUE(b.ValeurModifiee());
    // Lowered between the steps, because the flag would otherwise stay up from the first setter
    // and hide what the second does.
    b.SetValeurModifiee(false);
    c.meme(b);
    EXPECT_FALSE(b.ValeurModifiee());
    c.autre(b);
    EXPECT_TRUE(b.ValeurModifiee());
    EXPECT_TRUE(c.garde(b));
  }
}

TEST(BatimentTest, SupportPerKwhComparesWithinARelativeTolerance) {
  struct Cas {
    double avant, apres;
    bool change;
  };
  // The pairs fix how the tolerance behaves. At 1.0 a gap of 1e-13 is ignored and 1e-11 counts. At
  // 0 it does not shrink to nothing: 5e-13 is still ignored. At 1e6 it has grown with the value:
  // 1e-7 is ignored there, though the same gap at 1.0 would count, and 1e-5 is a change.
  const Cas cas[] = {
      {1.0, 1.0 + 1e-13, false}, {1.0, 1.0 + 1e-11, true},       {0.0, 5e-13, false},
      {0.0, 2e-12, true},        {1e6, 1e6 + 1e-7, false},       {1e6, 1e6 + 1e-5, true},
  };
  for (const Cas& c : cas) {
    B b(nullptr);
    b.SetAppuiParKwh(c.avant);
    b.SetValeurModifiee(false);
    b.SetAppuiParKwh(c.apres);
    EXPECT_EQ(b.ValeurModifiee(), c.change) << c.avant << " -> " << c.apres;
    // An ignored difference is not stored either. The old value stays the reference for the next
    // comparison, so a series of tiny steps cannot drift away unnoticed.
    EXPECT_EQ(b.AppuiParKwh(), c.change ? c.apres : c.avant);
  }
}

TEST(BatimentTest, ClearKeepsTheDetailedValuesAndTheAdministrativeData) {
  ProjetEssai projet;
  B b(&projet);
  b.SetNom(QStringLiteral("Usine"));
  b.SetSource(TKVARNSourceEnergie::Combustible);
  b.SetNatureDetaillee(TKVARNNatureDetaillee::Agrandissement);
  b.SetMarcheDetaille(TKVARNMarcheDetaille::Industriel);
  b.SetTarifDetaille(12);
  b.SetAdresse(QStringLiteral("1 rue"));
  b.SetFournisseurElectricite(&kKV);
  // Present only so that Clear() has a list to empty.
  b.MesuresImplantees().Add(std::make_unique<TKVARNMesureImplantee>(1));

  b.Clear();
  // Clear() changes the building and yet leaves the flag down, so a caller cannot rely on the flag
  // to learn that a building was cleared.
  EXPECT_FALSE(b.ValeurModifiee());
  EXPECT_TRUE(b.Nom().isEmpty());
  // Source, nature and market go back to undefined in their summary form only. From here on the
  // summary and the detailed value disagree: Nature() is not set while NatureDetaillee() is still
  // Agrandissement.
  EXPECT_FALSE(b.SourceIsSet());
  EXPECT_FALSE(b.NatureIsSet());
  EXPECT_FALSE(b.MarcheIsSet());
  EXPECT_EQ(b.MesuresImplantees().Count(), 0);
  EXPECT_EQ(b.NatureDetaillee(), TKVARNNatureDetaillee::Agrandissement);
  EXPECT_EQ(b.MarcheDetaille(), TKVARNMarcheDetaille::Industriel);
  // Unlike the other summary values, the tariff survives.
  EXPECT_EQ(b.Tarif(), 12);
  EXPECT_EQ(b.Adresse(), QStringLiteral("1 rue"));
  EXPECT_EQ(b.FournisseurElectricite(), &kKV);
  EXPECT_EQ(b.Projet(), &projet);
}

TEST(BatimentTest, DefinitionAndBonus) {
  B b(nullptr);
  b.SetNatureDetaillee(TKVARNNatureDetaillee::BatimentExistant);
  b.SetSource(TKVARNSourceEnergie::Electrique);
  b.SetMarcheDetaille(TKVARNMarcheDetaille::Commercial);
  EXPECT_FALSE(b.IsCorrectlyDefined());  // the summary tariff is still 0
  // Also sets the summary tariff to 11, the last of the four characteristics still missing.
  b.SetTarifDetaille(11);
  EXPECT_TRUE(b.IsCorrectlyDefined());

  struct Cas {
    int tarif;
    TKVARNMarcheDetaille marche;
    bool bonifie;
  };
  // The bonus needs tariff 11 and a market other than Institutionnel; an undefined market
  // qualifies. The rule has to read the detailed market, because InstitutionnelPrive, which gets
  // the bonus, has the same summary as Institutionnel, which does not.
  const Cas cas[] = {
      {11, TKVARNMarcheDetaille::Commercial, true},      {11, TKVARNMarcheDetaille::InstitutionnelPrive, true},
      {11, TKVARNMarcheDetaille::Institutionnel, false}, {11, TKVARNMarcheDetaille::NonDefini, true},
      {12, TKVARNMarcheDetaille::Commercial, false},     {1, TKVARNMarcheDetaille::Commercial, false},
  };
  for (const Cas& c : cas) {
    B site(nullptr);
    site.SetTarifDetaille(TKVARNTarifDetaille(c.tarif));
    site.SetMarcheDetaille(c.marche);
    EXPECT_EQ(site.EstBonifie(), c.bonifie) << c.tarif << "/" << Ord(c.marche);
    EXPECT_EQ(site.GetPctRemunerationIncitative(), c.bonifie ? 10.0 : 5.0);
  }
}

TEST(BatimentTest, AdministrativeCompleteness) {
  struct Cas {
    const char* nom;
    const TKVARNFournisseurElectricite* fournisseur;
    bool modeRapport;
    // The supplier's name kept as text, which matters when no supplier object is set and the
    // context is in report mode.
    const char* fournisseurTXT;
    QString compte, contrat, compteur;
    const char* adresse;
    // Expected in turn: the result of InfoAdministrativesCompletes, the value it writes to its
    // argument, and InfoKVRequise().
    bool complet, errone, kvRequise;
  };
  const QString vide;
  // Complete and erroneous are separate answers: a number that is filled in but invalid gives
  // both. Without a supplier, only the text kept in report mode makes the data complete, however
  // many numbers are given. Another supplier needs an account and an address. The maker needs no
  // address but asks for contract and meter numbers, unless the account is a big customer's. An
  // invalid account number also turns InfoKVRequise() off.
  const Cas cas[] = {
      {"no supplier", nullptr, false, "Velor", kCompteValide, kContratValide, kCompteurValide, "1 rue", false, false, false},
      {"no supplier, report mode, the supplier's text kept", nullptr, true, "Velor", vide, vide, vide, "", true, false, false},
      {"no supplier, report mode, no text", nullptr, true, "", kCompteValide, vide, vide, "1 rue", false, false, false},
      {"another supplier, account and address", &kAutre, false, "", QStringLiteral("42"), vide, vide, "1 rue", true, false, false},
      {"another supplier, no address", &kAutre, false, "", QStringLiteral("42"), vide, vide, "", false, false, false},
      {"another supplier, no account", &kAutre, false, "", vide, vide, vide, "1 rue", false, false, false},
      {"the maker, every number valid", &kKV, false, "", kCompteValide, kContratValide, kCompteurValide, "", true, false, true},
      {"the maker, no contract number", &kKV, false, "", kCompteValide, vide, kCompteurValide, "", false, false, true},
      {"the maker, no meter number", &kKV, false, "", kCompteValide, kContratValide, vide, "", false, false, true},
      {"the maker, an invalid contract number", &kKV, false, "", kCompteValide, QStringLiteral("412345678"),
       kCompteurValide, "", true, true, true},
      {"the maker, an invalid meter number", &kKV, false, "", kCompteValide, kContratValide, QStringLiteral("1234"), "",
       true, true, true},
      {"the maker, an invalid account number", &kKV, false, "", QStringLiteral("299 12"), kContratValide,
       kCompteurValide, "", true, true, false},
      {"the maker, a big customer needs no contract or meter", &kKV, false, "", kCompteGrosClient, vide, vide, "", true,
       false, false},
  };
  for (const Cas& c : cas) {
    SCOPED_TRACE(c.nom);
    ProjetEssai projet;
    projet.reference.ModeRapport = c.modeRapport;
    B b(&projet);
    b.SetFournisseurElectricite(c.fournisseur);
    b.SetFournisseurElectriciteTXT(QString::fromUtf8(c.fournisseurTXT));
    b.SetNoCompteFournElec(c.compte);
    b.SetKVNoContrat(c.contrat);
    b.SetKVNoCompteur(c.compteur);
    b.SetAdresse(QString::fromUtf8(c.adresse));
    // Starts as the opposite of the expected value, so a call that forgot to write its argument
    // would fail, also where false is expected.
    bool errone = !c.errone;
    EXPECT_EQ(b.InfoAdministrativesCompletes(errone), c.complet);
    EXPECT_EQ(errone, c.errone);
    EXPECT_EQ(b.InfoKVRequise(), c.kvRequise);
  }
}

TEST(BatimentTest, DisplayTexts) {
  B b(nullptr);
  b.SetNom(QStringLiteral("Usine"));
  // The number takes exactly two columns: 7 is padded with a space, and 123 keeps its last two
  // digits, 23.
  for (auto [no, texte] : {std::pair{7, " 7 - Usine"}, std::pair{12, "12 - Usine"}, std::pair{123, "23 - Usine"}}) {
    b.SetNo(no);
    EXPECT_EQ(b.GetNoEtNom(), QString::fromUtf8(texte));
  }

  b.SetSource(TKVARNSourceEnergie::Electrique);
  // Outside report mode the stored text is ignored and the wording comes from the source value. In
  // report mode, below, the stored text wins.
  b.SetSourceTXT(QStringLiteral("Électrique (fichier)"));
  EXPECT_EQ(b.GetSourceTXT(), QStringLiteral("Électricité"));
  {
    // Declared before the building that points to it, so that it is destroyed after it.
    ModeRapportEssai rapport;
    B enRapport(&rapport);
    enRapport.SetSource(TKVARNSourceEnergie::Electrique);
    enRapport.SetSourceTXT(QStringLiteral("Électrique (fichier)"));
    EXPECT_EQ(enRapport.GetSourceTXT(), QStringLiteral("Électrique (fichier)"));
  }

  const QString na = QStringLiteral("non requis");
  b.SetKVNoCompteur(QStringLiteral("1234"));
  EXPECT_EQ(b.GetKVNoCompteurTexte(na), QStringLiteral("1234"));  // no supplier
  b.SetFournisseurElectricite(&kKV);
  // With the maker as supplier and no account number set, the invalid "1234" gives way to the
  // caller's text; a valid meter number is shown as it is.
  EXPECT_EQ(b.GetKVNoCompteurTexte(na), na);
  b.SetKVNoCompteur(kCompteurValide);
  EXPECT_EQ(b.GetKVNoCompteurTexte(na), kCompteurValide);

  b.SetAppuiKWhBase(12.5);
  EXPECT_EQ(b.GetkWHAppui(), 12.5);
}

// ---------------------------------------------------------------------------

class BatimentMesuresTest : public ::testing::Test {
protected:
  // Two catalogue measures that differ, apart from id and name, only by the exclusion flag, so any
  // difference in the incentive comes from that flag. The pointers refer to entries of `cat`,
  // declared before them.
  BatimentMesuresTest() {
    TKVARNFamilleMesureInfo& f = cat.Famille(1, QStringLiteral("F"), 0);
    a = &cat.Mesure(f, 10, QStringLiteral("A"));
    exclue = &cat.Mesure(f, 11, QStringLiteral("Exclue"));
    exclue->SetExclusIncitatifAgricole(true);
  }

  // Adds a measure whose savings follow from the curves in `ref`. The curves must be inserted
  // first, because the totals are read with no further calculation step.
  TKVARNMesureImplantee& Ajouter(B& b, const TKVARNMesureInfo* info, double x,
                                 TKVARNEtatMesure etat = TKVARNEtatMesure::Valide) {
    auto m = std::make_unique<TKVARNMesureImplantee>(1);
    m->SetMesureInfo(info);
    // Cleared before X is set; in the other order the value of X would be lost with the rest.
    m->ViderTousLesValeurs();
    m->SetValeurX(x);
    m->SetEtat(etat);
    // Ajouter and not Add: a measure stored through Add, as in the tests further down, keeps the
    // savings it arrives with.
    return b.MesuresImplantees().Ajouter(std::move(m));
  }

  ReferenceCourbesEssai ref;
  CatalogueBuilder cat;
  TKVARNMesureInfo* a = nullptr;
  TKVARNMesureInfo* exclue = nullptr;
  // Has to stay below `ref`: members are initialised in the order of their declaration, and the
  // project is built from the context of `ref`.
  ProjetEssai projet{ref.Contexte()};
};

TEST_F(BatimentMesuresTest, TotalsAndIncentive) {
  // Measure 10: X kWh at 0.05 $ (EcoAdm twice EcoElec), X kW at 2 $, X GDP kW at 3 $, unit 1 $ of power.
  // Measure 11: the same curves, left out of the incentive.
  for (int mesure : {10, 11}) {
    // The price applies to the admissible savings, not to the electric ones: X = 100 gives 200
    // admissible kWh, and 200 × 0.05 $ = 10 $.
    ref.Inserer({.id = mesure, .mesure = mesure, .niveau = 0.05, .m = 1, .mAdm = 2});
    // The unit amount is added once per measure, whatever X is: 100 × 2 + 1 = 201 $, and 10 × 2 +
    // 1 = 21 $.
    ref.Inserer({.type = TKVARNTypeCourbe::Puissance, .id = mesure, .mesure = mesure, .niveau = 2, .unitaire = 1, .m = 1});
    ref.Inserer({.type = TKVARNTypeCourbe::PuissanceGDP, .id = mesure, .mesure = mesure, .niveau = 3, .m = 1});
  }
  B b(&projet);
  Ajouter(b, a, 100);      // 100 / 200 kWh, 10.00 $; 100 kW, 200 $ + 1 $ unit; 100 kW GDP, 300 $: 511 $
  Ajouter(b, exclue, 10);  // 10 / 20 kWh, 1.00 $; 10 kW, 20 $ + 1 $; 10 kW GDP, 30 $: 52 $
  Ajouter(b, a, 1000, TKVARNEtatMesure::EnAttente);  // does not count

  // 100 + 10. Had the pending measure counted, this would be 1110.
  EXPECT_EQ(b.GetEconomiesElectrique(), 110);
  EXPECT_EQ(b.GetEconomiesAdmissibles(), 220);
  EXPECT_DOUBLE_EQ(b.GetEconomiesPuissanceRDPTotal(), 110);
  EXPECT_DOUBLE_EQ(b.GetEconomiesPuissanceGDPTotal(), 110);
  EXPECT_DOUBLE_EQ(b.GetEnergieAppuiTotal(), 11);
  EXPECT_DOUBLE_EQ(b.GetPuissanceRDPAppuiTotal(), 222);
  EXPECT_DOUBLE_EQ(b.GetPuissanceGDPAppuiTotal(), 330);
  // The three supports above added up: 11 + 222 + 330 = 563 $. It includes the measure left out of
  // the incentive, so it exceeds the incentive base by that measure's 52 $.
  EXPECT_DOUBLE_EQ(b.GetAppuiTotal(), 563);

  // 5 % of the 511 $ that the incentive counts, once the project admits it.
  EXPECT_DOUBLE_EQ(b.GetBaseRemunerationIncitative(), 511);
  // Admission by the project governs the amount paid and not the base, which is already 511 $
  // here.
  EXPECT_EQ(b.GetRemunerationIncitative(), 0.0);
  projet.admissible = true;
  // 511 × 5 % = 25.55. Nothing has been recalculated by hand since the project was admitted: the
  // amount is worked out when it is asked for.
  EXPECT_DOUBLE_EQ(b.GetRemunerationIncitative(), 25.55);
  // The market was never set, and an undefined market does not prevent the bonus, so the tariff
  // alone doubles the rate.
  b.SetTarifDetaille(11);  // bonus: 10 %
  EXPECT_DOUBLE_EQ(b.GetRemunerationIncitative(), 51.1);
  b.SetTarifDetaille(14);  // no incentive base, whatever the measures
  // Tariff 14 empties the base itself, so the amount is 0 even though the project is still
  // admitted.
  EXPECT_EQ(b.GetBaseRemunerationIncitative(), 0.0);
  EXPECT_EQ(b.GetRemunerationIncitative(), 0.0);
}

TEST_F(BatimentMesuresTest, EnergySavingsBeyond32BitsOverflow) {
  B b(&projet);
  for (int i = 0; i < 2; ++i) {
    auto m = std::make_unique<TKVARNMesureImplantee>(i);
    m->SetEtat(TKVARNEtatMesure::Valide);
    // Each value fits in an int, but the sum of the two, 4294967294, does not. The total must
    // throw instead of wrapping round to a negative number.
    m->SetEnergieEcono(TKVARNTypeEconomie::Electrique, std::numeric_limits<int>::max());
    m->SetEnergieEcono(TKVARNTypeEconomie::Admissible, 1);
    // Add keeps the values set by hand; these measures have no catalogue entry to calculate them
    // from.
    b.MesuresImplantees().Add(std::move(m));
  }
  EXPECT_EQ(MessageOf<EKVARNIntOverflow>([&] { b.GetEconomiesElectrique(); }), QStringLiteral("Integer overflow"));
  // The same two measures still give their other total, 1 + 1, so the failure concerns only the
  // sum that overflows.
  EXPECT_EQ(b.GetEconomiesAdmissibles(), 2);
}

TEST_F(BatimentMesuresTest, ValiderMesuresUsesTheConditionsActivatedBeforeThePass) {
  // "A…" activates 1; "B…" requires 1 and activates 3; "C…" requires 2;
  // "D…" requires 3, which B activates only once valid.
  TKVARNFamilleMesureInfo& f = cat.Famille(2, QStringLiteral("Conditions"), 0);
  // Creates a catalogue measure with the conditions it requires and those it activates when an
  // installed measure based on it is valid.
  auto mesure = [&](int id, const char* nom, std::vector<int> requises, std::vector<int> activees) {
    TKVARNMesureInfo& i = cat.Mesure(f, id, QString::fromUtf8(nom));
    for (int r : requises) i.ConditionsRequises().Add(r);
    for (int c : activees) i.ConditionsActivees().Add(c);
    return &i;
  };
  B b(&projet);
  // Stores the measure without calculating it, so the checks after the pass can tell which
  // measures were calculated again. `info` may be null, as in the last row.
  auto ajouter = [&](const TKVARNMesureInfo* info, TKVARNEtatMesure etat) -> TKVARNMesureImplantee& {
    auto m = std::make_unique<TKVARNMesureImplantee>(1);
    m->SetMesureInfo(info);
    m->SetEtat(etat);
    return b.MesuresImplantees().Add(std::move(m));
  };
  using E = TKVARNEtatMesure;
  struct Cas {
    // A reference to the measure held by the building, so the table shows its state after each
    // pass.
    TKVARNMesureImplantee& m;
    E apres;
  };
  // Only condition 1 is active when the pass starts, because only "A…" is valid and activates
  // something. "E…" shows that one of two required conditions is not enough. "F…", "G…" and "H…"
  // show that the pass moves measures only between valid and pending: any other state stays,
  // whether the conditions are met or not. A measure without a catalogue entry stays pending. The
  // braced list is evaluated from left to right, so the measures are added in this order.
  const Cas cas[] = {
      {ajouter(mesure(20, "A active 1", {}, {1}), E::Valide), E::Valide},
      {ajouter(mesure(21, "B requiert 1", {1}, {3}), E::EnAttente), E::Valide},
      {ajouter(mesure(22, "C requiert 2", {2}, {}), E::Valide), E::EnAttente},
      {ajouter(mesure(23, "D requiert 3", {3}, {}), E::EnAttente), E::EnAttente},
      {ajouter(mesure(24, "E requiert 1 et 2", {1, 2}, {}), E::Valide), E::EnAttente},
      {ajouter(mesure(25, "F non valide", {1}, {}), E::NonValide), E::NonValide},
      {ajouter(mesure(26, "G recherche DEL", {2}, {}), E::DLCWizNonVerifiee), E::DLCWizNonVerifiee},
      {ajouter(mesure(27, "H non défini", {1}, {}), E::NonDefini), E::NonDefini},
      {ajouter(nullptr, E::EnAttente), E::EnAttente},
  };
  // Created before the pass so that it receives what the pass logs.
  JournalEssai journal;
  // True because at least one state changed.
  EXPECT_TRUE(b.ValiderMesures());
  for (const Cas& c : cas) EXPECT_EQ(c.m.Etat(), c.apres) << c.m.GetDescription().toStdString();
  // The undefined state of "H…" is logged as an error, once, and does not stop the pass: the rows
  // after it are still checked.
  EXPECT_EQ(journal.Lignes().filter(QStringLiteral("Etat Mesure")),
            QStringList{QStringLiteral("ERROR|Etat Mesure = Non Défini")});
  // B came to count: computed again (no curve here: 0, no longer the 9999
  // of a measure never computed); C stopped counting and was left.
  EXPECT_EQ(cas[1].m.EnergieEcono(TKVARNTypeEconomie::Admissible), 0);
  EXPECT_EQ(cas[2].m.EnergieEcono(TKVARNTypeEconomie::Admissible), 9999);

  EXPECT_TRUE(b.ValiderMesures());  // the next pass sees B valid
  // "B…" became valid in the first pass, so condition 3 is active when the second one starts and
  // "D…" can follow.
  EXPECT_EQ(cas[3].m.Etat(), E::Valide);
  // Each pass advances a chain of conditions by one link, so a caller that wants a settled result
  // repeats the call until it returns false.
  EXPECT_FALSE(b.ValiderMesures());  // nothing left to change
}
