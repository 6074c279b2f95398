// The reference database that the build puts beside the executable, loaded
// as the program loads it at start-up.
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "KVHelpFolder.h"
#include "VeskScriptedDialogs.h"

#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace Kvarn;

namespace {

// The suite shares one application, so the active flags that ReInitChoixAjoutMesure and
// AppliquerFiltreMesure set on families and measures outlive the test that set them. A test that
// reads those flags has to call ReInitChoixAjoutMesure first; the others read only data that stays
// as loaded.
class ShippedReference : public ::testing::Test {
protected:
  // The dialog factory goes in before the application exists, so that whatever start-up shows is
  // handed to the scripted display. When creation fails, the assertion leaves this method and
  // Initialize is not reached.
  static void SetUpTestSuite() {
    Kvarn::Framework::SetDialogDisplayFactory([] { return std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString()); });
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<TKVAppARN>()) << Kvarn::Framework::CreateApplicationError().toStdString();
    AppARN()->Initialize();
  }
  // Undone in the reverse order: the scripted display stays available until the application is
  // gone.
  static void TearDownTestSuite() {
    Kvarn::Framework::FreeApplication();
    Kvarn::Framework::SetDialogDisplayFactory({});
  }

  static TKVAppARN& App() { return *AppARN(); }

  // Reads the flags as the last reset and filters left them, so the answer depends on the calls
  // made just before. The set drops the catalogue's order, which lets the tests compare with plain
  // lists of ids.
  static std::set<int> Offertes() {
    std::set<int> ids;
    for (const TKVARNFamilleMesureInfo* f : App().ListeFamilleMesure().Values())
      for (const TKVARNMesureInfo* m : f->Mesures().Values())
        if (m->CurrentlyActive()) ids.insert(m->ID());
    return ids;
  }
  // A family carries its own flag. It is read here as it stands and not worked out from the
  // measures, so the two sets check different things.
  static std::set<int> FamillesOffertes() {
    std::set<int> ids;
    for (const TKVARNFamilleMesureInfo* f : App().ListeFamilleMesure().Values())
      if (f->CurrentlyActive()) ids.insert(f->ID());
    return ids;
  }
  // Ignores the flags: this is the whole catalogue, from which the expected sets are subtracted.
  // An id found under two families would count once.
  static std::set<int> Toutes() {
    std::set<int> ids;
    for (const TKVARNFamilleMesureInfo* f : App().ListeFamilleMesure().Values())
      for (const TKVARNMesureInfo* m : f->Mesures().Values()) ids.insert(m->ID());
    return ids;
  }
  static std::set<int> ToutesLesFamilles() {
    std::set<int> ids;
    for (const TKVARNFamilleMesureInfo* f : App().ListeFamilleMesure().Values()) ids.insert(f->ID());
    return ids;
  }
};

// The set comes in by value, so the caller's copy is untouched. An id that is not in it is
// ignored: {1, 2, 3} without {2, 9} gives {1, 3}.
std::set<int> Sauf(std::set<int> tout, const std::set<int>& retires) {
  for (int id : retires) tout.erase(id);
  return tout;
}

}  // namespace

// The counts are those of the shipped data, so adding or retiring a row there means changing them
// here.
TEST_F(ShippedReference, LoadsEveryDictionary) {
  EXPECT_EQ(App().ListeFourniseurElectricite().Count(), 5);
  EXPECT_EQ(App().ListeRoleResponsable().Count(), 2);
  EXPECT_EQ(App().ListeOptionParticipation().Count(), 3);
  EXPECT_EQ(App().ListeIdentificationParticipant().Count(), 3);
  EXPECT_EQ(App().ListeFamilleMesure().Count(), 26);
  EXPECT_EQ(App().ListeListeChoix().Count(), 30);
  EXPECT_EQ(App().ListeConditions().Count(), 3);
  EXPECT_EQ(Toutes().size(), 49u);

  // The total runs over all the lists, so a value moved from one list to another leaves it at 100.
  int valeurs = 0;
  for (const TKVARNListeChoix* liste : App().ListeListeChoix().Values()) valeurs += liste->ListeChoix().Count();
  EXPECT_EQ(valeurs, 100);
  // A list without values is still loaded and can be looked up by its id.
  EXPECT_EQ(App().ListeListeChoix().Items(30).ListeChoix().Count(), 0);
  // A value whose activity columns are NULL is offered for no nature.
  const TKVARNListeChoixValeur& retiree = App().ListeListeChoix().Items(1).ListeChoix().Items(107);
  EXPECT_FALSE(retiree.VisibleNature(TKVARNNature::BatimentExistant));
  EXPECT_FALSE(retiree.VisibleNature(TKVARNNature::NouveauBatiment));

  // One maker supplier; suppliers of the same order listed without regard
  // to accents.
  QStringList fournisseurs;
  // The enumerator's order is what the expected names below check, so the names are gathered in a
  // list and not in a set.
  for (const auto* f : App().ListeFourniseurElectricite().GetEnumerator()) {
    fournisseurs << f->Nom();
    EXPECT_EQ(f->EstKV(), f->DBID() == 1) << f->DBID();
  }
  // É is placed as E, between the C of Coopérative and the H of Hydro. Compared by character code,
  // Électricité would come after Réseau.
  EXPECT_EQ(fournisseurs,
            (QStringList{QStringLiteral("Velor-Maudin"),
                         QStringLiteral("Coopérative régionale d’électricité de Saint-Aurèle"),
                         QStringLiteral("Électricité municipale de Valbrune"), QStringLiteral("Hydro-Lanoraie"),
                         QStringLiteral("Réseau municipal de Saint-Onésime")}));
  EXPECT_TRUE(App().ListeRoleResponsable().ResponsableInterne().EstInterne());
  EXPECT_FALSE(App().ListeRoleResponsable().ResponsableExterne().EstInterne());
  EXPECT_TRUE(App().ListeOptionParticipation().ChoixParDefaut().EstClientSeul());
  // All three kinds are valid for ARN, but only kind 1 is also valid for agriculture.
  for (int id : {1, 2, 3}) {
    const auto& kind = App().ListeIdentificationParticipant().Items(id);
    EXPECT_TRUE(kind.EstValideARN()) << id;
    EXPECT_EQ(kind.EstValideAgricole(), id == 1) << id;
  }
  // Retired rows (family 0 or below) are not in the catalogue.
  EXPECT_EQ(App().ListeFamilleMesure().FindMesureByID(900), nullptr);
  EXPECT_EQ(App().ListeFamilleMesure().FindMesureByID(901), nullptr);
}

TEST_F(ShippedReference, FamilyTreeAndItsNatureAvailability) {
  for (const TKVARNFamilleMesureInfo* f : App().ListeFamilleMesure().Values()) {
    // Family 112 is closed for both natures, which is why each profile of
    // CatalogueOfFiveBuildingProfiles lists it among the families not offered.
    for (TKVARNNature nature : {TKVARNNature::NouveauBatiment, TKVARNNature::BatimentExistant})
      EXPECT_EQ(f->IsActifFor(nature), f->ID() != 112) << f->ID();
    // Two families open an assistant, 10 the first and 20 the second; the others give 0.
    EXPECT_EQ(f->AssistantNo(), f->ID() == 10 ? 1 : f->ID() == 20 ? 2 : 0) << f->ID();
  }
  const TKVARNFamilleMesureInfo& gradation = App().ListeFamilleMesure().Items(111);
  // The description is built from the top family down to this one, joined by dashes: three levels
  // for family 111.
  EXPECT_EQ(gradation.GetFamilleFullDesc(),
            QStringLiteral("Éclairage – Commandes d’éclairage – Gradation & lumière naturelle"));
  // Measure 620 has its own id in the catalogue but is calculated as 320. CatalogueTopics uses the
  // same accessor to count a duplicate with the measure it repeats.
  EXPECT_EQ(App().ListeFamilleMesure().FindMesureByID(620)->MesureCalculID(), 320);
  EXPECT_TRUE(App().ListeFamilleMesure().FindMesureByID(610)->ExclusIncitatifAgricole());
  EXPECT_TRUE(App().ListeFamilleMesure().FindMesureByID(800)->AActif(4));
  for (int id : {25, 29, 30, 34, 263, 268, 309, 310, 311, 312, 314, 315})
    EXPECT_NE(App().ListeFamilleMesure().FindMesureByID(id), nullptr) << id;
}

TEST_F(ShippedReference, ConditionsOfEachMeasure) {
  // Both tables go from a measure to condition ids, and together they form chains: 401 activates
  // condition 2, which 400 requires; 400 activates 3; and 403 requires both 2 and 3. Condition 1,
  // required by 40, is activated by any of eight measures.
  const std::map<int, std::vector<int>> requises{{40, {1}}, {400, {2}}, {403, {2, 3}}};
  const std::map<int, std::vector<int>> activees{{25, {1}},  {29, {1}},  {30, {1}},  {34, {1}},  {309, {1}},
                                                 {310, {1}}, {311, {1}}, {312, {1}}, {400, {3}}, {401, {2}}};
  // A measure missing from a table is expected to have no condition at all, so the loop over the
  // catalogue also catches a condition attached to the wrong measure.
  const auto attendues = [](const std::map<int, std::vector<int>>& table, int id) {
    const auto it = table.find(id);
    return it == table.end() ? std::vector<int>{} : it->second;
  };
  for (int id : Toutes()) {
    const TKVARNMesureInfo* m = App().ListeFamilleMesure().FindMesureByID(id);
    EXPECT_EQ(m->ConditionsRequises().Keys(), attendues(requises, id)) << id;
    EXPECT_EQ(m->ConditionsActivees().Keys(), attendues(activees, id)) << id;
  }
}

TEST_F(ShippedReference, FilterListsKeepTheRowOrder) {
  // The lists are compared as sequences, repeats included: filter 3 names 240 at both its start
  // and its end. Once applied, the repeat makes no difference, since the offered measures are read
  // as a set.
  const TKVARNFiltresMesures attendus{
      {1, {29, 34, 311, 312, 315, 301, 701, 702, 620}},
      {2, {309, 310, 311, 312, 263, 268, 610, 620, 240, 214}},
      {3, {240, 25, 30, 34, 40, 222, 300, 314, 315, 502, 214, 240}},
  };
  EXPECT_EQ(App().FiltresMesures(), attendus);
}

// What the wizard offers five kinds of buildings, alone and through each
// filter. The catalogue is written with curves per market, nature, tariff
// and source, so each profile misses a few measures.
TEST_F(ShippedReference, CatalogueOfFiveBuildingProfiles) {
  using N = TKVARNNature;
  using M = TKVARNMarche;
  using S = TKVARNSourceEnergie;
  struct Case {
    const char* name;
    // In the order nature, market, energy source, tariff.
    TKVARNCaracteristiquesSite site;
    std::set<int> dejaImplantees;  // in some chosen building
    // Written as exceptions to the full catalogue, so a measure added to the shipped data is
    // expected to be offered to every profile until it is listed here.
    std::set<int> nonOffertes;
    std::set<int> famillesNonOffertes;
    // Unlike the two sets above, these name what is still offered once the filter is applied.
    std::set<int> filtre1, filtre2, filtre3;
  };
  // A filter keeps the measures that are both in its list and offered to the profile. For the
  // first profile, filter 1 lists 29, 34, 301, 311, 312, 315, 620, 701 and 702; the profile is
  // refused 311, 312, 701 and 702, which leaves 29, 34, 301, 315 and 620.
  const Case cases[] = {
      {"commercial existant, électrique, tarif G",
       {N::BatimentExistant, M::Commercial, S::Electrique, 11},
       {},
       {263, 309, 310, 311, 312, 610, 701, 702, 801},
       {61, 112},
       {29, 34, 301, 315, 620},
       {214, 240, 268, 620},
       {25, 30, 34, 40, 214, 222, 240, 300, 314, 315, 502}},
      {"industriel neuf, multi-source, tarif 13",
       {N::NouveauBatiment, M::Industriel, S::Multiple, 13},
       {},
       {242, 263, 309, 310, 311, 312, 610, 801},
       {61, 112},
       {29, 34, 301, 315, 620, 701, 702},
       {214, 240, 268, 620},
       {25, 30, 34, 40, 214, 222, 240, 300, 314, 315, 502}},
      {"agricole existant, tarif 14",
       {N::BatimentExistant, M::Agricole, S::Electrique, 14},
       {},
       {25, 29, 30, 34, 801},
       {112},
       {301, 311, 312, 315, 620, 701, 702},
       {214, 240, 263, 268, 309, 310, 311, 312, 610, 620},
       {40, 214, 222, 240, 300, 314, 315, 502}},
      {"institutionnel privé neuf",
       {N::NouveauBatiment, M::Institutionnel, S::Electrique, 11},
       {},
       {242, 263, 309, 310, 311, 312, 610, 701, 702, 801},
       {61, 112},
       {29, 34, 301, 315, 620},
       {214, 240, 268, 620},
       {25, 30, 34, 40, 214, 222, 240, 300, 314, 315, 502}},
      {"institutionnel existant, combustible",
       {N::BatimentExistant, M::Institutionnel, S::Combustible, 11},
       {},
       {220, 263, 309, 310, 311, 312, 610, 701, 702, 801},
       {61, 112},
       {29, 34, 301, 315, 620},
       {214, 240, 268, 620},
       {25, 30, 34, 40, 214, 222, 240, 300, 314, 315, 502}},
      {"commercial existant tenant déjà l’optimisation (une fois par bâtiment)",
       {N::BatimentExistant, M::Commercial, S::Electrique, 11},
       {241, 240},
       {241, 263, 309, 310, 311, 312, 610, 701, 702, 801},
       {61, 112},
       {29, 34, 301, 315, 620},
       {214, 240, 268, 620},
       {25, 30, 34, 40, 214, 222, 240, 300, 314, 315, 502}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Filters narrow the current flags, so each one has to start from a fresh catalogue. Without
    // the reset, filter 2 would keep only what filter 1 had left.
    const auto reinit = [&] {
      // Tells which measures are already in a chosen building. The last profile answers yes for
      // 240 and 241, yet only 241 disappears: being installed does not by itself withdraw a
      // measure.
      App().ReInitChoixAjoutMesure(c.site, [&](int id) { return c.dejaImplantees.contains(id); });
    };
    reinit();
    EXPECT_EQ(Offertes(), Sauf(Toutes(), c.nonOffertes));
    EXPECT_EQ(FamillesOffertes(), Sauf(ToutesLesFamilles(), c.famillesNonOffertes));
    for (const auto& [filtre, attendu] : {std::pair{1, c.filtre1}, std::pair{2, c.filtre2}, std::pair{3, c.filtre3}}) {
      reinit();
      App().AppliquerFiltreMesure(filtre);
      EXPECT_EQ(Offertes(), attendu) << "filtre " << filtre;
    }
  }
  // Two filters keep what both list.
  App().ReInitChoixAjoutMesure({N::BatimentExistant, M::Agricole, S::Electrique, 14}, {});
  // No reset between the two calls, so the second filter works on what the first one left.
  App().AppliquerFiltreMesure(1);
  App().AppliquerFiltreMesure(2);
  // Lists 1 and 2 share only 311, 312 and 620, and the agricultural profile is refused none of
  // them.
  EXPECT_EQ(Offertes(), (std::set<int>{311, 312, 620}));
  // Filtering narrows the families as well as the measures.
  EXPECT_EQ(FamillesOffertes(), (std::set<int>{1, 6, 10, 62}));
}

// The catalogue decided at once for a building gives, for every shipped
// measure, the answer of its own curve tests.
TEST_F(ShippedReference, TheCatalogueAtOnceAnswersAsEachMeasureAlone) {
  using N = TKVARNNature;
  using M = TKVARNMarche;
  using S = TKVARNSourceEnergie;
  const TKVARNCaracteristiquesSite profils[] = {
      {N::BatimentExistant, M::Commercial, S::Electrique, 11}, {N::NouveauBatiment, M::Industriel, S::Multiple, 13},
      {N::BatimentExistant, M::Agricole, S::Electrique, 14},   {N::NouveauBatiment, M::Institutionnel, S::Electrique, 11},
      {N::BatimentExistant, M::Institutionnel, S::Combustible, 11},
  };
  // The execution counter belongs to the database implementation, not to the interface the
  // application hands out, hence the cast.
  auto* courbes = dynamic_cast<TKVARNCurveExistenceDb*>(&App().CurveExistence());
  ASSERT_NE(courbes, nullptr);
  for (const TKVARNCaracteristiquesSite& site : profils) {
    // Packs the three ordinals into one number for the trace: market 2, nature 1 and source 0 read
    // as 210.
    SCOPED_TRACE(Ord(site.Marche) * 100 + Ord(site.Nature) * 10 + Ord(site.Source));
    // The counter keeps running over the suite, so only the difference counts. It is taken before
    // the loop below, which hands the same object to each measure's own test.
    const int avant = courbes->Executions();
    // No installed measures are given here, because IsActifFor knows only the site and the curves;
    // with some, the two answers could differ.
    App().ReInitChoixAjoutMesure(site, {});
    // One query has to decide the whole catalogue, however many measures it holds.
    EXPECT_EQ(courbes->Executions() - avant, 1);
    for (const TKVARNFamilleMesureInfo* f : App().ListeFamilleMesure().Values())
      for (const TKVARNMesureInfo* m : f->Mesures().Values())
        EXPECT_EQ(m->CurrentlyActive(), m->IsActifFor(site, *courbes)) << m->ID();
  }
}

// One template of each kind ships; the queries run on the reference
// connection.
TEST_F(ShippedReference, TemplateQueriesReadTheShippedTemplates) {
  ASSERT_NE(ARNDM(), nullptr);
  QString rtf;
  // The answer tells whether the template exists, and the text comes back through the second
  // argument.
  EXPECT_TRUE(ARNDM()->GetPtsValidationRTFTextFromTemplateDB(30, rtf));
  EXPECT_TRUE(rtf.startsWith(QStringLiteral("{\\rtf1"))) << rtf.toStdString();
  EXPECT_TRUE(rtf.contains(QStringLiteral("Points de validation"))) << rtf.toStdString();
  // An id without a template is answered with false, and so is 202 below.
  EXPECT_FALSE(ARNDM()->GetPtsValidationRTFTextFromTemplateDB(29, rtf));
  EXPECT_TRUE(ARNDM()->CopyVocationRTFTextFromTemplateDB(201));
  EXPECT_FALSE(ARNDM()->CopyVocationRTFTextFromTemplateDB(202));
}

namespace {

// The help contexts of the main window and the wizard, by number, as the
// reference data's table lists them; a number listed twice fails.
std::map<int, QString> HelpContexts() {
  std::map<int, QString> contexts;
  // Read from the source tree through a path fixed at build time, not from the folder of the
  // executable.
  QFile table(QStringLiteral(KVARN_SOURCE_DIR "/refdata/help_contexts.tsv"));
  EXPECT_TRUE(table.open(QIODevice::ReadOnly | QIODevice::Text));
  for (const QString& line : QString::fromUtf8(table.readAll()).split(u'\n')) {
    if (line.trimmed().isEmpty() || line.startsWith(u'#')) continue;
    const QStringList columns = line.split(u'\t');
    bool number = false;
    const int context = columns.value(0).toInt(&number);
    // A row has four columns separated by tabs, the number first. A bad row is reported and the
    // loop goes on; an unreadable number is then filed as 0, so a second one is also reported as
    // listed twice.
    EXPECT_TRUE(number && columns.size() == 4) << line.toStdString();
    EXPECT_TRUE(contexts.emplace(context, columns.value(3)).second) << "listed twice: " << context;
  }
  // An empty or truncated table would let the loops of the callers pass without checking much.
  EXPECT_GT(contexts.size(), 80u);
  return contexts;
}

// What a help topic of the catalogue stands for: a family, or a measure (a
// measure that only duplicates another stands for that other one).
using TSujetAide = std::pair<char, int>;

// Groups the catalogue by topic number, so that a topic with more than one owner shows two
// meanings. The letter keeps family 10 apart from a measure 10, and a duplicate adds the same pair
// as its original, so the two may share a topic.
std::map<int, std::set<TSujetAide>> CatalogueTopics(const TKVAppARN& app) {
  std::map<int, std::set<TSujetAide>> topics;
  for (const TKVARNFamilleMesureInfo* f : app.ListeFamilleMesure().Values()) {
    topics[f->NoHelpTopic()].insert({'F', f->ID()});
    for (const TKVARNMesureInfo* m : f->Mesures().Values())
      topics[m->NoHelpTopic()].insert({'M', m->EstMesureDuplicat() ? m->MesureCalculID() : m->ID()});
  }
  return topics;
}

// A page that cannot be opened gives an empty text, which fails the caller's search. The local
// path leaves out the anchor, so an address with a fragment can be passed as it is.
QString ReadPage(const QUrl& url) {
  QFile page(url.toLocalFile());
  return page.open(QIODevice::ReadOnly) ? QString::fromUtf8(page.readAll()) : QString();
}

}  // namespace

// Every help context of the windows and every help topic of the catalogue
// opens a page of the help beside the executable, at an anchor it has.
TEST_F(ShippedReference, EveryHelpTopicHasAPage) {
  const Kvarn::Platform::TKVHelpFolder aide(App().GetFolder() + Kvarn::Platform::TKVHelpFolder::kFolderName);
  // Contexts and topics are merged, so a number used by both is opened once here;
  // NoHelpNumberServesTwoMeanings is the test that reports the overlap.
  std::set<int> numbers;
  for (const auto& [context, what] : HelpContexts()) numbers.insert(context);
  for (const auto& [topic, owners] : CatalogueTopics(App())) {
    EXPECT_GT(topic, 0) << "a family or measure without help topic";
    numbers.insert(topic);
  }
  for (int number : numbers) {
    SCOPED_TRACE(number);
    const std::optional<QUrl> url = aide.ContextPage(number);
    // The address is dereferenced below, so the test ends at the first number that has no page.
    ASSERT_TRUE(url.has_value());
    const QString page = ReadPage(*url);
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>"))) << url->toString().toStdString();
    // An anchor counts only if the page holds that exact id in double quotes: a fragment "filtres"
    // needs id="filtres".
    if (url->hasFragment()) {
      EXPECT_TRUE(page.contains(QStringLiteral("id=\"%1\"").arg(url->fragment()))) << url->toString().toStdString();
    }
  }
  EXPECT_TRUE(aide.TableOfContents().has_value());
}

// A number means one thing: no catalogue topic is a context of the windows,
// one topic stands for one family or measure, and two topics never open the
// same place.
TEST_F(ShippedReference, NoHelpNumberServesTwoMeanings) {
  const Kvarn::Platform::TKVHelpFolder aide(App().GetFolder() + Kvarn::Platform::TKVHelpFolder::kFolderName);
  const std::map<int, QString> contexts = HelpContexts();
  std::map<QString, int> topicOf;  // the page and anchor a topic opens
  for (const auto& [topic, owners] : CatalogueTopics(App())) {
    SCOPED_TRACE(topic);
    // The streamed text is evaluated only when the expectation fails, which means the topic is in
    // the map; otherwise at() would throw.
    EXPECT_FALSE(contexts.count(topic)) << "also the context of " << contexts.at(topic).toStdString();
    EXPECT_EQ(owners.size(), 1u);
    const std::optional<QUrl> url = aide.ContextPage(topic);
    // A topic without a page is already reported by EveryHelpTopicHasAPage.
    if (!url) continue;
    // When the place is taken, emplace leaves the first entry and returns it, so the message names
    // the earlier topic.
    const auto [place, added] = topicOf.emplace(url->toString(), topic);
    EXPECT_TRUE(added) << "opens the page of " << place->second;
  }
  for (const auto& [context, what] : contexts) {
    // Two window contexts may open the same page; only a place shared with a catalogue topic is
    // refused.
    if (const std::optional<QUrl> url = aide.ContextPage(context)) {
      EXPECT_FALSE(topicOf.count(url->toString())) << context << " opens a catalogue topic's page";
    }
  }
}

// Each page of the help is linked from its table of contents.
TEST_F(ShippedReference, EveryHelpPageIsReachedFromTheTableOfContents) {
  const QDir folder(App().GetFolder() + Kvarn::Platform::TKVHelpFolder::kFolderName);
  const std::optional<QUrl> sommaire =
      Kvarn::Platform::TKVHelpFolder(folder.path()).TableOfContents();
  ASSERT_TRUE(sommaire.has_value());
  const QString toc = ReadPage(*sommaire);
  // Lists the top folder only; pages in subfolders are not looked at.
  const QStringList pages = folder.entryList({QStringLiteral("*.html")}, QDir::Files);
  EXPECT_GE(pages.size(), 7);
  for (const QString& page : pages) {
    if (folder.filePath(page) == sommaire->toLocalFile()) continue;
    // The link may carry an anchor, and the name is escaped so that its dot matches only a dot:
    // guide.html is found in href="guide.html" and in href="guide.html#a".
    const QRegularExpression link(QStringLiteral("href=\"%1(#[^\"]*)?\"").arg(QRegularExpression::escape(page)));
    EXPECT_TRUE(link.match(toc).hasMatch()) << page.toStdString();
  }
}
