// The submission's notices and the greenhouse-gas and reference-number
// dialogs, offscreen, with a desktop that records what it is asked to open.
#include "ARNDlgNoReferenceAnalyseEnergetique.h"
#include "ARNMessageErreurOutlook.h"
#include "ARNMessageGES.h"
#include "ARNMessagePartExterne.h"
#include "ARNUiApplication.h"
#include "KVDesktop.h"
#include "ModalDriver.h"
#include "ScreenSupport.h"
#include "VeskSettings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Kvarn;
using Kvarn::Testing::WithModal;
using Kvarn::Platform::TKVDesktopRecorder;

namespace {

template <typename T>
T* Child(QWidget* w, const char* name) {
  T* child = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Sends real mouse events to the middle of the button, so a disabled button ignores them as it
// would a user's click. When the button is missing, Child has already recorded the failure and
// nothing is clicked.
void Click(QWidget* w, const char* name) {
  if (auto* button = Child<QPushButton>(w, name)) QTest::mouseClick(button, Qt::LeftButton);
}

// Swaps in a recording desktop for each test, so that opening a folder or a page leaves an entry
// in Calls() and starts no program.
class Notices : public ::testing::Test {
protected:
  void SetUp() override { m_previous = Kvarn::Platform::SetDesktop(m_desktop); }
  void TearDown() override {
    Kvarn::Platform::SetDesktop(m_previous);
    // The greenhouse-gas test installs a source that captures one of its local variables by
    // reference. Dropping the source here keeps later tests from calling it once that variable is
    // gone.
    Kvarn::Framework::TVeskSettings::SetSource({});
  }

  std::shared_ptr<TKVDesktopRecorder> m_desktop = std::make_shared<TKVDesktopRecorder>();
  std::shared_ptr<Kvarn::Platform::IKVDesktop> m_previous;
};

}  // namespace

TEST_F(Notices, WarningsAreNumberedInTheOrderShownAndEachShownBoxMustBeTicked) {
  struct Case {
    bool partenaire;
    int height;
    const char* piecesTitle;
  };
  // With a partner, both warnings appear, the second one is numbered #2 and the window is 565
  // high. Without one, the partner panel is hidden, the remaining warning becomes #1 and the
  // height falls to 435.
  for (const Case& c : {Case{true, 565, "Avertissement #2"}, Case{false, 435, "Avertissement #1"}}) {
    TfrmMessagePartExterne notice;
    EXPECT_FALSE(notice.IsBuilt());
    // Both flags are set while the window is not yet built, as the check above confirms, and the
    // first showing lays itself out from them.
    notice.FPartenaire = c.partenaire;
    notice.FAgricole = !c.partenaire;
    const bool accepted = WithModal(
        [&](QWidget* w) {
          EXPECT_EQ(w, &notice);
          EXPECT_EQ(w->windowTitle(), QStringLiteral("Avertissement"));
          EXPECT_EQ(w->size(), QSize(790, c.height));
          EXPECT_EQ(Child<QWidget>(w, "pnlPartenaire")->isVisible(), c.partenaire);
          if (c.partenaire) {
            EXPECT_EQ(Child<QGroupBox>(w, "lgPartenaire")->title(), QStringLiteral("Avertissement #1"));
          }
          EXPECT_EQ(Child<QGroupBox>(w, "lgPieces")->title(), QString::fromLatin1(c.piecesTitle));
          auto* poursuivre = Child<QPushButton>(w, "btnPoursuivre");
          EXPECT_FALSE(poursuivre->isEnabled());
          // A click on a disabled button closes nothing.
          QTest::mouseClick(poursuivre, Qt::LeftButton);
          EXPECT_TRUE(w->isVisible());
          if (c.partenaire) {
            Child<QCheckBox>(w, "chkPartenaire")->setChecked(true);
            EXPECT_FALSE(poursuivre->isEnabled()) << "one box of two";
          }
          // Completes the pair when the partner box is shown. Otherwise this box alone is enough,
          // and the hidden partner box, still unticked, must not hold the button back.
          Child<QCheckBox>(w, "chkPieces")->setChecked(true);
          EXPECT_TRUE(poursuivre->isEnabled());
          QTest::mouseClick(poursuivre, Qt::LeftButton);
        },
        [&] { return notice.Confimer(); }, c.partenaire ? QStringLiteral("avertissements-partenaire")
                                                        : QStringLiteral("avertissements"));
    EXPECT_TRUE(accepted);

    // The next showing starts unticked, and "Annuler" stops the submission.
    const bool again = WithModal(
        [&](QWidget* w) {
          EXPECT_FALSE(Child<QCheckBox>(w, "chkPartenaire")->isChecked());
          EXPECT_FALSE(Child<QCheckBox>(w, "chkPieces")->isChecked());
          EXPECT_FALSE(notice.actPoursuivre()->isEnabled());
          Click(w, "btnAnnuler");
        },
        [&] { return notice.Confimer(); });
    EXPECT_FALSE(again);
  }
}

// On the screen with the smallest free area, each notice opens within it,
// every text whole and the buttons that end it in view: what the area does
// not hold scrolls.
TEST_F(Notices, EachNoticeFitsTheSmallestScreenWithItsButtonsInView) {
  TKVUiApplication ui;
  QScreen* zoom = Kvarn::Testing::ScreenNamed("zoom");
  ASSERT_NE(zoom, nullptr);
  // The main window the notices are centred on.
  QWidget owner;
  owner.resize(600, 400);
  Kvarn::Testing::PlaceOn(owner, *zoom);
  owner.show();
  ASSERT_EQ(owner.screen(), zoom);

  TfrmMessagePartExterne warnings;
  // Asks for both warnings, the taller of the two layouts, which is the harder one to fit on this
  // screen.
  warnings.FPartenaire = true;
  TfrmMessageGES ges;
  TfrmMessageErreurOutlook folder;
  TfrmNoReferenceAnayslyseEnergetique references;
  // Puts four different ways of showing a notice behind one signature. Their results are dropped,
  // because only the layout matters here.
  const struct {
    const char* name;
    std::function<void()> show;
  } notices[] = {
      {"avertissements", [&] { warnings.Confimer(); }},
      {"ges", [&] { ges.exec(); }},
      {"dossier", [&] { folder.Afficher(QDir::tempPath()); }},
      {"references", [&] { references.Afficher(nullptr); }},
  };
  for (const auto& n : notices) {
    SCOPED_TRACE(n.name);
    // None of the notices receives the owner as its parent, so the owner is made the active window
    // again before each showing, and the test waits until that has taken effect.
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));
    WithModal(
        [&](QWidget* w) {
          EXPECT_EQ(w->screen(), zoom);
          EXPECT_EQ(Kvarn::Testing::CutOf(*w), std::string());
          // Ends any of the four dialogs in the same way, without depending on which buttons it
          // has.
          static_cast<QDialog*>(w)->reject();
        },
        n.show, QStringLiteral("zoom-") + QString::fromLatin1(n.name));
  }
}

TEST_F(Notices, TheFolderNoticeOpensItsFolderAndStaysOpen) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // Accents, spaces and parentheses in the name check that the path survives its conversion to a
  // file URL.
  const QString folder = root.filePath(QStringLiteral("Projet(À transmettre à Velor-Maudin)"));
  ASSERT_TRUE(QDir().mkpath(folder));
  TfrmMessageErreurOutlook notice;
  WithModal(
      [&](QWidget* w) {
        EXPECT_EQ(w->size(), QSize(645, 331));
        EXPECT_TRUE(w->windowTitle().isEmpty());
        // The title bar offers no close button, so the notice is ended below with "Fermer".
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        Click(w, "btnOuvrirDossier");
        EXPECT_TRUE(w->isVisible());
        ASSERT_EQ(m_desktop->Calls().size(), 1u);
        EXPECT_EQ(m_desktop->Calls()[0].url, QUrl::fromLocalFile(folder));

        // Removed meanwhile: nothing opens and nothing is shown.
        QDir(folder).removeRecursively();
        Click(w, "btnOuvrirDossier");
        // Still one call, the one made before the folder was removed: the notice checks the folder
        // at each click, not just when it opens.
        EXPECT_EQ(m_desktop->Calls().size(), 1u);
        // Were a message box open on top, it would be the active modal window instead of the
        // notice.
        EXPECT_EQ(QApplication::activeModalWidget(), w);
        Click(w, "btnFermer");
      },
      [&] { notice.Afficher(folder); }, QStringLiteral("erreur-courriel"));
  EXPECT_FALSE(notice.isVisible());
  EXPECT_EQ(notice.result(), QDialog::Accepted);
}

TEST_F(Notices, TheGreenhouseGasPageOpensOnlyOverHttps) {
  const QString page = QStringLiteral("https://tremvalis.example/calcul-ges?volet=1&langue=fr");
  QString configured = page;
  // The source reads `configured` at each call, so assigning the variable later changes the
  // setting without installing another source. Other names get no value from it.
  Kvarn::Framework::TVeskSettings::SetSource([&](const QString& name) -> std::optional<QString> {
    if (name == QLatin1String("GesCalculatorUrl")) return configured;
    return std::nullopt;
  });
  TfrmMessageGES notice;
  const int result = WithModal(
      [&](QWidget* w) {
        EXPECT_EQ(w->size(), QSize(680, 178));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Gaz à effet de serre (GES)"));
        auto* lien = Child<QLabel>(w, "lblLien");
        // The address contains "&", which must be written "&amp;" inside the href, hence the
        // comparison with the escaped form.
        EXPECT_TRUE(lien->text().contains(QStringLiteral("<a href=\"%1\">").arg(page.toHtmlEscaped()))) << lien->text().toStdString();
        // Emits the label's signal directly, as a click on a link would. Of the three addresses
        // only the https one may reach the desktop; the http and file ones are dropped and the
        // notice stays open.
        emit lien->linkActivated(page);
        emit lien->linkActivated(QStringLiteral("http://tremvalis.example/calcul-ges"));
        emit lien->linkActivated(QStringLiteral("file:///etc/passwd"));
        EXPECT_TRUE(w->isVisible());
        Click(w, "btnAllerSite");
      },
      [&] { return notice.exec(); }, QStringLiteral("ges"));
  EXPECT_EQ(result, QDialog::Accepted);
  // Two calls in all: one from the accepted link and one from the button, which also closes the
  // notice as accepted.
  ASSERT_EQ(m_desktop->Calls().size(), 2u);
  EXPECT_EQ(m_desktop->Calls()[0].url, QUrl(page));
  EXPECT_EQ(m_desktop->Calls()[1].url, QUrl(page));

  // A page that is not https: shown as text, never opened.
  m_desktop->Clear();
  configured = QStringLiteral("http://tremvalis.example/calcul-ges");
  // A second notice is built after the setting changed, so that its text is made from the http
  // address.
  TfrmMessageGES plain;
  WithModal(
      [&](QWidget* w) {
        EXPECT_FALSE(Child<QLabel>(w, "lblLien")->text().contains(QLatin1String("<a ")));
        Click(w, "btnAllerSite");
      },
      [&] { return plain.exec(); });
  EXPECT_TRUE(m_desktop->Calls().empty());
  // The setting is still returned as configured: the refusal takes place when the notice shows or
  // opens the address, not when the setting is read.
  EXPECT_EQ(GesCalculatorUrl(), configured);
}

TEST_F(Notices, TheGreenhouseGasPageHasAReservedDefault) {
  // Runs with no settings source installed, so the function returns its built-in address. The
  // ".example" ending is reserved for documentation and cannot belong to a real site.
  EXPECT_EQ(QUrl(GesCalculatorUrl()).scheme(), QStringLiteral("https"));
  EXPECT_TRUE(QUrl(GesCalculatorUrl()).host().endsWith(QLatin1String(".example")));
}

TEST_F(Notices, TheReferenceListTakesNoEntry) {
  TfrmNoReferenceAnayslyseEnergetique dialog;
  const bool ok = WithModal(
      [&](QWidget* w) {
        EXPECT_EQ(w->size(), QSize(278, 232));
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Numéros de référence"));
        auto* grille = Child<QTableWidget>(w, "grdReferences");
        EXPECT_EQ(grille->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(grille->horizontalHeaderItem(0)->text(), QStringLiteral("Numéro de référence"));
        // Both buttons can be pressed, yet neither adds a row: the count stays at zero.
        Click(w, "btnAjouter");
        Click(w, "btnSupprimer");
        EXPECT_EQ(grille->rowCount(), 0);
        // Even a row put there opens no editor, by keyboard or mouse.
        grille->setRowCount(1);
        // F2 and typed characters act on the current cell, so without this step the keyboard
        // checks would pass without testing anything.
        grille->setCurrentCell(0, 0);
        grille->setFocus();
        QTest::keyClick(grille, Qt::Key_F2);
        QTest::keyClicks(grille, QStringLiteral("GOLU-12345"));
        const QRect cellule = grille->visualRect(grille->model()->index(0, 0));
        // visualRect is expressed in the viewport's coordinates, and the viewport is the widget
        // that receives the table's mouse events, so the double click is sent there and not to the
        // table.
        QTest::mouseDClick(grille->viewport(), Qt::LeftButton, {}, cellule.center());
        EXPECT_EQ(grille->findChild<QLineEdit*>(), nullptr);
        // setRowCount creates no items, so a null item means that none of the typed characters was
        // stored.
        EXPECT_EQ(grille->item(0, 0), nullptr);
        grille->setRowCount(0);
        EXPECT_TRUE(w->isVisible());
        Click(w, "btnOk");
      },
      [&] { return dialog.Afficher(nullptr); }, QStringLiteral("numeros-reference"));
  EXPECT_TRUE(ok);
  // The same dialog is shown a second time, and "Annuler" must give false after an earlier showing
  // that gave true.
  EXPECT_FALSE(WithModal([&](QWidget* w) { Click(w, "btnAnnuler"); }, [&] { return dialog.Afficher(nullptr); }));
  EXPECT_TRUE(m_desktop->Calls().empty());
}

TEST(ReferenceMask, TakesGoluAndFiveDigitsOnly) {
  QTableWidget grille(1, 1);
  TKVMasqueReferenceDelegate delegate;
  // The table is the editor's parent, but the unique_ptr destroys the editor first because it is
  // declared later, and Qt then removes it from the table's children.
  std::unique_ptr<QWidget> editeur(delegate.createEditor(&grille, {}, grille.model()->index(0, 0)));
  auto* ligne = qobject_cast<QLineEdit*>(editeur.get());
  ASSERT_NE(ligne, nullptr);
  const struct {
    const char* text;
    // Intermediate means that more typing can still complete the text, as with "GOLU-123", so it
    // must not be refused. A sixth digit, lower-case letters or another prefix can no longer lead
    // to a valid reference and are Invalid.
    QValidator::State state;
  } cases[] = {{"GOLU-12345", QValidator::Acceptable},
               {"GOLU-123", QValidator::Intermediate},
               {"GOLU-123456", QValidator::Invalid},
               {"golu-12345", QValidator::Invalid},
               {"ABCD-12345", QValidator::Invalid}};
  for (const auto& c : cases) {
    // validate takes its text and position by non-const reference, so each case works on its own
    // copies.
    QString text = QString::fromLatin1(c.text);
    int position = 0;
    EXPECT_EQ(ligne->validator()->validate(text, position), c.state) << c.text;
  }
}
