/*
 * Backs two editable Qt tables: the project's buildings with their electricity supplier data, and
 * the people responsible. Each row pairs a plain pointer to its building or person with a copy of
 * the texts. Fill loads the copies, a text edit changes the copy through setData and emits
 * CellEdited, and a separate call to StoreBatimentAdmRow or StoreResponsableRow writes the row to
 * its object. What a building cell shows, accepts or paints red follows from GetRowSupplier,
 * worked out again from the row's cells at each call. The rows own nothing, so a model must be
 * refilled before the objects it points to are freed.
 */
#include "ARNEtape3Grids.h"

#include "KVGridView.h"

#include "ARNUtils.h"
#include "Batiment.h"
#include "Projet.h"
#include "ReferenceItems.h"
#include "Responsable.h"

#include <QBrush>
#include <QColor>

namespace Kvarn::inline Ui {
namespace {

using B = TARNBatimentAdmModel;
using R = TARNResponsablesModel;

const QColor kErreur(0xd0, 0x00, 0x00);
const QColor kGrise(0x9a, 0xa3, 0xaa);

// `text` in groups of `sizes` characters separated by blanks; what is
// beyond the groups follows after a blank, so that nothing stored is hidden.
QString Groupe(const QString& text, std::initializer_list<int> sizes) {
  // With sizes 6 and 6, "12345678901234" gives "123456", "789012" and the rest "34", joined as
  // "123456 789012 34". The text should hold at least as many characters as the sizes add up to: a
  // group past its end is an empty part that still brings its blank.
  QStringList parts;
  qsizetype at = 0;
  for (int size : sizes) {
    parts << text.mid(at, size);
    at += size;
  }
  if (at < text.size()) parts << text.mid(at);
  return parts.join(QLatin1Char(' '));
}

// For display only: the stored text stays empty, and only what is shown becomes the prompt.
QString OrSaisir(const QString& text) { return text.isEmpty() ? TexteSaisir() : text; }

}  // namespace

// These prompts are produced when a cell is displayed and are not written into the rows, so
// EditRole and the Store methods still see an empty text as empty.
QString TexteSaisir() { return QStringLiteral("<saisir>"); }
QString TexteSelectionner() { return QStringLiteral("<sélectionner>"); }
QString TexteNonRequis() { return QStringLiteral("non requis"); }

// The grouping depends on the kind of customer: "123456789012" becomes "123456 789012" when
// grosClient is true and "123 456 789 012" otherwise. SansEspaces runs first so that the groups
// are counted on the number itself.
QString CompteKVGroupe(const QString& compte, bool grosClient) {
  const QString chiffres = TKVARNUtils::SansEspaces(compte);
  return grosClient ? Groupe(chiffres, {6, 6}) : Groupe(chiffres, {3, 3, 3, 3});
}

QString ContratKVGroupe(const QString& contrat) { return Groupe(TKVARNUtils::SansEspaces(contrat), {3, 3, 3}); }

// Reads the building itself, not a row of the model below, so an edit shows here only once it has
// been stored. Must agree with CompteurSelonBatimentReadOnly, which tests the same condition.
QString CompteurSelonBatimentText(const TKVARNBatiment& site) {
  return site.InfoKVRequise() ? OrSaisir(site.KVNoCompteur()) : TexteNonRequis();
}

bool CompteurSelonBatimentReadOnly(const TKVARNBatiment& site) { return !site.InfoKVRequise(); }

// For facts made by GetRowSupplier the second test covers the first, since ContratCompteurRequis
// is true there only with a supplier.
bool NoClientReadOnly(const TARNRowSupplier& facts) { return !facts.Fournisseur || !facts.ContratCompteurRequis; }

// Returns an empty text when the date is accepted, else the message to show. Both limits are
// included: 1 January 2011 and `today` pass, the day before the first and the day after the second
// do not. An invalid date, such as a null one, gets the message too.
QString DateFinTravauxBatimentErreur(const QDate& date, const QDate& today) {
  if (date.isValid() && date >= QDate(2011, 1, 1) && date <= today) return {};
  return QStringLiteral(
      "Une date antérieure au 1er janvier 2011 ou ultérieure à la date d’aujourd’hui ne peut être saisie.\n"
      "Veuillez saisir une nouvelle date respectant les limites.");
}

// ---------------------------------------------------------------------------
// Buildings

TARNBatimentAdmModel::TARNBatimentAdmModel(QObject* parent) : QAbstractTableModel(parent) {}

// A null project leaves the table empty, which is how Clear works.
void TARNBatimentAdmModel::Fill(TKVARNProject* prj) {
  beginResetModel();
  m_rows.clear();
  if (prj) {
    for (const auto& site : prj->Sites()) {
      TRow row;
      row.Batiment = site.get();
      row.Cells[tvcBatInfoAdmNomBatiment] = site->Nom();
      // The supplier is kept by name because the cell is edited by choosing a name; GetRowSupplier
      // turns it back into an object. No supplier is an empty text.
      row.Cells[tvcBatInfoAdmFournisseurElectricite] =
          site->FournisseurElectricite() ? site->FournisseurElectricite()->Nom() : QString();
      m_rows << row;
    }
  }
  endResetModel();
  // The four remaining cells are loaded here, after the reset has ended, because
  // ShowBatimentAdmRow emits dataChanged, which must not be sent while a model is resetting.
  for (int i = 0; i < m_rows.size(); ++i) ShowBatimentAdmRow(i);
}

void TARNBatimentAdmModel::Clear() { Fill(nullptr); }

// Any row out of range, such as -1 for no current row, gives null, which the Store and Show
// methods take as nothing to do.
TKVARNBatiment* TARNBatimentAdmModel::GetRowBatiment(int row) const {
  return row >= 0 && row < m_rows.size() ? m_rows[row].Batiment : nullptr;
}

QString TARNBatimentAdmModel::Cell(int row, int column) const {
  if (row < 0 || row >= m_rows.size() || column < 0 || column >= kColumnCount) return {};
  return m_rows[row].Cells[column];
}

// Works from the cells and not from the building, so that a supplier or account just typed opens
// or closes the neighbouring cells before anything is stored. A row out of range, an unknown name
// or an unset supplier list gives no supplier.
TARNRowSupplier TARNBatimentAdmModel::GetRowSupplier(int row) const {
  TARNRowSupplier facts;
  const QString name = Cell(row, tvcBatInfoAdmFournisseurElectricite);
  if (!name.isEmpty() && m_fournisseurs) facts.Fournisseur = m_fournisseurs->FindByName(name);
  facts.EstKV = facts.Fournisseur && facts.Fournisseur->EstKV();
  // Must come before the next line, which reads both CompteValide and GrosClient. It runs whatever
  // the supplier, so CompteValide means something only together with EstKV, as DisplayText and
  // IsRed test it.
  facts.CompteValide = TKVARNUtils::KVNoCompteValide(Cell(row, tvcBatInfoAdmNoCompteFournElec), facts.GrosClient);
  // The contract and meter are asked for only after the account number is valid: with an EstKV
  // supplier and an empty or wrong account they stay closed, and they stay closed for a valid
  // GrosClient account too.
  facts.ContratCompteurRequis = facts.EstKV && facts.CompteValide && !facts.GrosClient;
  return facts;
}

// Rows with no supplier chosen yet do not count.
bool TARNBatimentAdmModel::AnyRowNeedsAddress() const {
  for (int i = 0; i < m_rows.size(); ++i) {
    const TARNRowSupplier facts = GetRowSupplier(i);
    if (facts.Fournisseur && !facts.EstKV) return true;
  }
  return false;
}

// Writes the row to its building, keeping only the fields that apply to the supplier. The cells
// are not touched, so text that no longer applies stays in the row until ShowBatimentAdmRow
// reloads it from the building.
void TARNBatimentAdmModel::StoreBatimentAdmRow(int row) {
  TKVARNBatiment* site = GetRowBatiment(row);
  if (!site) return;
  const QString* cells = m_rows[row].Cells;
  if (cells[tvcBatInfoAdmFournisseurElectricite].isEmpty()) {
    site->SetFournisseurElectricite(nullptr);
    // Without a supplier none of these details has a meaning, so the four are blanked together.
    // The loop holds pointers to member functions and needs the setters to share one signature.
    for (auto set : {&TKVARNBatiment::SetNoCompteFournElec, &TKVARNBatiment::SetAdresse,
                     &TKVARNBatiment::SetKVNoContrat, &TKVARNBatiment::SetKVNoCompteur})
      (site->*set)(QString());
    return;
  }
  const TARNRowSupplier facts = GetRowSupplier(row);
  site->SetFournisseurElectricite(facts.Fournisseur);
  site->SetNoCompteFournElec(cells[tvcBatInfoAdmNoCompteFournElec]);
  // An EstKV supplier never stores an address, and stores contract and meter only when they are
  // required; another supplier stores the address and never a contract or meter.
  if (facts.EstKV) {
    site->SetAdresse(QString());
    site->SetKVNoContrat(facts.ContratCompteurRequis ? cells[tvcBatInfoAdmKVNoContrat] : QString());
    site->SetKVNoCompteur(facts.ContratCompteurRequis ? cells[tvcBatInfoAdmKVNoCompteur] : QString());
  } else {
    site->SetAdresse(cells[tvcBatInfoAdmAdresse]);
    site->SetKVNoContrat(QString());
    site->SetKVNoCompteur(QString());
  }
}

// The opposite of StoreBatimentAdmRow for four cells; the building and supplier names are left as
// they are. Calling it before the row is stored loses what was typed in those four.
void TARNBatimentAdmModel::ShowBatimentAdmRow(int row) {
  const TKVARNBatiment* site = GetRowBatiment(row);
  if (!site) return;
  QString* cells = m_rows[row].Cells;
  cells[tvcBatInfoAdmNoCompteFournElec] = site->NoCompteFournElec();
  cells[tvcBatInfoAdmAdresse] = site->Adresse();
  cells[tvcBatInfoAdmKVNoContrat] = site->KVNoContrat();
  cells[tvcBatInfoAdmKVNoCompteur] = site->KVNoCompteur();
  RowChanged(row);
}

QString TARNBatimentAdmModel::DisplayText(int row, int column) const {
  const QString cell = Cell(row, column);
  const TARNRowSupplier facts = GetRowSupplier(row);
  switch (column) {
    case tvcBatInfoAdmNomBatiment:
      return cell;
    case tvcBatInfoAdmFournisseurElectricite:
      return cell.isEmpty() ? TexteSelectionner() : cell;
    default:
      break;
  }
  // The columns handled above show the same whether or not a supplier is set; the ones below all
  // need one.
  if (!facts.Fournisseur) return TexteNonRequis();
  switch (column) {
    case tvcBatInfoAdmNoCompteFournElec:
      if (cell.isEmpty()) return TexteSaisir();
      // Only a valid account is grouped. A wrong one is shown exactly as typed, in red, so that
      // the user can see what to correct.
      return facts.EstKV && facts.CompteValide ? CompteKVGroupe(cell, facts.GrosClient) : cell;
    case tvcBatInfoAdmAdresse:
      return facts.EstKV ? TexteNonRequis() : OrSaisir(cell);
    case tvcBatInfoAdmKVNoContrat:
      if (!facts.ContratCompteurRequis) return TexteNonRequis();
      if (cell.isEmpty()) return TexteSaisir();
      return TKVARNUtils::KVNoContratValide(cell) ? ContratKVGroupe(cell) : cell;
    case tvcBatInfoAdmKVNoCompteur:
      return facts.ContratCompteurRequis ? OrSaisir(cell) : TexteNonRequis();
    default:
      return {};
  }
}

// The one rule for input: flags, setData, EditorLength and NoInputText all ask it. It makes a row
// fill in order: the supplier is always open, the account opens once there is one, and contract
// and meter follow a valid account. The default closes the building's name and the object column.
bool TARNBatimentAdmModel::IsReadOnly(int row, int column) const {
  const TARNRowSupplier facts = GetRowSupplier(row);
  switch (column) {
    case tvcBatInfoAdmFournisseurElectricite:
      return false;
    case tvcBatInfoAdmNoCompteFournElec:
      return !facts.Fournisseur;
    case tvcBatInfoAdmAdresse:
      return !facts.Fournisseur || facts.EstKV;
    case tvcBatInfoAdmKVNoContrat:
    case tvcBatInfoAdmKVNoCompteur:
      return !facts.ContratCompteurRequis;
    default:
      return true;
  }
}

// An empty cell is never red, since its prompt already asks for input. Neither is a contract or
// meter left over in a row that no longer requires it.
bool TARNBatimentAdmModel::IsRed(int row, int column) const {
  const QString cell = Cell(row, column);
  if (cell.isEmpty()) return false;
  const TARNRowSupplier facts = GetRowSupplier(row);
  switch (column) {
    case tvcBatInfoAdmNoCompteFournElec:
      return facts.EstKV && !facts.CompteValide;
    case tvcBatInfoAdmKVNoContrat:
      return facts.ContratCompteurRequis && !TKVARNUtils::KVNoContratValide(cell);
    case tvcBatInfoAdmKVNoCompteur:
      return facts.ContratCompteurRequis && !TKVARNUtils::KVNoCompteurValide(cell);
    default:
      return false;
  }
}

// 0 means no text length applies: the cell is read-only or, for the supplier, filled from a list
// of choices.
int TARNBatimentAdmModel::EditorLength(int row, int column) const {
  if (IsReadOnly(row, column)) return 0;
  switch (column) {
    case tvcBatInfoAdmNoCompteFournElec:
      return GetRowSupplier(row).EstKV ? kCompteKV : kCompteAutre;
    case tvcBatInfoAdmAdresse:
      return kAdresse;
    case tvcBatInfoAdmKVNoContrat:
      return kContrat;
    case tvcBatInfoAdmKVNoCompteur:
      return kCompteur;
    default:
      return 0;
  }
}

bool TARNBatimentAdmModel::DigitsOnly(int row, int column) const {
  if (column == tvcBatInfoAdmKVNoContrat) return true;
  return column == tvcBatInfoAdmNoCompteFournElec && GetRowSupplier(row).EstKV;
}

int TARNBatimentAdmModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int TARNBatimentAdmModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant TARNBatimentAdmModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row(), column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      // The building's address as a plain number, so that a reader of this column can get back to
      // the object; a missing row gives 0.
      if (column == tvcBatInfoAdmObjectSite) return QVariant::fromValue(quintptr(GetRowBatiment(row)));
      return DisplayText(row, column);
    case Qt::ToolTipRole:
      return column == tvcBatInfoAdmObjectSite ? QVariant() : QVariant(DisplayText(row, column));
    case Qt::EditRole:
      return Cell(row, column);
    case Qt::TextAlignmentRole:
      // Compares column numbers, so it relies on the order of the column constants: those up to
      // the supplier are aligned left, later ones centred.
      return column <= tvcBatInfoAdmFournisseurElectricite ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                                                             : QVariant(int(Qt::AlignCenter));
    case Qt::ForegroundRole:
      return IsRed(row, column) ? QVariant(QBrush(kErreur)) : QVariant();
    case kErreurRole:
      return IsRed(row, column);
    case kEditorLengthRole:
      return EditorLength(row, column);
    case kDigitsOnlyRole:
      return DigitsOnly(row, column);
    case kChoicesRole:
      // A name picked from this list comes back through setData as the cell's text, so it has to
      // be one that FindByName can find.
      return column == tvcBatInfoAdmFournisseurElectricite ? QVariant(m_noms) : QVariant();
    case kNoInputRole:
      return NoInputText(row, column);
    default:
      return {};
  }
}

QString TARNBatimentAdmModel::NoInputText(int row, int column) const {
  if (!IsReadOnly(row, column) || column == tvcBatInfoAdmObjectSite) return {};
  // Trimmed because the meter's caption ends with a blank; the result is "N° du compteur : non
  // requis" with a single blank before the colon.
  const QString caption = headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
  if (column == tvcBatInfoAdmNomBatiment) return caption + QStringLiteral(" : modifiable à l’étape 1");
  return caption + QStringLiteral(" : ") + TexteNonRequis();
}

QVariant TARNBatimentAdmModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case tvcBatInfoAdmNomBatiment:
      return QStringLiteral("Nom du bâtiment");
    case tvcBatInfoAdmFournisseurElectricite:
      return QStringLiteral("Fournisseur d’électricité");
    case tvcBatInfoAdmNoCompteFournElec:
      return QStringLiteral("N° de compte");
    case tvcBatInfoAdmAdresse:
      return QStringLiteral("Adresse du bâtiment");
    case tvcBatInfoAdmKVNoContrat:
      return QStringLiteral("N° du contrat");
    case tvcBatInfoAdmKVNoCompteur:
      return QStringLiteral("N° du compteur ");
    default:
      return {};
  }
}

Qt::ItemFlags TARNBatimentAdmModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!IsReadOnly(index.row(), index.column())) f |= Qt::ItemIsEditable;
  return f;
}

bool TARNBatimentAdmModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::EditRole || IsReadOnly(index.row(), index.column())) return false;
  QString& cell = m_rows[index.row()].Cells[index.column()];
  const QString text = value.toString();
  // An unchanged text is accepted without signals, so closing an editor without a change does not
  // count as an edit.
  if (cell == text) return true;
  cell = text;
  // The cell already holds the new text when both signals go out, so a slot of CellEdited can call
  // StoreBatimentAdmRow at once.
  RowChanged(index.row());
  emit CellEdited(index.row(), index.column());
  return true;
}

// The whole row: one cell's change changes what its neighbours show, and an
// editor open on the cell keeps its own text (a single cell's change would
// write the text back into it and move its cursor).
void TARNBatimentAdmModel::RowChanged(int row) {
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

// ---------------------------------------------------------------------------
// People responsible

QString RoleCellText(const TKVARNResponsable& person) {
  return person.Role() ? person.Role()->Description() : TexteSelectionner();
}

// The role decides first: a name still stored for a person without an external role is not shown.
QString EntrepriseExterneCellText(const TKVARNResponsable& person) {
  if (!person.ARoleExterne()) return TexteNonRequis();
  return OrSaisir(person.NomEntrepriseExterne());
}

bool EntrepriseExterneCellEditable(const TKVARNResponsable& person) { return person.ARoleExterne(); }

TARNResponsablesModel::TARNResponsablesModel(QObject* parent) : QAbstractTableModel(parent) {}

// The pointers in `people` must not be null, as each is read at once.
void TARNResponsablesModel::Fill(const QList<TKVARNResponsable*>& people) {
  beginResetModel();
  m_rows.clear();
  for (TKVARNResponsable* person : people)
    m_rows << TRow{person, person->NomPrenom(), person->Telephone(), person->Courriel(), person->EstPrincipal()};
  endResetModel();
}

TKVARNResponsable* TARNResponsablesModel::GetRowResponsable(int row) const {
  return row >= 0 && row < m_rows.size() ? m_rows[row].Responsable : nullptr;
}

// Gives -1 for a person not listed, which GetRowResponsable and PrincipalCell accept as no row.
int TARNResponsablesModel::RowOf(const TKVARNResponsable* person) const {
  for (int i = 0; i < m_rows.size(); ++i)
    if (m_rows[i].Responsable == person) return i;
  return -1;
}

// The principal flag is written from the row's copy too. After that flag changes on the persons,
// RefreshPrincipalCells must run before a row is stored, or the old value would be written back.
void TARNResponsablesModel::StoreResponsableRow(int row) {
  TKVARNResponsable* person = GetRowResponsable(row);
  if (!person) return;
  const TRow& r = m_rows[row];
  person->SetNomPrenom(r.NomPrenom);
  person->SetEstPrincipal(r.Principal);
  person->SetTelephone(r.Telephone);
  person->SetCourriel(r.Courriel);
}

// Reads the flag again for every row, since a change of principal concerns more than one person.
// The text cells are left alone, so edits not yet stored survive.
void TARNResponsablesModel::RefreshPrincipalCells() {
  for (TRow& r : m_rows) r.Principal = r.Responsable->EstPrincipal();
  if (!m_rows.isEmpty()) emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, kColumnCount - 1));
}

QString TARNResponsablesModel::Cell(int row, int column) const {
  if (row < 0 || row >= m_rows.size()) return {};
  const TRow& r = m_rows[row];
  switch (column) {
    case colNomPrenom:
      return r.NomPrenom;
    case colTelephone:
      return r.Telephone;
    case colCourriel:
      return r.Courriel;
    default:
      return {};
  }
}

bool TARNResponsablesModel::PrincipalCell(int row) const { return row >= 0 && row < m_rows.size() && m_rows[row].Principal; }

// Asks the person and not the row's copy. The current principal cannot be unticked, only replaced
// by ticking someone else; and where the project requires a role, a person without one cannot be
// ticked. With no project set, the role is not checked.
bool TARNResponsablesModel::PrincipalReadOnly(int row) const {
  const TKVARNResponsable* person = GetRowResponsable(row);
  if (!person) return true;
  return person->EstPrincipal() || (m_project && m_project->RoleResponsableRequis() && !person->Role());
}

// Changes the text colour only: flags and setData ignore it, so the cells still accept input.
void TARNResponsablesModel::SetDisabledLook(bool disabled) {
  if (m_disabledLook == disabled) return;
  m_disabledLook = disabled;
  if (!m_rows.isEmpty()) emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, kColumnCount - 1));
}

int TARNResponsablesModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int TARNResponsablesModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant TARNResponsablesModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int row = index.row(), column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      if (column == colPrincipal) return {};
      if (column == colResponsable) return QVariant::fromValue(quintptr(GetRowResponsable(row)));
      return Cell(row, column).isEmpty() ? TexteSaisir() : Cell(row, column);
    case Qt::ToolTipRole:
      // Gives the raw text, so an empty cell has an empty tooltip and not the prompt.
      return column == colPrincipal || column == colResponsable ? QVariant() : QVariant(Cell(row, column));
    case Qt::EditRole:
      return Cell(row, column);
    case Qt::CheckStateRole:
      return column == colPrincipal ? QVariant(PrincipalCell(row) ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::TextAlignmentRole:
      return column == colPrincipal ? QVariant(int(Qt::AlignCenter)) : QVariant();
    case Qt::ForegroundRole:
      return m_disabledLook ? QVariant(QBrush(kGrise)) : QVariant();
    case kEditorLengthRole:
      return column == colNomPrenom ? kNomPrenom : column == colTelephone ? kTelephone
             : column == colCourriel ? kCourriel : 0;
    default:
      return {};
  }
}

QVariant TARNResponsablesModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case colNomPrenom:
      return QStringLiteral("Nom et prénom");
    case colPrincipal:
      return QStringLiteral("Principal");
    case colTelephone:
      return QStringLiteral("Téléphone");
    case colCourriel:
      return QStringLiteral("Courriel");
    default:
      return {};
  }
}

Qt::ItemFlags TARNResponsablesModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == colPrincipal) {
    // The principal is a check box and never gets a text editor; the tick is offered only where
    // PrincipalReadOnly allows it, the same test setData repeats.
    if (!PrincipalReadOnly(index.row())) f |= Qt::ItemIsUserCheckable;
  } else if (index.column() != colResponsable) {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

bool TARNResponsablesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid()) return false;
  const int row = index.row(), column = index.column();
  if (column == colPrincipal) {
    if (role != Qt::CheckStateRole || PrincipalReadOnly(row)) return false;
    // Only passes the request on: the row's flag stays as it was, and the box with it, until
    // RefreshPrincipalCells or Fill reads the person again. Returning true means the request was
    // sent, not that the flag changed.
    emit PrincipalEdited(row, value);
    return true;
  }
  if (role != Qt::EditRole) return false;
  TRow& r = m_rows[row];
  // The object column ends up with no cell and is refused below.
  QString* cell = column == colNomPrenom ? &r.NomPrenom : column == colTelephone ? &r.Telephone
                  : column == colCourriel ? &r.Courriel : nullptr;
  if (!cell) return false;
  const QString text = value.toString();
  if (*cell == text) return true;
  *cell = text;
  // The `this->` is needed because the parameter `index` hides the method of that name. The whole
  // row is announced, then CellEdited follows with the new text already in place for
  // StoreResponsableRow.
  emit dataChanged(this->index(row, 0), this->index(row, kColumnCount - 1));
  emit CellEdited(row, column);
  return true;
}

}  // namespace Kvarn::Ui
