#pragma once

// The grids of the step-3 page, as models over a cell buffer per row: the
// buildings' administrative data and the people responsible of one side.
//
// A row keeps its object and the texts of its cells. The user edits the
// cells; the page writes a row into its object (Store...) when the user
// moves between cells or rows, leaves the grid or changes a value, and
// writes the object back into the cells (Show...) where the rules say.
// What a cell shows, whether it is read-only and whether it is red follow
// from the cells of its row, never from the object: the row shows what the
// user typed until it is stored.
//
// A row points at a building or a person that the project owns: the page
// empties the rows (Clear) before the project frees one.

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNFournisseurElectricite;
class TKVARNFournisseurElectriciteDict;
class TKVARNProject;
class TKVARNResponsable;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {


/// "<saisir>", "<sélectionner>" and "non requis": what an empty editable
/// cell and a cell that does not apply show.
QString TexteSaisir();
QString TexteSelectionner();
QString TexteNonRequis();

/// The role that marks a value drawn in red (style csErreur).
inline constexpr int kErreurRole = Qt::UserRole + 1;

// ---------------------------------------------------------------------------
// Buildings

/// What the cells of a buildings row say about its supplier and numbers.
struct TARNRowSupplier {
  /// Found by the supplier cell's name, without regard to case; null when
  /// the cell is empty or names no reference supplier.
  const TKVARNFournisseurElectricite* Fournisseur = nullptr;
  bool EstKV = false;
  /// The account cell passes the maker's account check.
  bool CompteValide = false;
  bool GrosClient = false;
  /// The maker supplies it, the account passes and is not a big customer's.
  bool ContratCompteurRequis = false;
};

class TARNBatimentAdmModel final : public QAbstractTableModel {
  Q_OBJECT

public:
  enum TColumn {
    tvcBatInfoAdmNomBatiment,
    tvcBatInfoAdmFournisseurElectricite,
    tvcBatInfoAdmNoCompteFournElec,
    tvcBatInfoAdmAdresse,
    tvcBatInfoAdmKVNoContrat,
    tvcBatInfoAdmKVNoCompteur,
    tvcBatInfoAdmObjectSite,  // hidden: the row's building
    kColumnCount
  };
  /// The typing limits of the text columns; the account's depends on the
  /// supplier (kCompteKV for the maker, kCompteAutre for another).
  static constexpr int kCompteKV = 12, kCompteAutre = 15, kAdresse = 250, kContrat = 9, kCompteur = 11;

  explicit TARNBatimentAdmModel(QObject* parent = nullptr);

  /// The reference suppliers, whose names the supplier cells hold.
  void SetFournisseurs(const TKVARNFournisseurElectriciteDict* fournisseurs) { m_fournisseurs = fournisseurs; }
  /// The supplier names in the list's order (FillLookupTables).
  void SetListeFournisseurs(const QStringList& noms) { m_noms = noms; }

  /// FillBatimentAdmGrid: one row per building of `prj`, in project order;
  /// no row for null.
  void Fill(TKVARNProject* prj);
  void Clear();

  /// StoreBatimentAdmRow: writes the row into its building; nothing for a
  /// row outside the grid.
  void StoreBatimentAdmRow(int row);
  /// ShowBatimentAdmRow: the building's account, address, contract and
  /// meter numbers back into the row's cells.
  void ShowBatimentAdmRow(int row);
  TARNRowSupplier GetRowSupplier(int row) const;
  /// Null outside the grid.
  TKVARNBatiment* GetRowBatiment(int row) const;
  /// Some row names a supplier that is found and is not the maker.
  bool AnyRowNeedsAddress() const;

  /// The cell as typed (empty outside the grid).
  QString Cell(int row, int column) const;
  /// What the cell shows.
  QString DisplayText(int row, int column) const;
  bool IsReadOnly(int row, int column) const;
  bool IsRed(int row, int column) const;
  /// The typing limit of the cell's editor; 0 for a read-only cell.
  int EditorLength(int row, int column) const;
  /// The cell's editor takes digits only.
  bool DigitsOnly(int row, int column) const;
  /// Why the cell takes no input ("N° du contrat : non requis"); empty for
  /// a cell that takes input.
  QString NoInputText(int row, int column) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  /// Writes a cell as typed (edit role) and tells CellEdited.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
  /// The user changed a cell.
  void CellEdited(int row, int column);

private:
  struct TRow {
    TKVARNBatiment* Batiment = nullptr;
    QString Cells[kColumnCount];
  };
  void RowChanged(int row);

  const TKVARNFournisseurElectriciteDict* m_fournisseurs = nullptr;
  QStringList m_noms;
  QList<TRow> m_rows;
};

/// A maker's account that passes the check, as the grid shows it: a big
/// customer's in two groups of six, any other in four groups of three, from
/// its digits (the check ignores blanks).
QString CompteKVGroupe(const QString& compte, bool grosClient);
/// A contract that passes the check, in three groups of three.
QString ContratKVGroupe(const QString& contrat);

/// The window's rules for columns the buildings grid does not show: a meter
/// cell that follows the building's own rule (InfoKVRequise) instead of the
/// cells, with its read-only rule; a customer-number cell, read-only without
/// supplier or when contract and meter are not required; a works end-date
/// cell, whose date is refused with the error returned (empty: accepted)
/// when the editor already refused it (null) or it is before 2011-01-01 or
/// after `today`.
QString CompteurSelonBatimentText(const TKVARNBatiment& site);
bool CompteurSelonBatimentReadOnly(const TKVARNBatiment& site);
bool NoClientReadOnly(const TARNRowSupplier& facts);
QString DateFinTravauxBatimentErreur(const QDate& date, const QDate& today);

// ---------------------------------------------------------------------------
// People responsible

class TARNResponsablesModel final : public QAbstractTableModel {
  Q_OBJECT

public:
  enum TColumn {
    colNomPrenom,
    colPrincipal,
    colTelephone,
    colCourriel,
    colResponsable,  // hidden: the row's person
    kColumnCount
  };
  static constexpr int kNomPrenom = 200, kTelephone = 25, kCourriel = 100;

  explicit TARNResponsablesModel(QObject* parent = nullptr);

  /// The project whose option decides the "Principal" rule; null when none.
  void SetProject(const TKVARNProject* prj) { m_project = prj; }
  /// The rows become `people`, in that order.
  void Fill(const QList<TKVARNResponsable*>& people);
  void Clear() { Fill({}); }
  /// StoreResponsableRow: the row's name, principal flag, telephone and
  /// e-mail into its person; nothing for a row outside the grid.
  void StoreResponsableRow(int row);
  /// RefreshPrincipalCells for this grid: every "Principal" cell from its
  /// person.
  void RefreshPrincipalCells();
  /// Null outside the grid.
  TKVARNResponsable* GetRowResponsable(int row) const;
  /// The row that holds `person`; -1.
  int RowOf(const TKVARNResponsable* person) const;
  QString Cell(int row, int column) const;
  bool PrincipalCell(int row) const;
  /// The "Principal" box cannot be changed: the person is principal, or the
  /// project requires a role and the person has none.
  bool PrincipalReadOnly(int row) const;
  /// Greys the text (the partner's side while the option has no partner).
  void SetDisabledLook(bool disabled);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  /// A text cell as typed (edit role): CellEdited. The "Principal" box
  /// (check-state role): PrincipalEdited, with the value asked.
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

signals:
  void CellEdited(int row, int column);
  void PrincipalEdited(int row, const QVariant& value);

private:
  struct TRow {
    TKVARNResponsable* Responsable = nullptr;
    QString NomPrenom, Telephone, Courriel;
    bool Principal = false;
  };
  const TKVARNProject* m_project = nullptr;
  QList<TRow> m_rows;
  bool m_disabledLook = false;
};

/// The window's rules for a role column and an external-company column of
/// the participant grid, which the grid does not show: "<sélectionner>" for
/// an empty role; "non requis" for the company of a person whose role is
/// not external, else "<saisir>" when empty; the company editable only for
/// an external role.
QString RoleCellText(const TKVARNResponsable& person);
QString EntrepriseExterneCellText(const TKVARNResponsable& person);
bool EntrepriseExterneCellEditable(const TKVARNResponsable& person);

}  // namespace Kvarn::Ui
