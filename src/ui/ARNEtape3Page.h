#pragma once

// The step-3 page: the project's administrative data and the people
// responsible. It shows no field yet.

#include "ARNStepPage.h"

namespace KV::ARN {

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

class TARNEtape3Page final : public TARNStepPage {
  Q_OBJECT

public:
  explicit TARNEtape3Page(QWidget* parent = nullptr);

  TChampEtape3 FocusedField() const { return m_champ; }

private:
  TChampEtape3 m_champ = TChampEtape3::TitreProjet;
};

}  // namespace KV::ARN
