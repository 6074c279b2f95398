#pragma once

// The measure wizard: a modal form created once at start-up and shown again
// for every measure. Its ten pages follow one another by index, each with a
// flag of our own that says whether it takes part; the wizard moves by
// activating a page directly. Each page is a class of its own (the building
// page, the catalogue, the product-lookup pages, the inputs, the summary);
// the form holds them with the header, the navigation and the commit of the
// measure to its buildings, and owns the product lookups in progress.
//
// The widgets are made the first time the form is needed, not at start-up.
// Every handler runs guarded (ARNGuard.h).

#include "ARNModeleWiz.h"
#include "ARNUiApplication.h"
#include "ARNWebRequest.h"

#include <QAbstractButton>
#include <QPushButton>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNFamilleMesureInfo;
class TKVARNMesureImplantee;
class TKVARNMesureInfo;
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Web {
struct TKVHTTPEchec;
}  // namespace Kvarn::Web

namespace Kvarn::inline Ui {

class TKVARNDLCModeleWiz;
class TKVARNESModeleWiz;
class TARNBatimentPage;
class TARNCataloguePage;
class TARNDLCDatePage;
class TARNDLCDetailPage;
class TARNDLCErreurPage;
class TARNDLCModelePage;
class TARNESErreurPage;
class TARNESModelePage;
class TARNSaisieMesurePage;
class TARNSommairePage;
struct TARNCatalogueItem;

class TfrmAjoutMesure final : public TKVFormShell {
  Q_OBJECT

public:
  /// The pages of pcWiz, by index.
  enum Page : int {
    tsSelBatiment = 0,
    tsSelMesure,
    tsDLCWizard1Modele,
    tsDLCWizard1Date,
    tsDLCWizard2Erreur,
    tsDLCWizard2Detail,
    tsESWizardModele,
    tsESWizardErr,
    tsEditMesureStd,
    tsSommaire,
    kPageCount
  };
  static constexpr int kWidth = 713;
  static constexpr int kHeight = 704;
  static constexpr int kHelpContext = 10358;

  TfrmAjoutMesure();
  ~TfrmAjoutMesure() override;

  /// Adds a measure to `project` (which holds at least one building): the
  /// new measure, added to the first chosen building, or null when the user
  /// cancelled or the project has no building. `Multiple` is written only
  /// when a measure comes back: true when copies went to further buildings.
  TKVARNMesureImplantee* Afficher(TKVARNProject& project, bool& Multiple);
  /// Edits `measure` of `building` on the input page alone: true when the
  /// user closed with "Terminer", the inputs then written back and the
  /// savings computed again; false otherwise, the measure as it was but for
  /// a lighting-code check run meanwhile.
  bool Modifier(TKVARNProject& project, TKVARNBatiment& building, TKVARNMesureImplantee& measure);

  // Pages.
  int ActivePage() const;
  QWidget* PageWidget(int page) const;
  bool TabVisible(int page) const { return m_tabVisible[static_cast<size_t>(page)]; }
  void SetTabVisible(int page, bool visible) { m_tabVisible[static_cast<size_t>(page)] = visible; }
  /// The first (last) page after (before) the active one whose flag is
  /// set; -1 when none.
  int NextVisiblePage() const;
  int PreviousVisiblePage() const;
  /// Activates `page`, doing the work of leaving the active one first.
  void ActivatePage(int page);
  /// The caption of a page as designed.
  static QString PageCaption(int page);

  QString HeaderText() const;
  QAction* ActComplet() const { return actComplet; }
  QAction* ActMoveNext() const { return actMoveNext; }
  QAction* ActMovePrevious() const { return actMovePrevious; }
  /// Runs the action updates now (they run on every idle pass too).
  void UpdateActions();

  // The pages.
  TARNBatimentPage* BatimentPage() const { return m_batiment; }
  TARNCataloguePage* CataloguePage() const { return m_catalogue; }
  TARNSaisieMesurePage* SaisiePage() const { return m_saisie; }
  TARNSommairePage* SommairePage() const { return m_sommaire; }
  /// The buildings that will receive the measure, first one first.
  const std::vector<TKVARNBatiment*>& LstSiteAAppliquer() const { return FLstSiteAAppliquer; }

  /// The header of the catalogue and the lookup pages: the family shown.
  QString GetCategoryTitle() const;
  /// The family the catalogue shows; null at its top level.
  TKVARNFamilleMesureInfo* CurrentCategory() const;
  QLabel* MultiBuildingLabel() const { return lblMessageMultiBatiment; }
  /// The measure being built or edited; null when none.
  TKVARNMesureImplantee* MesureImplantee() const {
    return FxMesImplantation ? FxMesImplantation.get() : m_mesureModifiee;
  }
  QLabel* MeasureNameLabel() const;

  /// Runs one web request of the wizard: no timer or idle pass of the
  /// wizard runs meanwhile (TKVWebRequestRunner says the rest).
  TKVWebRequestRunner::TResult RunWebRequest(const std::function<void()>& request);

  // The product lookups' way to the input page.
  /// The lookups whose results the next measure created receives; either
  /// may be null. The wizard owns them until they are replaced or reset.
  void SetLookups(std::unique_ptr<IDLCModeleWiz> dlc, std::unique_ptr<IESModeleWiz> es);
  IDLCModeleWiz* DLCWiz() const { return FDLCWiz.get(); }
  IESModeleWiz* ESWiz() const { return FESWiz.get(); }
  /// `mesure` becomes the wizard's catalogue measure, the measure is created
  /// with what the lookups found, and the input page opens.
  void OpenInputPage(const TKVARNMesureInfo* mesure);

  // The product-lookup pages.
  TARNDLCModelePage* DLCModelePage() const { return m_dlcModele; }
  TARNDLCDatePage* DLCDatePage() const { return m_dlcDate; }
  TARNDLCErreurPage* DLCErreurPage() const { return m_dlcErreur; }
  TARNDLCDetailPage* DLCDetailPage() const { return m_dlcDetail; }
  TARNESModelePage* ESModelePage() const { return m_esModele; }
  TARNESErreurPage* ESErreurPage() const { return m_esErreur; }
  /// The lookups of the pages in progress (DLCWiz, ESWiz); null when none,
  /// or when the lookup is not one of the pages'.
  TKVARNDLCModeleWiz* DLCLookup() const;
  TKVARNESModeleWiz* ESLookup() const;

  /// The window message of the mouse's back and forward buttons: its
  /// command word (1 back, 2 forward in its low byte).
  void AppCommand(int command);
  /// The page help: the topic of the active page.
  void btnHelpClick();

  /// Closing without "Terminer" (Escape, the close button): closes only when
  /// the user confirms "Annuler l’ajout de la mesure ?".
  void reject() override;

  // Handlers that no control is wired to.
  void cxButton5Click();
  void optFiltreReset1Click();
  void rbSaisiAutreClick() {}
  void tsEditMesureAutreShow();

protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  /// Over the middle of the main window, when it is shown.
  void CentreOnMainWindow();
  void EnsureBuilt();
  QWidget* BuildEditPage();
  void ConfigureInputs();
  void FillSommaire();
  void StoreInputs();

  void PrepareNewPage(int oldPage, int newPage);
  void InitMeasureChoice();
  void ReInitChoix();
  void optfiltreMesure();
  /// The catalogue's buttons made again, under the header of the family
  /// shown (unless the building page shows).
  void BuildMeasureButtons();
  void FocusPageEntry();
  void OnListclick(const TARNCatalogueItem& item);
  void SelectCatalogueItem(const TARNCatalogueItem& item);
  void ContinueWithoutLookup();
  void CreateMesureImplantee();
  void ResetLookups();
  /// The catalogue is built again 1 ms later.
  void ArmTimer();
  void Timer1Timer();

  // The product-lookup roads (ARNAjoutMesureProduits.cpp).
  void ViderSaisieDLC();
  void StartDLCLookup();
  void StartESLookup();
  bool LookupPageNextEnabled(int page) const;
  void DLCModeleSuivant();
  void DLCDateSuivant();
  void ShowDLCErreur(const TKVARNDLCModeleWiz& lookup);
  void FillDLCDetail();
  /// "Précédent" on the failure and confirmation pages of the lighting road.
  void DLCPagePrecedente();
  void ESModeleSuivant();
  void ShowESErreur(const TKVARNESModeleWiz& lookup);
  void ContinueAfterFailedLookup(const TKVHTTPEchec& echec);

  void actMoveNextExecute();
  void actMovePreviousExecute();
  void actCompletExecute();
  bool InputsValid() const;
  bool CanClose();
  void HelpKey();

  // The program's fields.
  bool FNouvelleMesure = false;
  bool FModeModifier = false;
  bool FInInit = false;
  TKVARNProject* FProj = nullptr;
  std::vector<TKVARNBatiment*> FLstSiteAAppliquer;
  int FCatMesure = 0;
  const TKVARNMesureInfo* FxMesureDup = nullptr;
  const TKVARNMesureInfo* FxMesure = nullptr;
  std::unique_ptr<TKVARNMesureImplantee> FxMesImplantation;
  // The measure that Modifier edits; its building owns it.
  TKVARNMesureImplantee* m_mesureModifiee = nullptr;
  std::unique_ptr<IDLCModeleWiz> FDLCWiz;
  std::unique_ptr<IESModeleWiz> FESWiz;
  TKVARNFamilleMesureInfo* FObjBtnBeforeWizard = nullptr;

  std::array<bool, kPageCount> m_tabVisible;
  // The pages themselves; pcWiz holds each in a scroll area of its own.
  std::array<QWidget*, kPageCount> m_pages{};
  bool m_built = false;
  bool m_accepted = false;
  bool m_asking = false;

  // Widgets.
  QLabel* lliHeader = nullptr;
  QToolButton* btnHelp = nullptr;
  QStackedWidget* pcWiz = nullptr;
  QAction* actComplet = nullptr;
  QAction* actMoveNext = nullptr;
  QAction* actMovePrevious = nullptr;
  QPushButton* btnComplet = nullptr;
  QPushButton* btnMoveNext = nullptr;
  QPushButton* btnMovePrevious = nullptr;
  QLabel* lblMessageMultiBatiment = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* m_idle = nullptr;

  TARNBatimentPage* m_batiment = nullptr;
  TARNCataloguePage* m_catalogue = nullptr;

  TARNDLCModelePage* m_dlcModele = nullptr;
  TARNDLCDatePage* m_dlcDate = nullptr;
  TARNDLCErreurPage* m_dlcErreur = nullptr;
  TARNDLCDetailPage* m_dlcDetail = nullptr;
  TARNESModelePage* m_esModele = nullptr;
  TARNESErreurPage* m_esErreur = nullptr;
  TARNSaisieMesurePage* m_saisie = nullptr;
  TARNSommairePage* m_sommaire = nullptr;
};

/// The form while it exists (ARNForms.h creates it).
inline TfrmAjoutMesure* frmAjoutMesure = nullptr;

}  // namespace Kvarn::Ui
