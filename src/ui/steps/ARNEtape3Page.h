#pragma once

// The step-3 page: the project's administrative data. Its title and works
// dates, who submits it (three boxes that act as one choice), the
// participant's and the partner's company, identification and tax status,
// the people responsible of each side in a grid, the energy-analysis
// reference numbers, and one row per building with its supplier, account,
// address, contract and meter numbers (ARNEtape3Grids.h).
//
// Every change is written into the project at once, but the grids' text
// cells, which are written when the user moves between cells or rows,
// leaves the grid or changes a value; then the page tells the window
// (DataChanged). While the application's display counter is raised the page
// writes nothing back.
//
// Keyboard: Tab follows the layout, from the title to the buildings grid;
// each caption carries a mnemonic (the participant's and the partner's
// identical captions share one, which goes from one side to the other);
// Space ticks a box; Alt+Down opens a list; in a grid Tab moves between
// cells and Ctrl+Tab leaves it.

#include "ARNStepPage.h"

#include <QList>
#include <QString>

class QCheckBox;
class QDate;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QModelIndex;

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNIdentificationParticipant;
class TKVARNProject;
class TKVARNResponsable;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {

class TARNBatimentAdmModel;
class TARNResponsablesModel;
class TKVDateEdit;
class TKVGridView;
class TKVLimitedEdit;

/// The field of the page that has the focus (task help and online help).
enum class TChampEtape3 {
  TitreProjet = 0,
  BatNoFourn = 1,
  BatNoCompte = 2,
  BatNoContrat = 3,
  BatNoCompteur = 4,
  BatDateFinTravaux = 5,
  BatAdresse = 6,
  RespAll = 7,
};

/// What the task-help area shows of the support: the total and whether it
/// reaches the threshold (look llfStandardBig, else llfAppuiTropBas), and
/// the incentive remuneration, when its group shows.
struct TARNAppuiTotal {
  QString Montant;
  bool SeuilAtteint = false;
  bool RemunerationVisible = false;
  QString Remuneration;
};

/// `montant` as "#,##0.00" in the user's regional settings, then " $".
QString MontantTexte(double montant);
/// The project's stored admissibility of the incentive becomes its option's
/// (false without one); its incentive amount the computed one when the
/// incentive is admissible, else 0.
void UpdateRemunerationIncitative(TKVARNProject& prj);
/// The support and incentive texts of `prj`.
TARNAppuiTotal AppuiTotalDe(const TKVARNProject& prj);

class TARNEtape3Page final : public TARNStepPage {
  Q_OBJECT

public:
  /// The two sides of the project: the participant's and the partner's.
  enum class TCote { Participant, Partenaire };

  explicit TARNEtape3Page(QWidget* parent = nullptr);
  ~TARNEtape3Page() override;

  TChampEtape3 FocusedField() const { return m_champ; }
  /// The building of the focused row of the buildings grid; null when no
  /// row is focused.
  const TKVARNBatiment* FocusedBatiment() const;

  /// The project shown; null when none.
  TKVARNProject* Project() const { return m_project; }

  /// The lookup lists from the reference data (once, at window creation);
  /// the identification lists show them once the page's controls are made.
  void FillLookupTables();
  /// Shows the project on the page (display counter raised throughout).
  void DisplayAdministrativeData(TKVARNProject* prj);
  /// What showing the page adds: both identification lists rebuilt for
  /// the project's programme, both masks set.
  void PrepareShow();

  /// The buildings grid: one row per building, in project order.
  void FillBatimentAdmGrid();
  /// Drops the row of `site`, which is about to be freed.
  void RemoveBuildingRows(const TKVARNBatiment& site);
  /// Both responsibles grids from the project.
  void FillResponsablesGrids();
  /// The total support and incentive texts (AppuiTotalChanged).
  void UpdateAppuiTotal();
  /// Empties the buildings and responsibles grids and forgets the project
  /// (the project is closing).
  void Clear();

  void FillIdentificationParticipantList();
  void FillIdentificationPartenaireList();
  void SetIdentificationParticipantMask();
  void SetIdentificationPartenaireMask();
  /// The partner group (and its grid's look) follow the partner box.
  void UpdateParticipationOptionControls();
  /// The reference editor is enabled when the project includes a building
  /// submitted to an energy analysis.
  void EnableReferenceNumberEditor();

  /// The person of the focused row of a side's grid; null when none (and
  /// for the partner's side while its box is not ticked).
  TKVARNResponsable* FocusedParticipant() const;
  TKVARNResponsable* FocusedPartner() const;
  /// The partner option box is ticked.
  bool PartnerOptionTicked() const;
  /// "Ajouter" of a side: a new person with the side's role.
  void AjouterResponsable(TCote cote);
  /// "Supprimer" of a side: the focused person, after the question.
  void SupprimerResponsable(TCote cote);

  // The window's handlers that no control of the page raises.
  /// Opens the reference-numbers dialog on a window of its own.
  void OuvrirNumerosReference();
  /// A confirmation box of the user: the project is confirmed.
  void ConfirmationUtilisateurChanged();
  void ParticipantAdresseChanged(const QString& text);
  void NumeroReferenceMasqueChanged(const QString& text);
  void IdentificationChanged() {}
  /// A role cell of the participant grid changed: as a text cell.
  void RoleResponsableChanged();

  // The controls, for the window's commands, its state and the tests
  // (made when first asked for).
  TKVLimitedEdit* TitreEdit() const {
    EnsureBuilt();
    return edProjetTitre;
  }
  QCheckBox* OptionBox(int optionId) const;
  TKVDateEdit* DebutTravauxEdit() const {
    EnsureBuilt();
    return deProjetDebutTravaux;
  }
  TKVDateEdit* FinTravauxEdit() const {
    EnsureBuilt();
    return deProjetFinTravaux;
  }
  QLineEdit* NomEntrepriseEdit(TCote cote) const;
  QComboBox* IdentificationLookup(TCote cote) const;
  QLineEdit* NoIdentificationEdit(TCote cote) const;
  QCheckBox* ExemptImpotBox(TCote cote) const;
  QCheckBox* AnalyseEnergetiqueBox() const {
    EnsureBuilt();
    return chkProjetSoumisAnalyseEnergetique;
  }
  QLineEdit* NumeroReferenceEdit() const {
    EnsureBuilt();
    return btnedNumeroReference;
  }
  /// The reference editor's button shows (the text fails the mask).
  bool NumeroReferenceButtonShown() const;
  void NumeroReferenceButtonClick();
  QGroupBox* PartenaireGroup() const {
    EnsureBuilt();
    return lgrpInfoPartenaire;
  }
  TKVGridView* ResponsablesGrid(TCote cote) const;
  TARNResponsablesModel& ResponsablesModel(TCote cote) const;
  TKVGridView* BatimentGrid() const {
    EnsureBuilt();
    return tvBatimentInfoAdm;
  }
  TARNBatimentAdmModel& BatimentModel() const { return *m_batiments; }
  /// The lookup rows of an identification list (kinds offered).
  QList<const TKVARNIdentificationParticipant*> IdentificationRows(TCote cote) const;

signals:
  /// A change of the project: the window marks it modified.
  void DataChanged();
  /// The project's title changed: the window's title follows.
  void TitleChanged();
  void AppuiTotalChanged(const TARNAppuiTotal& total);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildControls() override;
  void BuildLayout();
  QGroupBox* BuildSide(TCote cote, QWidget* parent);
  void ConnectHandlers();
  void MarkDataChanged();

  // A works date edited (the start date when `debut`).
  void DateTravauxChanged(const QDate& date, bool debut);
  void OptionBoxChanged(QCheckBox* changed);
  void IdentificationKindChosen(TCote cote);
  void NoIdentificationEdited(TCote cote);
  bool NoIdentificationCheck(TCote cote);
  void AnalyseEnergetiqueChanged();
  void NumeroReferenceLeft();
  void ValidateNumeroReference();
  void FillIdentificationList(TCote cote);
  // Both identification lists from the participant's lookup table, none chosen.
  void FillIdentificationLookups();
  void SetIdentificationMask(TCote cote);

  void BatimentCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
  void BatimentCellEdited(int row, int column);
  void ResponsableCurrentChanged(TCote cote, const QModelIndex& current, const QModelIndex& previous);
  void ResponsableCellEdited(TCote cote, int row);
  void PrincipalEdited(TCote cote, int row, const QVariant& value);
  void RefreshPrincipalCells();
  void StoreFocusedResponsable(TCote cote);

  TKVARNProject* m_project = nullptr;
  TChampEtape3 m_champ = TChampEtape3::TitreProjet;

  TARNBatimentAdmModel* m_batiments = nullptr;
  TARNResponsablesModel* m_respParticipant = nullptr;
  TARNResponsablesModel* m_respPartenaire = nullptr;
  // The lookup tables: the participation options (id, description) and
  // the identification kinds offered on each side.
  QList<QPair<int, QString>> m_tblOptions;
  QList<const TKVARNIdentificationParticipant*> m_tblIdentParticipant;
  QList<const TKVARNIdentificationParticipant*> m_tblIdentPartenaire;

  TKVLimitedEdit* edProjetTitre = nullptr;
  QLabel* lblProjetSoumisPar = nullptr;
  QCheckBox* chkPrjParParticipant = nullptr;
  QCheckBox* chkPrjParPartenaire = nullptr;
  QCheckBox* chkPrjParAgregateur = nullptr;
  QWidget* liInfoProjetPresenteAgregateur = nullptr;
  TKVDateEdit* deProjetDebutTravaux = nullptr;
  TKVDateEdit* deProjetFinTravaux = nullptr;
  struct TSide {
    TKVLimitedEdit* NomEntreprise = nullptr;
    QComboBox* Identification = nullptr;
    QLineEdit* NoIdentification = nullptr;
    QCheckBox* ExemptImpot = nullptr;
    TKVGridView* Responsables = nullptr;
  };
  TSide m_side[2];
  QGroupBox* lgrpInfoParticipant = nullptr;
  QGroupBox* lgrpInfoPartenaire = nullptr;
  QGroupBox* lgEtape3InfoComplementaire = nullptr;
  QCheckBox* chkProjetSoumisAnalyseEnergetique = nullptr;
  QLineEdit* btnedNumeroReference = nullptr;
  class QAction* m_numeroReferenceButton = nullptr;
  TKVGridView* tvBatimentInfoAdm = nullptr;
};

}  // namespace Kvarn::Ui
