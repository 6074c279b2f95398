// The step-3 grids as models over the shipped reference data: what a
// buildings cell shows, whether it is red or read-only and which editor it
// takes, what storing a row writes into its building; the rules that no
// column of the page uses; the support texts against the threshold.
#include "ARNEtape3Grids.h"
#include "ARNEtape3Page.h"
#include "KVGridView.h"
#include "ModelTestHelpers.h"
#include "ProjetTestFixture.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using BA = TARNBatimentAdmModel;

class Etape3Grids : public ::testing::Test {
protected:
  Etape3Grids() {
    AjouterBatiment(*prj, Exemple::B1);
    model.SetFournisseurs(&ReferenceExpediee::App().ListeFourniseurElectricite());
    model.Fill(prj.get());
  }
  // The row's cells as the user types them, in column order from the
  // supplier; null leaves a cell as it is.
  void Type(std::initializer_list<const char*> cells) {
    int column = BA::tvcBatInfoAdmFournisseurElectricite;
    for (const char* text : cells) {
      if (text) {
        // A read-only cell takes nothing from the user: the cell buffer is
        // reached through the editable ones, the supplier first.
        model.setData(model.index(0, column), QString::fromUtf8(text), Qt::EditRole);
      }
      ++column;
    }
  }
  QStringList Shown() const {
    QStringList shown;
    for (int c = BA::tvcBatInfoAdmFournisseurElectricite; c <= BA::tvcBatInfoAdmKVNoCompteur; ++c)
      shown << model.DisplayText(0, c);
    return shown;
  }
  QString Red() const {
    QString red;
    for (int c = BA::tvcBatInfoAdmFournisseurElectricite; c <= BA::tvcBatInfoAdmKVNoCompteur; ++c)
      red += model.IsRed(0, c) ? QLatin1Char('R') : QLatin1Char('.');
    return red;
  }
  TKVARNBatiment& Site() const { return prj->Sites().Items(0); }

  ReferenceExpediee ref;
  std::unique_ptr<TKVARNProject> prj = ReferenceExpediee::NouveauProjet();
  TARNBatimentAdmModel model;
};

const char* const kKV = "Velor-Maudin";
const char* const kAutre = "Hydro-Lanoraie";

// Every rule of the display table, the red values and the editors, one row
// at a time: supplier, account, address, contract, meter as typed.
TEST_F(Etape3Grids, ABuildingsRowShowsWhatItsSupplierAndNumbersAsk) {
  const struct {
    const char* label;
    std::initializer_list<const char*> cells;
    QStringList shown;
    const char* red;
    int accountEditor;  // 0: read-only
    bool digits;
  } cases[] = {
      {"no supplier", {"", nullptr, nullptr, nullptr, nullptr},
       {"<sélectionner>", "non requis", "non requis", "non requis", "non requis"}, ".....", 0, false},
      {"supplier unknown to the reference", {"Ailleurs", nullptr, nullptr, nullptr, nullptr},
       {"Ailleurs", "non requis", "non requis", "non requis", "non requis"}, ".....", 0, false},
      {"maker, nothing typed", {kKV, nullptr, nullptr, nullptr, nullptr},
       {"Velor-Maudin", "<saisir>", "non requis", "non requis", "non requis"}, ".....", 12, true},
      {"maker, twelve digits from 299", {kKV, "299123456789", nullptr, nullptr, nullptr},
       {"Velor-Maudin", "299 123 456 789", "non requis", "<saisir>", "<saisir>"}, ".....", 12, true},
      {"maker, account with odd blanks", {kKV, "2991 23456 789", nullptr, nullptr, nullptr},
       {"Velor-Maudin", "299 123 456 789", "non requis", "<saisir>", "<saisir>"}, ".....", 12, true},
      {"maker, big customer", {kKV, "123456789012", nullptr, nullptr, nullptr},
       {"Velor-Maudin", "123456 789012", "non requis", "non requis", "non requis"}, ".....", 12, true},
      {"maker, account too short", {kKV, "29912345", nullptr, nullptr, nullptr},
       {"Velor-Maudin", "29912345", "non requis", "non requis", "non requis"}, ".R...", 12, true},
      {"maker, contract from 3", {kKV, "299123456789", nullptr, "312345678", "A1B2C3D4E5F"},
       {"Velor-Maudin", "299 123 456 789", "non requis", "312 345 678", "A1B2C3D4E5F"}, ".....", 12, true},
      {"maker, contract from 4, short meter", {kKV, "299123456789", nullptr, "412345678", "123"},
       {"Velor-Maudin", "299 123 456 789", "non requis", "412345678", "123"}, "...RR", 12, true},
      {"another supplier", {kAutre, "ABC-123", "12 rue du Port", nullptr, nullptr},
       {"Hydro-Lanoraie", "ABC-123", "12 rue du Port", "non requis", "non requis"}, ".....", 15, false},
      {"another supplier, no address", {kAutre, "", "", nullptr, nullptr},
       {"Hydro-Lanoraie", "<saisir>", "<saisir>", "non requis", "non requis"}, ".....", 15, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    model.Fill(prj.get());
    Type(c.cells);
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(Red(), QString::fromLatin1(c.red));
    EXPECT_EQ(model.EditorLength(0, BA::tvcBatInfoAdmNoCompteFournElec), c.accountEditor);
    EXPECT_EQ(model.DigitsOnly(0, BA::tvcBatInfoAdmNoCompteFournElec), c.digits);
    const bool required = model.GetRowSupplier(0).ContratCompteurRequis;
    for (int column : {BA::tvcBatInfoAdmKVNoContrat, BA::tvcBatInfoAdmKVNoCompteur})
      EXPECT_EQ(model.IsReadOnly(0, column), !required);
    EXPECT_TRUE(model.DigitsOnly(0, BA::tvcBatInfoAdmKVNoContrat));
    EXPECT_EQ(model.data(model.index(0, BA::tvcBatInfoAdmKVNoContrat), kErreurRole).toBool(), c.red[3] == 'R');
  }
}

// Storing follows the supplier, and what no longer applies is emptied in
// the building as soon as the row is stored.
TEST_F(Etape3Grids, StoringARowWritesWhatItsSupplierAsks) {
  Type({kKV, "299123456789", "ignorée", "312345678", "A1B2C3D4E5F"});
  model.StoreBatimentAdmRow(0);
  EXPECT_EQ(Site().FournisseurElectricite(), &ReferenceExpediee::VelorMaudin());
  EXPECT_EQ(Site().NoCompteFournElec(), QStringLiteral("299123456789"));
  EXPECT_EQ(Site().Adresse(), QString());
  EXPECT_EQ(Site().KVNoContrat(), QStringLiteral("312345678"));
  EXPECT_EQ(Site().KVNoCompteur(), QStringLiteral("A1B2C3D4E5F"));
  EXPECT_FALSE(model.AnyRowNeedsAddress());

  Type({kAutre, nullptr, "12 rue du Port"});
  model.StoreBatimentAdmRow(0);
  EXPECT_EQ(Site().FournisseurElectricite(), &ReferenceExpediee::AutreFournisseur());
  EXPECT_EQ(Site().NoCompteFournElec(), QStringLiteral("299123456789"));
  EXPECT_EQ(Site().Adresse(), QStringLiteral("12 rue du Port"));
  EXPECT_EQ(Site().KVNoContrat(), QString());
  EXPECT_EQ(Site().KVNoCompteur(), QString());
  EXPECT_TRUE(model.AnyRowNeedsAddress());
  model.ShowBatimentAdmRow(0);
  EXPECT_EQ(model.Cell(0, BA::tvcBatInfoAdmKVNoContrat), QString());

  // The maker again with a big customer's account: no contract, no meter.
  Type({kKV, "123456789012"});
  model.setData(model.index(0, BA::tvcBatInfoAdmKVNoContrat), QStringLiteral("312345678"), Qt::EditRole);
  model.StoreBatimentAdmRow(0);
  EXPECT_EQ(Site().Adresse(), QString());
  EXPECT_EQ(Site().KVNoContrat(), QString());

  Type({""});
  model.StoreBatimentAdmRow(0);
  EXPECT_EQ(Site().FournisseurElectricite(), nullptr);
  EXPECT_EQ(Site().NoCompteFournElec(), QString());
  EXPECT_FALSE(model.AnyRowNeedsAddress());
  EXPECT_EQ(model.GetRowBatiment(1), nullptr);
  model.StoreBatimentAdmRow(1);  // outside the grid: nothing
}

// A value given by the building is shown whole, longer than what typing
// allows.
TEST_F(Etape3Grids, TheRowsAreFilledFromTheBuildings) {
  Site().SetFournisseurElectricite(&ReferenceExpediee::AutreFournisseur());
  const QString longue(300, QLatin1Char('a'));
  Site().SetAdresse(longue);
  model.Fill(prj.get());
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.DisplayText(0, BA::tvcBatInfoAdmNomBatiment), QStringLiteral("Bâtiment 1"));
  EXPECT_EQ(model.DisplayText(0, BA::tvcBatInfoAdmAdresse), longue);
  EXPECT_EQ(model.headerData(BA::tvcBatInfoAdmKVNoCompteur, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("N° du compteur "));
  EXPECT_EQ(model.data(model.index(0, BA::tvcBatInfoAdmFournisseurElectricite), kChoicesRole).toStringList(),
            QStringList());  // no names until the lookup tables are filled
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(Etape3Grids, TheRulesOfColumnsTheGridDoesNotShow) {
  Site().SetFournisseurElectricite(&ReferenceExpediee::VelorMaudin());
  EXPECT_EQ(CompteurSelonBatimentText(Site()), QStringLiteral("non requis"));
  EXPECT_TRUE(CompteurSelonBatimentReadOnly(Site()));
  Site().SetNoCompteFournElec(kCompteValide);
  EXPECT_EQ(CompteurSelonBatimentText(Site()), QStringLiteral("<saisir>"));
  Site().SetKVNoCompteur(QStringLiteral("A1B2"));
  EXPECT_EQ(CompteurSelonBatimentText(Site()), QStringLiteral("A1B2"));
  EXPECT_FALSE(CompteurSelonBatimentReadOnly(Site()));

  TARNRowSupplier facts;
  EXPECT_TRUE(NoClientReadOnly(facts));
  facts.Fournisseur = &ReferenceExpediee::VelorMaudin();
  EXPECT_TRUE(NoClientReadOnly(facts));
  facts.ContratCompteurRequis = true;
  EXPECT_FALSE(NoClientReadOnly(facts));

  const QDate today(2024, 5, 10);
  for (const QDate& refused : {QDate(), QDate(2010, 12, 31), QDate(2024, 5, 11)})
    EXPECT_EQ(DateFinTravauxBatimentErreur(refused, today),
              QStringLiteral("Une date antérieure au 1er janvier 2011 ou ultérieure à la date d’aujourd’hui ne peut "
                             "être saisie.\nVeuillez saisir une nouvelle date respectant les limites."));
  for (const QDate& accepted : {QDate(2011, 1, 1), today}) EXPECT_EQ(DateFinTravauxBatimentErreur(accepted, today), QString());

  TKVARNResponsable person;
  EXPECT_EQ(RoleCellText(person), QStringLiteral("<sélectionner>"));
  EXPECT_EQ(EntrepriseExterneCellText(person), QStringLiteral("non requis"));
  EXPECT_FALSE(EntrepriseExterneCellEditable(person));
  person.SetRole(&ReferenceExpediee::Roles().ResponsableExterne());
  EXPECT_EQ(RoleCellText(person), QStringLiteral("Responsable chez le partenaire"));
  EXPECT_EQ(EntrepriseExterneCellText(person), QStringLiteral("<saisir>"));
  EXPECT_TRUE(EntrepriseExterneCellEditable(person));
  person.SetNomEntrepriseExterne(QStringLiteral("Conseils"));
  EXPECT_EQ(EntrepriseExterneCellText(person), QStringLiteral("Conseils"));
}

// The support text and its look: 2,499.99 stays below the threshold,
// 2,500.00 reaches it, and so does a sum of whole cents that binary adds a
// hair below it.
TEST_F(Etape3Grids, TheSupportLookFollowsTheProjectsThreshold) {
  const struct {
    const char* label;
    std::vector<double> thermostats;
    double total;
    bool reached;
  } cases[] = {
      {"2,499.99", {99.9998}, 2499.99, false},
      {"2,500.00", {100}, 2500.0, true},
      {"binary sum", {(938.03 + 0.001) / 25, (586.38 + 0.001) / 25, (328.02 + 0.001) / 25, (391.85 + 0.001) / 25,
                      (255.72 + 0.001) / 25}, 2500.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto p = ReferenceExpediee::NouveauProjet();
    TKVARNBatiment& site = AjouterBatiment(*p, Exemple::B2);
    p->SealIt();
    for (double x : c.thermostats) AjouterThermostats(*p, site, x);
    const TARNAppuiTotal total = AppuiTotalDe(*p);
    EXPECT_EQ(total.SeuilAtteint, c.reached);
    EXPECT_EQ(total.Montant, QLocale::system().toString(c.total, 'f', 2) + QStringLiteral(" $"));
    EXPECT_FALSE(total.RemunerationVisible);
  }
}

// The incentive group shows for an option that admits it and an amount
// above 0, with the amount.
TEST_F(Etape3Grids, TheIncentiveShowsWhenAdmissibleAndAboveZero) {
  TKVARNBatiment& site = Site();
  prj->SealIt();
  AjouterThermostats(*prj, site, 100);
  for (const int option : {1, 2, 3}) {
    SCOPED_TRACE(option);
    prj->SetOptionParticipation(&ReferenceExpediee::Option(option));
    UpdateRemunerationIncitative(*prj);
    const TARNAppuiTotal total = AppuiTotalDe(*prj);
    EXPECT_EQ(total.RemunerationVisible, option != 1);
    if (option == 1) {
      EXPECT_EQ(total.Remuneration, QStringLiteral("Non admissible"));
    } else {
      EXPECT_GT(prj->RemunerationIncitativeMontant(), 0.0);
      EXPECT_EQ(total.Remuneration, MontantTexte(prj->RemunerationIncitativeMontant()));
    }
  }
}

}  // namespace
