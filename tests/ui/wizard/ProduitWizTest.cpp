// The lookup objects of the measure wizard over records made by hand: the
// measure each kind of product gets, the works start date against the
// version history and the delisting, and the states their creation leaves.
#include "ARNProduitWiz.h"
#include "Batiment.h"
#include "CatalogueTestFixture.h"
#include "VeskException.h"

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using EtatDLC = TKVARNDLCWizardEtatValidation;
using EtatES = TKVARNESWizardEtatValidation;

// Every measure the lookups may choose, offered.
struct ProduitCatalogue {
  // The measures are made active because a measure that is present but inactive is refused with
  // -99. Families 10 and 20 are the keys by which tests below reach into the catalogue to switch
  // one off.
  ProduitCatalogue() {
    TKVARNFamilleMesureInfo& eclairage = builder.Famille(10, QStringLiteral("Luminaires DLC"), 0);
    for (int id : {25, 29, 30, 34, 309, 310, 311, 312})
      builder.Mesure(eclairage, id, QStringLiteral("Mesure %1").arg(id)).SetCurrentlyActive(true);
    TKVARNFamilleMesureInfo& thermopompes = builder.Famille(20, QStringLiteral("Thermopompes"), 0);
    for (int id : {314, 315})
      builder.Mesure(thermopompes, id, QStringLiteral("Mesure %1").arg(id)).SetCurrentlyActive(true);
  }
  // A reference into `builder`: the ProduitCatalogue must outlive whatever keeps it.
  const TKVARNFamilleMesureList& Liste() const { return builder.familles; }
  CatalogueBuilder builder;
};

// A building of `marche`, alone.
std::unique_ptr<TKVARNBatiment> SiteDe(TKVARNMarche marche) {
  // The caller owns the building and hands the wizard a raw pointer, so the tests keep it in a
  // local variable declared before the wizard.
  auto site = std::make_unique<TKVARNBatiment>(nullptr);
  site->SetMarche(marche);
  return site;
}

// A product found and read, of that category and current classification.
TKVARNDLCModeleInfo ProduitLu(const QString& categorie, const QString& classification) {
  // Both flags matter. DLCResponded separates a service that answered from one that is down, and
  // EstValide makes the product count as existing; the creation test below shows the outcome when
  // either is left out.
  TKVARNDLCModeleInfo info;
  info.DLCResponded = true;
  info.EstValide = true;
  info.mainCategory_categoryName = categorie;
  info.currentProductVersionAudit_classification_typeName = classification;
  return info;
}

// Makes a lookup that needs no network. The capture is by value, so the function may outlive the
// `answer` passed in, and changing that object later has no effect on it. `result` is what the
// lookup returns, apart from what it writes into `info`.
TKVARNRechercheDLC RepondDLC(const TKVARNDLCModeleInfo& answer, bool result = true) {
  return [=](const QString& code, TKVARNDLCModeleInfo& info) {
    info = answer;
    // Set after the copy, which would otherwise replace the code by the one in `answer`.
    info.NoDLC = code;
    return result;
  };
}

// The entry starts at midnight UTC, the same convention as the delisting dates in these tests, so
// comparisons turn on the day. The 5.0 is the same in all entries because no test here looks at
// it.
TKVARNDLCModeleHistInfo EntreeHist(int y, int m, int d, const char* status, const char* classification) {
  return {QDate(y, m, d).startOfDay(Qt::UTC), QString::fromLatin1(status), 5.0, QString::fromLatin1(classification)};
}

TEST(DLCModeleWiz, TheMeasureFollowsMarketCategoryAndClassification) {
  ProduitCatalogue catalogue;
  const auto agricole = SiteDe(TKVARNMarche::Agricole);
  const auto commercial = SiteDe(TKVARNMarche::Commercial);
  const QString kits[] = {QStringLiteral("Outdoor Retrofit Kit"), QStringLiteral("Indoor Retrofit Kit"),
                          QStringLiteral("Linear Replacement Lamp"),
                          QStringLiteral("Four Pin-Base Replacement Lamps for CFLs"),
                          QStringLiteral("Mogul (E39) Screw-Base Replacements for HID Lamps")};
  // `mesure` is the expected GetMesureID: a positive number is the measure chosen, a negative one
  // says that the kind of product has none.
  struct Case {
    const TKVARNBatiment* site;
    QString categorie;
    QString classification;
    int mesure;
  };
  // The categories and classifications in mixed case show that letter case does not count. An
  // empty classification is treated like Standard: commercial, indoor, empty gives 30. An unknown
  // category gives -1 for an agricultural building but -2 for a commercial one.
  std::vector<Case> cases = {
      {agricole.get(), QStringLiteral("Outdoor Luminaires"), QStringLiteral("Premium"), 312},
      {agricole.get(), QStringLiteral("Outdoor Luminaires"), QStringLiteral("premium"), 312},
      {agricole.get(), QStringLiteral("outdoor luminaires"), QStringLiteral("Standard"), 310},
      {agricole.get(), QStringLiteral("Indoor Luminaires"), QStringLiteral("Premium"), 311},
      {agricole.get(), QStringLiteral("Indoor Luminaires"), QStringLiteral("premium"), 311},
      {agricole.get(), QStringLiteral("Indoor Luminaires"), QStringLiteral("Standard"), 309},
      {agricole.get(), QStringLiteral("Projecteur"), QStringLiteral("Premium"), -1},
      {commercial.get(), QStringLiteral("Outdoor Luminaires"), QStringLiteral("Premium"), 29},
      {commercial.get(), QStringLiteral("Outdoor Luminaires"), QStringLiteral("premium"), 29},
      {commercial.get(), QStringLiteral("Outdoor Luminaires"), QStringLiteral("Standard"), 25},
      {commercial.get(), QStringLiteral("INDOOR LUMINAIRES"), QStringLiteral("Premium"), 34},
      {commercial.get(), QStringLiteral("Indoor Luminaires"), QStringLiteral("premium"), 34},
      {commercial.get(), QStringLiteral("Indoor Luminaires"), QString(), 30},
      {commercial.get(), QStringLiteral("Projecteur"), QStringLiteral("Premium"), -2},
  };
  // Retrofit kits and replacement lamps have no measure in either market, whatever the
  // classification: -1 both times, even for a commercial building, where an unknown category gives
  // -2. The loop adds 5 x 2 = 10 cases to the 14 above.
  for (const QString& kit : kits) {
    cases.push_back({commercial.get(), kit, QStringLiteral("Premium"), -1});
    cases.push_back({agricole.get(), kit, QStringLiteral("Standard"), -1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE((c.categorie + u'/' + c.classification).toStdString() + (c.site == agricole.get() ? " agricole" : ""));
    // The constructor runs the lookup and chooses the measure, so a const object is enough:
    // everything below reads the state it left.
    const TKVARNDLCModeleWiz wiz(c.site, QStringLiteral("P1"), catalogue.Liste(),
                                 RepondDLC(ProduitLu(c.categorie, c.classification)));
    EXPECT_EQ(wiz.GetMesureID(), c.mesure);
    EXPECT_EQ(wiz.IsMeasureFound(), c.mesure > 0);
    EXPECT_EQ(wiz.GetHasAMeasureForDLCModel(), c.mesure > 0);
    // Only a measure found settles the state; a kind without one leaves it open.
    EXPECT_EQ(wiz.EtatValidation(), c.mesure > 0 ? EtatDLC::Valide : EtatDLC::NonDetermine);
    EXPECT_EQ(wiz.GetMesureSuggeree(), c.mesure > 0 ? QStringLiteral("Mesure %1").arg(c.mesure) : QString());
    // Acceptance starts out true, even when there is no measure to suggest.
    EXPECT_TRUE(wiz.GetMesureSuggereeAcceptee());
  }
}

TEST(DLCModeleWiz, AMeasureMissingOrNotOfferedIsNotAdmissible) {
  ProduitCatalogue catalogue;
  // Items takes the identifier here: family 10, then measure 29, the one a commercial building
  // gets for an outdoor Premium product.
  catalogue.builder.familles.Items(10).Mesures().Items(29).SetCurrentlyActive(false);
  const auto commercial = SiteDe(TKVARNMarche::Commercial);
  const auto agricole = SiteDe(TKVARNMarche::Agricole);
  // 29: there but not offered; 312 of another catalogue: missing.
  CatalogueBuilder sansAgricole;
  // The family exists but is empty, so what is missing is measure 312 itself and not its family.
  sansAgricole.Famille(10, QStringLiteral("Luminaires DLC"), 0);
  const std::pair<const TKVARNBatiment*, const TKVARNFamilleMesureList*> cases[] = {
      {commercial.get(), &catalogue.Liste()}, {agricole.get(), &sansAgricole.familles}};
  for (const auto& [site, liste] : cases) {
    TKVARNDLCModeleWiz wiz(site, QStringLiteral("P1"), *liste,
                           RepondDLC(ProduitLu(QStringLiteral("Outdoor Luminaires"), QStringLiteral("Premium"))));
    // -99 differs from the -1 and -2 of the previous test. There the kind of product has no
    // measure and the state stays NonDetermine; here the rule names a measure that the catalogue
    // cannot offer, which settles the state as NonAdmissible.
    EXPECT_EQ(wiz.GetMesureID(), -99);
    EXPECT_FALSE(wiz.IsMeasureFound());
    EXPECT_EQ(wiz.EtatValidation(), EtatDLC::NonAdmissible);
    EXPECT_TRUE(wiz.ErreurValidationDLC());
    EXPECT_EQ(wiz.GetDescriptionEtatValidation(), QStringLiteral("Non admissible"));
    EXPECT_TRUE(wiz.GetMesureSuggeree().isEmpty());
  }
}

TEST(DLCModeleWiz, CreationStatesFollowTheLookup) {
  ProduitCatalogue catalogue;
  const auto site = SiteDe(TKVARNMarche::Commercial);
  // Used with a lookup that returns false: no response at all, so the service counts as down and
  // the code as not verifiable.
  TKVARNDLCModeleInfo down;
  down.DLCResponded = false;
  // This one also goes with a false result, but the service did respond. That alone turns the
  // outcome from NonValidable into NonValide_inexistant.
  TKVARNDLCModeleInfo answeredNothing;
  answeredNothing.DLCResponded = true;
  // The same fields as `answeredNothing`; the difference is that its lookup returns true. With
  // EstValide not set the product does not exist for the wizard, yet the state stays open instead
  // of becoming invalid.
  TKVARNDLCModeleInfo notAbout;  // an answer that is not about the product
  notAbout.DLCResponded = true;
  // The product exists, but a delisted one needs the start date of the works before a measure can
  // be chosen. So `exists` is true while the measure is 0 and the state undetermined.
  TKVARNDLCModeleInfo delisted = ProduitLu(QStringLiteral("Indoor Luminaires"), QStringLiteral("Standard"));
  delisted.IsSetcurrentProductVersionAudit_dateDelisted = true;
  delisted.currentProductVersionAudit_dateDelisted = QDate(2022, 3, 1).startOfDay(Qt::UTC);
  // The exception must not leave the constructor: the wizard turns it into InternetDown, which is
  // kept apart from GetDLCDown, the flag for a service that did not respond.
  const TKVARNRechercheDLC raises = [](const QString&, TKVARNDLCModeleInfo&) -> bool {
    throw Kvarn::Framework::EVeskException(QStringLiteral("Aucune connexion internet."));
  };
  struct Case {
    const char* name;
    TKVARNRechercheDLC recherche;
    bool internetDown, dlcDown, exists;
    EtatDLC etat;
    QString description;
    int mesure;
  };
  const Case cases[] = {
      {"raises", raises, true, false, false, EtatDLC::NonValidable, QStringLiteral("Non vérifiable"), 0},
      {"service down", RepondDLC(down, false), false, true, false, EtatDLC::NonValidable,
       QStringLiteral("Non vérifiable"), 0},
      {"answer unusable", RepondDLC(answeredNothing, false), false, false, false, EtatDLC::NonValide_inexistant,
       QStringLiteral("Non valide"), 0},
      {"not this product", RepondDLC(notAbout), false, false, false, EtatDLC::NonDetermine, QStringLiteral("Inconnu"), 0},
      {"needs a date", RepondDLC(delisted), false, false, true, EtatDLC::NonDetermine, QStringLiteral("Inconnu"), 0},
      {"found", RepondDLC(ProduitLu(QStringLiteral("Indoor Luminaires"), QStringLiteral("Standard"))), false, false, true,
       EtatDLC::Valide, QStringLiteral("Valide"), 30},
  };
  // The measure is 0 in all cases but the last: no choice was made, unlike the negative numbers,
  // which are the outcome of a choice.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TKVARNDLCModeleWiz wiz(site.get(), QStringLiteral("ABC-1"), catalogue.Liste(), c.recherche);
    EXPECT_EQ(wiz.GetProductID(), QStringLiteral("ABC-1"));
    EXPECT_EQ(wiz.InternetDown(), c.internetDown);
    EXPECT_EQ(wiz.GetDLCDown(), c.dlcDown);
    EXPECT_EQ(wiz.DLCExist(), c.exists);
    EXPECT_EQ(wiz.EtatValidation(), c.etat);
    EXPECT_EQ(wiz.GetDescriptionEtatValidation(), c.description);
    EXPECT_EQ(wiz.GetMesureID(), c.mesure);
    EXPECT_TRUE(wiz.GetDateDebutTravaux().isNull());
  }
}

TEST(DLCModeleWiz, HistoryInForceAtADate) {
  ProduitCatalogue catalogue;
  const auto site = SiteDe(TKVARNMarche::Commercial);
  TKVARNDLCModeleInfo info = ProduitLu(QStringLiteral("Outdoor Luminaires"), QStringLiteral("Premium"));
  // Newest first. Two changes can be told apart here: from Standard to Premium in 2021 and the
  // delisting in 2023.
  info.History = {EntreeHist(2023, 6, 1, "Delisted", "Premium"), EntreeHist(2021, 3, 1, "Listed", "Premium"),
                  EntreeHist(2019, 1, 10, "Listed", "Standard")};
  const TKVARNDLCModeleWiz wiz(site.get(), QStringLiteral("H1"), catalogue.Liste(), RepondDLC(info));
  struct Case {
    QDate date;
    QDate entree;
  };
  // The entry in force is the newest one dated on or before the day asked for. For 2020-07-14 the
  // entries of 2023 and 2021 are still to come, so that of 2019-01-10 applies. A day before all
  // entries gets the oldest one instead of nothing.
  const Case cases[] = {
      {QDate(2024, 1, 1), QDate(2023, 6, 1)},   // newest on or before
      {QDate(2023, 6, 1), QDate(2023, 6, 1)},   // on the day
      {QDate(2023, 5, 31), QDate(2021, 3, 1)},  // the day before
      {QDate(2020, 7, 14), QDate(2019, 1, 10)},
      {QDate(2018, 1, 1), QDate(2019, 1, 10)},  // all later: the oldest
  };
  for (const Case& c : cases)
    EXPECT_EQ(wiz.GetInfoForDate(c.date).aDate.date(), c.entree) << c.date.toString(Qt::ISODate).toStdString();

  // `wiz` is not affected, since RepondDLC copied the record. With no history the call returns an
  // entry with a null date and an empty status, and does not throw.
  info.History.clear();
  const TKVARNDLCModeleWiz sansHistorique(site.get(), QStringLiteral("H2"), catalogue.Liste(), RepondDLC(info));
  const TKVARNDLCModeleHistInfo vide = sansHistorique.GetInfoForDate(QDate(2024, 1, 1));
  EXPECT_TRUE(vide.aDate.isNull());
  EXPECT_TRUE(vide.aStatus.isEmpty());

  // For a product that does not exist the same question is an error: the three calls throw, where
  // an empty history merely gives an empty entry.
  const TKVARNDLCModeleWiz inexistant(site.get(), QStringLiteral("H3"), catalogue.Liste(), RepondDLC({}, false));
  // The calls are wrapped in std::function<void()> so that methods with different results can
  // share one loop.
  for (const std::function<void()>& call : std::initializer_list<std::function<void()>>{
           [&] { inexistant.GetInfoForDate(QDate(2024, 1, 1)); }, [&] { inexistant.GetIsDelisted(); },
           [&] { inexistant.GetDoesClassificationChanged(); }}) {
    try {
      call();
      // Reached only when the call did not throw. ADD_FAILURE records the failure without leaving
      // the test, so the remaining calls are still tried.
      ADD_FAILURE() << "no exception";
    } catch (const Kvarn::Framework::EVeskException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("Inexistant au DLC"));
    }
  }
}

TEST(DLCModeleWiz, WorksStartDateChoosesTheMeasure) {
  ProduitCatalogue catalogue;
  const auto site = SiteDe(TKVARNMarche::Commercial);
  const QDateTime delisting = QDate(2023, 6, 1).startOfDay(Qt::UTC);
  // The record is Premium and delisted on 2023-06-01 in all cases; the history alone varies, so
  // differences in the outcome come from it and from the start date.
  const auto delisted = [&](std::vector<TKVARNDLCModeleHistInfo> history) {
    TKVARNDLCModeleInfo info = ProduitLu(QStringLiteral("Outdoor Luminaires"), QStringLiteral("Premium"));
    info.IsSetcurrentProductVersionAudit_dateDelisted = true;
    info.currentProductVersionAudit_dateDelisted = delisting;
    info.History = std::move(history);
    return info;
  };
  const std::vector<TKVARNDLCModeleHistInfo> history = {
      EntreeHist(2023, 6, 1, "Delisted", "Premium"), EntreeHist(2021, 3, 1, "Listed", "Premium"),
      EntreeHist(2019, 1, 10, "Listed", "Standard")};
  struct Case {
    const char* name;
    std::vector<TKVARNDLCModeleHistInfo> history;
    QDate start;
    int mesure;
    EtatDLC etat;
    bool valideForDate;
  };
  // The classification in force at the start date decides, not the current one. On 2020-02-02 the
  // entry of 2019 applies, Standard, hence 25 although the product is Premium now; on 2023-05-31
  // the entry of 2021 gives Premium and 29. The delisting day itself is already too late: no
  // measure, and not admissible.
  const Case cases[] = {
      {"the day before the delisting", history, QDate(2023, 5, 31), 29, EtatDLC::Valide, true},
      {"on the delisting day", history, QDate(2023, 6, 1), 0, EtatDLC::NonAdmissible, false},
      {"while it was standard", history, QDate(2020, 2, 2), 25, EtatDLC::Valide, true},
      {"before the oldest entry", history, QDate(2018, 1, 1), 25, EtatDLC::Valide, true},
      // Without a history the current classification stands.
      {"empty history", {}, QDate(2022, 1, 1), 29, EtatDLC::Valide, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKVARNDLCModeleWiz wiz(site.get(), QStringLiteral("D1"), catalogue.Liste(), RepondDLC(delisted(c.history)));
    // Asserted, because the checks below make sense only for a product that waits for its date.
    ASSERT_TRUE(wiz.GetDateRequired());
    EXPECT_TRUE(wiz.GetIsDelisted());
    // No measure until the date is given.
    EXPECT_EQ(wiz.GetMesureID(), 0);
    // Asking for the measure explicitly does not get round the missing date: the call returns
    // false.
    EXPECT_FALSE(wiz.TrouverMesureID(site.get()));
    // Setting the date is enough to choose the measure; no second call to TrouverMesureID is
    // needed.
    wiz.SetDateDebut(c.start);
    // The day is stored as midnight UTC, like the entries of the history.
    EXPECT_EQ(wiz.GetDateDebutTravaux(), c.start.startOfDay(Qt::UTC));
    // A start on or after the delisting leaves 0 and not -99, though the state is NonAdmissible in
    // both situations. Code that needs the reason cannot rely on the state alone.
    EXPECT_EQ(wiz.GetMesureID(), c.mesure);
    EXPECT_EQ(wiz.EtatValidation(), c.etat);
    EXPECT_EQ(wiz.IsValideForDate(c.start), c.valideForDate);
  }
}

TEST(DLCModeleWiz, ADateIsRequiredForADelistingOrAChangedClassification) {
  ProduitCatalogue catalogue;
  const auto site = SiteDe(TKVARNMarche::Commercial);
  struct Case {
    const char* name;
    bool delisted;
    std::vector<TKVARNDLCModeleHistInfo> history;
    bool required;
  };
  // Two independent reasons ask for a date: a delisting, even if the classification stayed the
  // same, and a history entry whose classification differs from the current Premium, as the
  // Standard of 2019 does. "PREMIUM" is no difference, and an empty history gives nothing to
  // compare.
  const Case cases[] = {
      {"neither", false, {EntreeHist(2021, 3, 1, "Listed", "Premium")}, false},
      {"case only", false, {EntreeHist(2021, 3, 1, "Listed", "PREMIUM")}, false},
      {"empty history", false, {}, false},
      {"delisted", true, {EntreeHist(2021, 3, 1, "Listed", "Premium")}, true},
      {"classification changed", false,
       {EntreeHist(2021, 3, 1, "Listed", "Premium"), EntreeHist(2019, 1, 10, "Listed", "Standard")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKVARNDLCModeleInfo info = ProduitLu(QStringLiteral("Indoor Luminaires"), QStringLiteral("Premium"));
    info.IsSetcurrentProductVersionAudit_dateDelisted = c.delisted;
    if (c.delisted) info.currentProductVersionAudit_dateDelisted = QDate(2023, 6, 1).startOfDay(Qt::UTC);
    info.History = c.history;
    const TKVARNDLCModeleWiz wiz(site.get(), QStringLiteral("R1"), catalogue.Liste(), RepondDLC(info));
    EXPECT_EQ(wiz.GetDateRequired(), c.required);
    EXPECT_EQ(wiz.GetDateDebutTravauxRequise(), c.required);
    // Without a required date the measure is chosen at once.
    EXPECT_EQ(wiz.GetMesureID(), c.required ? 0 : 34);
  }
}

TEST(ESModeleWiz, ColdClimateChoosesTheMeasureWhateverTheBuilding) {
  ProduitCatalogue catalogue;
  const auto agricole = SiteDe(TKVARNMarche::Agricole);
  const auto commercial = SiteDe(TKVARNMarche::Commercial);
  // Unlike the DLC lookup, where the market selects another set of measures, both buildings must
  // get the same one: 315 for a cold climate model, 314 otherwise.
  for (const TKVARNBatiment* site : {agricole.get(), commercial.get()}) {
    for (const bool cold : {true, false}) {
      TKVARNEnergyStarModeleInfo answer;
      answer.EstValide = true;
      answer.ColdClimate = cold;
      answer.URLUsed = QStringLiteral("Mini-Split");
      // The lookup captures `answer` by reference, which is sound because `answer` is declared
      // before `wiz` and outlives it within the iteration.
      const TKVARNESModeleWiz wiz(site, QStringLiteral("1234567"), catalogue.Liste(),
                                  [&](const QString&, TKVARNEnergyStarModeleInfo& info) {
                                    info = answer;
                                    return true;
                                  });
      EXPECT_EQ(wiz.GetMesureID(), cold ? 315 : 314);
      EXPECT_EQ(wiz.EtatValidation(), EtatES::Valide);
      EXPECT_TRUE(wiz.GetHasAMeasureForESModel());
      // The answer sets no UniqueId, so the identifier has to come from the constructor argument.
      // The origin, in contrast, is the URLUsed of the answer.
      EXPECT_EQ(wiz.GetUniqueID(), QStringLiteral("1234567"));
      EXPECT_EQ(wiz.GetReponseFrom(), QStringLiteral("Mini-Split"));
    }
  }
}

TEST(ESModeleWiz, CreationStatesFollowTheLookup) {
  ProduitCatalogue catalogue;
  // With 315 switched off, a cold climate model meets a measure that is not offered, while 314
  // stays available for the "found" case.
  catalogue.builder.familles.Items(20).Mesures().Items(315).SetCurrentlyActive(false);
  const auto site = SiteDe(TKVARNMarche::Commercial);
  // Here the return value alone tells whether the service answered: false means down. There is no
  // counterpart to DLCResponded, and so no case of an answer that cannot be used.
  const auto repond = [](bool result, bool valid, bool cold) -> TKVARNRechercheES {
    return [=](const QString& id, TKVARNEnergyStarModeleInfo& info) {
      info = {};
      info.UniqueId = id;
      info.EstValide = valid;
      info.ColdClimate = cold;
      return result;
    };
  };
  struct Case {
    const char* name;
    TKVARNRechercheES recherche;
    bool internetDown, esDown, exists;
    EtatES etat;
    QString description;
    int mesure;
  };
  // A true result without a valid model leaves the state open, as for a DLC answer about another
  // product. In the last case the model does exist; it is the measure that cannot be offered,
  // hence `exists` true together with -99.
  const Case cases[] = {
      {"raises",
       [](const QString&, TKVARNEnergyStarModeleInfo&) -> bool {
         throw Kvarn::Framework::EVeskException(QStringLiteral("Aucune connexion internet."));
       },
       true, false, false, EtatES::NonValidable, QStringLiteral("Non vérifiable"), 0},
      {"no answer", repond(false, false, false), false, true, false, EtatES::NonValidable,
       QStringLiteral("Non vérifiable"), 0},
      {"no model", repond(true, false, false), false, false, false, EtatES::NonDetermine, QStringLiteral("Inconnu"), 0},
      {"found", repond(true, true, false), false, false, true, EtatES::Valide, QStringLiteral("Valide"), 314},
      {"measure not offered", repond(true, true, true), false, false, true, EtatES::NonAdmissible,
       QStringLiteral("Non admissible"), -99},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TKVARNESModeleWiz wiz(site.get(), QStringLiteral("7654321"), catalogue.Liste(), c.recherche);
    EXPECT_EQ(wiz.InternetDown(), c.internetDown);
    EXPECT_EQ(wiz.ESDown(), c.esDown);
    EXPECT_EQ(wiz.ESExist(), c.exists);
    EXPECT_EQ(wiz.EtatValidation(), c.etat);
    EXPECT_EQ(wiz.GetDescriptionEtatValidation(), c.description);
    EXPECT_EQ(wiz.GetMesureID(), c.mesure);
    // Only NonAdmissible counts as a validation error. A service that is down or a model that was
    // not found is reported by the state and the flags, not by ErreurValidation.
    EXPECT_EQ(wiz.ErreurValidation(), c.etat == EtatES::NonAdmissible);
  }
}

}  // namespace
