#pragma once

// The step-3 page: the project's administrative data and the people
// responsible. It shows no field yet: its operations that the other pages
// call do nothing until it does.

#include "ARNStepPage.h"

namespace KV::ARN {

class TKVARNBatiment;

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
  /// The building of the focused row of the buildings grid; null when no
  /// row is focused.
  const TKVARNBatiment* FocusedBatiment() const { return nullptr; }

  /// The buildings grid: one row per building, in project order.
  void FillBatimentAdmGrid();
  /// Drops the row of `site`, which is about to be freed.
  void RemoveBuildingRows(const TKVARNBatiment& site);
  /// The total support and incentive texts.
  void UpdateAppuiTotal();
  /// Empties the buildings and participant grids (the project is closing).
  void Clear();

private:
  TChampEtape3 m_champ = TChampEtape3::TitreProjet;
};

}  // namespace KV::ARN
