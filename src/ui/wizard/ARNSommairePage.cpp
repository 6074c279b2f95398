/*
 * Shows one sentence naming a measure and, below it, the names of the buildings it will be applied
 * to, above a fixed note. The constructor builds the widgets once; FillSommaire then replaces only
 * the title and the rows.
 */
#include "ARNSommairePage.h"

#include "Batiment.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

TARNSommairePage::TARNSommairePage(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  lblSommaire = new QLabel(this);
  lblSommaire->setObjectName(QStringLiteral("lblSommaire"));
  lblSommaire->setWordWrap(true);
  lstSommaireBatiments = new QListWidget(this);
  lstSommaireBatiments->setObjectName(QStringLiteral("lstSommaireBatiments"));
  auto* note = new QLabel(QStringLiteral("À noter que pour apporter des modifications à la mesure, celles-ci devront "
                                         "être effectuées individuellement pour chaque bâtiment."),
                          this);
  note->setObjectName(QStringLiteral("lblSommaireNote"));
  note->setWordWrap(true);
  layout->addWidget(lblSommaire);
  // Stretch 1 gives the list the spare height; both labels keep their own.
  layout->addWidget(lstSommaireBatiments, 1);
  layout->addWidget(note);
}

void TARNSommairePage::FillSommaire(const QString& description, const std::vector<TKVARNBatiment*>& sites) {
  lblSommaire->setText(QStringLiteral("La mesure \"%1\" sera appliquée aux bâtiments suivants:").arg(description));
  // Without this, a second call would add its buildings below the earlier ones.
  lstSommaireBatiments->clear();
  for (const TKVARNBatiment* site : sites) lstSommaireBatiments->addItem(site->Nom());
}

}  // namespace Kvarn::Ui
