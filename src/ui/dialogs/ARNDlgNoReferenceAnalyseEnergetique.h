#pragma once

// The reference numbers of the projects submitted to the energy-analysis
// component: a list whose numbers read "GOLU-" and five digits. The list
// takes no entry yet: it cannot be edited, and "Ajouter" and "Supprimer"
// do nothing.

#include "ARNNoticeDialog.h"

#include <QRegularExpression>
#include <QStyledItemDelegate>

class QPushButton;
class QTableWidget;

namespace Kvarn::inline Model {
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {


/// The cells' editor: a line that takes only a whole reference number.
class TKVMasqueReferenceDelegate final : public QStyledItemDelegate {
  Q_OBJECT

public:
  /// "GOLU-\d{5}".
  static const QRegularExpression kMasque;

  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TfrmNoReferenceAnayslyseEnergetique final : public TKVNoticeDialog {
  Q_OBJECT

public:
  TfrmNoReferenceAnayslyseEnergetique();

  /// Shows the list modally; true when closed with "Ok". `xProjet` is not
  /// read.
  bool Afficher(TKVARNProject* xProjet);

private:
  void Construire() override;

  QTableWidget* m_grille = nullptr;
  QPushButton* m_btnAjouter = nullptr;
  QPushButton* m_btnSupprimer = nullptr;
  QPushButton* m_btnOk = nullptr;
  QPushButton* m_btnAnnuler = nullptr;
};

/// The form while it exists (ARNForms.h creates it).
inline TfrmNoReferenceAnayslyseEnergetique* frmNoReferenceAnayslyseEnergetique = nullptr;

}  // namespace Kvarn::Ui
