/*
 * Feeds a Qt item view with one row per measure, shown under nested group rows. A row starts as a
 * building and a measure; FillRow turns the pair into cell values and texts, and the tree is
 * derived from those values through CompareGridValues. Rows and nodes sit in separate vectors tied
 * by numbers: m_leafNode leads from a row to its node and TNode::Row leads back, so a change to
 * one must reach the other. Between BeginUpdate and EndUpdate the model answers as empty and
 * BuildTree runs at the end; otherwise PlaceRow, UnplaceRow and UpdateGroups edit the tree in
 * place.
 */
#include "ARNMeasureGridModel.h"

#include "Batiment.h"
#include "DevLog.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "VeskDisplayFormat.h"

#include <QFontMetrics>
#include <QHash>

#include <algorithm>
#include <numeric>

namespace Kvarn::inline Ui {
namespace {

using C = TMesureColonne;
using B = TMesureBande;
using F = TFormatCellule;

// Indexed by Col(), so the entries must stand in the order of TMesureColonne: ElementSaisi(3) is 7
// + 3 - 1 = 9, which is the tenth entry here. A column added to the enum needs its entry at the
// same place.
const TMesureColonneInfo kColonnes[kNbMesureColonnes] = {
    {"grdMesureColNumSeqMesure", "Id.", B::Mesure, F::Entier, true},
    {"gcColEtatMesure", "État", B::Mesure, F::Etat, true},
    {"gcColMesureNom", "Nom de la mesure", B::Mesure, F::Texte, false},
    {"grdMesureColCatMain", "Catégorie principale", B::Mesure, F::Texte, false},
    {"grdMesureColCatSaufMain", "Sous-catégorie", B::Mesure, F::Texte, false},
    {"grdMesureColNumBatiment", "Num.", B::Mesure, F::Entier, false},
    {"grdMesureColNomBatiment", "Nom bâtiment", B::Mesure, F::Texte, false},
    {"gcColElementSaisi1", "Élément saisi", B::Mesure, F::Texte, true},
    {"gcColElementSaisi2", "Élément saisi", B::Mesure, F::Texte, true},
    {"gcColElementSaisi3", "Élément saisi", B::Mesure, F::Texte, true},
    {"gcColElementSaisi4", "Élément saisi", B::Mesure, F::Texte, true},
    {"gcColElementSaisi5", "Élément saisi", B::Mesure, F::Texte, true},
    {"gcColElementSaisi6", "Élément saisi", B::Mesure, F::Texte, true},
    {"gcColElementSaisi7", "Élément saisi", B::Mesure, F::Texte, true},
    {"gcColMontantCalcule", "Montant calculé", B::Mesure, F::Montant, false},
    {"gcColNoteMesure", "Note", B::Mesure, F::Note, true},
    {"gcColEtatDetail", "Détail", B::Mesure, F::Texte, false},
    {"gcColAppuiMode", "Mode appui $ par", B::Mesure, F::Aucun, false},
    {"gcColEcoElectrique", "kWh élec.", B::Energie, F::Energie, false},
    {"gcColEcoAdmissible", "kWh adm.", B::Energie, F::Energie, false},
    {"gcColNiveauAppui", "$/kWh", B::Energie, F::Niveau, false},
    {"gcColMontantAppui", "Appui", B::Energie, F::Monnaie, false},
    {"gcColMontantAppuiUnitaireEnergie", "Appui Unitaire ($)", B::Energie, F::Monnaie, false},
    {"gcColEcoPuissance", "kW adm.", B::PuissanceRDP, F::Reel, false},
    {"gcColNiveauAppuiPuissance", "$/kW", B::PuissanceRDP, F::Niveau, false},
    {"gcColMontantAppuiPuiss", "Appui ($)", B::PuissanceRDP, F::Monnaie, false},
    {"gcColMontantAppuiUnitairePuissance", "Appui Unitaire ($)", B::PuissanceRDP, F::Monnaie, false},
    {"gcColEcoPuissanceGDP", "kW adm.", B::PuissanceGDP, F::Reel, false},
    {"gcColNiveauAppuiPuissanceGDP", "$/kW", B::PuissanceGDP, F::Niveau, false},
    {"gcColMontantAppuiPuissGDP", "Appui ($)", B::PuissanceGDP, F::Monnaie, false},
    {"gcColMontantAppuiUnitairePuissanceGDP", "Appui Unitaire ($)", B::PuissanceGDP, F::Monnaie, false},
    {"gcColMontantAppuiTotal", "Appui total", B::Total, F::Montant, false},
    {"gcColMesureBatiment", "Bâtiment", B::Mesure, F::Texte, false},
    {"gcColMesureCategorie", "Catégorie", B::Mesure, F::Texte, false},
    {"gcSiteInfo", "gcSiteInfo", B::Mesure, F::Aucun, false},
    {"gcMesureInfo", "Pointer Vers Info", B::Mesure, F::Aucun, false},
};

// Not an empty text, so IsMissing does not count it as missing: it sorts among the ordinary texts.
const QString kNullValue = QStringLiteral(" - - - ");

// Types outside this list, bool among them, are compared as texts by CompareGridValues.
bool IsNumber(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
      return true;
    default:
      return false;
  }
}

// The text a variant holds, read in place; null when it holds none.
const QString* HeldText(const QVariant& v) {
  return v.typeId() == QMetaType::QString ? static_cast<const QString*>(v.constData()) : nullptr;
}

// A variant that holds an empty text is not itself null, hence the second test.
bool IsMissing(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return true;
  const QString* text = HeldText(v);
  return text && text->isEmpty();
}

// A group row's value text: its cell's text, or its value's where the
// column writes none.
QString GroupValueText(const TARNMeasureGridModel::TCell& cell) {
  // The state column shows how this matters: its cell holds a code and no text, so a group of
  // valid measures is labelled "1".
  return cell.Text.isEmpty() && cell.Value.isValid() ? cell.Value.toString() : cell.Text;
}

void NonDefiniDiagnostic() { Kvarn::Framework::DevLog::Error(QStringLiteral("Etat Mesure = Non Défini")); }

}  // namespace

// The index is not checked; callers pass a column number already known to lie within the table.
const TMesureColonneInfo& ColonneInfo(TMesureColonne c) { return kColonnes[Col(c)]; }

QString BandeCaption(TMesureBande b) {
  switch (b) {
    case B::Mesure:
      return QStringLiteral("Mesure");
    case B::Energie:
      return QStringLiteral("Énergie");
    case B::PuissanceRDP:
      return QStringLiteral("Puissance RDP");
    case B::PuissanceGDP:
      return QStringLiteral("Puissance GDP");
    case B::Total:
      return QStringLiteral("TOTAL");
  }
  return {};
}

// The code becomes the cell's value, with no text beside it; data() turns it into a picture
// through EtatPictureIndex.
int EtatMesureCode(TKVARNEtatMesure etat) {
  using E = TKVARNEtatMesure;
  switch (etat) {
    case E::Valide:
    case E::DLCWizSuggestionAcceptee:
      return 1;
    case E::NonValide:
      return 2;
    case E::EnAttente:
      return 3;
    case E::DLCWizSuggestionRefusee:
    case E::DLCWizNonVerifiee:
    case E::DLCHorticole:
      return 4;
    case E::NonDefini:
      NonDefiniDiagnostic();
      return -1;
  }
  return -1;
}

QString EtatMesureDetail(TKVARNEtatMesure etat) {
  using E = TKVARNEtatMesure;
  switch (etat) {
    case E::DLCWizSuggestionRefusee:
      return QStringLiteral("DLC Bypassed");
    case E::DLCWizNonVerifiee:
      return QStringLiteral("DLCDown");
    case E::DLCHorticole:
      return QStringLiteral("Horti");
    case E::NonDefini:
      NonDefiniDiagnostic();
      return {};
    default:
      return {};
  }
}

// The sense is inverted: 0 means there is a note to show, and data() draws the note picture on
// exactly that value.
int MesureSansNote(const TKVARNMesureImplantee& mesure) {
  return mesure.NoteComplementaire().isEmpty() && mesure.WizDLCNoteJustificative().isEmpty() ? -1 : 0;
}

int EtatPictureIndex(int code) {
  static constexpr int kPictures[] = {2, 0, 1, 3};
  // Codes count from 1 and the array from 0: code 3 reads kPictures[2] and gives picture 1. The
  // range test also catches -1 and the 0 that an unfilled cell converts to.
  return code >= 1 && code <= 4 ? kPictures[code - 1] : -1;
}

QIcon EtatPicture(int index) {
  return index >= 0 && index <= 3 ? QIcon(QStringLiteral(":/pictures/etat%1.svg").arg(index)) : QIcon();
}

QIcon NotePicture() { return QIcon(QStringLiteral(":/pictures/note.svg")); }

// Sorting, group boundaries and the in-place searches all rest on this function. Two values that
// compare equal share a group, so texts that differ only in case fall together.
int CompareGridValues(const QVariant& a, const QVariant& b) {
  const bool missingA = IsMissing(a);
  const bool missingB = IsMissing(b);
  // With only a missing this gives 0 - 1 = -1, with only b missing 1, and with both missing 0, so
  // missing values form one group at the front.
  if (missingA || missingB) return int(missingB) - int(missingA);
  if (IsNumber(a) && IsNumber(b)) {
    const double x = a.toDouble();
    const double y = b.toDouble();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  const QString* textA = HeldText(a);
  const QString* textB = HeldText(b);
  // Both texts are compared where they lie, which spares two string copies per comparison during a
  // sort.
  if (textA && textB) return textA->compare(*textB, Qt::CaseInsensitive);
  return a.toString().compare(b.toString(), Qt::CaseInsensitive);
}

// The queue is taken by value because reading it empties it. An unset optional means that no value
// came for that position, which differs from a null value, written as the placeholder.
std::array<std::optional<QString>, kNbElementsSaisis> ElementSaisiTexts(QQueue<QVariant> valeurs) {
  std::array<std::optional<QString>, kNbElementsSaisis> texts;
  for (int i = 0; i < kNbElementsSaisis && !valeurs.isEmpty(); ++i) {
    const QVariant v = valeurs.dequeue();
    texts[static_cast<size_t>(i)] = v.isNull() ? kNullValue : v.toString();
  }
  return texts;
}

QString FormatCellValue(TFormatCellule format, double value, const QLocale& locale) {
  switch (format) {
    case F::Monnaie: {
      // Rounded half away from zero as every amount of the program, then
      // written in the locale's own form; no "-0,00 $".
      const double rounded = Kvarn::Framework::VeskRoundHalfAway(value, 2);
      // For example -0.004 rounds to zero at two decimals; the comparison holds for negative zero
      // too, so a plain 0.0 is written.
      return locale.toCurrencyString(rounded == 0 ? 0.0 : rounded);
    }
    case F::Montant:
      return Kvarn::Framework::VeskFormatFloat(u",#0.00 $", value, locale);
    case F::Energie:
      return Kvarn::Framework::VeskFormatFloat(u"#,##0", value, locale);
    case F::Niveau:
      return Kvarn::Framework::VeskFormatFloat(u",0.0000 $;(,0.0000 $)", value, locale);
    case F::Reel:
      // The shortest form that reads back to the same double: 2.5 stays at one decimal instead of
      // being padded.
      return locale.toString(value, 'g', QLocale::FloatingPointShortest);
    case F::Entier:
      return QString::number(qRound64(value));
    case F::Aucun:
    case F::Texte:
    case F::Etat:
    case F::Note:
      break;
  }
  return {};
}

// The caller passes the column's caption and the group's stored text and total; nothing is looked
// up here.
QString GroupRowText(const QString& caption, const QString& value, double total, const QLocale& locale) {
  return caption + QStringLiteral(" : ") + value + QStringLiteral(" (") +
         Kvarn::Framework::VeskFormatFloat(u",#0.00$", total, locale) + QLatin1Char(')');
}

// ---------------------------------------------------------------------------

TARNMeasureGridModel::TARNMeasureGridModel(QObject* parent) : QAbstractItemModel(parent) {
  // The tree is built even with no rows, because NodeOf reads m_nodes[0] as the root for an
  // invalid index.
  m_grouping = {C::MesureBatiment, C::MesureCategorie};
  BuildTree();
}

TARNMeasureGridModel::~TARNMeasureGridModel() = default;

// Cells are emptied whole, because FillRow keeps the text of a number whose value is unchanged and
// would otherwise leave it in the old locale. Until the next fill the tree is built from missing
// values, so a Fill must follow.
void TARNMeasureGridModel::SetLocale(const QLocale& locale) {
  if (locale == m_locale) return;
  BeginUpdate();
  m_locale = locale;
  // The values stay; the texts follow at the next fill.
  for (TRow& row : m_rows)
    for (TCell& cell : row.Cells) cell = {};
  EndUpdate();
}

// Texts do not depend on the font, so only widths are measured again. No notice is sent to the
// views.
void TARNMeasureGridModel::SetFont(const QFont& font) {
  if (font == m_font) return;
  m_font = font;
  // The cached widths belong to the previous font and must go before TextWidth is called again.
  m_widths.clear();
  for (TRow& row : m_rows)
    for (TCell& cell : row.Cells) cell.Width = TextWidth(cell.Text);
}

// Calls nest by counting: only the outermost one announces the reset, and only its matching
// EndUpdate ends it.
void TARNMeasureGridModel::BeginUpdate() {
  if (m_updates++ == 0) {
    // The views read the rows as they stand before the reset is announced.
    beginResetModel();
    // From here until the rebuild the nodes may refer to rows that have moved or gone, so the
    // query methods answer as for an empty model instead of reading them.
    m_resetting = true;
  }
}

void TARNMeasureGridModel::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, and an inner one merely lowers the
  // count.
  if (m_updates == 0 || --m_updates > 0) return;
  BuildTree();
  // Cleared after the rebuild and before the notice, since views query the model again as soon as
  // endResetModel announces the reset.
  m_resetting = false;
  endResetModel();
}

// The width cache is dropped along with the rows, which keeps it from growing with texts of
// earlier contents.
void TARNMeasureGridModel::ClearRows() {
  BeginUpdate();
  m_rows.clear();
  m_widths.clear();
  EndUpdate();
}

// A negative count would turn into a huge size_t, so it is raised to 0 first.
void TARNMeasureGridModel::ReserveRows(int count) { m_rows.reserve(static_cast<size_t>(std::max(count, 0))); }

// Neither pointer is owned. Both are dereferenced when the row is filled, so they must be non-null
// and outlive the row.
void TARNMeasureGridModel::AppendRow(TKVARNBatiment* site, TKVARNMesureImplantee* mesure) {
  TRow& row = m_rows.emplace_back();
  row.Site = site;
  row.Mesure = mesure;
  // Keeps m_leafNode as long as m_rows; -1 stands for a row that has no node yet.
  m_leafNode.push_back(-1);
  if (m_updates > 0) return;
  // The row is filled before it is placed, since its place is searched by the values of its cells.
  FillRow(row);
  PlaceRow(MeasureRowCount() - 1);
}

// Unlike RemoveBuildingRows this opens no bulk change of its own, so a single removal keeps the
// view's selection and expanded groups elsewhere.
void TARNMeasureGridModel::RemoveMeasureRow(const TKVARNMesureImplantee* mesure) {
  const int row = RowOfMeasure(mesure);
  if (row < 0) return;
  // The node goes first, while the row can still be read: the groups above are totalled again from
  // m_rows during this call.
  if (m_updates == 0) UnplaceRow(row);
  m_rows.erase(m_rows.begin() + row);
  m_leafNode.erase(m_leafNode.begin() + row);
  // Rows after the erased one move down by one, so the nodes must follow: with row 2 removed, the
  // node of row 5 now points to row 4. Group nodes hold -1 and are left alone.
  for (TNode& node : m_nodes)
    if (node.Row > row) --node.Row;
}

// A building may have many rows, so the tree is rebuilt once. m_leafNode is not trimmed here;
// BuildTree sizes it again.
void TARNMeasureGridModel::RemoveBuildingRows(const TKVARNBatiment* site) {
  BeginUpdate();
  std::erase_if(m_rows, [site](const TRow& r) { return r.Site == site; });
  EndUpdate();
}

// Results are kept by text, because the same names and amounts recur over many rows and measuring
// is slow.
int TARNMeasureGridModel::TextWidth(const QString& text) {
  if (text.isEmpty()) return 0;
  const auto known = m_widths.constFind(text);
  if (known != m_widths.constEnd()) return *known;
  const int width = QFontMetrics(m_font).horizontalAdvance(text);
  m_widths.insert(text, width);
  return width;
}

// Returns true when the value or the text changed, which FillSites uses to decide whether a row
// needs a notice.
bool TARNMeasureGridModel::SetCell(TCell& cell, QVariant value, const QString& text) {
  bool changed = false;
  if (cell.Value != value) {
    cell.Value = std::move(value);
    changed = true;
  }
  // A non-empty text with no width yet is measured even if it is the same text. The value's own
  // change is still reported on this early return.
  if (cell.Text == text && (cell.Width > 0 || text.isEmpty())) return changed;
  cell.Text = text;
  cell.Width = TextWidth(text);
  return true;
}

// Writes the row's cells from its building and measure, and tells whether anything changed. It
// touches neither the tree nor the views; its callers do that.
bool TARNMeasureGridModel::FillRow(TRow& row) {
  bool changed = false;
  // A cell whose value did not change keeps its text.
  const auto number = [&](TCell& cell, TMesureColonne column, double value) {
    // Formatting is skipped for an equal number. The text must be non-empty too, so that an
    // emptied cell is written again.
    if (cell.Value.isValid() && cell.Value.toDouble() == value && !cell.Text.isEmpty()) return;
    changed |= SetCell(cell, value, FormatCellValue(ColonneInfo(column).Format, value, m_locale));
  };
  const auto text = [&](TCell& cell, const QString& value) { changed |= SetCell(cell, value, value); };
  // Codes carry no text: the cell is drawn as a picture chosen from its value.
  const auto code = [&](TCell& cell, int value) { changed |= SetCell(cell, value, QString()); };
  const TKVARNBatiment& site = *row.Site;
  const TKVARNMesureImplantee& m = *row.Mesure;
  const TKVARNMesureInfo* info = m.MesureInfo();
  auto cell = [&row](TMesureColonne c) -> TCell& { return row.Cells[static_cast<size_t>(Col(c))]; };
  using T = TKVARNTypeEconomie;

  text(cell(C::MesureBatiment), site.Nom());
  text(cell(C::MesureCategorie), info ? info->GetFamilleFullDesc() : QString());
  // The cell and the column are passed separately because the column selects the format.
  number(cell(C::NumSeqMesure), C::NumSeqMesure, m.NoSequentiel());
  code(cell(C::EtatMesure), EtatMesureCode(m.Etat()));
  text(cell(C::MesureNom), info ? info->Nom() : QString());
  text(cell(C::CatMain), info ? info->GetFamilleMainDesc() : QString());
  text(cell(C::CatSaufMain), info ? info->GetFamilleFullSaufMainDesc() : QString());
  number(cell(C::NumBatiment), C::NumBatiment, site.No());
  text(cell(C::NomBatiment), site.Nom());

  QQueue<QVariant> valeurs;
  // A measure may give fewer than seven values; positions past the end count as not received in
  // Saisis.
  m.GetValeurGrille(site, valeurs);
  for (int i = 0; i < kNbElementsSaisis; ++i)
    row.Saisis[static_cast<size_t>(i)] = i < valeurs.size() && !valeurs.at(i).isNull();
  // The queue is moved away here, so Saisis has to be worked out before this line.
  const auto elements = ElementSaisiTexts(std::move(valeurs));
  for (int i = 0; i < kNbElementsSaisis; ++i) {
    const std::optional<QString>& e = elements[static_cast<size_t>(i)];
    // Positions beyond the measure's values are not written.
    if (e) text(cell(ElementSaisi(i + 1)), *e);
  }

  // Read once and written to two columns, which therefore agree within a fill. The group totals
  // add up the first of them.
  const double total = m.GetAppuiTotal();
  number(cell(C::MontantCalcule), C::MontantCalcule, total);
  code(cell(C::NoteMesure), MesureSansNote(m));
  text(cell(C::EtatDetail), EtatMesureDetail(m.Etat()));
  number(cell(C::EcoElectrique), C::EcoElectrique, m.GetEnergieEconomie(T::Electrique));
  number(cell(C::EcoAdmissible), C::EcoAdmissible, m.GetEnergieEconomie(T::Admissible));
  number(cell(C::NiveauAppui), C::NiveauAppui, m.GetNiveauAppuiGainEnergie());
  number(cell(C::MontantAppui), C::MontantAppui, m.GetEnergieAppui());
  number(cell(C::MontantAppuiUnitaireEnergie), C::MontantAppuiUnitaireEnergie, m.GetUnitaireAppuiEnergie());
  number(cell(C::EcoPuissance), C::EcoPuissance, m.GetPuissanceEconomie(T::Admissible));
  number(cell(C::NiveauAppuiPuissance), C::NiveauAppuiPuissance, m.GetNiveauAppuiGainPuissance());
  number(cell(C::MontantAppuiPuiss), C::MontantAppuiPuiss, m.GetPuissanceAppui());
  number(cell(C::MontantAppuiUnitairePuissance), C::MontantAppuiUnitairePuissance, m.GetUnitaireAppuiPuissance());
  number(cell(C::EcoPuissanceGDP), C::EcoPuissanceGDP, m.GetPuissanceGDPEconomie(T::Admissible));
  number(cell(C::NiveauAppuiPuissanceGDP), C::NiveauAppuiPuissanceGDP, m.GetNiveauAppuiGainPuissanceGDP());
  number(cell(C::MontantAppuiPuissGDP), C::MontantAppuiPuissGDP, m.GetPuissanceGDPAppui());
  number(cell(C::MontantAppuiUnitairePuissanceGDP), C::MontantAppuiUnitairePuissanceGDP,
         m.GetUnitaireAppuiPuissanceGDP());
  number(cell(C::MontantAppuiTotal), C::MontantAppuiTotal, total);
  return changed;
}

// Goes through a full reset, so FillRow's answer is not needed: the tree is rebuilt whatever
// changed.
void TARNMeasureGridModel::Fill() {
  BeginUpdate();
  for (TRow& row : m_rows) FillRow(row);
  EndUpdate();
}

// Refills the rows of the given buildings and sorts them into three cases: unchanged rows are left
// alone, changed rows whose keys compare equal are announced where they stand, and the others are
// taken out and placed again.
void TARNMeasureGridModel::FillSites(const std::vector<const TKVARNBatiment*>& sites) {
  std::vector<int> changed;
  std::vector<int> moved;
  std::vector<QVariant> keys;
  // Visits the values that decide a row's place, in a fixed order, so that the pass before the
  // fill and the pass after it can be matched one by one.
  const auto placing = [this](int row, auto&& each) {
    for (TMesureColonne g : m_grouping) each(Value(row, g));
    each(Value(row, m_sort));
  };
  for (int row = 0; row < MeasureRowCount(); ++row) {
    TRow& r = m_rows[static_cast<size_t>(row)];
    if (std::find(sites.begin(), sites.end(), r.Site) == sites.end()) continue;
    keys.clear();
    // The keys are copied, since FillRow overwrites the cells they come from.
    placing(row, [&keys](const QVariant& v) { keys.push_back(v); });
    if (!FillRow(r)) continue;
    size_t k = 0;
    bool stays = true;
    // A key that changes only in case compares equal, so the row stays; UpdateGroups then rewrites
    // the group's text. Once one key differs, the later ones are no longer compared.
    placing(row, [&](const QVariant& v) { stays = stays && CompareGridValues(keys[k++], v) == 0; });
    (stays ? changed : moved).push_back(row);
  }
  // Inside a bulk change the node numbers may be out of date, and EndUpdate places every row
  // anyway.
  if (m_updates > 0) return;
  // Every row that moves is out before any goes back in: the rows in the
  // tree stay in their order, which the search of a place needs.
  for (const int row : moved) UnplaceRow(row);
  // PlaceRow sends the insert notice and updates the groups, so moved rows need no dataChanged of
  // their own.
  for (const int row : moved) PlaceRow(row);
  // Each group of the changed rows is written once, however many of its
  // rows changed: a group's total goes over all its measures.
  std::vector<int> groups;
  for (const int row : changed) {
    emit dataChanged(IndexOfRow(row), IndexOfRow(row, kNbMesureColonnes - 1));
    // The leaf's parent is its innermost group, or the root when the list is flat; UpdateGroups
    // does nothing for the root. Gathered after the moves, which do not alter the ids of existing
    // nodes.
    groups.push_back(m_nodes[static_cast<size_t>(m_leafNode[static_cast<size_t>(row)])].Parent);
  }
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  for (const int group : groups) UpdateGroups(group);
}

// A position counts as present as soon as one row has it, so with no rows all seven are false.
std::array<bool, kNbElementsSaisis> TARNMeasureGridModel::ElementsSaisis() const {
  std::array<bool, kNbElementsSaisis> present{};
  for (const TRow& row : m_rows)
    for (size_t i = 0; i < present.size(); ++i) present[i] = present[i] || row.Saisis[i];
  return present;
}

// Tests the stored values, not the texts. Unfilled cells and text columns fail IsNumber and do not
// count.
bool TARNMeasureGridModel::ColumnHasPositiveValue(TMesureColonne column) const {
  return std::any_of(m_rows.begin(), m_rows.end(), [column](const TRow& r) {
    const QVariant& v = r.Cells[static_cast<size_t>(Col(column))].Value;
    return IsNumber(v) && v.toDouble() > 0;
  });
}

// The cells are not filled again; the new tree is built from the values they already hold.
void TARNMeasureGridModel::SetGrouping(const std::vector<TMesureColonne>& columns) {
  if (columns == m_grouping) return;
  BeginUpdate();
  m_grouping = columns;
  EndUpdate();
}

// Affects the measures inside their groups; the groups themselves are ordered by their own values.
void TARNMeasureGridModel::SetSortColumn(TMesureColonne column) {
  if (column == m_sort) return;
  BeginUpdate();
  m_sort = column;
  EndUpdate();
}

// Rebuilds the tree from the cell values in one pass over the sorted rows. With rows 0 (B, Light),
// 1 (A, Light) and 2 (A, Heat) grouped by two columns, the order is 2, 1, 0: row 2 opens A and
// Heat, row 1 stays in A and opens Light, and row 0 opens B and a second Light under it.
void TARNMeasureGridModel::BuildTree() {
  m_nodes.clear();
  // Node 0 is the root. Its Row and Parent stay -1, and its Total stays 0.
  m_nodes.emplace_back();
  m_leafNode.assign(m_rows.size(), -1);
  std::vector<int> order(m_rows.size());
  std::iota(order.begin(), order.end(), 0);
  // Groups in the order of their values, the measures of a group in the
  // order of the sort column; equal rows keep the order they were added in.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    for (TMesureColonne g : m_grouping)
      if (const int c = CompareGridValues(Value(a, g), Value(b, g)); c != 0) return c < 0;
    return CompareGridValues(Value(a, m_sort), Value(b, m_sort)) < 0;
  });

  const size_t levels = m_grouping.size();
  // The group currently open at each level, as a node id; -1 when none is. Sorting has put the
  // rows of a group side by side, so one open group per level is enough.
  std::vector<int> open(levels, -1);
  // A new node goes last among its parent's children.
  const auto addChild = [this](int parent) {
    return AddNode(parent, static_cast<int>(m_nodes[static_cast<size_t>(parent)].Children.size()));
  };
  for (const int row : order) {
    int parent = 0;
    for (size_t level = 0; level < levels; ++level) {
      const TMesureColonne g = m_grouping[level];
      const QVariant& v = Value(row, g);
      if (open[level] < 0 || CompareGridValues(m_nodes[static_cast<size_t>(open[level])].Key, v) != 0) {
        const int id = addChild(parent);
        // Taken after addChild, because adding a node can move the whole vector and leave earlier
        // references dangling.
        TNode& group = m_nodes[static_cast<size_t>(id)];
        group.Column = g;
        group.Key = v;
        group.Text = GroupValueText(m_rows[static_cast<size_t>(row)].Cells[static_cast<size_t>(Col(g))]);
        open[level] = id;
        // A new outer group closes the inner ones, so that an equal inner value under another
        // parent gets a node of its own.
        std::fill(open.begin() + static_cast<std::ptrdiff_t>(level) + 1, open.end(), -1);
      }
      parent = open[level];
    }
    const int leaf = addChild(parent);
    m_nodes[static_cast<size_t>(leaf)].Row = row;
    m_leafNode[static_cast<size_t>(row)] = leaf;
    const double total = Value(row, C::MontantCalcule).toDouble();
    // Every level has been opened by now, so no entry is -1 here. The total is added to each group
    // on the path, outer and inner.
    for (const int group : open) m_nodes[static_cast<size_t>(group)].Total += total;
  }
}

// The node id travels in the index as its internal id. The root and a row without a node (-1) both
// give an invalid index, which is how Qt names the top level.
QModelIndex TARNMeasureGridModel::NodeIndex(int node, int column) const {
  if (node <= 0) return {};
  return createIndex(m_nodes[static_cast<size_t>(node)].Position, column, quintptr(node));
}

// Inserts a node among the parent's children and returns its id, which is its place in m_nodes.
// Callers outside a reset must have announced the insertion first.
int TARNMeasureGridModel::AddNode(int parent, int position) {
  const int id = static_cast<int>(m_nodes.size());
  m_nodes.emplace_back().Parent = parent;
  // Fetched after emplace_back, which may reallocate m_nodes and with it the parent node.
  std::vector<int>& children = m_nodes[static_cast<size_t>(parent)].Children;
  children.insert(children.begin() + position, id);
  // Children after the new one shift by one; NodeIndex and parent() build rows from Position, so
  // it must match the place in the list.
  for (size_t i = static_cast<size_t>(position); i < children.size(); ++i)
    m_nodes[static_cast<size_t>(children[i])].Position = static_cast<int>(i);
  return id;
}

// Unlinks the node without erasing it from m_nodes, since an erase would shift the ids of later
// nodes that existing indexes hold.
void TARNMeasureGridModel::DetachNode(int node) {
  const TNode& n = m_nodes[static_cast<size_t>(node)];
  std::vector<int>& siblings = m_nodes[static_cast<size_t>(n.Parent)].Children;
  siblings.erase(siblings.begin() + n.Position);
  for (size_t i = static_cast<size_t>(n.Position); i < siblings.size(); ++i)
    m_nodes[static_cast<size_t>(siblings[i])].Position = static_cast<int>(i);
  // The chain below leads to one measure, whose row is no longer shown.
  for (int below = node; below >= 0;) {
    TNode& b = m_nodes[static_cast<size_t>(below)];
    b.Row = -1;
    below = b.Children.empty() ? -1 : b.Children.front();
    b.Children.clear();
  }
}

// Finds the row's place by a binary search at each level, then adds the missing groups and the
// leaf. With groups A and C at the top, a row of B stops at level 0 with position 1, and B is
// inserted there with its inner groups and its measure below it.
void TARNMeasureGridModel::PlaceRow(int row) {
  const size_t levels = m_grouping.size();
  int parent = 0;
  size_t level = 0;
  int position = 0;
  // Down the groups that already hold the row's values: groups in the order
  // of their values, measures in that of the sort column, then of addition.
  for (; level < levels; ++level) {
    const QVariant& key = Value(row, m_grouping[level]);
    const std::vector<int>& groups = m_nodes[static_cast<size_t>(parent)].Children;
    // The search needs the groups sorted by Key, as BuildTree leaves them and as WriteGroup keeps
    // them.
    const auto at = std::partition_point(groups.begin(), groups.end(), [&](int g) {
      return CompareGridValues(m_nodes[static_cast<size_t>(g)].Key, key) < 0;
    });
    position = static_cast<int>(at - groups.begin());
    // No group holds this value: the loop stops with parent and position where the new group
    // belongs, and level at the first group to create.
    if (at == groups.end() || CompareGridValues(m_nodes[static_cast<size_t>(*at)].Key, key) != 0) break;
    parent = *at;
  }
  if (level == levels) {
    const QVariant& key = Value(row, m_sort);
    const std::vector<int>& leaves = m_nodes[static_cast<size_t>(parent)].Children;
    position = static_cast<int>(std::partition_point(leaves.begin(), leaves.end(), [&](int leaf) {
                                  // Ties on the sort value go by row number, which gives the same
                                  // order as the stable sort of a rebuild.
                                  const int other = m_nodes[static_cast<size_t>(leaf)].Row;
                                  const int c = CompareGridValues(Value(other, m_sort), key);
                                  return c < 0 || (c == 0 && other < row);
                                }) - leaves.begin());
  }
  // One notice for the first node added: the groups the row opens and the
  // row itself come in together.
  beginInsertRows(NodeIndex(parent), position, position);
  std::vector<int> opened;
  int node = AddNode(parent, position);
  for (; level < levels; ++level) {
    // Only the column is set now. The key, text and total need a measure below the group, and the
    // leaf has no row yet.
    m_nodes[static_cast<size_t>(node)].Column = m_grouping[level];
    opened.push_back(node);
    // The new group is empty, so its first child goes at position 0. After the last level, node is
    // the leaf.
    node = AddNode(node, 0);
  }
  m_nodes[static_cast<size_t>(node)].Row = row;
  m_leafNode[static_cast<size_t>(row)] = node;
  // Runs once the leaf carries its row, since WriteGroup reads its values from the first measure
  // it finds.
  for (const int group : opened) WriteGroup(group);
  endInsertRows();
  // The groups that already existed are announced with dataChanged, after the insertion has been
  // closed; those just opened came in with the insertion.
  UpdateGroups(parent);
}

// Takes a placed row out of the tree and leaves its cells alone; m_leafNode must hold a real node
// for it.
void TARNMeasureGridModel::UnplaceRow(int row) {
  int node = m_leafNode[static_cast<size_t>(row)];
  // The climb looks for the topmost node that holds nothing but this row: a building with a single
  // category and a single measure leaves as one node, from the top level.
  int parent = m_nodes[static_cast<size_t>(node)].Parent;
  // A group left without measures goes with its last one.
  while (parent > 0 && m_nodes[static_cast<size_t>(parent)].Children.size() == 1) {
    node = parent;
    parent = m_nodes[static_cast<size_t>(node)].Parent;
  }
  const int position = m_nodes[static_cast<size_t>(node)].Position;
  beginRemoveRows(NodeIndex(parent), position, position);
  DetachNode(node);
  m_leafNode[static_cast<size_t>(row)] = -1;
  endRemoveRows();
  // The climb stopped at a parent with other children or at the root, so any group updated here
  // still has a measure to read.
  UpdateGroups(parent);
}

// Walks the measures under the group to rewrite it. The group must hold at least one, as the first
// gives the key and the text.
bool TARNMeasureGridModel::WriteGroup(int group) {
  // The value of its first measure, and the sum of its measures' totals in
  // the order they show, as a rebuild adds them up.
  double total = 0;
  int first = -1;
  const auto add = [&](const auto& self, int node) -> void {
    const TNode& n = m_nodes[static_cast<size_t>(node)];
    if (n.Row >= 0) {
      if (first < 0) first = n.Row;
      // Summed again from the measures instead of adjusted by a difference, so rounding errors do
      // not build up over successive edits.
      total += Value(n.Row, C::MontantCalcule).toDouble();
    }
    for (const int child : n.Children) self(self, child);
  };
  add(add, group);
  TNode& g = m_nodes[static_cast<size_t>(group)];
  const TCell& cell = m_rows[static_cast<size_t>(first)].Cells[static_cast<size_t>(Col(g.Column))];
  QString text = GroupValueText(cell);
  // The key is left out of the answer because the group row shows its text and total alone. It is
  // still refreshed, as the searches in PlaceRow compare it.
  const bool changed = text != g.Text || total != g.Total;
  g.Key = cell.Value;
  g.Text = std::move(text);
  g.Total = total;
  return changed;
}

// Climbs from the node to the top-level group. It goes on past an unchanged group, and the root,
// having nothing to show, ends the loop.
void TARNMeasureGridModel::UpdateGroups(int node) {
  for (int g = node; g > 0; g = m_nodes[static_cast<size_t>(g)].Parent)
    if (WriteGroup(g)) emit dataChanged(NodeIndex(g), NodeIndex(g, kNbMesureColonnes - 1));
}

// An invalid index stands for the root. The caller must pass an index of this model, since its
// internal id is used unchecked.
const TARNMeasureGridModel::TNode& TARNMeasureGridModel::NodeOf(const QModelIndex& index) const {
  return m_nodes[index.isValid() ? static_cast<size_t>(index.internalId()) : 0];
}

QModelIndex TARNMeasureGridModel::index(int row, int column, const QModelIndex& parent) const {
  // Children hang from column 0 alone, the usual Qt convention for trees, so a parent index in
  // another column has none.
  if (m_resetting || column < 0 || column >= kNbMesureColonnes || (parent.isValid() && parent.column() != 0))
    return {};
  const TNode& p = NodeOf(parent);
  if (row < 0 || row >= static_cast<int>(p.Children.size())) return {};
  // Carries the child's node id, the same form as NodeIndex, so indexes from either source compare
  // equal.
  return createIndex(row, column, quintptr(p.Children[static_cast<size_t>(row)]));
}

// Children of the root get an invalid parent; the column is 0 whatever the child's, to match
// index().
QModelIndex TARNMeasureGridModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || m_resetting) return {};
  const int p = NodeOf(child).Parent;
  if (p <= 0) return {};
  return createIndex(m_nodes[static_cast<size_t>(p)].Position, 0, quintptr(p));
}

// Measures have no children in the tree and so answer 0 without a special case.
int TARNMeasureGridModel::rowCount(const QModelIndex& parent) const {
  if (m_resetting || (parent.isValid() && parent.column() != 0)) return 0;
  return static_cast<int>(NodeOf(parent).Children.size());
}

int TARNMeasureGridModel::columnCount(const QModelIndex&) const { return kNbMesureColonnes; }

QVariant TARNMeasureGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || m_resetting) return {};
  const TNode& node = NodeOf(index);
  if (node.Row < 0) {
    // Answered before the column test, so a delegate can recognise a group row from any of its
    // columns.
    if (role == IsGroupRole) return true;
    if (index.column() != 0) return {};
    switch (role) {
      case Qt::DisplayRole:
        return GroupRowText(QString::fromUtf8(ColonneInfo(node.Column).Caption), node.Text, node.Total, m_locale);
      case ValueRole:
        // For a group the value is its total, not the value it groups by; that one is shown
        // through node.Text.
        return node.Total;
      default:
        return {};
    }
  }
  const TMesureColonneInfo& info = ColonneInfo(index.column());
  const TCell& cell = m_rows[static_cast<size_t>(node.Row)].Cells[static_cast<size_t>(index.column())];
  switch (role) {
    case Qt::DisplayRole:
      return cell.Text;
    case ValueRole:
      return cell.Value;
    case IsGroupRole:
      return false;
    case Qt::DecorationRole:
      if (info.Format == F::Etat) {
        // An unfilled cell converts to 0, which has no picture.
        const int picture = EtatPictureIndex(cell.Value.toInt());
        if (picture < 0) return QIcon();
        // Each picture is loaded at its first use and shared by the rows in that state; the cache
        // is mutable because data() is const.
        QIcon& icon = m_etatPictures[static_cast<size_t>(picture)];
        if (icon.isNull()) icon = EtatPicture(picture);
        return icon;
      }
      // The validity test matters: an unfilled cell would also convert to 0 and show a note that
      // has not been looked up.
      if (info.Format == F::Note && cell.Value.isValid() && cell.Value.toInt() == 0) {
        if (m_notePicture.isNull()) m_notePicture = NotePicture();
        return m_notePicture;
      }
      return {};
    case Qt::TextAlignmentRole: {
      // Decided before the numeric test, which would push the state and note pictures to the
      // right.
      if (info.Centered) return int(Qt::AlignCenter);
      const bool numeric = info.Format != F::Texte && info.Format != F::Aucun;
      return int((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    default:
      return {};
  }
}

QVariant TARNMeasureGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kNbMesureColonnes) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(ColonneInfo(section).Caption);
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter | Qt::TextWordWrap);
  return {};
}

Qt::ItemFlags TARNMeasureGridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Tells views not to look for children or offer an expander on a measure row.
  if (!IsGroup(index)) f |= Qt::ItemNeverHasChildren;
  return f;
}

// Indexes of another model, such as a proxy's, are turned away, because their internal ids mean
// nothing here.
int TARNMeasureGridModel::RowOf(const QModelIndex& index) const {
  if (!index.isValid() || index.model() != this || m_resetting) return -1;
  return NodeOf(index).Row;
}

// A row without a node yields an invalid index through NodeIndex.
QModelIndex TARNMeasureGridModel::IndexOfRow(int row, int column) const {
  if (row < 0 || row >= static_cast<int>(m_leafNode.size()) || m_resetting) return {};
  return NodeIndex(m_leafNode[static_cast<size_t>(row)], column);
}

// A linear search over the rows; it does not use the tree, so it also works during a bulk change.
int TARNMeasureGridModel::RowOfMeasure(const TKVARNMesureImplantee* mesure) const {
  if (!mesure) return -1;
  const auto at = std::find_if(m_rows.begin(), m_rows.end(), [mesure](const TRow& r) { return r.Mesure == mesure; });
  return at == m_rows.end() ? -1 : static_cast<int>(at - m_rows.begin());
}

QModelIndex TARNMeasureGridModel::IndexOf(const TKVARNMesureImplantee* mesure) const {
  return IndexOfRow(RowOfMeasure(mesure));
}

// A node without a row is a group; the root is excluded because its index is invalid.
bool TARNMeasureGridModel::IsGroup(const QModelIndex& index) const {
  return index.isValid() && !m_resetting && NodeOf(index).Row < 0;
}

// Counts the groups above: under building and category a measure has depth 2, its category 1 and
// the building 0.
int TARNMeasureGridModel::Depth(const QModelIndex& index) const {
  if (!index.isValid() || m_resetting) return 0;
  int depth = 0;
  for (int p = NodeOf(index).Parent; p > 0; p = m_nodes[static_cast<size_t>(p)].Parent) ++depth;
  return depth;
}

// Meaningful for group rows: a measure's node keeps the default column.
TMesureColonne TARNMeasureGridModel::GroupColumn(const QModelIndex& index) const { return NodeOf(index).Column; }

// Gives 0 for a measure or an invalid index, as totals are written to groups alone.
double TARNMeasureGridModel::GroupTotal(const QModelIndex& index) const { return NodeOf(index).Total; }

QModelIndexList TARNMeasureGridModel::GroupIndexes() const {
  QModelIndexList groups;
  if (m_resetting) return groups;
  const auto walk = [&](const auto& self, int node) -> void {
    // A group is listed before the walk enters it. Measures are skipped, as nothing lies below
    // them.
    for (const int child : m_nodes[static_cast<size_t>(node)].Children)
      if (m_nodes[static_cast<size_t>(child)].Row < 0) {
        groups << NodeIndex(child);
        self(self, child);
      }
  };
  walk(walk, 0);
  return groups;
}

// Uses the widths stored at fill time, so nothing is measured here. Group rows and headers are not
// counted, and a column without texts gives 0.
std::array<int, kNbMesureColonnes> TARNMeasureGridModel::WidestTexts() const {
  std::array<int, kNbMesureColonnes> widest{};
  for (const TRow& r : m_rows)
    for (size_t c = 0; c < widest.size(); ++c) widest[c] = std::max(widest[c], r.Cells[c].Width);
  return widest;
}

}  // namespace Kvarn::Ui
