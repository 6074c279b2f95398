#include "ARNEtape2Page.h"

#include "ARNMeasureGridView.h"
#include "Batiment.h"
#include "Monnaie.h"
#include "Projet.h"
#include "ReferenceItems.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScopedValueRollback>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace Kvarn::inline Ui {
namespace {

using C = TMesureColonne;

bool IsGroupingColumn(C c) { return c == C::MesureBatiment || c == C::MesureCategorie; }

}  // namespace

TARNEtape2Page::TARNEtape2Page(QWidget* parent)
    : TARNStepPage(parent, "tsEtape2", "lcMesures", 10354), m_model(new TARNMeasureGridModel(this)) {
  m_model->SetLocale(QLocale::system());
}

void TARNEtape2Page::BuildControls() {
  grdMesure = new TKVMeasureGridView(Layout());
  m_bands = new TKVBandHeader(grdMesure, Layout());
  m_groupBy = new TKVGroupByBox(Layout());
  auto* layout = new QVBoxLayout(Layout());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_groupBy);
  layout->addWidget(m_bands);
  layout->addWidget(grdMesure, 1);

  grdMesure->SetGridModel(m_model);
  m_model->SetFont(grdMesure->font());
  grdMesure->installEventFilter(this);

  // A reset closes every group and forgets the focused row: both come back.
  connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_keep = SelectedMeasure(); });
  connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
    grdMesure->expandAll();
    if (m_keep) FocusMeasure(m_keep);
    m_keep = nullptr;
  });
  connect(grdMesure, &TKVMeasureGridView::MeasureActivated, this, [this](const QModelIndex& index) {
    grdMesure->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                            QItemSelectionModel::Rows);
    emit ModifyRequested();
  });
  connect(grdMesure, &TKVMeasureGridView::ViewportResized, this, [this] {
    if (m_autoWidth) ApplyWidths();
  });
  connect(grdMesure->header(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
    // A column keeps at least its fitted width.
    if (m_applyingWidths || size >= m_minimum[static_cast<size_t>(section)]) return;
    const QScopedValueRollback applying(m_applyingWidths, true);
    grdMesure->header()->resizeSection(section, m_minimum[static_cast<size_t>(section)]);
  });
  connect(grdMesure->GridHeader(), &TKVGridHeader::SectionDropped, this, [this](int section, const QPoint& at) {
    if (m_groupBy->isVisible() && m_groupBy->rect().contains(m_groupBy->mapFromGlobal(at)))
      GroupBy(static_cast<C>(section));
  });
  connect(m_groupBy, &TKVGroupByBox::UngroupRequested, this, [this](C column) { Ungroup(column); });
  // The bands, the group-by box and the columns as the analysis-mode
  // command decided, also before the controls were made.
  ModeAnalyseCommand(m_mode);
}

TARNEtape2Page::~TARNEtape2Page() = default;

void TARNEtape2Page::SetLocale(const QLocale& locale) { m_model->SetLocale(locale); }

void TARNEtape2Page::FocusEntry() { Grid()->setFocus(Qt::TabFocusReason); }

bool TARNEtape2Page::eventFilter(QObject* watched, QEvent* event) {
  // The skin gives the grid its font once shown: the widths follow it.
  if (watched == grdMesure && event->type() == QEvent::FontChange) {
    m_model->SetFont(grdMesure->font());
    FitMeasureColumns();
  }
  return TARNStepPage::eventFilter(watched, event);
}

void TARNEtape2Page::AppendMeasureRow(TKVARNMesureImplantee& mesure) {
  m_model->AppendRow(mesure.Liste() ? mesure.Liste()->Site() : nullptr, &mesure);
}

void TARNEtape2Page::RebuildMeasureRows() {
  m_model->BeginUpdate();
  m_model->ClearRows();
  if (m_project) {
    int count = 0;
    for (const auto& site : m_project->Sites()) count += site->MesuresImplantees().Count();
    m_model->ReserveRows(count);
    for (const auto& site : m_project->Sites())
      for (TKVARNMesureImplantee* m : site->MesuresImplantees().GetEnumerator()) m_model->AppendRow(site.get(), m);
  }
  m_model->EndUpdate();
}

void TARNEtape2Page::FillMeasureGrid(TKVARNMesureImplantee* focus) {
  EnsureBuilt();
  // The fill's reset opens every group ("Tout développer") and brings back
  // the focused measure; `focus` takes its place.
  m_model->Fill();
  if (focus) FocusMeasure(focus);
  ShowFilledRows();
}

void TARNEtape2Page::RefreshMeasureRows(const std::vector<const TKVARNBatiment*>& sites) {
  EnsureBuilt();
  TKVARNMesureImplantee* focused = SelectedMeasure();
  m_model->FillSites(sites);
  // A row that moved took the focus with it.
  if (focused && SelectedMeasure() != focused) FocusMeasure(focused);
  // "Tout développer", on the groups closed alone: the others are laid out
  // already.
  for (const QModelIndex& group : m_model->GroupIndexes())
    if (!grdMesure->isExpanded(group)) grdMesure->expand(group);
  ShowFilledRows();
}

void TARNEtape2Page::ShowFilledRows() {
  m_elements = m_model->ElementsSaisis();
  // The analysis mode regroups the grid, which shows and fits its columns.
  if (m_mode.ModeAnalyse) {
    ModeAnalyseCommand(m_mode);
    return;
  }
  ApplyVisibility();
  FitMeasureColumns();
}

void TARNEtape2Page::ShowBuildingName(const TKVARNBatiment& site) {
  for (int row = 0; row < m_model->MeasureRowCount(); ++row)
    if (m_model->SiteOfRow(row) == &site) {
      FillMeasureGrid(nullptr);
      return;
    }
}

void TARNEtape2Page::RemoveBuildingRows(const TKVARNBatiment& site) { m_model->RemoveBuildingRows(&site); }

void TARNEtape2Page::RemoveMeasureRow(const TKVARNMesureImplantee& mesure) {
  EnsureBuilt();
  // The row above in the grid's order, else the one below.
  const QModelIndex at = m_model->IndexOf(&mesure);
  const TKVARNMesureImplantee* next = nullptr;
  if (at.isValid()) {
    for (const bool up : {true, false}) {
      for (QModelIndex i = up ? grdMesure->indexAbove(at) : grdMesure->indexBelow(at); i.isValid() && !next;
           i = up ? grdMesure->indexAbove(i) : grdMesure->indexBelow(i)) {
        const int row = m_model->RowOf(i);
        if (row >= 0) next = m_model->MesureOfRow(row);
      }
      if (next) break;
    }
  }
  m_model->RemoveMeasureRow(&mesure);
  FocusMeasure(next);
}

void TARNEtape2Page::Clear() {
  m_project = nullptr;
  m_model->ClearRows();
}

void TARNEtape2Page::ExpandAll(bool expand) {
  if (!GridHasRows()) return;
  EnsureBuilt();
  if (expand)
    grdMesure->expandAll();
  else
    grdMesure->collapseAll();
}

std::vector<TMesureColonne> TARNEtape2Page::EffectiveGrouping() const {
  if (!m_mode.ModeAnalyse) return {C::MesureBatiment, C::MesureCategorie};
  std::vector<TMesureColonne> grouping = m_userGrouping;
  std::erase_if(grouping, IsGroupingColumn);
  return grouping;
}

void TARNEtape2Page::ModeAnalyseCommand(const TARNGridMode& mode) {
  m_mode = mode;
  // Controls not made yet take the mode when they are.
  if (IsBuilt()) {
    m_bands->setVisible(mode.ActionChecked);
    ApplyVisibility();
  }
  // The sort and the grouping change in one reset.
  const TMesureColonne sort = mode.ModeAnalyse ? C::NumSeqMesure : C::MesureNom;
  if (m_model->SortColumn() != sort || m_model->Grouping() != EffectiveGrouping()) {
    m_model->BeginUpdate();
    m_model->SetSortColumn(sort);
    m_model->SetGrouping(EffectiveGrouping());
    m_model->EndUpdate();
  }
  if (IsBuilt()) RegroupMeasureGrid();
}

void TARNEtape2Page::RegroupMeasureGrid() {
  EnsureBuilt();
  m_model->SetGrouping(EffectiveGrouping());
  m_groupBy->SetColumns(EffectiveGrouping());
  m_groupBy->setVisible(m_mode.ModeAnalyse);
  grdMesure->GridHeader()->SetDragEnabled(m_mode.ModeAnalyse);
  // The layout follows at once: no pending window messages are processed
  // here, so no queued click can act on rows being rebuilt.
  ApplyVisibility();
  FitMeasureColumns();
}

void TARNEtape2Page::GroupBy(TMesureColonne column) {
  if (!m_mode.ModeAnalyse || IsGroupingColumn(column) ||
      std::find(m_userGrouping.begin(), m_userGrouping.end(), column) != m_userGrouping.end())
    return;
  m_userGrouping.push_back(column);
  RegroupMeasureGrid();
}

void TARNEtape2Page::Ungroup(TMesureColonne column) {
  std::erase(m_userGrouping, column);
  RegroupMeasureGrid();
}

void TARNEtape2Page::ApplyVisibility() {
  const TARNGridVisibility v =
      GridVisibility(m_mode, [this](C c) { return m_model->ColumnHasPositiveValue(c); }, m_elements);
  QHeaderView* header = grdMesure->header();
  for (int c = 0; c < kNbMesureColonnes; ++c) {
    const bool hidden = !v.Columns[static_cast<size_t>(c)];
    // The header shrinks a section to nothing before it marks it hidden: a
    // least width left in place would take the size back, and the hidden
    // section would keep it.
    if (hidden) m_minimum[static_cast<size_t>(c)] = 0;
    header->setSectionHidden(c, hidden);
  }
  for (int b = 0; b < kNbMesureBandes; ++b) m_bands->SetBandVisible(static_cast<TMesureBande>(b), v.Bands[static_cast<size_t>(b)]);
}

bool TARNEtape2Page::IsColumnShown(TMesureColonne column) const { return !Grid()->isColumnHidden(Col(column)); }

int TARNEtape2Page::FittedWidth(TMesureColonne column, int widestText) const {
  const QStyle* style = grdMesure->style();
  // The item delegate's text margin on each side, and a little air so that
  // the widest text is never elided.
  const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grdMesure) + 1) + 6;
  const TFormatCellule format = ColonneInfo(column).Format;
  int width = widestText + margin;
  if (format == TFormatCellule::Etat || format == TFormatCellule::Note)
    width = std::max(width, style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, grdMesure) + margin);
  // The first column carries the tree's indentation.
  if (Col(column) == 0)
    width += grdMesure->indentation() * (static_cast<int>(m_model->Grouping().size()) + 1);
  // The caption wraps: its longest word stays whole.
  const QFontMetrics header = grdMesure->header()->fontMetrics();
  int word = 0;
  for (const QString& w : QString::fromUtf8(ColonneInfo(column).Caption).split(QLatin1Char(' ')))
    word = std::max(word, header.horizontalAdvance(w));
  const int headerMargin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grdMesure->header());
  return std::max(width, word + headerMargin + 2);
}

void TARNEtape2Page::FitMeasureColumns() {
  EnsureBuilt();
  const std::array<int, kNbMesureColonnes> widest = m_model->WidestTexts();
  for (int c = 0; c < kNbMesureColonnes; ++c) {
    const auto column = static_cast<C>(c);
    m_minimum[static_cast<size_t>(c)] =
        grdMesure->isColumnHidden(c) ? 0 : FittedWidth(column, widest[static_cast<size_t>(c)]);
  }
  m_autoWidth = !m_mode.ActionChecked;
  ApplyWidths();
}

namespace {

// The columns whose texts the user typed or chose: where the room is short,
// they share what the others leave and elide, the hint showing them whole.
bool SharesTheRoom(int column) {
  const auto c = static_cast<TMesureColonne>(column);
  return c == TMesureColonne::MesureNom ||
         (c >= TMesureColonne::ElementSaisi1 && c <= TMesureColonne::ElementSaisi7);
}

}  // namespace

int TARNEtape2Page::LeastSharedWidth(int column) const {
  // The longest word of the wrapped caption stays whole, and a cell keeps
  // room for a few letters and its ellipsis.
  const QFontMetrics header = grdMesure->header()->fontMetrics();
  int word = 0;
  for (const QString& w : QString::fromUtf8(ColonneInfo(column).Caption).split(QLatin1Char(' ')))
    word = std::max(word, header.horizontalAdvance(w));
  const int headerMargin = 2 * grdMesure->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grdMesure->header());
  const int cell = grdMesure->fontMetrics().horizontalAdvance(QStringLiteral("MMMM…"));
  return std::min(m_minimum[static_cast<size_t>(column)], std::max(word + headerMargin + 2, cell));
}

void TARNEtape2Page::ApplyWidths() {
  const QScopedValueRollback applying(m_applyingWidths, true);
  QHeaderView* header = grdMesure->header();
  int sum = 0;
  int shared = 0;
  int least = 0;
  int last = -1;
  for (int c = 0; c < kNbMesureColonnes; ++c)
    if (!grdMesure->isColumnHidden(c)) {
      sum += m_minimum[static_cast<size_t>(c)];
      if (SharesTheRoom(c)) {
        shared += m_minimum[static_cast<size_t>(c)];
        least += LeastSharedWidth(c);
      }
      last = c;
    }
  const int available = grdMesure->viewport()->width();
  // The automatic width spreads the room left over the columns, as their
  // widths stand. Where the fitted widths do not fit, the amounts and the
  // pictures keep theirs and the input columns share the rest, each down to
  // its least width at most: what then still does not fit scrolls.
  const bool spread = m_autoWidth && sum > 0 && sum < available;
  const bool squeeze = m_autoWidth && sum > available && shared > 0;
  const int room = squeeze ? std::max(least, available - (sum - shared)) : 0;
  int used = 0;
  int sharedUsed = 0;
  int lastShared = -1;
  for (int c = 0; c < kNbMesureColonnes; ++c)
    if (!grdMesure->isColumnHidden(c) && SharesTheRoom(c)) lastShared = c;
  for (int c = 0; c < kNbMesureColonnes; ++c) {
    if (grdMesure->isColumnHidden(c)) continue;
    const int fitted = m_minimum[static_cast<size_t>(c)];
    int width = fitted;
    if (spread) {
      width = static_cast<int>(qint64(fitted) * available / sum);
      if (c == last) width = available - used;
    } else if (squeeze && SharesTheRoom(c)) {
      // Above its least width, each column gets its share of what is left
      // over the least widths, as its fitted width stands against theirs.
      const int floor = LeastSharedWidth(c);
      width = floor + static_cast<int>(qint64(fitted - floor) * (room - least) / std::max(1, shared - least));
      if (c == lastShared) width = room - sharedUsed;
      sharedUsed += width;
    }
    used += width;
    header->resizeSection(c, width);
  }
}

TKVARNMesureImplantee* TARNEtape2Page::SelectedMeasure() const {
  // A grid not made yet has no focused row.
  if (!IsBuilt()) return nullptr;
  const QModelIndex current = grdMesure->currentIndex();
  const int row = m_model->RowOf(current);
  if (row < 0 || !grdMesure->selectionModel()->isSelected(current)) return nullptr;
  return m_model->MesureOfRow(row);
}

TKVARNBatiment* TARNEtape2Page::SelectedSite() const {
  const int row = m_model->RowOfMeasure(SelectedMeasure());
  return row < 0 ? nullptr : m_model->SiteOfRow(row);
}

void TARNEtape2Page::FocusMeasure(const TKVARNMesureImplantee* mesure) {
  const QModelIndex at = m_model->IndexOf(mesure);
  if (!at.isValid()) return;
  EnsureBuilt();
  grdMesure->selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  grdMesure->scrollTo(at);
}

}  // namespace Kvarn::Ui
