#pragma once

// The widgets of the step-2 measures grid: the tree view over the rows
// (group rows drawn across the whole row, pictures centred, equal
// consecutive "Id." cells drawn once, "Aucune mesure" when empty, the state
// and note hints, the current row framed while the grid has the focus), its
// header (wrapped captions, 50 pixels high, a header dragged onto the
// group-by box groups by its column), the band header drawn above the
// visible columns of each band, and the group-by box.
//
// Dragging follows the mouse with no drag loop of its own: the header and
// the box keep the pressed item while the button is down and act on its
// release, so that no nested event loop runs.

#include "ARNMeasureGridModel.h"

#include <QFrame>
#include <QHeaderView>
#include <QTreeView>

#include <array>
#include <vector>

class QLabel;

namespace Kvarn::inline Ui {

/// The column headers: captions wrap, 50 pixels high; a section pressed
/// and moved farther than a drag starts is dragged, and released reports
/// where (SectionDropped).
class TKVGridHeader final : public QHeaderView {
  Q_OBJECT

public:
  static constexpr int kHeight = 50;
  explicit TKVGridHeader(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  /// Dragging is offered (the group-by box shows).
  void SetDragEnabled(bool enabled) { m_dragEnabled = enabled; }

signals:
  /// `section` was dragged and released at `globalPos`.
  void SectionDropped(int section, const QPoint& globalPos);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  bool m_dragEnabled = false;
  int m_pressed = -1;
  QPoint m_pressPos;
  bool m_dragging = false;
};

class TKVMeasureGridView final : public QTreeView {
  Q_OBJECT

public:
  /// The state hints start this far left of where the view puts a hint.
  static constexpr int kStateHintShift = 300;

  explicit TKVMeasureGridView(QWidget* parent = nullptr);

  void SetGridModel(TARNMeasureGridModel* model);
  TARNMeasureGridModel* GridModel() const { return m_model; }
  TKVGridHeader* GridHeader() const { return m_header; }
  /// "Aucune mesure".
  static QString EmptyText();

  /// The hint of `index` and whether it is a state hint (shown further
  /// left); empty when the cell has none.
  QString HintAt(const QModelIndex& index, bool* stateHint = nullptr) const;

  /// The whole text of a measure's cell that shows it elided, which its
  /// hint then shows; empty when the text fits.
  QString CutTextAt(const QModelIndex& index) const;
  /// The width a cell's text has, its margins taken off.
  int TextRoom(const QModelIndex& index) const;

signals:
  /// A measure row was double-clicked, or Enter pressed on it.
  void MeasureActivated(const QModelIndex& index);
  /// The viewport changed width (the automatic column widths follow).
  void ViewportResized();

protected:
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paintEvent(QPaintEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  TARNMeasureGridModel* m_model = nullptr;
  TKVGridHeader* m_header;
};

/// The band captions over the view's columns: each band spans the visible
/// columns that belong to it, and follows their resizes and the scroll.
class TKVBandHeader final : public QWidget {
  Q_OBJECT

public:
  explicit TKVBandHeader(TKVMeasureGridView* view, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  /// The band shows (its columns permitting).
  void SetBandVisible(TMesureBande band, bool visible);
  bool IsBandVisible(TMesureBande band) const { return m_visible[static_cast<size_t>(band)]; }
  /// Where each band shown is drawn, in this widget, left to right.
  std::vector<std::pair<TMesureBande, QRect>> BandRects() const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  TKVMeasureGridView* m_view;
  std::array<bool, kNbMesureBandes> m_visible{};
};

/// The analysis mode's group-by box: the grouping columns as captions, left
/// to right, or an invitation to drag a header there. A caption pressed and
/// released outside the box ungroups its column.
class TKVGroupByBox final : public QFrame {
  Q_OBJECT

public:
  explicit TKVGroupByBox(QWidget* parent = nullptr);
  void SetColumns(const std::vector<TMesureColonne>& columns);
  /// The caption of each grouping column, in order.
  QStringList Captions() const;
  /// The label of the grouping column at `index`; null outside.
  QLabel* CaptionLabel(int index) const;
  /// "Glissez ici l’en-tête d’une colonne pour grouper les mesures par cette colonne".
  static QString HintText();

signals:
  void UngroupRequested(TMesureColonne column);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLabel* m_hint;
  std::vector<std::pair<TMesureColonne, QLabel*>> m_labels;
  QLabel* m_pressed = nullptr;
};

}  // namespace Kvarn::Ui
