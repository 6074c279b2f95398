#pragma once

// The main window's actions, all made in one place (MakeMainActions). Each
// is a child of the window and added to it, so that its shortcut works while
// its button is hidden behind the backstage view. Its object name is its
// member's name: the window commands of unattended runs trigger an action
// by that name.

#include <QList>

class QAction;
class QActionGroup;
class QWidget;

namespace Kvarn::inline Ui {

struct TARNMainActions {
  // The backstage view's commands.
  QAction* NewProjectAct = nullptr;
  QAction* OpenProjectACT = nullptr;
  QAction* SaveProjectACT = nullptr;
  QAction* SaveAsProjectACT = nullptr;
  QAction* mnuFermer1 = nullptr;
  QAction* mnuQuit = nullptr;
  // Help, tools and reports.
  QAction* HelpACT = nullptr;
  QAction* mnuAide1 = nullptr;
  QAction* mnuAbout = nullptr;
  QAction* ChangeUnitsACT = nullptr;
  QAction* actShowCalculator = nullptr;
  QAction* actOutilGES = nullptr;
  QAction* ActRappSaisie = nullptr;
  QAction* ActRappSynthese = nullptr;
  QAction* actModeAnalyse = nullptr;
  // The steps; the first three check one another (StepGroup).
  QAction* actEtape1 = nullptr;
  QAction* actEtape2 = nullptr;
  QAction* actEtape3 = nullptr;
  QAction* actEtapeEnvoi = nullptr;
  // The commands of the step pages.
  QAction* actBatimentAjout = nullptr;
  QAction* actBatimentSupprimer = nullptr;
  QAction* actMesureAjout = nullptr;
  QAction* actMesureModifier = nullptr;
  QAction* actMesureSupprimer = nullptr;
  QAction* actResponsableAjouter = nullptr;
  QAction* actResponsableSupprimer = nullptr;
  QAction* actPartenaireResponsableAjouter = nullptr;
  QAction* actPartenaireResponsableSupprimer = nullptr;
  QAction* actGrilleExpandAll = nullptr;
  QAction* actGrilleCollapseAll = nullptr;
  QAction* actGrilleFilterActive = nullptr;
  QAction* actGrilleFindMesure = nullptr;
  QAction* actGrilleShowStd = nullptr;
  QAction* actGrilleShowExpert = nullptr;
  QAction* actGrilleShowModeResume = nullptr;
  QAction* actValidWithOverride = nullptr;
  /// "Mode Prog.": a hidden button of the developers, with the same handler
  /// as "Mode Analyse".
  QAction* btnModeProg = nullptr;

  /// actEtape1 to actEtape3; none is checked while no project is open.
  QActionGroup* StepGroup = nullptr;

  /// Every action above, in the order made.
  QList<QAction*> All() const;
};

/// Makes the actions on `window` with their captions, hints, shortcuts,
/// pictures and initial states: the actions that need a project are
/// disabled.
TARNMainActions MakeMainActions(QWidget* window);

}  // namespace Kvarn::Ui
