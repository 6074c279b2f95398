#pragma once

// The step-1 page: the building bar on the left lists the project's
// buildings; the right side shows the selected one, its name and its four
// characteristics (market, nature, energy source, tariff), each a group of
// buttons bound to actions that check themselves within their group. The
// nature and tariff buttons are slots whose action depends on the market.
//
// The page writes the characteristics into the building it shows
// (StoreBatimentCharacteristics) whenever one of its controls changes, and
// tells the window (DataChanged) when the building reports a change; while
// the application's display counter is raised it writes nothing. A sealed
// building is shown read-only, its choices highlighted.
//
// Keyboard: Tab goes bar, name, market, nature, source, tariff, entering a
// group on its pressed button (else its first); the arrows move inside a
// group without pressing, Space presses; "Nom" and each group caption carry
// a mnemonic; Up and Down in the bar show a building.

#include "ARNEnums.h"
#include "ARNStepPage.h"
#include "KVLimitedEdit.h"

#include <QLineEdit>
#include <QList>

class QAction;
class QActionGroup;
class QGroupBox;
class QLabel;
class QListWidget;
class QToolButton;

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {


/// The characteristic actions of the page, in the order of their table.
struct TARNEtape1Actions {
  QAction* actMarcheCommercial = nullptr;
  QAction* actMarcheIndustriel = nullptr;
  QAction* actMarcheInstitutionnel = nullptr;
  QAction* actMarcheAgricole = nullptr;
  QAction* actMarcheInstitutionnelPrive = nullptr;
  QAction* actNatureNouveauBatiment = nullptr;
  QAction* actNatureBatimentExistant = nullptr;
  QAction* actNatureAgrandissement = nullptr;
  QAction* actNatureRenovationMajeure = nullptr;
  QAction* actNatureModernisationEquipements = nullptr;
  QAction* actNatureModernisationBatiment = nullptr;
  QAction* actNatureAjoutEquipementIndustriel = nullptr;
  QAction* actNatureNouvelleUsine = nullptr;
  QAction* actSourceEnergyElectricity = nullptr;
  QAction* actSourceEnergyCombustible = nullptr;
  QAction* actSourceEnergyMultiple = nullptr;
  QAction* actTarifGroupe1 = nullptr;
  QAction* actTarifGroupe2 = nullptr;
  QAction* actTarifGroupe3a = nullptr;
  QAction* actTarifGroupe3b = nullptr;
  /// The placeholder of every empty nature and tariff slot; no effect.
  QAction* actNatureDummy = nullptr;
  /// No effect; no button shows it.
  QAction* actTarifDummy = nullptr;

  // One exclusive group per characteristic (groups 5, 3, 4 and 6).
  QActionGroup* Marche = nullptr;
  QActionGroup* Nature = nullptr;
  QActionGroup* Source = nullptr;
  QActionGroup* Tarif = nullptr;

  /// Every action above, in the order made.
  QList<QAction*> All() const;
};

/// The name editor: typing stops at 100 characters, but a longer name set
/// by code (a file's) is kept whole, so that storing it back never cuts it.
class TKVSiteTitleEdit final : public TKVLimitedEdit {
  Q_OBJECT

public:
  static constexpr int kMaxTyped = 100;
  explicit TKVSiteTitleEdit(QWidget* parent = nullptr) : TKVLimitedEdit(kMaxTyped, parent) {}
};

class TARNEtape1Page final : public TARNStepPage {
  Q_OBJECT

public:
  explicit TARNEtape1Page(QWidget* parent = nullptr);

  /// The project whose buildings the page lists; null when none.
  void SetProject(TKVARNProject* project) { m_project = project; }
  TKVARNProject* Project() const { return m_project; }
  /// The building shown; null when none (FCurrentSite).
  TKVARNBatiment* CurrentSite() const { return FCurrentSite; }
  /// Forgets the building shown and removes every link of the bar
  /// (what closing a project asks of the page).
  void Clear();
  /// Forgets the building shown without storing the page into it (it is
  /// about to be freed).
  void ForgetCurrentSite() { FCurrentSite = nullptr; }

  /// Rebuilds the bar from the project's buildings and shows `site`
  /// (the first building when null or not found), as a click on its link.
  void FillBuildingNavBar(TKVARNBatiment* site);
  /// Rewrites every link's caption from the building names, and tells the
  /// window that `site`'s name may have changed (BuildingNameChanged).
  void UpdateBuildingNavBar(TKVARNBatiment* site);
  /// Removes every link of the bar.
  void ClearBuildingNavBar();
  /// Gives the nature (tariff) slots the actions of `marche`, inside one
  /// layout update.
  void SetNatureButtons(TKVARNMarche marche);
  void SetTarifButtons(TKVARNMarche marche);
  /// Writes the page into `site`; nothing for null or while the display
  /// counter is raised.
  void StoreBatimentCharacteristics(TKVARNBatiment* site);
  /// Shows `site` on the page (display counter raised throughout).
  void DisplayBatiment(TKVARNBatiment& site);
  /// A link of the bar chosen: stores the page into the building shown,
  /// then shows the building at `index`.
  void nbSitesLinkClick(int index);
  /// When no link is selected, selects the first one (ShowStep(1)).
  void SelectFirstLinkIfNone();
  /// The window's two change handlers that no control of the page raises
  /// (a postal-code editor and a building-vocation list).
  void PostalCodeChanged();
  void VocationChanged();

  /// Moves the focus to the bar, where the page's keyboard path begins.
  void FocusEntry() override;

  /// The actions are made with the page, its controls when first needed.
  const TARNEtape1Actions& Actions() const { return m_a; }
  QListWidget* NavBar() const {
    EnsureBuilt();
    return nbSites;
  }
  QLineEdit* SiteTitleEdit() const {
    EnsureBuilt();
    return edSiteTitle;
  }
  /// The seventeen characteristic buttons: market, nature slots, source,
  /// tariff slots.
  const QList<QToolButton*>& CharacteristicButtons() const {
    EnsureBuilt();
    return m_buttons;
  }
  /// The four characteristic groups: market, nature, source, tariff.
  QList<QGroupBox*> CharacteristicGroups() const;

signals:
  /// A building reported a changed value: the project is modified.
  void DataChanged();
  /// The name of `site` was stored: its rows elsewhere show it again.
  void BuildingNameChanged(TKVARNBatiment* site);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;

private:
  void BuildControls() override;
  void BuildActions();
  void BuildLayout();
  QGroupBox* BuildGroup(const char* name, const QString& caption, const QList<QToolButton*>& buttons, int columns);
  QToolButton* CharacteristicButton(const char* name, QAction* action);
  void ConnectHandlers();
  void MarcheChanged(QAction* chosen);
  void CharacteristicChanged();
  // The buttons of the group `index` (0 market to 3 tariff).
  QList<QToolButton*> GroupButtons(int index) const;
  int GroupOf(const QWidget* widget) const;
  // The button where the focus enters group `index`: its pressed button,
  // else its first; null when none can take the focus.
  QToolButton* GroupEntry(int index) const;
  bool MoveInGroup(QToolButton* from, int step);
  bool FocusStop(int stop);
  int StopOf(const QWidget* widget) const;
  TKVARNBatiment* SiteAt(int index) const;

  TKVARNProject* m_project = nullptr;
  TKVARNBatiment* FCurrentSite = nullptr;
  TARNEtape1Actions m_a;

  QListWidget* nbSites = nullptr;
  QGroupBox* lgIdentification = nullptr;
  QLabel* lblSiteTitle = nullptr;
  TKVSiteTitleEdit* edSiteTitle = nullptr;
  QLabel* cxLabel1 = nullptr;
  QGroupBox* lgSiteMarche = nullptr;
  QGroupBox* lgSiteNature = nullptr;
  QGroupBox* lgSiteSource = nullptr;
  QGroupBox* lgSiteTarif = nullptr;
  QToolButton* btnSiteMarcheCommercial = nullptr;
  QToolButton* btnSiteMarcheIndustriel = nullptr;
  QToolButton* btnSiteMarcheAgricole = nullptr;
  QToolButton* btnSiteMarcheInstitutionnel = nullptr;
  QToolButton* btnSiteMarcheInstitutionnelPrive = nullptr;
  QToolButton* btnNature[6] = {};
  QToolButton* btnSiteSourceElec = nullptr;
  QToolButton* btnSiteSourceComb = nullptr;
  QToolButton* btnSiteSourceMultiple = nullptr;
  QToolButton* btnTarifGroupe[3] = {};
  QWidget* liNature5 = nullptr;
  QWidget* liNature6 = nullptr;
  QWidget* liNatureDummy1 = nullptr;
  QWidget* liNatureDummy2 = nullptr;
  QLabel* lbNatureDummy1 = nullptr;
  QLabel* lbNatureDummy2 = nullptr;
  QList<QToolButton*> m_buttons;
  // The bar is being rebuilt: its selection signals show nothing.
  bool m_fillingBar = false;
};

}  // namespace Kvarn::Ui
