/*
 * Builds a fixed-size modal form around a one-column grid and reports how it was closed. Afficher
 * calls Construit and then runs the dialog, so the widgets are laid out before they are shown; Ok
 * and Annuler end that run. The grid hands its cells to the delegate, whose line editor checks
 * typed text against one shared mask.
 */
#include "ARNDlgNoReferenceAnalyseEnergetique.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

// The validator matches the whole text, so the pattern needs no anchors: "GOLU-12345" is
// acceptable, "GOLU-123" is only an unfinished entry and "GOLU-123456" is refused.
const QRegularExpression TKVMasqueReferenceDelegate::kMasque(QStringLiteral(R"(GOLU-\d{5})"));

QWidget* TKVMasqueReferenceDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                  const QModelIndex&) const {
  auto* editeur = new QLineEdit(parent);
  // A line edit does not own its validator; with the editor as parent, both go together.
  editeur->setValidator(new QRegularExpressionValidator(kMasque, editeur));
  return editeur;
}

TfrmNoReferenceAnayslyseEnergetique::TfrmNoReferenceAnayslyseEnergetique()
    : TKVNoticeDialog("frmNoReferenceAnayslyseEnergetique", QStringLiteral("Numéros de référence"),
                      kBordureDialogue) {
  setFixedSize(278, 232);
}

void TfrmNoReferenceAnayslyseEnergetique::Construire() {
  auto* consigne = new QLabel(
      QStringLiteral("Veuillez saisir les numéros de référence des projets soumis dans le cadre du volet Analyse "
                     "Énergétique "),
      this);
  consigne->setObjectName(QStringLiteral("lblConsigne"));
  consigne->setWordWrap(true);

  m_grille = new QTableWidget(0, 1, this);
  m_grille->setObjectName(QStringLiteral("grdReferences"));
  m_grille->setHorizontalHeaderLabels({QStringLiteral("Numéro de référence")});
  m_grille->horizontalHeader()->setStretchLastSection(true);
  m_grille->verticalHeader()->hide();
  // The view does not take ownership of a delegate, so the grid is also made its parent.
  m_grille->setItemDelegateForColumn(0, new TKVMasqueReferenceDelegate(m_grille));
  m_grille->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_grille->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Tab then moves on to the buttons instead of from cell to cell.
  m_grille->setTabKeyNavigation(false);

  m_btnAjouter = new QPushButton(QStringLiteral("Ajouter"), this);
  m_btnAjouter->setObjectName(QStringLiteral("btnAjouter"));
  m_btnSupprimer = new QPushButton(QStringLiteral("Supprimer"), this);
  m_btnSupprimer->setObjectName(QStringLiteral("btnSupprimer"));
  m_btnOk = new QPushButton(QStringLiteral("Ok"), this);
  m_btnOk->setObjectName(QStringLiteral("btnOk"));
  m_btnOk->setDefault(true);
  m_btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
  m_btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
  // Push buttons in a dialog are auto-default, and a focused one would take Enter from Ok.
  for (QPushButton* bouton : {m_btnAjouter, m_btnSupprimer, m_btnAnnuler}) bouton->setAutoDefault(false);
  connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(m_btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);

  auto* cote = new QVBoxLayout;
  cote->addWidget(m_btnAjouter);
  cote->addWidget(m_btnSupprimer);
  cote->addStretch(1);
  auto* bas = new QHBoxLayout;
  bas->addStretch(1);
  bas->addWidget(m_btnOk);
  bas->addWidget(m_btnAnnuler);
  auto* racine = new QGridLayout(this);
  racine->setContentsMargins(8, 8, 8, 8);
  racine->addWidget(consigne, 0, 0, 1, 2);
  racine->addWidget(m_grille, 1, 0);
  racine->addLayout(cote, 1, 1);
  racine->addLayout(bas, 2, 0, 1, 2);
  racine->setRowStretch(1, 1);
}

// Annuler, Escape and the window's close button all end in a rejection, hence false.
bool TfrmNoReferenceAnayslyseEnergetique::Afficher(TKVARNProject*) {
  Construit();
  return exec() == QDialog::Accepted;
}

}  // namespace Kvarn::Ui
