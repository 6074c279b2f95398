#pragma once

// The measure wizard: a modal form created once at start-up and shown again
// for every measure. Its ten pages follow one another by index, each with a
// flag of our own that says whether it takes part; the wizard moves by
// activating a page directly. The building page chooses one building or a
// group of buildings that share their four characteristics; the catalogue
// page is rebuilt from the measure families each time it shows another
// family, as rows of two buttons.
//
// The widgets are made the first time the form is needed, not at start-up.
// Every handler runs guarded (ARNGuard.h).

#include "ARNEnums.h"
#include "BatimentGroupes.h"
#include "ARNModeleWiz.h"
#include "ARNUiApplication.h"
#include "ARNWebRequest.h"

#include <QAbstractButton>
#include <QBrush>
#include <QHash>
#include <QPushButton>
#include <QTreeWidget>

#include <array>
#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QListWidget;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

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
class TKVDateEdit;
class TARNSaisieMesurePage;

/// A grid that writes a text in its empty area when it has no row.
class TKVEmptyTextGrid final : public QTreeWidget {
  Q_OBJECT

public:
  TKVEmptyTextGrid(const QString& emptyText, QWidget* parent);
  const QString& EmptyText() const { return m_emptyText; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString m_emptyText;
};

/// A catalogue button: its caption wraps over several lines.
class TKVWrapButton final : public QPushButton {
  Q_OBJECT

public:
  explicit TKVWrapButton(QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

protected:
  void paintEvent(QPaintEvent* event) override;
};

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

  // The building page.
  QRadioButton* BatimentUnique() const { return rbBatimentUnique; }
  QRadioButton* BatimentGroupe() const { return rbBatimentGroupe; }
  QComboBox* BatimentCombo() const { return cboBatiment; }
  QTreeWidget* GroupGrid() const { return tvGroupe; }
  QTreeWidget* GroupBuildingGrid() const { return tvBatiment; }
  QLabel* GroupLabel() const { return lblGroupe; }
  /// Ticks (or unticks) the box of group row `row`, as a click would.
  void SetGroupChecked(int row, bool checked);
  /// The brush of the group grid's cells in single mode.
  const QBrush& GroupDisabledStyle() const { return cxStyle2; }
  /// The buildings that will receive the measure, first one first.
  const std::vector<TKVARNBatiment*>& LstSiteAAppliquer() const { return FLstSiteAAppliquer; }

  // The catalogue page.
  QCheckBox* FilterBox(int filter) const;
  /// The catalogue buttons, in the order made.
  QList<QAbstractButton*> CatalogueButtons() const;
  /// The row groups of the catalogue, in order.
  QList<QWidget*> CatalogueRows() const;
  /// The height of each catalogue item.
  int CatalogueItemHeight() const { return m_itemHeight; }
  QString GetCategoryTitle() const;
  TKVARNFamilleMesureInfo* CurrentCategory() const { return FCurrCat; }
  int RootCategoryID() const { return FRootCatID; }
  QLabel* MultiBuildingLabel() const { return lblMessageMultiBatiment; }
  /// The measure being built or edited; null when none.
  TKVARNMesureImplantee* MesureImplantee() const {
    return FxMesImplantation ? FxMesImplantation.get() : m_mesureModifiee;
  }
  QLabel* MeasureNameLabel() const;
  TARNSaisieMesurePage* SaisiePage() const { return m_saisie; }
  /// The summary's lines: its title, the buildings, its note.
  QLabel* SommaireTitre() const { return lblSommaire; }
  QListWidget* SommaireBatiments() const { return lstSommaireBatiments; }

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
  QLineEdit* DLCCodeEdit() const { return teDLCWizCodeDLC; }
  TKVDateEdit* DLCDateEdit() const { return deDLCWizDebutTravaux; }
  QLineEdit* ESUniqueIDEdit() const { return meESWizUniqueID; }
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
  // What a catalogue button stands for: a family or a catalogue measure.
  struct CatalogueItem {
    TKVARNFamilleMesureInfo* famille = nullptr;
    const TKVARNMesureInfo* mesure = nullptr;
  };

  void EnsureBuilt();
  QWidget* BuildBatimentPage();
  QWidget* BuildMesurePage();
  QWidget* BuildEditPage();
  QWidget* BuildSommairePage();
  void ConfigureInputs();
  void FillSommaire();
  void StoreInputs();

  void FillBatimentGroups();
  void rbBatimenClick();
  void GroupItemChanged(QTreeWidgetItem* item, int column);
  void tvGroupeFocusedRecordChanged();
  void PaintGroupGrid();
  int CheckedGroupRow() const;

  void PrepareNewPage(int oldPage, int newPage);
  void InitMeasureChoice();
  void InitMeasureFilters(const TKVARNBatiment& site);
  void ReInitChoix();
  void optfiltreMesure();
  void BuildMeasureButtons();
  /// The catalogue is one stop of the Tab path, at `stop`; the arrows move
  /// among its buttons.
  void SetCatalogueTabStop(QAbstractButton* stop);
  void FocusPageEntry();
  bool CatalogueArrow(QAbstractButton* from, int key);
  void OnListclick(QAbstractButton* button);
  void SelectCatalogueItem(const CatalogueItem& item);
  void ContinueWithoutLookup();
  void CreateMesureImplantee();
  void ResetLookups();
  void ArmTimer(int tag);
  void Timer1Timer();

  // The product-lookup pages (ARNAjoutMesureProduits.cpp).
  QWidget* BuildDLCModelePage();
  QWidget* BuildDLCDatePage();
  QWidget* BuildDLCErreurPage();
  QWidget* BuildDLCDetailPage();
  QWidget* BuildESModelePage();
  QWidget* BuildESErreurPage();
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
  std::vector<std::unique_ptr<TBatimentGroupInfo>> FGrpList;  // in the order first met
  std::vector<TKVARNBatiment*> FLstSiteAAppliquer;
  int FCatMesure = 0;
  const TKVARNMesureInfo* FxMesureDup = nullptr;
  const TKVARNMesureInfo* FxMesure = nullptr;
  std::unique_ptr<TKVARNMesureImplantee> FxMesImplantation;
  // The measure that Modifier edits; its building owns it.
  TKVARNMesureImplantee* m_mesureModifiee = nullptr;
  std::unique_ptr<IDLCModeleWiz> FDLCWiz;
  std::unique_ptr<IESModeleWiz> FESWiz;
  int FRootCatID = -1;
  TKVARNFamilleMesureInfo* FCurrCat = nullptr;
  TKVARNFamilleMesureInfo* FObjBtnBeforeWizard = nullptr;
  QAbstractButton* FCurrMes = nullptr;
  QHash<QAbstractButton*, CatalogueItem> FOptDict;

  std::array<bool, kPageCount> m_tabVisible;
  bool m_built = false;
  bool m_accepted = false;
  bool m_asking = false;
  int m_itemHeight = 0;
  int m_timerTag = -1;
  QBrush cxStyle2;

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

  QRadioButton* rbBatimentUnique = nullptr;
  QRadioButton* rbBatimentGroupe = nullptr;
  QComboBox* cboBatiment = nullptr;
  QLabel* lblGroupe = nullptr;
  TKVEmptyTextGrid* tvGroupe = nullptr;
  TKVEmptyTextGrid* tvBatiment = nullptr;

  QCheckBox* chkNouvellesMesures = nullptr;
  QCheckBox* chkMesuresAgricoles = nullptr;
  QCheckBox* chkMesuresTarifG = nullptr;
  QToolButton* btnAideFiltre = nullptr;
  QWidget* lcSelMesure = nullptr;
  QVBoxLayout* m_catalogueLayout = nullptr;
  QWidget* m_groupeBase = nullptr;
  QButtonGroup* m_catalogueGroup = nullptr;
  const TKVARNFamilleMesureInfo* m_catalogueCat = nullptr;  // the family the buttons show

  QLineEdit* teDLCWizCodeDLC = nullptr;
  QLabel* lblDLCWiz2CodeDLC = nullptr;
  TKVDateEdit* deDLCWizDebutTravaux = nullptr;
  QLabel* lblDLCWizErrCodeDLC = nullptr;
  QLabel* lblDLCWizErrDateDebutCaption = nullptr;
  QLabel* lblDLCWizErrDateDebut = nullptr;
  QLabel* lblDLCWizErrResultat = nullptr;
  QLabel* lblDLCWizErrCause = nullptr;
  QLabel* lblDLCWizDetailCodeDLC = nullptr;
  QLabel* lblDLCWizDetailDateDebut = nullptr;
  QLabel* lblDLCWizDetailFabricant = nullptr;
  QLabel* lblDLCWizDetailMarque = nullptr;
  QLabel* lblDLCWizDetailModele = nullptr;
  QLabel* lblDLCWizDetailMesure = nullptr;
  QAction* actDLCWizAccepteOui = nullptr;
  QAction* actDLCWizAccepteNon = nullptr;
  QActionGroup* m_acceptationGroup = nullptr;
  QGroupBox* lgDLCWizJustificatif = nullptr;
  QPlainTextEdit* memDLCWizJustificatif = nullptr;
  QLineEdit* meESWizUniqueID = nullptr;
  QLabel* lblESWizErrUniqueID = nullptr;
  QLabel* lblESWizErrResultat = nullptr;
  QLabel* lblESWizErrCause = nullptr;
  TARNSaisieMesurePage* m_saisie = nullptr;
  QLabel* lblSommaire = nullptr;
  QListWidget* lstSommaireBatiments = nullptr;
};

/// The form while it exists (ARNForms.h creates it).
inline TfrmAjoutMesure* frmAjoutMesure = nullptr;

}  // namespace Kvarn::Ui
