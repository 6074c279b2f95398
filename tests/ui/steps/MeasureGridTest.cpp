// The step-2 measures grid over the shipped reference data: the cells of a
// measure (state, detail, note, input values, formats), the comparison, the
// columns of the analysis mode, the tree of groups with their totals, the
// hints, the group-by box, and the commands "Ajouter", "Modifier" and
// "Supprimer" with a double in place of the measure wizard.
#include "ARNEtape2Page.h"
#include "ARNMain.h"
#include "ARNMainActions.h"
#include "ARNMeasureGridModel.h"
#include "ARNMeasureGridView.h"
#include "ARNModeAnalyse.h"
#include "ARNRibbon.h"
#include "ARNSkins.h"
#include "Batiment.h"
#include "ContrastSupport.h"
#include "DevLog.h"
#include "LogTestSupport.h"
#include "MainWindowTestSupport.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "ModelTestHelpers.h"
#include "ProjetTestFixture.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QDir>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <functional>
#include <set>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using C = TMesureColonne;
using E = TKVARNEtatMesure;
using F = TFormatCellule;

// The locale is fixed so that the expected texts do not follow the machine's settings: decimal
// comma, and U+00A0 between the thousands.
const QLocale kFrCA(QLocale::French, QLocale::Canada);

// The position of the first of `rows` that `pattern` matches; -1 for none.
int Find(const QStringList& rows, const QString& pattern) {
  // The pattern is searched for anywhere in a row, so callers that mean the start of a row anchor
  // it with "^". Group rows nested in another begin with ">", which "^Bâtiment" therefore leaves
  // out.
  const QRegularExpression re(pattern);
  for (int i = 0; i < rows.size(); ++i)
    if (re.match(rows[i]).hasMatch()) return i;
  return -1;
}

// ---------------------------------------------------------------------------
// Cells.

TEST(MeasureGridCells, StateCodesPicturesAndDetails) {
  // Each row gives a state, its code, the picture of that code and the detail text. The picture is
  // looked up from the code, not from the state, so the three states with code 4 share picture 3
  // and only their detail tells them apart.
  const struct {
    E etat;
    int code;
    int picture;
    const char* detail;
  } rows[] = {
      {E::NonDefini, -1, -1, ""},          {E::Valide, 1, 2, ""},
      {E::NonValide, 2, 0, ""},            {E::EnAttente, 3, 1, ""},
      {E::DLCWizSuggestionAcceptee, 1, 2, ""}, {E::DLCWizSuggestionRefusee, 4, 3, "DLC Bypassed"},
      {E::DLCWizNonVerifiee, 4, 3, "DLCDown"}, {E::DLCHorticole, 4, 3, "Horti"},
  };
  std::set<qint64> pictures;
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.etat));
    EXPECT_EQ(EtatMesureCode(r.etat), r.code);
    EXPECT_EQ(EtatPictureIndex(r.code), r.picture);
    EXPECT_EQ(EtatMesureDetail(r.etat), QString::fromUtf8(r.detail));
    // The undefined state has code -1 and picture -1, so there is no picture to fetch for it.
    if (r.picture >= 0) {
      EXPECT_FALSE(EtatPicture(r.picture).isNull());
      pictures.insert(EtatPicture(r.picture).pixmap(16).cacheKey());
    }
  }
  EXPECT_FALSE(NotePicture().isNull());
  EXPECT_EQ(EtatPicture(-1).isNull(), true);

  // An undefined state is a developer diagnostic, once per question.
  auto sink = std::make_shared<Kvarn::Testing::TRecordingAppender>(QStringLiteral("grid-test"));
  // The appender is added only here because the loop above has already asked about NonDefini;
  // added earlier, it would also record those diagnostics and the count of two below would not
  // hold.
  Kvarn::Framework::DevLog::Logger()->AddAppender(sink);
  EtatMesureCode(E::NonDefini);
  EtatMesureDetail(E::NonDefini);
  EtatMesureCode(E::Valide);
  // The logger is shared by the whole process, so the appender is taken off by its name before
  // this test ends; otherwise it would go on recording what other tests log.
  Kvarn::Framework::DevLog::Logger()->RemoveAppender(sink->GetName());
  // Two lines are expected: one from the code question and one from the detail question on
  // NonDefini. The question on Valide adds none.
  EXPECT_EQ(sink->lines, QStringList(2, QStringLiteral("ERROR|Etat Mesure = Non Défini")));
}

TEST(MeasureGridCells, TheComparerOrdersNumbersByValueAndTextsWithoutCase) {
  // Besides values of the same kind, the rows fix the order between kinds: an empty value comes
  // before a number, and a number before a text. An invalid variant and a null string count as
  // equal, both being empty. As texts, "10" comes before "9" because '1' is less than '9'.
  const struct {
    QVariant a, b;
    int sign;
  } rows[] = {
      {9, 10, -1},
      {10.5, 9, 1},
      {QStringLiteral("10"), QStringLiteral("9"), -1},  // texts stay texts
      {QStringLiteral("Éclairage"), QStringLiteral("éCLAIRAGE"), 0},
      {QStringLiteral("abc"), QStringLiteral("ABD"), -1},
      {QStringLiteral("b"), 3, 1},
      {QVariant(), QStringLiteral("a"), -1},
      {QString(), 0, -1},
      {QVariant(), QString(), 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.a.toString().toStdString() + " / " + r.b.toString().toStdString());
    const int c = CompareGridValues(r.a, r.b);
    // Only the sign counts, as the comparer may return a number of any size: (c > 0) - (c < 0)
    // turns 7 into 1, -3 into -1 and 0 into 0.
    EXPECT_EQ((c > 0) - (c < 0), r.sign);
    // Swapping the operands must reverse the sign. A sort relies on this, and a branch for mixed
    // kinds written for one side only would break it.
    const int back = CompareGridValues(r.b, r.a);
    EXPECT_EQ((back > 0) - (back < 0), -r.sign);
  }
}

TEST(MeasureGridCells, EveryFormatUnderFrenchCanada) {
  // The formats differ in small ways that the eye misses. Monnaie puts a no-break space before
  // "$", Montant and Niveau a plain one. Negative amounts go in parentheses, but -0.001 rounds to
  // zero and must show "0,00" without them. Niveau has four decimals, and Entier does not group
  // thousands: 1234 stays "1234".
  const struct {
    F format;
    double value;
    const char16_t* text;
  } rows[] = {
      {F::Monnaie, 12345.675, u"12\u00a0345,68\u00a0$"},
      {F::Monnaie, -2.5, u"(2,50\u00a0$)"},
      {F::Monnaie, -0.001, u"0,00\u00a0$"},
      {F::Montant, 1234.5, u"1\u00a0234,50 $"},
      {F::Montant, 0, u"0,00 $"},
      {F::Energie, 1234567, u"1\u00a0234\u00a0567"},
      {F::Energie, 0, u"0"},
      {F::Niveau, 0.125, u"0,1250 $"},
      {F::Niveau, -0.125, u"(0,1250 $)"},
      {F::Reel, 12.5, u"12,5"},
      {F::Reel, 40, u"40"},
      {F::Reel, 0.1 + 0.2, u"0,30000000000000004"},
      {F::Entier, 1234, u"1234"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    // The expected text is built from UTF-16 so that a no-break space and a plain space compare as
    // different characters.
    EXPECT_EQ(FormatCellValue(r.format, r.value, kFrCA), QString::fromUtf16(r.text));
  }
  // A group row writes "$" directly after the amount, unlike the cells, and keeps "&" single
  // instead of doubling it as a mnemonic escape.
  EXPECT_EQ(GroupRowText(QStringLiteral("Bâtiment"), QStringLiteral("Entrepôt & quai"), 12345.67, kFrCA),
            QString::fromUtf16(u"Bâtiment : Entrepôt & quai (12\u00a0345,67$)"));
}

TEST(MeasureGridCells, TheSevenInputCellsTakeTheGridValuesInOrder) {
  // Eight values go in for seven cells, so the last must be dropped. The second is an invalid
  // variant and the third a null string: the first of these shows as " - - - ", the other as an
  // empty text.
  QQueue<QVariant> many;
  for (const QVariant& v : {QVariant(QStringLiteral("a")), QVariant(), QVariant(QString()), QVariant(QStringLiteral("b")),
                            QVariant(QStringLiteral("c")), QVariant(QStringLiteral("d")), QVariant(QStringLiteral("e")),
                            QVariant(QStringLiteral("dropped"))})
    many.enqueue(v);
  const auto texts = ElementSaisiTexts(many);
  const std::optional<QString> expected[] = {QStringLiteral("a"), QStringLiteral(" - - - "), QString(),
                                             QStringLiteral("b"), QStringLiteral("c"),      QStringLiteral("d"),
                                             QStringLiteral("e")};
  for (int i = 0; i < kNbElementsSaisis; ++i) EXPECT_EQ(texts[size_t(i)], expected[i]) << i;

  QQueue<QVariant> two;
  two << QStringLiteral("x") << QStringLiteral("y");
  // With only two values the remaining cells hold no text at all (nullopt), which is not the same
  // as the empty text that a null string gives above.
  const auto short_ = ElementSaisiTexts(two);
  EXPECT_EQ(short_[1], QStringLiteral("y"));
  for (int i = 2; i < kNbElementsSaisis; ++i) EXPECT_FALSE(short_[size_t(i)].has_value()) << i;
}

// The support columns of the analysis mode, by the columns that hold values.
TEST(MeasureGridCells, TheAnalysisModeShowsTheSupportColumnsThatHoldValues) {
  // The first two input columns are on, which is why ElementSaisi1 and ElementSaisi2 stand among
  // the columns always shown below.
  const std::array<bool, kNbElementsSaisis> elements{true, true, false, false, false, false, false};
  // The three flags of a mode are, in order, ActionChecked, ModeAnalyse and ModeProgDown. A
  // support column with values brings related columns and its band with it: MontantAppuiPuissGDP
  // also shows EcoPuissanceGDP, NiveauAppuiPuissanceGDP and the band PuissanceGDP. With the third
  // flag set, the category and building columns drop out, while EtatDetail and MontantAppuiTotal
  // stay.
  const struct {
    const char* name;
    TARNGridMode mode;
    std::set<C> valued;
    std::set<C> shown;  // beyond the columns always shown and the inputs
    std::set<TMesureBande> bands;
  } rows[] = {
      {"off", {false, false, false}, {C::MontantAppui, C::MontantAppuiPuiss}, {}, {TMesureBande::Mesure}},
      {"checked but not allowed", {true, false, false}, {C::MontantAppui}, {}, {TMesureBande::Mesure}},
      {"on, nothing valued",
       {true, true, false},
       {},
       {C::CatMain, C::CatSaufMain, C::NumBatiment, C::NomBatiment, C::EtatDetail, C::MontantAppuiTotal},
       {TMesureBande::Mesure, TMesureBande::Total}},
      {"on, energy support and RDP unit support",
       {true, true, false},
       {C::MontantAppui, C::MontantAppuiUnitairePuissance},
       {C::CatMain, C::CatSaufMain, C::NumBatiment, C::NomBatiment, C::EtatDetail, C::MontantAppuiTotal,
        C::EcoElectrique, C::EcoAdmissible, C::NiveauAppui, C::MontantAppui, C::EcoPuissance,
        C::MontantAppuiUnitairePuissance},
       {TMesureBande::Mesure, TMesureBande::Energie, TMesureBande::PuissanceRDP, TMesureBande::Total}},
      {"on with Mode Prog., GDP support",
       {true, true, true},
       {C::MontantAppuiPuissGDP},
       {C::EtatDetail, C::MontantAppuiTotal, C::EcoPuissanceGDP, C::NiveauAppuiPuissanceGDP, C::MontantAppuiPuissGDP},
       {TMesureBande::Mesure, TMesureBande::PuissanceGDP, TMesureBande::Total}},
  };
  const std::set<C> always = {C::NumSeqMesure, C::EtatMesure, C::MesureNom, C::MontantCalcule, C::NoteMesure,
                              C::ElementSaisi1, C::ElementSaisi2};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // The lambda takes the place of the model's answer to "does this column hold values", so the
    // rule is tested without a grid or a project.
    const TARNGridVisibility v = GridVisibility(r.mode, [&](C c) { return r.valued.count(c) > 0; }, elements);
    // The loop goes over the whole range of columns rather than over the expected ones, so a
    // column shown by mistake fails as surely as a missing one.
    for (int c = 0; c < kNbMesureColonnes; ++c) {
      const bool expected = always.count(C(c)) || r.shown.count(C(c));
      EXPECT_EQ(v.Columns[size_t(c)], expected) << ColonneInfo(c).Name;
    }
    for (int b = 0; b < kNbMesureBandes; ++b)
      EXPECT_EQ(v.Bands[size_t(b)], r.bands.count(TMesureBande(b)) > 0) << BandeCaption(TMesureBande(b)).toStdString();
  }
}

// ---------------------------------------------------------------------------
// The grid in the window.

// The measure wizard's stand-in: adds a valid measure (thermostats unless
// told) to the buildings at `into` (copies after the first), or cancels;
// edits by setting X.
struct TWizardDouble {
  // Indexes into the project's buildings. It must hold at least one, since the adding service
  // reads into[0] whenever it does not cancel.
  std::vector<int> into{0};
  int measureId = 240;
  double addedX = 4;
  bool cancel = false;
  bool changes = true;
  double editedX = 7;
  int adds = 0;
  // The measures passed for editing, in the order of the calls. The pointers are not owned and
  // serve only to check which measure was handed over, and how often.
  std::vector<TKVARNMesureImplantee*> edited;

  // The lambdas keep `this`, not copies of the fields. A test can thus change the double after the
  // window is made and the next command sees it, but the double must stay at the same address as
  // long as the services may be called.
  TARNMainServices Services() {
    TARNMainServices s;
    s.AjouterMesure = [this](TKVARNProject& prj, bool& multiple) -> TKVARNMesureImplantee* {
      ++adds;
      // A null result stands for a cancelled wizard. The call is already counted, so a test can
      // tell "opened then cancelled" from "never opened", and `multiple` is left as the caller set
      // it.
      if (cancel) return nullptr;
      TKVARNMesureImplantee& first = AjouterMesure(prj, prj.Sites().Items(into[0]), measureId, addedX, 1, E::Valide);
      // Each copy takes its own next number from the project, so no two measures share one. With
      // one measure already there and three buildings, the new ones are 2, 3 and 4.
      for (size_t i = 1; i < into.size(); ++i)
        prj.Sites().Items(into[i]).MesuresImplantees().Ajouter(first.Duplicate(prj.GetProchainNoMesure()));
      multiple = into.size() > 1;
      // The first measure is returned even when copies were made; it is the one that must end up
      // as the focused row.
      return &first;
    };
    s.ModifierMesure = [this](TKVARNProject& prj, TKVARNBatiment& site, TKVARNMesureImplantee& m) {
      // The command must pass the building that holds the measure, not merely the building that
      // some page has selected.
      EXPECT_EQ(m.Liste()->Site(), &site);
      // Recorded before the refusal below, so an edit that changes nothing still counts as a call.
      edited.push_back(&m);
      if (!changes) return false;
      m.SetValeurX(editedX);
      // The savings are recomputed before the change is reported, so that the amounts read
      // afterwards belong to the new X.
      m.UpdateEconomie(&prj);
      return true;
    };
    return s;
  }
};

// The usual order in a test is Open, then the measures added straight to the project, then
// ShowMeasures. Measures added directly after ShowMeasures do not go through a command, so nothing
// here would bring them into the grid.
class MeasureGrid : public Kvarn::Testing::MainWindowTest {
protected:
  // The window shown with a new sealed project of the example buildings
  // `sites`, its boxes answered by `answers`.
  TKVARNProject& Open(std::initializer_list<Exemple> sites, const QString& answers = {}) {
    // The window is made with the double's services, so the wizard commands run its lambdas
    // instead of opening a dialog.
    MakeWindow(answers, wizard.Services());
    window->show();
    window->activateWindow();
    // Focus and key events need an active window; waiting here keeps the keyboard and focus tests
    // from depending on the speed of the window system.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->FileCommands().NewProject();
    TKVARNProject& prj = *window->Project();
    // A new project already has a building at index 0. The first example therefore describes that
    // one and the others are added after it, so that Site(i) is the i-th of `sites`.
    bool first = true;
    for (Exemple e : sites) {
      if (first)
        Caracteriser(prj.Sites().Items(0), e);
      else
        AjouterBatiment(prj, e);
      first = false;
    }
    prj.SealIt();
    // Cleared after all the set-up, so that IsModified() later tells only about what the test
    // itself does.
    prj.ClearModified();
    return prj;
  }
  TARNEtape2Page& Page() const { return window->Etape2Page(); }
  TARNMeasureGridModel& Model() const { return Page().Model(); }
  TKVMeasureGridView& Grid() const { return *Page().Grid(); }
  TKVARNProject& Prj() const { return *window->Project(); }
  TKVARNBatiment& Site(int i) const { return Prj().Sites().Items(i); }
  // The grid shown on step 2 with the project's measures, as a display does.
  void ShowMeasures() {
    // Enabled by hand so that the trigger does not depend on what the last update of the actions
    // decided.
    window->Actions().actEtape2->setEnabled(true);
    window->Actions().actEtape2->trigger();
    // The rows are collected from the project first, then the grid is filled from them, and only
    // then are the actions updated, since some depend on the grid having rows. The modified flag
    // is cleared last, as in Open.
    Page().RebuildMeasureRows();
    Page().FillMeasureGrid(nullptr);
    window->ActionUpdate();
    Prj().ClearModified();
  }
  // The rows as they show: a group's text, or "Id Nom" of a measure.
  QStringList Shown() const {
    QStringList rows;
    // indexBelow follows the rows as the view lays them out, so the children of a closed group are
    // left out. This is what lets a test see a collapse: the same model then gives fewer rows.
    for (QModelIndex i = Model().index(0, 0); i.isValid(); i = Grid().indexBelow(i)) {
      // RowOf is negative for a group, and otherwise the number by which Cell finds a measure. The
      // ">" signs give the depth: ">>1 Thermostat..." is measure 1 below a building and a
      // category.
      const int row = Model().RowOf(i);
      rows << (row < 0 ? QString(Model().Depth(i), QLatin1Char('>')) + i.data().toString()
                       : QString(Model().Depth(i), QLatin1Char('>')) + Model().Cell(row, C::NumSeqMesure).Text +
                             QLatin1Char(' ') + Model().Cell(row, C::MesureNom).Text);
    }
    return rows;
  }
  QStringList ShownInputColumns() const {
    QStringList shown;
    // ElementSaisi counts from 1, not from 0, hence the bounds of this loop.
    for (int i = 1; i <= kNbElementsSaisis; ++i)
      if (Page().IsColumnShown(ElementSaisi(i))) shown << QString::number(i);
    return shown;
  }
  // The shown columns fill the grid's width, one after the other: a hidden
  // one takes no room.
  void ExpectShownColumnsFillTheWidth() const {
    // `right` is where the next shown column must start. Because it begins at 0 in viewport
    // coordinates, the check also fails if the grid is scrolled sideways or if two columns have
    // changed places.
    int right = 0;
    for (int c = 0; c < kNbMesureColonnes; ++c)
      if (!Grid().isColumnHidden(c)) {
        EXPECT_EQ(Grid().header()->sectionViewportPosition(c), right) << ColonneInfo(c).Name;
        right += Grid().header()->sectionSize(c);
      }
    EXPECT_EQ(right, Grid().viewport()->width());
    // The header's own length must agree as well: a hidden column that kept a width would make it
    // larger than the sum of the shown ones.
    EXPECT_EQ(Grid().header()->length(), right);
  }
  bool Enabled(QAction* TARNMainActions::*action) {
    // Whether an action is enabled is worked out by ActionUpdate, so it runs first; without it the
    // answer would date from an earlier selection.
    window->ActionUpdate();
    return (window->Actions().*action)->isEnabled();
  }

  TWizardDouble wizard;
};

// Grouped by building, then category, each group with the total support of
// its measures; the measures sorted by name; as many input columns as the
// most values of a measure.
TEST_F(MeasureGrid, GroupsByBuildingThenCategoryWithTheirTotals) {
  TKVARNProject& prj = Open({Exemple::B1, Exemple::B2});
  AjouterThermostats(prj, Site(0), 10);                                   // 1: 500 $ (bonus building)
  AjouterMesure(prj, Site(0), 30, 4000, 20, E::Valide);                   // 2: three input values
  AjouterMesure(prj, Site(0), 41, 100, 1, E::Valide);                     // 3
  AjouterMesure(prj, Site(1), 230, 21, 1, E::Valide);                     // 4
  AjouterMesure(prj, Site(1), 220, 2000, 1, E::NonValide);                // 5
  // Set before the fill, so that the texts of the groups, checked below against kFrCA, do not
  // follow the machine's locale.
  Page().SetLocale(kFrCA);
  ShowMeasures();
  // A name given on step 1 shows in the rows of the building.
  Site(0).SetNom(QStringLiteral("Entrepôt & quai"));
  // The name changes after the fill, so this call must refresh the cells and the group text and
  // also move the group: the building now sorts under "E", after "Bâtiment 2".
  Page().ShowBuildingName(Site(0));

  const QStringList shown = Shown();
  // Five measures, two buildings and five categories make twelve rows, all open. The list is read
  // by position below, hence the ASSERT.
  ASSERT_EQ(shown.size(), 5 + 2 + 5) << shown.join('\n').toStdString();
  // The Montant format ends with a space and "$", while a group row has no space there. chopped(2)
  // takes both off and the pattern puts the "$" back.
  EXPECT_EQ(shown[0], QStringLiteral("Bâtiment : Bâtiment 2 (%1$)").arg(FormatCellValue(F::Montant, Site(1).GetAppuiTotal(), kFrCA).chopped(2)));
  EXPECT_TRUE(shown.contains(QString::fromUtf16(
      u">Catégorie : Chauffage, ventilation et climatisation – Régulation et optimisation (500,00$)")));
  EXPECT_TRUE(shown.contains(QStringLiteral(">>1 Thermostat électronique communicant")));
  // Group texts show "&" as typed; the buildings in the order of their names.
  EXPECT_TRUE(shown.filter(QStringLiteral("Bâtiment : Entrepôt & quai (")).size() == 1);
  EXPECT_EQ(Find(shown, QStringLiteral("^Bâtiment : Bâtiment 2")), 0);
  // The group of "Bâtiment 2" takes five rows, 0 to 4: itself, two categories and two measures.
  // The next building therefore starts at row 5.
  EXPECT_EQ(Find(shown, QStringLiteral("^Bâtiment : Entrepôt")), 5);

  // Every group's total is the sum of its measures' totals.
  for (const QModelIndex& group : Model().GroupIndexes()) {
    // The sum goes down through nested groups, so a building's total is checked against its
    // measures and not against the totals of its categories. The measure that is not valid is
    // counted through its own GetAppuiTotal, like the others.
    double sum = 0;
    std::function<void(const QModelIndex&)> add = [&](const QModelIndex& parent) {
      for (int r = 0; r < Model().rowCount(parent); ++r) {
        const QModelIndex child = Model().index(r, 0, parent);
        const int row = Model().RowOf(child);
        if (row >= 0)
          sum += Model().MesureOfRow(row)->GetAppuiTotal();
        else
          add(child);
      }
    };
    add(group);
    EXPECT_DOUBLE_EQ(Model().GroupTotal(group), sum) << group.data().toString().toStdString();
  }
  // Within a category, by name.
  const int ventilation = Find(shown, QStringLiteral("^>Catégorie : .* – Ventilation"));
  // The position is used as an index just after; for a category that is not found, -1 would
  // quietly read the building row instead.
  ASSERT_GE(ventilation, 0);
  EXPECT_EQ(shown[ventilation + 1], QStringLiteral(">>5 Récupérateur de chaleur sur l’air évacué"));

  // Measure 2 has three input values, the most of any here, and so decides the number of input
  // columns for the whole grid.
  EXPECT_EQ(ShownInputColumns(), (QStringList{"1", "2", "3"}));
  for (C hidden : {C::MesureBatiment, C::MesureCategorie, C::SiteInfo, C::MesureInfo, C::AppuiMode, C::CatMain,
                   C::MontantAppuiTotal, C::EtatDetail})
    EXPECT_FALSE(Page().IsColumnShown(hidden)) << ColonneInfo(hidden).Name;
  EXPECT_FALSE(Page().Bands()->isVisible());
  EXPECT_FALSE(Page().GroupByBox()->isVisible());

  // The cells of the thermostats, under the window's locale.
  const int row = Model().RowOfMeasure(Site(0).MesuresImplantees().Values()[0].get());
  // The cell keeps the space before "$" that the group text above does without.
  EXPECT_EQ(Model().Cell(row, C::MontantCalcule).Text, QStringLiteral("500,00 $"));
  EXPECT_EQ(Model().Cell(row, C::NumSeqMesure).Text, QStringLiteral("1"));
  EXPECT_EQ(Model().Cell(row, C::NomBatiment).Text, QStringLiteral("Entrepôt & quai"));
  // The value of a state cell is the code of the state (1 for a valid one), and that of a note
  // cell the index of its picture, -1 where there is no note.
  EXPECT_EQ(Model().Cell(row, C::EtatMesure).Value.toInt(), 1);
  EXPECT_EQ(Model().Cell(row, C::NoteMesure).Value.toInt(), -1);
  // The column is shown because of another measure; a measure with fewer inputs leaves its cell
  // empty.
  EXPECT_EQ(Model().Cell(row, C::ElementSaisi2).Text, QString());

  // The columns as wide as their widest text, of every row.
  EXPECT_GT(Page().MinimumWidth(C::MesureNom),
            Grid().fontMetrics().horizontalAdvance(QStringLiteral("Récupérateur de chaleur sur l’air évacué")));
  // A hidden column asks for no width, so it cannot take room from the shown ones.
  EXPECT_EQ(Page().MinimumWidth(C::CatMain), 0);
  EXPECT_TRUE(Page().AutoColumnWidth());
  ExpectShownColumnsFillTheWidth();
}

TEST_F(MeasureGrid, PicturesHintsAndNotes) {
  TKVARNProject& prj = Open({Exemple::B1});
  // The three measures cover the cases of a note: both kinds, the justification alone, and none.
  // Their three states also differ, so the hints of the state column are covered by the same rows.
  TKVARNMesureImplantee& both = AjouterMesure(prj, Site(0), 230, 21, 1, E::NonValide);
  both.SetNoteComplementaire(QStringLiteral("Note « complémentaire »"));
  both.SetWizDLCNoteJustificative(QStringLiteral("Justification"));
  TKVARNMesureImplantee& justified = AjouterMesure(prj, Site(0), 222, 4, 1, E::DLCWizSuggestionRefusee);
  justified.SetWizDLCNoteJustificative(QStringLiteral("Justification seule"));
  TKVARNMesureImplantee& waiting = AjouterMesure(prj, Site(0), 40, 120, 1, E::EnAttente);
  ShowMeasures();

  const auto index = [&](const TKVARNMesureImplantee& m, C c) { return Model().IndexOfRow(Model().RowOfMeasure(&m), Col(c)); };
  // Filled in by HintAt: whether the hint is that of a state. The view needs to know, as state
  // hints are placed differently.
  bool state = false;
  EXPECT_TRUE(Grid().HintAt(index(both, C::EtatMesure), &state).startsWith(QStringLiteral("Le résultat de la vérification automatique du code DLC")));
  EXPECT_TRUE(state);
  EXPECT_EQ(Grid().HintAt(index(waiting, C::EtatMesure)),
            QStringLiteral("La mesure doit être combinée à au moins une mesure sur le chauffage réalisée dans le même "
                           "Bâtiment. Le montant de l’appui financier associé à cette mesure est retiré du montant total "
                           "calculé pour le projet."));
  // A refused suggestion has a picture and a detail but no state hint; its explanation is in the
  // note column.
  EXPECT_EQ(Grid().HintAt(index(justified, C::EtatMesure)), QString());
  // When a measure has both notes, the complementary one is shown and the justification is not.
  // `state` is still true from the earlier call, so the check after this one proves that HintAt
  // also writes false.
  EXPECT_EQ(Grid().HintAt(index(both, C::NoteMesure), &state), QStringLiteral("Note « complémentaire »"));
  EXPECT_FALSE(state);
  EXPECT_EQ(Grid().HintAt(index(justified, C::NoteMesure)), QStringLiteral("Justification seule"));
  EXPECT_EQ(Grid().HintAt(index(waiting, C::NoteMesure)), QString());
  EXPECT_EQ(Grid().HintAt(index(both, C::MesureNom)), QString());
  EXPECT_EQ(Grid().HintAt(Model().GroupIndexes().first()), QString());

  // Shown, the state hint starts 300 pixels left of where the view puts a
  // hint; it wraps over several lines.
  window->move(600, 40);
  // The move, which leaves room on the left for the shifted hint, must have taken effect before
  // the cell's position is mapped to the screen.
  QApplication::processEvents();
  const QRect cell = Grid().visualRect(index(both, C::EtatMesure));
  // The event carries the point both in the viewport and on the screen: the view finds the cell
  // from the first, and the place of the hint follows from the second.
  QHelpEvent help(QEvent::ToolTip, cell.center(), Grid().viewport()->mapToGlobal(cell.center()));
  QApplication::sendEvent(Grid().viewport(), &help);
  // Qt shows tooltips in a private widget class, so the hint can be found only by its class name
  // among the top-level windows.
  QWidget* tip = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
  ASSERT_NE(tip, nullptr);
  // 250 instead of 300 leaves a margin of 50 pixels for the offset that a tooltip has from the
  // pointer.
  EXPECT_LT(tip->geometry().left(), help.globalPos().x() - 250);
  EXPECT_GT(tip->height(), 2 * tip->fontMetrics().height());
  // The pictures are written only if the variable names a folder; an ordinary run leaves no files
  // behind.
  const QString snapshots = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
  if (!snapshots.isEmpty()) {
    tip->grab().save(QDir(snapshots).filePath(QStringLiteral("grid-state-hint.png")));
    window->grab().save(QDir(snapshots).filePath(QStringLiteral("grid-pictures.png")));
  }
  // The tooltip is a window of its own and would otherwise stay on the screen, where the next
  // search for one could find it.
  QToolTip::hideText();

  // Pictures: the state's, and the note's for the two with a note.
  EXPECT_FALSE(index(both, C::EtatMesure).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(index(justified, C::NoteMesure).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_TRUE(index(waiting, C::NoteMesure).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_EQ(Model().Cell(Model().RowOfMeasure(&justified), C::EtatDetail).Text, QStringLiteral("DLC Bypassed"));
}

// Where the fitted columns do not fit, the amount and the note stay in
// view whole and the input columns share the rest, elided, their hint
// showing the whole text; the analysis mode keeps the fitted widths and
// scrolls.
TEST_F(MeasureGrid, ANarrowGridKeepsTheAmountAndTheNoteInView) {
  // Needed for the analysis mode at the end of the test. It is written before Open, which makes
  // the window.
  settings->WriteValue({}, QString::fromLatin1(kModeSuperUserValue), ComputeSuperUserCode(QStringLiteral("PC12")));
  TKVARNProject& prj = Open({Exemple::B1});
  AjouterMesure(prj, Site(0), 30, 4000, 20, E::Valide);  // three input values
  AjouterThermostats(prj, Site(0), 10);
  ShowMeasures();
  // The window keeps its least size: the grid alone is made narrow.
  Grid().setFixedWidth(520);
  // The new width reaches the header through the layout, so pending events run before any section
  // is measured.
  QApplication::processEvents();
  const QHeaderView& header = *Grid().header();
  int fitted = 0;
  for (int c = 0; c < kNbMesureColonnes; ++c)
    if (!Grid().isColumnHidden(c)) fitted += Page().MinimumWidth(C(c));
  // A check on the test itself: if the fitted columns did fit, nothing would have to shrink and
  // the rest would prove nothing.
  ASSERT_GT(fitted, Grid().viewport()->width());

  for (C whole : {C::MontantCalcule, C::NoteMesure, C::NumSeqMesure, C::EtatMesure}) {
    SCOPED_TRACE(ColonneInfo(whole).Name);
    // The fitted width exactly, neither shrunk nor stretched. The next check places its right edge
    // inside the viewport, as a column could keep its width and still lie out of view.
    EXPECT_EQ(header.sectionSize(Col(whole)), Page().MinimumWidth(whole));
    EXPECT_LE(header.sectionViewportPosition(Col(whole)) + header.sectionSize(Col(whole)), Grid().viewport()->width());
  }
  EXPECT_EQ(Grid().horizontalScrollBar()->maximum(), 0);
  int cut = 0;
  for (QModelIndex i = Model().index(0, 0); i.isValid(); i = Grid().indexBelow(i)) {
    const int row = Model().RowOf(i);
    // The condition on `row` skips the group rows, whose text is not laid out column by column.
    for (int c = 0; row >= 0 && c < kNbMesureColonnes; ++c) {
      if (Grid().isColumnHidden(c)) continue;
      const QModelIndex cell = Model().index(i.row(), c, i.parent());
      const QString text = cell.data().toString();
      // TextRoom is the width left for the text inside the cell, so a text that is wider than this
      // must be shown cut.
      const bool fits = Grid().fontMetrics().horizontalAdvance(text) <= Grid().TextRoom(cell);
      // A cut text is the whole one in its hint, and only an input's.
      EXPECT_EQ(Grid().CutTextAt(cell), fits ? QString() : text) << ColonneInfo(c).Name;
      if (!fits) {
        ++cut;
        EXPECT_TRUE(C(c) == C::MesureNom || (C(c) >= C::ElementSaisi1 && C(c) <= C::ElementSaisi7))
            << ColonneInfo(c).Name;
      }
    }
  }
  // At least one text must really have been cut, or the loop would pass without having tested any
  // hint.
  EXPECT_GT(cut, 0);

  window->Actions().actModeAnalyse->trigger();
  ASSERT_TRUE(window->ModeAnalyse());
  QApplication::processEvents();
  for (int c = 0; c < kNbMesureColonnes; ++c)
    if (!Grid().isColumnHidden(c)) {
      EXPECT_EQ(header.sectionSize(c), Page().MinimumWidth(C(c))) << ColonneInfo(c).Name;
    }
  // The fitted widths are wider than the narrowed grid, so keeping them must give the scroll bar a
  // range.
  EXPECT_GT(Grid().horizontalScrollBar()->maximum(), 0);
}

TEST_F(MeasureGrid, TheAnalysisModeListsByIdWithItsColumnsAndBands) {
  // The permission of this computer ("PC12") in the user's settings.
  settings->WriteValue({}, QString::fromLatin1(kModeSuperUserValue), ComputeSuperUserCode(QStringLiteral("PC12")));
  TKVARNProject& prj = Open({Exemple::B1, Exemple::B2});
  AjouterMesure(prj, Site(1), 230, 21, 1, E::Valide);  // 1
  AjouterThermostats(prj, Site(0), 10);                 // 2
  AjouterMesure(prj, Site(0), 41, 100, 1, E::Valide);   // 3
  ShowMeasures();
  ASSERT_TRUE(window->ModeAnalyseAllowed());
  ASSERT_TRUE(window->Actions().actModeAnalyse->isVisible());

  window->Actions().actModeAnalyse->trigger();
  ASSERT_TRUE(window->ModeAnalyse());
  // No groups, and the numbers in order across buildings: measure 1 belongs to the second building
  // and still comes first.
  EXPECT_EQ(Shown(), (QStringList{QStringLiteral("1 Refroidisseur à haut rendement"),
                                  QStringLiteral("2 Thermostat électronique communicant"),
                                  QStringLiteral("3 Gradation en fonction de la lumière naturelle")}));
  EXPECT_TRUE(Page().GroupByBox()->isVisible());
  EXPECT_EQ(Page().GroupByBox()->Captions(), QStringList());
  EXPECT_TRUE(Page().Bands()->isVisible());
  QStringList bands;
  for (const auto& [band, rect] : Page().Bands()->BandRects()) bands << BandeCaption(band);
  EXPECT_EQ(bands.first(), QStringLiteral("Mesure"));
  EXPECT_EQ(bands.last(), QStringLiteral("TOTAL"));
  for (C shown : {C::EtatDetail, C::MontantAppuiTotal, C::CatMain, C::CatSaufMain, C::NumBatiment, C::NomBatiment})
    EXPECT_TRUE(Page().IsColumnShown(shown)) << ColonneInfo(shown).Name;
  // A unit-support column shows only with a positive value.
  for (C unit : {C::MontantAppuiUnitaireEnergie, C::MontantAppuiUnitairePuissance, C::MontantAppuiUnitairePuissanceGDP})
    EXPECT_EQ(Page().IsColumnShown(unit), Model().ColumnHasPositiveValue(unit)) << ColonneInfo(unit).Name;
  // Shows that the question can also be answered yes; the comparisons above would pass with an
  // answer that was no for every column.
  EXPECT_TRUE(Model().ColumnHasPositiveValue(C::MontantCalcule));
  EXPECT_FALSE(Page().AutoColumnWidth());
  // Each band spans exactly its shown columns.
  for (const auto& [band, rect] : Page().Bands()->BandRects()) {
    // Only the shown columns of the band are added up, so a rectangle that still counted a hidden
    // column would be too wide.
    int width = 0;
    for (int c = 0; c < kNbMesureColonnes; ++c)
      if (ColonneInfo(c).Band == band && Page().IsColumnShown(C(c))) width += Grid().header()->sectionSize(c);
    EXPECT_EQ(rect.width(), width) << BandeCaption(band).toStdString();
  }

  // "Mode Prog." down keeps the catalogue and building columns hidden.
  Page().ModeAnalyseCommand({true, true, true});
  // The columns of the category and of the building were shown a moment ago in this same window,
  // so this tests that they are hidden again and not merely left out at the start.
  EXPECT_FALSE(Page().IsColumnShown(C::CatMain));
  EXPECT_FALSE(Page().IsColumnShown(C::NomBatiment));

  window->Actions().actModeAnalyse->trigger();
  EXPECT_FALSE(window->ModeAnalyse());
  // Leaving the mode must bring back the two building groups, the hidden box and bands and the
  // automatic widths, not only untick the action.
  EXPECT_EQ(Shown().filter(QRegularExpression(QStringLiteral("^Bâtiment : "))).size(), 2);
  EXPECT_FALSE(Page().GroupByBox()->isVisible());
  EXPECT_FALSE(Page().Bands()->isVisible());
  EXPECT_FALSE(Page().IsColumnShown(C::MontantAppuiTotal));
  EXPECT_TRUE(Page().AutoColumnWidth());
  ExpectShownColumnsFillTheWidth();
}

// The grid is made when first asked for; a mode decided before shows on it
// as on a grid made first and given the mode then.
TEST(MeasureGridPage, TheGridTakesTheModeDecidedBeforeItWasMade) {
  // {true, false, false} is the action checked without the mode being allowed: the bands then show
  // but the group-by box does not. The last mode has all its flags off.
  for (const TARNGridMode mode : {TARNGridMode{true, true, false}, TARNGridMode{true, true, true},
                                  TARNGridMode{true, false, false}, TARNGridMode{}}) {
    SCOPED_TRACE(testing::Message() << mode.ActionChecked << mode.ModeAnalyse << mode.ModeProgDown);
    TARNEtape2Page first;
    first.Grid();
    first.ModeAnalyseCommand(mode);
    TARNEtape2Page later;
    later.ModeAnalyseCommand(mode);
    // The mode is only remembered so far. Asking for the selected measure must not make the grid
    // either, so IsBuilt is checked on both sides of that question.
    EXPECT_FALSE(later.IsBuilt());
    EXPECT_EQ(later.SelectedMeasure(), nullptr);
    EXPECT_FALSE(later.IsBuilt());
    ASSERT_NE(later.Grid(), nullptr);
    for (int c = 0; c < kNbMesureColonnes; ++c)
      EXPECT_EQ(later.IsColumnShown(C(c)), first.IsColumnShown(C(c))) << ColonneInfo(c).Name;
    // isHidden rather than isVisible, because these pages are never shown: isVisible would be
    // false for every child and the check would say nothing.
    EXPECT_EQ(later.Bands()->isHidden(), !mode.ActionChecked);
    EXPECT_EQ(later.GroupByBox()->isHidden(), !mode.ModeAnalyse);
    EXPECT_EQ(later.Model().Grouping(), first.Model().Grouping());
    EXPECT_EQ(later.Model().SortColumn(), first.Model().SortColumn());
    EXPECT_EQ(later.AutoColumnWidth(), first.AutoColumnWidth());
    for (int c = 0; c < kNbMesureColonnes; ++c)
      EXPECT_EQ(later.MinimumWidth(C(c)), first.MinimumWidth(C(c))) << ColonneInfo(c).Name;
  }
}

// A header dragged onto the group-by box groups by its column; the
// column's caption dragged out of the box ungroups.
TEST_F(MeasureGrid, TheGroupByBoxTakesADraggedHeader) {
  TKVARNProject& prj = Open({Exemple::B1, Exemple::B2});
  AjouterMesure(prj, Site(1), 230, 21, 1, E::Valide);
  AjouterThermostats(prj, Site(0), 10);
  AjouterMesure(prj, Site(0), 41, 100, 1, E::Valide);
  ShowMeasures();
  Page().ModeAnalyseCommand({true, true, false});
  QApplication::processEvents();

  TKVGridHeader* header = Grid().GridHeader();
  const int column = Col(C::NomBatiment);
  // The middle of the header section, away from its edges, where a press would start a resize
  // instead of a drag.
  const QPoint start(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, start);
  // A first move of 30 pixels goes past the distance at which a press becomes a drag; the next
  // move brings the pointer over the box.
  QTest::mouseMove(header->viewport(), start + QPoint(0, 30));
  // The header took the press, so it gets the rest of the drag as well. The centre of the box is
  // therefore expressed in the header's coordinates, where it lies outside the header itself.
  const QPoint box =
      header->viewport()->mapFromGlobal(Page().GroupByBox()->mapToGlobal(Page().GroupByBox()->rect().center()));
  QTest::mouseMove(header->viewport(), box);
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, box);
  EXPECT_EQ(Model().Grouping(), std::vector<C>{C::NomBatiment});
  EXPECT_EQ(Page().GroupByBox()->Captions(), QStringList{QStringLiteral("Nom bâtiment")});
  ASSERT_NE(Page().GroupByBox()->CaptionLabel(0), nullptr);
  EXPECT_TRUE(Page().GroupByBox()->CaptionLabel(0)->isVisible());
  // Grouped this way, the rows begin with the caption of the column, "Nom bâtiment", and not with
  // the "Bâtiment" of the usual grouping.
  EXPECT_EQ(Shown().first(), QStringLiteral("Nom bâtiment : Bâtiment 1 (%1$)").arg(
                                 FormatCellValue(F::Montant, Site(0).GetAppuiTotal(), Model().Locale()).chopped(2)));

  // Released elsewhere than on the box, a header groups nothing.
  QTest::mousePress(header->viewport(), Qt::LeftButton, {}, start);
  QTest::mouseMove(header->viewport(), start + QPoint(0, 30));
  QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, start + QPoint(0, 30));
  // The grouping made by the first drag must also survive a failed one, so the size stays 1
  // instead of going to 0 or 2.
  EXPECT_EQ(Model().Grouping().size(), 1u);

  QLabel* caption = Page().GroupByBox()->CaptionLabel(0);
  ASSERT_NE(caption, nullptr);
  QTest::mousePress(caption, Qt::LeftButton, {}, caption->rect().center());
  // 200 pixels below its centre, the pointer is well outside the box, which is what takes the
  // caption out.
  QTest::mouseRelease(caption, Qt::LeftButton, {}, caption->rect().center() + QPoint(0, 200));
  QApplication::processEvents();
  EXPECT_TRUE(Model().Grouping().empty());
  // Without any group, only the three measures are left as rows.
  EXPECT_EQ(Shown().size(), 3);
}

// ---------------------------------------------------------------------------
// Commands.

TEST_F(MeasureGrid, AddingThroughTheWizard) {
  // The counts include the measure added below to the first building. For three buildings: 1 + 3 =
  // 4 rows, but 3 groups, as the first building already had its own.
  const struct {
    const char* name;
    bool cancel;
    std::vector<int> into;
    int rows;
    int buildingGroups;
  } rows[] = {
      {"cancelled", true, {0}, 1, 1},
      {"one building", false, {1}, 2, 2},
      {"three buildings", false, {0, 1, 2}, 4, 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Assigned in place, so the double keeps its address while its counters and options go back to
    // their defaults for this case.
    wizard = {};
    wizard.cancel = r.cancel;
    wizard.into = r.into;
    TKVARNProject& prj = Open({Exemple::B1, Exemple::B2, Exemple::B4});
    AjouterMesure(prj, Site(0), 41, 100, 1, E::Valide);
    ShowMeasures();
    window->Actions().actMesureAjout->trigger();
    // The wizard must open exactly once, also when it is cancelled and also when it adds to
    // several buildings.
    EXPECT_EQ(wizard.adds, 1);
    EXPECT_EQ(Model().MeasureRowCount(), r.rows);
    EXPECT_EQ(Shown().filter(QRegularExpression(QStringLiteral("^Bâtiment : "))).size(), r.buildingGroups);
    EXPECT_EQ(prj.IsModified(), !r.cancel);
    EXPECT_EQ(prj.IsConfirmedByUser(), !r.cancel);
    if (!r.cancel) {
      // The new measure is the focused row, its state computed.
      ASSERT_NE(Page().SelectedMeasure(), nullptr);
      // The existing measure is number 1. With several buildings, number 2 is the first one added,
      // not one of its copies.
      EXPECT_EQ(Page().SelectedMeasure()->NoSequentiel(), 2);
      EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Données modifiées"));
    }
    // Each case makes its own window and project in Open, so those of this case are released
    // first.
    window.reset();
    ref.reset();
  }
}

TEST_F(MeasureGrid, ModifierRunsOnTheSelectedRowByDoubleClickAndEnter) {
  TKVARNProject& prj = Open({Exemple::B1});
  TKVARNMesureImplantee& thermostats = AjouterThermostats(prj, Site(0), 10);
  AjouterMesure(prj, Site(0), 41, 100, 1, E::Valide);
  ShowMeasures();
  // Nothing is selected yet, so there is no measure to modify.
  EXPECT_FALSE(Enabled(&TARNMainActions::actMesureModifier));

  // A double-click on a group row opens or closes it only.
  const QModelIndex group = Model().GroupIndexes().first();
  QTest::mouseDClick(Grid().viewport(), Qt::LeftButton, {}, Grid().visualRect(group).center());
  EXPECT_TRUE(wizard.edited.empty());

  const QModelIndex row = Model().IndexOf(&thermostats);
  // The point is the centre of the name cell, found through the measure so that it does not depend
  // on how the rows are sorted.
  const QPoint at = Grid().visualRect(Model().IndexOfRow(Model().RowOf(row), Col(C::MesureNom))).center();
  QTest::mouseClick(Grid().viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(Grid().viewport(), Qt::LeftButton, {}, at);
  // One call in all: the single click only selects, and the double-click must not run the command
  // twice.
  ASSERT_EQ(wizard.edited, std::vector<TKVARNMesureImplantee*>{&thermostats});
  EXPECT_TRUE(prj.IsModified());
  // Compared as numbers through the cell's value, so the check does not depend on how the amount
  // is written.
  EXPECT_EQ(Model().Cell(Model().RowOfMeasure(&thermostats), C::MontantCalcule).Value.toDouble(),
            thermostats.GetAppuiTotal());
  EXPECT_EQ(Page().SelectedMeasure(), &thermostats);
  EXPECT_TRUE(Enabled(&TARNMainActions::actMesureModifier));
  EXPECT_TRUE(Enabled(&TARNMainActions::actMesureSupprimer));

  // Enter on the focused measure; refused, the project stays as it was.
  wizard.changes = false;
  // The edit above marked the project as modified, so the flag is cleared to see whether the
  // refused one sets it again.
  prj.ClearModified();
  Grid().setFocus();
  QTest::keyClick(&Grid(), Qt::Key_Return);
  // The second call shows that Enter did reach the wizard; the unmodified project then comes from
  // the refusal and not from a key that was ignored.
  EXPECT_EQ(wizard.edited.size(), 2u);
  EXPECT_FALSE(prj.IsModified());
  // Enter on a group row runs nothing.
  Grid().setCurrentIndex(Model().GroupIndexes().first());
  QTest::keyClick(&Grid(), Qt::Key_Return);
  EXPECT_EQ(wizard.edited.size(), 2u);
  // With a group row current there is no selected measure, so the command is disabled again.
  EXPECT_FALSE(Enabled(&TARNMainActions::actMesureModifier));
}

TEST_F(MeasureGrid, SupprimerAsksThenRemovesTheRowBeforeTheMeasure) {
  // The answers are used in order, one for each box: the first removal is refused and the two that
  // follow are accepted.
  TKVARNProject& prj = Open({Exemple::B1}, QStringLiteral("no\nyes\nyes\n"));
  TKVARNMesureImplantee& thermostats = AjouterThermostats(prj, Site(0), 10);
  TKVARNMesureImplantee& dimming = AjouterMesure(prj, Site(0), 41, 100, 1, E::Valide);
  ShowMeasures();
  // The command works on the focused measure, so one has to be chosen first; the fill alone does
  // not do it.
  Page().FocusMeasure(&thermostats);

  window->Actions().actMesureSupprimer->setEnabled(true);
  window->Actions().actMesureSupprimer->trigger();
  EXPECT_EQ(Boxes(), QStringList{QStringLiteral("information: Supprimer la mesure ?")});
  // Refused, the removal must leave both the list and the modified flag as they were.
  EXPECT_EQ(Site(0).MesuresImplantees().Count(), 2);
  EXPECT_FALSE(prj.IsModified());

  window->Actions().actMesureSupprimer->trigger();
  EXPECT_EQ(Site(0).MesuresImplantees().Count(), 1);
  EXPECT_EQ(Model().MeasureRowCount(), 1);
  // The focus went to the measure above, here the only one left.
  EXPECT_EQ(Page().SelectedMeasure(), &dimming);
  EXPECT_TRUE(prj.IsModified());
  // The project's total must follow at once, without the project being computed again by the test.
  EXPECT_DOUBLE_EQ(prj.GetAppuiTotal(), dimming.GetAppuiTotal());

  window->Actions().actMesureSupprimer->trigger();
  EXPECT_EQ(Site(0).MesuresImplantees().Count(), 0);
  // With the last measure its category and building groups must go too, leaving no empty group
  // behind.
  EXPECT_EQ(Model().rowCount(), 0);
  EXPECT_EQ(Grid().EmptyText(), QStringLiteral("Aucune mesure"));
  EXPECT_FALSE(Page().GridHasRows());
  EXPECT_EQ(ShownInputColumns(), QStringList());
  ExpectShownColumnsFillTheWidth();
  EXPECT_FALSE(Enabled(&TARNMainActions::actMesureSupprimer));
  EXPECT_FALSE(Enabled(&TARNMainActions::actGrilleExpandAll));
  EXPECT_FALSE(Enabled(&TARNMainActions::actGrilleCollapseAll));
  const QString snapshots = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
  if (!snapshots.isEmpty()) window->grab().save(QDir(snapshots).filePath(QStringLiteral("grid-empty.png")));
}

TEST_F(MeasureGrid, ABuildingRemovedOnStep1TakesItsRows) {
  TKVARNProject& prj = Open({Exemple::B1, Exemple::B2}, QStringLiteral("yes\n"));
  AjouterThermostats(prj, Site(0), 10);
  AjouterMesure(prj, Site(1), 230, 21, 1, E::Valide);
  AjouterMesure(prj, Site(1), 41, 100, 1, E::Valide);
  ShowMeasures();
  // The focus is put on a measure that is about to disappear with its building, the case where a
  // pointer kept by the page would outlive the measure.
  Page().FocusMeasure(Site(1).MesuresImplantees().Values()[0].get());
  window->Actions().actEtape1->trigger();
  // The removal works on the building selected on step 1, which this sets to the second one.
  window->Etape1Page().FillBuildingNavBar(&Site(1));
  window->Actions().actBatimentSupprimer->setEnabled(true);
  window->Actions().actBatimentSupprimer->trigger();
  ASSERT_EQ(prj.Sites().Count(), 1);
  EXPECT_EQ(Model().MeasureRowCount(), 1);
  // The rows are numbered again from 0, so the one left must lead to the remaining building.
  EXPECT_EQ(Model().SiteOfRow(0), &Site(0));
  EXPECT_EQ(Page().SelectedMeasure(), nullptr);
  // Painting makes the view read the rows it shows, so one that still led to the removed building
  // would come to light here.
  Grid().grab();
}

// What the grid shows: its rows as the view lays them out and as the model
// holds them (a group's text and whether it is open; every cell of a
// measure), the groups' exact totals, the focused measure, the columns.
struct TGridPicture {
  // Kept apart because the rows inside a closed group appear only in modelRows; together they show
  // a difference in the tree as well as one in which groups are open.
  QStringList viewRows, modelRows;
  std::vector<double> totals;
  const TKVARNMesureImplantee* focused = nullptr;
  std::vector<int> widths;
};

// One measure added, changed or removed writes again only the rows of the
// buildings concerned, in place: the grid then shows what a whole fill
// shows on the same rows, its tree rebuilt by a reset.
TEST_F(MeasureGrid, OneMeasureChangedShowsWhatAWholeFillShows) {
  settings->WriteValue({}, QString::fromLatin1(kModeSuperUserValue), ComputeSuperUserCode(QStringLiteral("PC12")));
  // Two answers, for the two steps below that remove a measure.
  TKVARNProject& prj = Open({Exemple::B1, Exemple::B2, Exemple::B4}, QStringLiteral("yes\nyes\n"));
  TKVARNMesureImplantee& thermostats = AjouterThermostats(prj, Site(0), 10);
  AjouterMesure(prj, Site(0), 41, 100, 1, E::Valide);
  AjouterMesure(prj, Site(1), 230, 21, 1, E::Valide);
  AjouterMesure(prj, Site(1), 220, 2000, 1, E::Valide);
  // Valid though nothing in its building meets its condition: the next
  // validation, whatever building it follows, sets it waiting.
  TKVARNMesureImplantee& stale = AjouterMesure(prj, Site(1), 40, 120, 1, E::Valide);
  ShowMeasures();
  // The model tester's complaints.
  const Kvarn::Testing::TQtCategoryLog complaints("qt.modeltest");
  // The tester listens to the model's signals and checks each insertion, move and removal against
  // its contents. In warning mode it logs instead of aborting, and the log is read once at the end
  // of the test.
  QAbstractItemModelTester tester(&Model(), QAbstractItemModelTester::FailureReportingMode::Warning);

  const auto picture = [this] {
    TGridPicture p;
    const auto describe = [this](const QModelIndex& i) {
      QString line(Model().Depth(i), QLatin1Char('>'));
      const int row = Model().RowOf(i);
      if (row < 0) return line + i.data().toString() + (Grid().isExpanded(i) ? QStringLiteral(" [open]") : QStringLiteral(" [closed]"));
      for (int c = 0; c < kNbMesureColonnes; ++c) {
        const TARNMeasureGridModel::TCell& cell = Model().Cell(row, C(c));
        // The text, the value and the width of every cell are taken, hidden columns included, so
        // that a stale value is found even where the text happens to be the same.
        line += cell.Text + u'=' + cell.Value.toString() + u'/' + QString::number(cell.Width) + u'|';
      }
      return line;
    };
    for (QModelIndex i = Model().index(0, 0); i.isValid(); i = Grid().indexBelow(i)) p.viewRows << describe(i);
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int r = 0; r < Model().rowCount(parent); ++r) {
        const QModelIndex child = Model().index(r, 0, parent);
        // Each child must name the parent it was reached from; a tree changed in place can go
        // wrong here while its texts still look right.
        EXPECT_EQ(Model().parent(child), parent);
        p.modelRows << describe(child);
        walk(child);
      }
    };
    walk({});
    for (const QModelIndex& group : Model().GroupIndexes()) p.totals.push_back(Model().GroupTotal(group));
    p.focused = Page().SelectedMeasure();
    for (int c = 0; c < kNbMesureColonnes; ++c) p.widths.push_back(Grid().header()->sectionSize(c));
    return p;
  };
  // The double is set just before the trigger and read during it, so one window serves all the
  // steps.
  const auto add = [this](int into, int id, double x) {
    wizard.into = {into};
    wizard.measureId = id;
    wizard.addedX = x;
    window->Actions().actMesureAjout->trigger();
  };
  const auto onSelected = [this](const TKVARNMesureImplantee& m, QAction* TARNMainActions::*action) {
    // The command works on the focused measure, and its action is enabled only once ActionUpdate
    // has seen that focus; the order of these lines therefore matters.
    Page().FocusMeasure(&m);
    window->ActionUpdate();
    (window->Actions().*action)->trigger();
  };
  const auto modify = [&](const TKVARNMesureImplantee& m, double x) {
    wizard.editedX = x;
    onSelected(m, &TARNMainActions::actMesureModifier);
  };
  const auto remove = [&](const TKVARNMesureImplantee& m) { onSelected(m, &TARNMainActions::actMesureSupprimer); };
  // Adding leaves the focus on the new measure, so this gives the one just added, provided it is
  // called right after the add.
  const auto lastAdded = [this] { return Page().SelectedMeasure(); };
  // Filled in by the steps that add these two measures and used by the later ones that remove
  // them. The order of the table is thus part of the test: moved up, a removal would go through a
  // null pointer.
  TKVARNMesureImplantee* twin = nullptr;
  TKVARNMesureImplantee* alone = nullptr;
  const struct {
    const char* name;
    std::function<void()> change;
    bool analysis;
  } steps[] = {
      {"a category new to its building; the stale state elsewhere set waiting", [&] { add(0, 230, 21); }, false},
      {"the first measure of a building", [&] { add(2, 240, 3); alone = lastAdded(); }, false},
      {"a twin after the measure of the same name", [&] { add(0, 240, 10); twin = lastAdded(); }, false},
      {"a measure whose name comes before those of its group", [&] { add(0, 241, 1000); }, false},
      {"amounts and totals changed", [&] { modify(thermostats, 30); }, false},
      {"one of a group's measures removed", [&] { remove(*twin); }, false},
      {"the last measure of a building removed", [&] { remove(*alone); }, false},
      {"grouped by amount, a changed amount moves to its group", [&] { modify(thermostats, 50); }, true},
      {"grouped by amount, a measure added", [&] { add(1, 240, 6); }, true},
  };
  const QString snapshots = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
  int shot = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    // Entered once, at the first step that asks for it. The steps after it stay in the mode and
    // grouped by amount, so they have to come last.
    if (step.analysis && !window->ModeAnalyse()) {
      window->Actions().actModeAnalyse->trigger();
      ASSERT_TRUE(window->ModeAnalyse());
      Page().GroupBy(C::MontantCalcule);
    }
    // A new spy for each step, so the counts do not include the reset that the previous step's
    // whole fill caused.
    QSignalSpy resets(&Model(), &QAbstractItemModel::modelReset);
    step.change();
    // No reset at all: the change must reach the view as insertions, moves, removals and changed
    // data.
    EXPECT_EQ(resets.count(), 0);
    const TGridPicture changed = picture();
    if (!snapshots.isEmpty())
      window->grab().save(QDir(snapshots).filePath(QStringLiteral("grid-refresh-%1.png").arg(++shot)));
    // The same rows, written anew from the start. With a null measure, the fill is expected to
    // keep the focus where the change had put it, as the comparison of `focused` shows.
    Page().FillMeasureGrid(nullptr);
    ASSERT_EQ(resets.count(), 1);
    const TGridPicture filled = picture();
    EXPECT_EQ(changed.viewRows, filled.viewRows);
    EXPECT_EQ(changed.modelRows, filled.modelRows);
    // Compared exactly, not within a tolerance: a total adjusted by adding and subtracting
    // differences could be off in its last digits.
    EXPECT_EQ(changed.totals, filled.totals);
    EXPECT_EQ(changed.focused, filled.focused);
    // Two pictures without any focus would also be equal, so the focus must exist as well.
    EXPECT_NE(changed.focused, nullptr);
    EXPECT_EQ(changed.widths, filled.widths);
  }
  // Set waiting by the first step, which changed another building. The rows of its own building
  // therefore had to be written again then, although no command touched them.
  EXPECT_EQ(stale.Etat(), E::EnAttente);
  EXPECT_EQ(complaints.Lines(), QStringList());
}

TEST_F(MeasureGrid, TheKeyboardMovesOpensAndClosesRows) {
  TKVARNProject& prj = Open({Exemple::B1});
  AjouterThermostats(prj, Site(0), 10);
  AjouterMesure(prj, Site(0), 41, 100, 1, E::Valide);
  ShowMeasures();
  Page().FocusEntry();
  ASSERT_TRUE(Grid().hasFocus());
  // The first row is the building's group, so the keys below start from a known place.
  Grid().setCurrentIndex(Model().index(0, 0));
  EXPECT_TRUE(Model().IsGroup(Grid().currentIndex()));
  // Left closes an open group and Right opens a closed one; the current row stays on the group
  // between the two.
  QTest::keyClick(&Grid(), Qt::Key_Left);
  EXPECT_FALSE(Grid().isExpanded(Model().index(0, 0)));
  QTest::keyClick(&Grid(), Qt::Key_Right);
  EXPECT_TRUE(Grid().isExpanded(Model().index(0, 0)));
  QTest::keyClick(&Grid(), Qt::Key_Down);  // the category
  QTest::keyClick(&Grid(), Qt::Key_Down);  // its first measure
  EXPECT_NE(Page().SelectedMeasure(), nullptr);
  EXPECT_TRUE(Enabled(&TARNMainActions::actMesureModifier));

  window->Actions().actGrilleCollapseAll->trigger();
  // One building, hence one row when all is closed.
  EXPECT_EQ(Shown().size(), 1);
  window->Actions().actGrilleExpandAll->trigger();
  // All open again, the categories too: one building, two categories and two measures.
  EXPECT_EQ(Shown().size(), 1 + 2 + 2);
}

// Under each skin, the grid that has the focus frames its current row over
// the selection; once the focus has gone, the selection shows pale, told at
// a glance from the focused row and still from the other rows. With
// KVARN_UI_SNAPSHOT_DIR set, the pictures are saved there.
TEST_F(MeasureGrid, TheFocusedGridFramesItsRowTheOtherShowsItPale) {
  TKVARNProject& prj = Open({Exemple::B1});
  AjouterThermostats(prj, Site(0), 10);
  AjouterMesure(prj, Site(0), 41, 100, 1, E::Valide);
  ShowMeasures();
  const QString pictures = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
  // The program's skin, then the other one on the grid alone.
  for (const QString& skin : {QString(), QStringLiteral("KVOffice2010Blue")}) {
    SCOPED_TRACE(skin.toStdString());
    if (!skin.isEmpty()) {
      ASSERT_TRUE(TKVSkinController::ApplyTo(&Grid(), skin));
    }
    Page().FocusEntry();
    ASSERT_TRUE(Grid().hasFocus());
    Grid().setCurrentIndex(Model().index(0, 0));
    QTest::keyClick(&Grid(), Qt::Key_Down);  // the category
    QTest::keyClick(&Grid(), Qt::Key_Down);  // its first measure
    ASSERT_NE(Page().SelectedMeasure(), nullptr);
    const QRect row = Grid().visualRect(Grid().currentIndex());
    // Left of the centred "Id.", inside the row's frame, and the same place
    // a row below.
    const int x = Grid().header()->sectionViewportPosition(Col(C::NumSeqMesure)) + 1;
    // `onFrame` is on the left edge of the row at mid-height, and `top` on its upper edge, 6
    // pixels further right. `below` is one row height under the middle of the row, on a row that
    // is not selected. Four pixels under `top` lies the fill of the selection, clear of the frame.
    const QPoint onFrame(x, row.center().y()), top(x + 6, row.top()), below(x + 6, row.center().y() + row.height());
    // Taken while the grid still has the focus; the second picture, of the same pixels, waits
    // until the focus has really gone.
    const QImage focused = Grid().viewport()->grab().toImage();
    window->Ribbon()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(!Grid().hasFocus());
    const QImage away = Grid().viewport()->grab().toImage();
    if (!pictures.isEmpty()) {
      const QString name = QStringLiteral("focus-mesures-%1").arg(skin.isEmpty() ? QStringLiteral("VA2018Deda") : skin);
      focused.save(QDir(pictures).filePath(name + QStringLiteral("-focus.png")));
      away.save(QDir(pictures).filePath(name + QStringLiteral("-sans.png")));
    }
    // The frame must stand out from what the same pixel shows without the focus, on the left edge
    // and on the top one. The fill of the row is held to a lower contrast, 1.5, as it only has to
    // look paler.
    EXPECT_GE(Contrast(focused.pixelColor(onFrame), away.pixelColor(onFrame)), 3.0);
    EXPECT_GE(Contrast(focused.pixelColor(top), away.pixelColor(top)), 3.0);
    EXPECT_GE(Contrast(focused.pixelColor(top + QPoint(0, 4)), away.pixelColor(top + QPoint(0, 4))), 1.5)
        << "the pale selection is told from the focused one";
    EXPECT_NE(away.pixelColor(top + QPoint(0, 4)), away.pixelColor(below)) << "the selection still shows";
  }
}

}  // namespace
