// The step-3 page in the main window over the shipped reference data, on a
// sealed project of the test tool: the participation boxes, the
// identification lookups and editors with their messages, the reference
// numbers, the works dates, the responsibles grids, the buildings grid as
// the keyboard edits it, the support look, the submission command and the
// keyboard path.
#include "ARNApp.h"
#include "ARNEtape2Page.h"
#include "ARNEtape3Grids.h"
#include "ARNClippedTexts.h"
#include "ARNEtape3Page.h"
#include "ARNMain.h"
#include "Batiment.h"
#include "KVDateEdit.h"
#include "ARNIdle.h"
#include "KVGridView.h"
#include "MainWindowTestSupport.h"
#include "ModelTestHelpers.h"
#include "ProjectMaker.h"
#include "Projet.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QRegion>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include <functional>

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using Cote = TARNEtape3Page::TCote;
using BA = TARNBatimentAdmModel;
using RM = TARNResponsablesModel;

// The people left unnamed by the test tool keep a project from validating
// for submission.
void DropUnnamedPeople(TKVARNProject& prj) {
  TKVARNResponsableList& people = prj.Responsables();
  for (int i = people.Count() - 1; i >= 0; --i)
    if (people.Items(i).NomPrenom().isEmpty()) people.Delete(i);
}

class Etape3 : public Kvarn::Testing::MainWindowTest {
protected:
  // The window shown and active on step 3 of a sealed project of the test
  // tool, `adjust` applied to the project before it is saved.
  TfrmARNMain& Open(const QString& answers = {}, TARNMainServices services = {},
                    const std::function<void(TKVARNProject&)>& adjust = {},
                    TExampleProject::TProgramme programme = TExampleProject::TProgramme::Principal) {
    MakeWindow(answers, std::move(services));
    file = dir.filePath(QStringLiteral("etape3.kvarn"));
    {
      TExampleProject example;
      example.Programme = programme;
      example.Sealed = true;
      auto prj = BuildExampleProject(example);
      if (adjust) adjust(*prj);
      prj->SaveToFile(file);
    }
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->FileCommands().OpenProject(file);
    window->ActionUpdate();
    window->Actions().actEtape3->trigger();
    EXPECT_EQ(window->CurrentStep(), 3);
    return *window;
  }
  TARNEtape3Page& Page() const { return window->Etape3Page(); }
  TKVARNProject& Prj() const { return *window->Project(); }
  // A key pressed where the focus is, the queued checks run after it.
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key, modifiers);
    QTest::qWait(0);
  }
  // Each key to the widget that has the focus then: a grid's first key
  // opens its cell's editor, which takes the next ones.
  static void TypeWhereFocused(const QString& text) {
    for (const QChar c : text) QTest::keyClicks(QApplication::focusWidget(), QString(c));
  }
  static void Type(QWidget* w, const QString& text) {
    w->setFocus();
    QTest::keyClicks(w, text);
  }
  QString FocusName() const {
    const QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
  }
  // The focused cell of `grid` becomes (row, column).
  static void FocusCell(TKVGridView* grid, int row, int column) {
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
  }

  QString file;
};

// The window's start-up, its first action update and idle pass make no
// control of the step pages; a new project makes them, the identification
// lists holding the lookup table read at start-up.
TEST_F(Etape3, ThePagesControlsComeWhenFirstNeeded) {
  TfrmARNMain& w = MakeWindow();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  w.ActionUpdate();
  ASSERT_TRUE(QTest::qWaitFor([&w] { return w.IdlePass().PassCount() > 0 && !w.IdlePass().IsArmed(); }, 5000));
  EXPECT_FALSE(w.Etape1Page().IsBuilt());
  EXPECT_FALSE(w.Etape2Page().IsBuilt());
  EXPECT_FALSE(w.Etape3Page().IsBuilt());
  EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("edProjetTitre")), nullptr);
  EXPECT_EQ(w.findChild<QWidget*>(QStringLiteral("grdMesure")), nullptr);

  w.FileCommands().NewProject();
  EXPECT_TRUE(w.Etape1Page().IsBuilt());
  EXPECT_TRUE(w.Etape2Page().IsBuilt());
  EXPECT_TRUE(w.Etape3Page().IsBuilt());
  QStringList kinds;
  for (const TKVARNIdentificationParticipant* kind : AppARN()->ListeIdentificationParticipant().GetEnumerator())
    kinds << kind->Description();
  ASSERT_FALSE(kinds.isEmpty());
  for (const Cote cote : {Cote::Participant, Cote::Partenaire}) {
    const QComboBox* lookup = Page().IdentificationLookup(cote);
    QStringList shown;
    for (int i = 0; i < lookup->count(); ++i) shown << lookup->itemText(i);
    EXPECT_EQ(shown.join(u'|').toStdString(), kinds.join(u'|').toStdString());
  }
}

TEST_F(Etape3, TheBoxesActAsOneChoice) {
  Open();
  QCheckBox* seul = Page().OptionBox(1);
  QCheckBox* partenaire = Page().OptionBox(2);
  QCheckBox* agregateur = Page().OptionBox(3);
  ASSERT_TRUE(partenaire->isChecked());
  EXPECT_TRUE(Page().PartenaireGroup()->isEnabled());
  const struct {
    QCheckBox* clicked;
    int option;
    bool partnerGroup;
  } steps[] = {
      {partenaire, 2, true},   // unticking the ticked box: it stays ticked
      {seul, 1, false},
      {agregateur, 3, false},  // over "Participant seul": only it stays
      {agregateur, 3, false},
      {partenaire, 2, true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.clicked->objectName().toStdString());
    Prj().ClearModified();
    s.clicked->click();
    EXPECT_EQ(Prj().OptionParticipation()->DBID(), s.option);
    for (int id = 1; id <= 3; ++id) EXPECT_EQ(Page().OptionBox(id)->isChecked(), id == s.option);
    EXPECT_EQ(Page().PartenaireGroup()->isEnabled(), s.partnerGroup);
    EXPECT_EQ(Page().PartnerOptionTicked(), s.partnerGroup);
    window->ActionUpdate();
    EXPECT_EQ(window->Actions().actPartenaireResponsableAjouter->isEnabled(), s.partnerGroup);
  }
  EXPECT_TRUE(Prj().IsModified());
  EXPECT_EQ(window->StatusPanelText(0), QStringLiteral("Données modifiées"));
}

// A person without a role gets the internal one when the option changes.
TEST_F(Etape3, AnOptionChangeGivesTheInternalRoleToPeopleWithout) {
  Open({}, {}, [](TKVARNProject& prj) { prj.Responsables().Ajouter().SetNomPrenom(QStringLiteral("Sans rôle")); });
  Page().OptionBox(1)->click();
  for (const auto& person : Prj().Responsables())
    if (person->NomPrenom() == QStringLiteral("Sans rôle")) {
      EXPECT_TRUE(person->ARoleInterne());
      EXPECT_GE(Page().ResponsablesModel(Cote::Participant).RowOf(person.get()), 0);
    }
}

// One kind offered (the agricultural programme): selected, read-only and
// taken by the project; a kind without identifier disables its editor; a
// kind chosen empties the identifier.
TEST_F(Etape3, TheIdentificationKindsFollowTheProgramme) {
  Open({}, {}, [](TKVARNProject& prj) {
    prj.SetIdentificationParticipant(&ReferenceExpediee::Identification(3));
  }, TExampleProject::TProgramme::Agricole);
  for (const Cote cote : {Cote::Participant, Cote::Partenaire}) {
    QComboBox* lookup = Page().IdentificationLookup(cote);
    EXPECT_EQ(Page().IdentificationRows(cote).size(), 1);
    EXPECT_EQ(lookup->currentData().toInt(), 1);
    EXPECT_FALSE(lookup->isEnabled());
    EXPECT_TRUE(Page().NoIdentificationEdit(cote)->isEnabled());
  }
  EXPECT_EQ(Prj().IdentificationParticipant(), &ReferenceExpediee::Identification(1));
  EXPECT_EQ(Prj().IdentificationPartenaire(), &ReferenceExpediee::Identification(1));
}

TEST_F(Etape3, AKindChosenSetsTheMaskAndEmptiesTheIdentifier) {
  Open();
  QComboBox* lookup = Page().IdentificationLookup(Cote::Participant);
  QLineEdit* edit = Page().NoIdentificationEdit(Cote::Participant);
  EXPECT_EQ(Page().IdentificationRows(Cote::Participant).size(), 3);
  EXPECT_TRUE(lookup->isEnabled());
  EXPECT_EQ(edit->text(), QStringLiteral("9999999999"));
  lookup->setCurrentIndex(lookup->findData(3));
  EXPECT_EQ(Prj().IdentificationParticipant()->DBID(), 3);
  EXPECT_EQ(Prj().ParticipantNoIdentification(), QString());
  EXPECT_EQ(edit->text(), QString());
  EXPECT_FALSE(edit->isEnabled());
  lookup->setCurrentIndex(lookup->findData(2));
  EXPECT_TRUE(edit->isEnabled());
  Type(edit, QStringLiteral("1234567890TQ0001X"));
  EXPECT_EQ(edit->text(), QStringLiteral("1234567890TQ0001"));  // the mask stops the seventeenth
  EXPECT_EQ(Prj().ParticipantNoIdentification(), QStringLiteral("1234567890TQ0001"));
  EXPECT_TRUE(Prj().IsModified());
}

// Leaving the identifier: a partial NEQ gives the format message, a wrong
// check digit the validation message; each keeps the focus in the editor.
TEST_F(Etape3, LeavingTheIdentifierChecksIt) {
  Open();
  QLineEdit* edit = Page().NoIdentificationEdit(Cote::Participant);
  const struct {
    const char* typed;
    const char* box;  // none: left without a word
  } cases[] = {
      {"12345", "error: Le NEQ doit contenir 10 chiffres."},
      {"1234567890", "error: Le NEQ n’est pas valide !"},
      {"1234567a", "error: Le NEQ doit contenir 10 chiffres."},  // the letter is refused as typed
      {"9999999999", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const qsizetype before = Boxes().size();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromUtf8(c.typed));
    Key(Qt::Key_Tab);
    QTest::qWait(0);
    const QStringList shown = Boxes().mid(before);
    if (c.box) {
      EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.box)});
      EXPECT_EQ(FocusName(), edit->objectName());
    } else {
      EXPECT_EQ(shown, QStringList());
      EXPECT_NE(FocusName(), edit->objectName());
    }
    EXPECT_EQ(Prj().ParticipantNoIdentification(), edit->text());
  }
}

TEST_F(Etape3, TheReferenceNumbersAreStoredWithSemicolons) {
  Open();
  QCheckBox* analyse = Page().AnalyseEnergetiqueBox();
  QLineEdit* edit = Page().NumeroReferenceEdit();
  EXPECT_FALSE(edit->isEnabled());
  analyse->click();
  EXPECT_TRUE(Prj().SoumisAnalyseEnergetique());
  ASSERT_TRUE(edit->isEnabled());
  EXPECT_TRUE(Page().NumeroReferenceButtonShown());
  Type(edit, QStringLiteral("WOQ-1234567"));
  EXPECT_FALSE(Page().NumeroReferenceButtonShown());
  QTest::keyClicks(edit, QStringLiteral(" WOQ-98"));
  EXPECT_TRUE(Page().NumeroReferenceButtonShown());
  QTest::keyClicks(edit, QStringLiteral("76543"));
  EXPECT_FALSE(Page().NumeroReferenceButtonShown());
  EXPECT_EQ(Prj().NoProjetsAnalyseEnergetique(), QStringLiteral("WOQ-1234567 WOQ-9876543"));
  Key(Qt::Key_Tab);  // leaving is allowed while invalid too
  EXPECT_EQ(Prj().NoProjetsAnalyseEnergetique(), QStringLiteral("WOQ-1234567;WOQ-9876543"));
  EXPECT_EQ(edit->text(), QStringLiteral("WOQ-1234567 WOQ-9876543"));

  Page().NumeroReferenceButtonClick();
  EXPECT_EQ(Boxes().last(),
            QStringLiteral("error: Le numéro de référence doit respecter le format WOQ-1234567\n\nPour saisir plus "
                           "qu’un numéro de référence, vous devez les séparer par un point-virgule (p. ex :  "
                           "WOQ-1234567;WOQ-9876543)"));
  analyse->click();
  EXPECT_EQ(edit->text(), QString());
  EXPECT_EQ(Prj().NoProjetsAnalyseEnergetique(), QString());
  EXPECT_FALSE(edit->isEnabled());
}

TEST_F(Etape3, TheWorksDatesCanBeEmptyAndStayInTheirRange) {
  Open({}, {}, [](TKVARNProject& prj) { prj.SetDateDebutTravaux(QDate(1999, 12, 31)); });
  TKVDateEdit* debut = Page().DebutTravauxEdit();
  TKVDateEdit* fin = Page().FinTravauxEdit();
  EXPECT_EQ(debut->text(), QString());
  EXPECT_EQ(fin->text(), QStringLiteral("2018-06-30"));
  EXPECT_EQ(debut->Minimum(), QDate(2018, 1, 1));
  EXPECT_EQ(debut->Maximum(), QDate::currentDate());

  Type(debut, QStringLiteral("20190315"));
  EXPECT_EQ(debut->text(), QStringLiteral("2019-03-15"));
  EXPECT_EQ(Prj().GetDateDebutTravaux(), QDate(2019, 3, 15));
  const qsizetype before = Boxes().size();
  debut->selectAll();
  QTest::keyClicks(debut, QStringLiteral("20171231"));
  Key(Qt::Key_Tab);
  EXPECT_EQ(Boxes().mid(before),
            QStringList{QStringLiteral("error: La date doit être comprise entre le 1er janvier 2018 et la date du jour")});
  EXPECT_EQ(FocusName(), debut->objectName());
  EXPECT_EQ(debut->text(), QStringLiteral("2019-03-15"));
  EXPECT_EQ(Prj().GetDateDebutTravaux(), QDate(2019, 3, 15));

  // The end date: refused without a word.
  fin->setFocus();
  fin->selectAll();
  QTest::keyClicks(fin, QStringLiteral("2017"));
  Key(Qt::Key_Tab);
  EXPECT_EQ(Boxes().size(), before + 1);
  EXPECT_EQ(fin->text(), QStringLiteral("2018-06-30"));
  fin->setFocus();
  fin->selectAll();
  QTest::keyClick(fin, Qt::Key_Delete);
  EXPECT_EQ(Prj().GetDateFinTravaux(), QDate());
}

TEST_F(Etape3, TheTitleAndCompaniesGoToTheProject) {
  Open();
  QLineEdit* titre = Page().TitreEdit();
  Type(titre, QStringLiteral(" 2"));
  EXPECT_EQ(Prj().Titre(), QStringLiteral("Projet d’exemple 2"));
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Outil Tremvalis (ARN) :: Projet d’exemple 2"));
  EXPECT_EQ(Page().FocusedField(), TChampEtape3::TitreProjet);
  // Typing stops at 80 characters; a longer title from the file stays whole.
  titre->selectAll();
  QTest::keyClicks(titre, QString(90, QLatin1Char('x')));
  EXPECT_EQ(Prj().Titre().size(), 80);
  Page().DisplayAdministrativeData(&Prj());
  Prj().SetTitre(QString(90, QLatin1Char('y')));
  Page().DisplayAdministrativeData(&Prj());
  EXPECT_EQ(titre->text().size(), 90);

  Type(Page().NomEntrepriseEdit(Cote::Partenaire), QStringLiteral(" inc."));
  EXPECT_EQ(Prj().PartenaireNomEntreprise(), QStringLiteral("Conseils Énergie Lavoie inc."));
  for (const auto& person : Prj().Responsables())
    if (person->ARoleExterne()) {
      EXPECT_EQ(person->NomEntrepriseExterne(), QStringLiteral("Conseils Énergie Lavoie inc."));
    }
  Page().ExemptImpotBox(Cote::Participant)->click();
  EXPECT_TRUE(Prj().OrganismeExemptImpot());
}

// The responsibles grids: a typed cell goes to its person at once; the
// "Principal" rules; "Ajouter" with the side's role; "Supprimer" after the
// question, never for the principal row nor for the last person of a side.
TEST_F(Etape3, TheResponsiblesGridsEditTheProjectsPeople) {
  Open(QStringLiteral("no\nyes\n"));
  TKVGridView* grid = Page().ResponsablesGrid(Cote::Participant);
  TARNResponsablesModel& model = Page().ResponsablesModel(Cote::Participant);
  ASSERT_EQ(model.rowCount(), 1);
  const auto removable = [&](int row) {
    FocusCell(grid, row, RM::colNomPrenom);
    window->ActionUpdate();
    return window->Actions().actResponsableSupprimer->isEnabled();
  };
  EXPECT_FALSE(removable(0));  // the last person, and principal
  window->Actions().actResponsableAjouter->trigger();
  ASSERT_EQ(model.rowCount(), 2);
  TKVARNResponsable* added = model.GetRowResponsable(1);
  EXPECT_TRUE(added->ARoleInterne());
  EXPECT_FALSE(added->EstPrincipal());
  EXPECT_EQ(model.data(model.index(1, RM::colNomPrenom), Qt::DisplayRole).toString(), QStringLiteral("<saisir>"));
  // The new row has the keyboard on its first cell, ready to type.
  EXPECT_TRUE(grid->hasFocus());
  EXPECT_EQ(grid->currentIndex(), model.index(1, RM::colNomPrenom));
  TypeWhereFocused(QStringLiteral("Roy, Anne"));
  EXPECT_EQ(added->NomPrenom(), QStringLiteral("Roy, Anne"));
  EXPECT_EQ(Page().FocusedField(), TChampEtape3::RespAll);
  Key(Qt::Key_Return);
  EXPECT_FALSE(removable(0));  // the principal row
  EXPECT_TRUE(removable(1));

  // "Principal": a principal box cannot be unticked; ticking another person
  // makes it the principal of the side.
  EXPECT_FALSE(model.flags(model.index(0, RM::colPrincipal)) & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(model.setData(model.index(0, RM::colPrincipal), Qt::Unchecked, Qt::CheckStateRole));
  EXPECT_TRUE(model.setData(model.index(1, RM::colPrincipal), Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(added->EstPrincipal());
  EXPECT_FALSE(model.GetRowResponsable(0)->EstPrincipal());
  EXPECT_FALSE(model.PrincipalCell(0));
  EXPECT_EQ(Page().ResponsablesModel(Cote::Partenaire).rowCount(), 1);  // the other side keeps its principal
  EXPECT_NE(Prj().Responsables().ResponsableExternePrincipal(), nullptr);

  FocusCell(grid, 0, RM::colNomPrenom);
  const QString name = model.GetRowResponsable(0)->NomPrenom();
  window->ActionUpdate();
  window->Actions().actResponsableSupprimer->trigger();  // No
  EXPECT_EQ(model.rowCount(), 2);
  FocusCell(grid, 0, RM::colNomPrenom);
  window->Actions().actResponsableSupprimer->trigger();  // Yes
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_EQ(model.GetRowResponsable(0), added);
  EXPECT_EQ(Boxes().last(), QStringLiteral("information: Supprimer le responsable « ") + name + QStringLiteral(" » ?"));
  EXPECT_TRUE(Prj().IsModified());
}

// At the size the window opens at, the two grids of people side by side
// show their columns whole, the partner's longer address too: neither
// scrolls.
TEST_F(Etape3, ThePeopleGridsShowTheirColumnsWholeAtTheOpeningSize) {
  Open();
  ASSERT_EQ(window->size(), QSize(1200, 725));
  for (const Cote side : {Cote::Participant, Cote::Partenaire}) {
    TKVGridView* grid = Page().ResponsablesGrid(side);
    SCOPED_TRACE(grid->objectName().toStdString());
    // The widths fitted to the rows, queued as they came in.
    QTest::qWait(0);
    EXPECT_LE(grid->horizontalHeader()->length(), grid->viewport()->width());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    EXPECT_TRUE(DescribeClippedTexts(*grid).isEmpty()) << QJsonDocument(DescribeClippedTexts(*grid)).toJson().toStdString();
  }
}

// The buildings grid as the keyboard edits it: the supplier list, digits
// only where they must be (typed or pasted), Delete that empties the
// supplier, the address column, the focused field.
TEST_F(Etape3, TheBuildingsGridFollowsTheKeyboard) {
  Open();
  TKVGridView* grid = Page().BatimentGrid();
  TARNBatimentAdmModel& model = Page().BatimentModel();
  TKVARNBatiment& site = Prj().Sites().Items(0);
  EXPECT_EQ(model.rowCount(), Prj().Sites().Count());
  EXPECT_TRUE(grid->isColumnHidden(BA::tvcBatInfoAdmAdresse));
  // The designed widths give way to the texts: a column with room to spare
  // gives it to one whose caption or text needs it, every one whole.
  EXPECT_TRUE(DescribeClippedTexts(*grid).isEmpty()) << QJsonDocument(DescribeClippedTexts(*grid)).toJson().toStdString();
  EXPECT_TRUE(grid->isColumnHidden(BA::tvcBatInfoAdmObjectSite));

  // A letter typed or pasted in the contract: dropped.
  FocusCell(grid, 0, BA::tvcBatInfoAdmKVNoContrat);
  EXPECT_EQ(Page().FocusedField(), TChampEtape3::BatNoContrat);
  Key(Qt::Key_F2);
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, QStringLiteral("3a1b2"));
  EXPECT_EQ(editor->text(), QStringLiteral("312"));
  QGuiApplication::clipboard()->setText(QStringLiteral("x45"));
  editor->paste();
  EXPECT_EQ(editor->text(), QStringLiteral("312"));
  EXPECT_EQ(site.KVNoContrat(), QStringLiteral("312"));  // posted at once
  EXPECT_TRUE(model.IsRed(0, BA::tvcBatInfoAdmKVNoContrat));

  // The supplier list; another supplier shows the address column.
  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_FALSE(grid->HasFocusWithin());
  FocusCell(grid, 0, BA::tvcBatInfoAdmFournisseurElectricite);
  EXPECT_EQ(Page().FocusedField(), TChampEtape3::BatNoFourn);
  Key(Qt::Key_F2);
  auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->currentText(), QStringLiteral("Velor-Maudin"));
  Key(Qt::Key_Down);
  EXPECT_EQ(site.FournisseurElectricite()->Nom(), combo->currentText());
  EXPECT_FALSE(site.FournisseurElectricite()->EstKV());
  EXPECT_EQ(site.KVNoContrat(), QString());
  EXPECT_FALSE(grid->isColumnHidden(BA::tvcBatInfoAdmAdresse));
  Key(Qt::Key_Return);
  Key(Qt::Key_Tab);
  EXPECT_EQ(Page().FocusedField(), TChampEtape3::BatNoCompte);
  Key(Qt::Key_F2);
  auto* account = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(account, nullptr);
  account->selectAll();
  QTest::keyClicks(account, QStringLiteral("AB-1234567890123456"));
  EXPECT_EQ(site.NoCompteFournElec(), QStringLiteral("AB-123456789012"));  // fifteen characters
  Key(Qt::Key_Tab);
  EXPECT_EQ(Page().FocusedField(), TChampEtape3::BatAdresse);
  TypeWhereFocused(QStringLiteral("1 rue du Moulin"));
  EXPECT_EQ(site.Adresse(), QStringLiteral("1 rue du Moulin"));
  // With the address, every caption and text whole, none cut at both ends.
  Key(Qt::Key_Return);
  QApplication::processEvents();
  const QJsonArray clipped = DescribeClippedTexts(*grid);
  EXPECT_TRUE(clipped.isEmpty()) << QJsonDocument(clipped).toJson().toStdString();

  // Delete on the supplier cell empties every number of the building.
  FocusCell(grid, 0, BA::tvcBatInfoAdmFournisseurElectricite);
  Key(Qt::Key_Delete);
  EXPECT_EQ(site.FournisseurElectricite(), nullptr);
  EXPECT_EQ(site.NoCompteFournElec(), QString());
  EXPECT_EQ(site.Adresse(), QString());
  EXPECT_EQ(model.DisplayText(0, BA::tvcBatInfoAdmFournisseurElectricite), QStringLiteral("<sélectionner>"));
  EXPECT_TRUE(grid->isColumnHidden(BA::tvcBatInfoAdmAdresse));
  EXPECT_TRUE(Prj().IsModified());
}

namespace {

// The cell is wholly in sight: neither the grid nor the page's scroll area
// hides any of it.
bool CellInSight(const TKVGridView& grid, const QModelIndex& cell) {
  return QRegion(grid.visualRect(cell)).subtracted(grid.viewport()->visibleRegion()).isEmpty();
}

}  // namespace

// Tab goes through a grid from cell to cell, over those that take no input
// (a building's name, the principal's own box), each in sight as it is
// reached, and out of it after the last one, to the next control;
// Shift+Tab the same backwards; an open editor's value is posted on the way.
TEST_F(Etape3, TabGoesThroughTheGridsAndOut) {
  Open();
  window->Actions().actResponsableAjouter->trigger();
  const struct {
    TKVGridView* grid;
    const char* before;
    const char* after;
    std::function<bool(int, int)> noInput;
  } grids[] = {
      {Page().ResponsablesGrid(Cote::Participant), "chkOrganismeExemptImpot", "edPartenaireNomEntreprise",
       [](int row, int column) { return row == 0 && column == RM::colPrincipal; }},
      {Page().BatimentGrid(), "chkProjetSoumisAnalyseEnergetique", nullptr,
       [](int, int column) { return column == BA::tvcBatInfoAdmNomBatiment; }},
  };
  for (const auto& g : grids) {
    SCOPED_TRACE(g.grid->objectName().toStdString());
    QAbstractItemModel& model = *g.grid->model();
    ASSERT_GE(model.rowCount(), 2);
    QList<QModelIndex> cells;
    for (int r = 0; r < model.rowCount(); ++r)
      for (int c = 0; c < model.columnCount(); ++c)
        if (!g.grid->isColumnHidden(c) && !g.noInput(r, c)) cells << model.index(r, c);
    window->findChild<QWidget*>(QString::fromLatin1(g.before))->setFocus(Qt::OtherFocusReason);
    QList<QModelIndex> forward;
    for (int i = 0; i < cells.size(); ++i) {
      Key(Qt::Key_Tab);
      ASSERT_TRUE(g.grid->hasFocus());
      forward << g.grid->currentIndex();
      EXPECT_TRUE(CellInSight(*g.grid, g.grid->currentIndex())) << i;
    }
    EXPECT_EQ(forward, cells);
    Key(Qt::Key_Tab);
    EXPECT_FALSE(g.grid->HasFocusWithin());
    if (g.after) {
      EXPECT_EQ(FocusName(), QString::fromLatin1(g.after));
    }
    Key(Qt::Key_Tab, Qt::ShiftModifier);
    QList<QModelIndex> backward;
    for (int i = 0; i < cells.size(); ++i) {
      ASSERT_TRUE(g.grid->hasFocus());
      backward.prepend(g.grid->currentIndex());
      Key(Qt::Key_Tab, Qt::ShiftModifier);
    }
    EXPECT_EQ(backward, cells);
    EXPECT_EQ(FocusName(), QString::fromLatin1(g.before));
  }

  // From an open editor in the last cell: the value posted, the grid left.
  TKVGridView* people = Page().ResponsablesGrid(Cote::Participant);
  TARNResponsablesModel& model = Page().ResponsablesModel(Cote::Participant);
  FocusCell(people, 1, RM::colCourriel);
  TypeWhereFocused(QStringLiteral("anne@exemple.ca"));
  ASSERT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), QStringLiteral("edPartenaireNomEntreprise"));
  EXPECT_EQ(model.GetRowResponsable(1)->Courriel(), QStringLiteral("anne@exemple.ca"));
  // Ctrl+Tab still leaves from any cell.
  FocusCell(people, 0, RM::colNomPrenom);
  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(FocusName(), QStringLiteral("edPartenaireNomEntreprise"));
}

// A letter typed on a supplier cell opens its list at the first supplier of
// that letter, as F2 opens it.
TEST_F(Etape3, TypingOnASupplierCellEditsIt) {
  Open();
  TKVGridView* grid = Page().BatimentGrid();
  TKVARNBatiment& site = Prj().Sites().Items(0);
  const QStringList suppliers = grid->model()->index(0, BA::tvcBatInfoAdmFournisseurElectricite).data(kChoicesRole).toStringList();
  ASSERT_GE(suppliers.size(), 2);
  const QString other = suppliers.last();
  FocusCell(grid, 0, BA::tvcBatInfoAdmFournisseurElectricite);
  TypeWhereFocused(other.left(1));
  auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
  ASSERT_NE(combo, nullptr);
  EXPECT_TRUE(combo->currentText().startsWith(other.left(1), Qt::CaseInsensitive)) << combo->currentText().toStdString();
  ASSERT_NE(site.FournisseurElectricite(), nullptr);
  EXPECT_EQ(site.FournisseurElectricite()->Nom(), combo->currentText());
}

// Alt+Down and F4 open a supplier cell's list, as they open any list; the
// grid's next row stays where it is.
TEST_F(Etape3, AltDownAndF4OpenTheSupplierList) {
  Open();
  TKVGridView* grid = Page().BatimentGrid();
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{Qt::Key_Down, Qt::AltModifier}, {Qt::Key_F4, Qt::NoModifier}};
  for (const auto& k : keys) {
    SCOPED_TRACE(QKeySequence(k.key | k.modifiers).toString().toStdString());
    FocusCell(grid, 0, BA::tvcBatInfoAdmFournisseurElectricite);
    Key(k.key, k.modifiers);
    // The cell's editor, its list open (which has the keyboard now).
    auto* combo = grid->viewport()->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    QTRY_VERIFY(combo->view()->isVisible());
    EXPECT_EQ(grid->currentIndex().row(), 0);
    combo->hidePopup();
    Key(Qt::Key_Escape);
    EXPECT_TRUE(grid->hasFocus());
  }
}

// A cell that takes no input is no Tab stop, and a key typed into it says
// why at the cell: nothing typed is lost without a word.
TEST_F(Etape3, ACellThatTakesNoInputSaysWhy) {
  Open();
  TKVGridView* grid = Page().BatimentGrid();
  TARNBatimentAdmModel& model = Page().BatimentModel();
  TKVARNBatiment& site = Prj().Sites().Items(0);
  // Without a supplier, the account number is not required.
  FocusCell(grid, 0, BA::tvcBatInfoAdmFournisseurElectricite);
  Key(Qt::Key_Delete);
  ASSERT_EQ(site.FournisseurElectricite(), nullptr);
  ASSERT_TRUE(model.IsReadOnly(0, BA::tvcBatInfoAdmNoCompteFournElec));
  Key(Qt::Key_Tab);
  EXPECT_TRUE(TKVGridView::TakesInput(grid->currentIndex()));
  EXPECT_NE(grid->currentIndex().column(), BA::tvcBatInfoAdmNoCompteFournElec);

  const struct {
    int column;
    const char* why;
  } cells[] = {
      {BA::tvcBatInfoAdmNoCompteFournElec, "N° de compte : non requis"},
      {BA::tvcBatInfoAdmNomBatiment, "Nom du bâtiment : modifiable à l’étape 1"},
  };
  for (const auto& c : cells) {
    SCOPED_TRACE(c.why);
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    FocusCell(grid, 0, c.column);
    const QString before = model.DisplayText(0, c.column);
    TypeWhereFocused(QStringLiteral("5"));
    EXPECT_TRUE(grid->hasFocus());  // no editor
    EXPECT_EQ(grid->currentIndex(), model.index(0, c.column));  // no search for a row that starts with 5
    EXPECT_EQ(model.DisplayText(0, c.column), before);
    QTRY_VERIFY(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString::fromUtf8(c.why));
  }
  QToolTip::hideText();
}

// Removing a building drops the rows first, then the grid shows the others.
TEST_F(Etape3, ABuildingRemovedLeavesNoRowBehind) {
  Open(QStringLiteral("yes\n"));
  window->Actions().actEtape1->trigger();
  const int count = Prj().Sites().Count();
  window->ActionUpdate();
  window->Actions().actBatimentSupprimer->trigger();
  EXPECT_EQ(Page().BatimentModel().rowCount(), count - 1);
  for (int i = 0; i < count - 1; ++i) EXPECT_EQ(Page().BatimentModel().GetRowBatiment(i), &Prj().Sites().Items(i));
}

// The support total in the task-help area takes the look of the threshold.
TEST_F(Etape3, TheTaskHelpAreaShowsTheSupport) {
  Open();
  auto* montant = window->findChild<QLabel*>(QStringLiteral("lliMontantAppui"));
  ASSERT_NE(montant, nullptr);
  EXPECT_EQ(montant->text(), MontantTexte(Prj().GetAppuiTotal()));
  EXPECT_EQ(montant->property("kvLook").toString(), QStringLiteral("llfStandardBig"));
  montant->ensurePolished();
  EXPECT_EQ(montant->font().pixelSize(), 19);
  EXPECT_EQ(montant->font().family(), QApplication::font().family());
  EXPECT_EQ(window->findChild<QGroupBox*>(QStringLiteral("lgRemunerationIncitative"))->title(),
            QStringLiteral(" Rémunération incitative estimée"));
  for (const char* group : {"lgMontantCalcule", "lgInformationEtape", "lgAideContextuelle"})
    EXPECT_NE(window->findChild<QGroupBox*>(QString::fromLatin1(group)), nullptr) << group;
}

// The submission with a confirmation double: each way out of the command.
TEST_F(Etape3, TheSubmissionSavesConfirmsAndReopens) {
  struct Case {
    const char* label;
    const char* answers;
    bool modify;
    bool confirmed;
    int step;
    int confirmations;
    bool reopened;
    bool withoutFileName = false;  // the save asks for a name, and is cancelled
  };
  const Case cases[] = {
      {"modified, No", "no\n", true, true, 3, 0, false},
      {"modified, Yes, the save cancelled", "yes\n", true, true, 3, 0, false, true},
      {"not modified, confirmation false", "", false, false, 3, 1, false},
      {"modified, Yes, confirmed, on step 3", "yes\n", true, true, 3, 1, true},
      {"confirmed, from step 1", "", false, true, 1, 1, true},
      {"confirmed, from step 2", "", false, true, 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    int confirmations = 0;
    TARNMainServices services;
    services.ConfirmationRealisation = [&](TKVARNProject& prj, const std::function<void()>&) {
      ++confirmations;
      EXPECT_FALSE(prj.IsModified());
      prj.SetTitre(QStringLiteral("Changé pendant la confirmation"));
      prj.DataChanged();
      return c.confirmed;
    };
    Open(QString::fromLatin1(c.answers), services, DropUnnamedPeople);
    if (c.modify) Type(Page().TitreEdit(), QStringLiteral(" modifie"));
    if (c.withoutFileName) Prj().SetFilename({});
    if (c.step == 1) window->Actions().actEtape1->trigger();
    if (c.step == 2) window->Actions().actEtape2->trigger();
    window->ActionUpdate();
    ASSERT_TRUE(window->Actions().actEtapeEnvoi->isEnabled());
    window->Actions().actEtapeEnvoi->trigger();
    EXPECT_EQ(confirmations, c.confirmations);
    // What the confirmation changed stays only in a project not read again.
    EXPECT_EQ(window->Project()->Titre() == QStringLiteral("Changé pendant la confirmation"),
              c.confirmations == 1 && !c.reopened);
    EXPECT_EQ(window->CurrentStep(), c.step);
    if (c.reopened) {
      EXPECT_FALSE(window->Project()->IsModified());
      EXPECT_EQ(window->Project()->Titre(), c.modify ? QStringLiteral("Projet d’exemple modifie") : QStringLiteral("Projet d’exemple"));
      EXPECT_EQ(window->Project()->Filename(), file);
      EXPECT_TRUE((c.step == 1 ? window->Actions().actEtape1 : c.step == 2 ? window->Actions().actEtape2
                                                                           : window->Actions().actEtape3)->isChecked());
    }
    if (c.answers[0]) {
      EXPECT_EQ(Boxes().first(), QStringLiteral("information: La transmission de votre projet nécessite une sauvegarde "
                                                "de votre fichier projet.\nSouhaitez-vous poursuivre?"));
    }
    TearDown();
  }
}

// The final export reads the project again in place, making its buildings
// and people anew: the pages let the old ones go before it, so that the
// idle pass and the repaints while the notice is open find none, and show
// the project again after, whether the submission was prepared or not.
TEST_F(Etape3, TheFinalExportLeavesThePagesOnNoFreedObject) {
  for (const bool prepared : {true, false}) {
    SCOPED_TRACE(prepared ? "prepared" : "not prepared");
    QTemporaryDir exports;
    TARNMainServices services;
    services.ConfirmationRealisation = [&](TKVARNProject& prj, const std::function<void()>& avantRechargement) {
      avantRechargement();
      EXPECT_EQ(Page().Project(), nullptr);
      EXPECT_EQ(Page().FocusedBatiment(), nullptr);
      EXPECT_EQ(Page().FocusedParticipant(), nullptr);
      EXPECT_TRUE(prj.ExportFinal(exports.filePath(QStringLiteral("copie.kvarn"))));
      window->IdlePass().RunNow();
      window->repaint();
      return prepared;
    };
    Open({}, services, DropUnnamedPeople);
    TKVGridView* people = Page().ResponsablesGrid(Cote::Participant);
    ASSERT_GT(Page().ResponsablesModel(Cote::Participant).rowCount(), 0);
    people->setFocus();
    people->setCurrentIndex(Page().ResponsablesModel(Cote::Participant).index(0, 0));
    ASSERT_NE(Page().FocusedParticipant(), nullptr);
    window->Actions().actEtapeEnvoi->trigger();
    EXPECT_EQ(Page().Project(), window->Project());
    EXPECT_EQ(Page().ResponsablesModel(Cote::Participant).rowCount(),
              window->Project()->Responsables().Count() - Page().ResponsablesModel(Cote::Partenaire).rowCount());
    EXPECT_EQ(window->CurrentStep(), 3);
    TearDown();
  }
}

TEST_F(Etape3, TheSubmissionOfAnInvalidProjectIsRefused) {
  int confirmations = 0;
  TARNMainServices services;
  services.ConfirmationRealisation = [&](TKVARNProject&, const std::function<void()>&) { return ++confirmations > 0; };
  Open({}, services, [](TKVARNProject& prj) {
    DropUnnamedPeople(prj);
    prj.SetParticipantNomEntreprise({});
  });
  // The ribbon button is disabled then; the command refuses by itself.
  window->Actions().actEtapeEnvoi->setEnabled(true);
  window->Actions().actEtapeEnvoi->trigger();
  EXPECT_EQ(confirmations, 0);
  EXPECT_EQ(Boxes(), QStringList{QStringLiteral("error: La transmission de la demande à Velor-Maudin n’est pas accessible.")});
}

// Tab follows the layout; Ctrl+Tab leaves a grid; the captions' mnemonics,
// the sides' shared ones going from one side to the other.
TEST_F(Etape3, TheKeyboardFollowsTheLayout) {
  Open();
  // F6 reaches the bars of the people responsible.
  window->ActionUpdate();
  Page().TitreEdit()->setFocus();
  QStringList areas;
  for (int i = 0; i < 8; ++i) {
    Key(Qt::Key_F6);
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
      if (w->objectName().startsWith(QLatin1String("bmbar"))) areas << w->objectName();
  }
  EXPECT_TRUE(areas.contains(QStringLiteral("bmbarResponsable"))) << areas.join(u' ').toStdString();
  EXPECT_TRUE(areas.contains(QStringLiteral("bmbarPartenaireResponsable"))) << areas.join(u' ').toStdString();
  Page().TitreEdit()->setFocus();
  QStringList path{FocusName()};
  for (int i = 0; i < 20; ++i) {
    QWidget* w = QApplication::focusWidget();
    if (qobject_cast<TKVGridView*>(w))
      Key(Qt::Key_Tab, Qt::ControlModifier);
    else
      Key(Qt::Key_Tab);
    path << FocusName();
    if (FocusName() == QStringLiteral("tvBatimentInfoAdm")) break;
  }
  EXPECT_EQ(path, (QStringList{"edProjetTitre", "chkPrjParParticipant", "chkPrjParPartenaire", "chkPrjParAgregateur",
                               "deProjetDebutTravaux", "deProjetFinTravaux", "edParticipantNomEntreprise",
                               "lcboIdentificationParticipant", "edParticipantNoIdentification",
                               "chkOrganismeExemptImpot", "tvProjetResponsable", "edPartenaireNomEntreprise",
                               "lcboIdentificationPartenaire", "edPartenaireNoIdentification",
                               "chkPartenaireOrganismeExemptImpot", "tvProjetPartenaireResponsable",
                               "chkProjetSoumisAnalyseEnergetique", "tvBatimentInfoAdm"}));

  const struct {
    Qt::Key key;
    const char* focus;
  } mnemonics[] = {
      {Qt::Key_T, "edProjetTitre"},
      {Qt::Key_P, "chkPrjParPartenaire"},  // the box ticked
      {Qt::Key_D, "deProjetDebutTravaux"},
      {Qt::Key_V, "deProjetFinTravaux"},
      {Qt::Key_M, "edParticipantNomEntreprise"},
      {Qt::Key_M, "edPartenaireNomEntreprise"},
      {Qt::Key_M, "edParticipantNomEntreprise"},
      {Qt::Key_N, "edParticipantNoIdentification"},
      {Qt::Key_R, "tvProjetResponsable"},
      {Qt::Key_B, "tvBatimentInfoAdm"},
  };
  for (const auto& m : mnemonics) {
    Key(m.key, Qt::AltModifier);
    EXPECT_EQ(FocusName(), QString::fromLatin1(m.focus)) << char(m.key);
  }
  // The agregator box by its own mnemonic, Space leaves it ticked.
  Key(Qt::Key_G, Qt::AltModifier);
  // A box clicks itself a moment after its mnemonic.
  EXPECT_TRUE(QTest::qWaitFor([&] { return Page().OptionBox(3)->isChecked(); }, 5000));
  EXPECT_EQ(Prj().OptionParticipation()->DBID(), 3);
  Key(Qt::Key_Space);
  EXPECT_TRUE(Page().OptionBox(3)->isChecked());
  // The partner's side is out of reach while its group is disabled.
  Key(Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(FocusName(), QStringLiteral("edParticipantNomEntreprise"));
  Key(Qt::Key_M, Qt::AltModifier);
  EXPECT_EQ(FocusName(), QStringLiteral("edParticipantNomEntreprise"));
  // Alt+Down opens a lookup.
  Page().IdentificationLookup(Cote::Participant)->setFocus();
  Key(Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(Page().IdentificationLookup(Cote::Participant)->view()->isVisible());
  Key(Qt::Key_Escape);
}

}  // namespace
