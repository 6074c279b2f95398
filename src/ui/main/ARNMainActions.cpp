/*
 * Builds the window's actions from one constant table: each row gives a member pointer, object
 * name, texts, shortcut, picture and checkable flag, and a loop turns it into a QAction stored in
 * that member. The step group and the "Mode Prog." button have no row and are made after the loop.
 * All() walks the same table, so its order follows the rows and a new row is picked up by both.
 * The states set here are a start only: for the commands that need a project, the main window's
 * ActionUpdate recomputes them later.
 */
#include "ARNMainActions.h"

#include "ARNPicture.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QWidget>

namespace Kvarn::inline Ui {
namespace {

using TMember = QAction* TARNMainActions::*;

// One row of the table. The member pointer lets the loop fill whichever field the row names,
// without a switch. An empty string, not null, means "none": the code reads the first character of
// the texts without a null test.
struct TActionRow {
  TMember member;
  const char* name;
  const char* category;
  const char* caption;
  const char* hint;
  const char* shortcut;
  const char* picture;  // a theme icon name, or a built-in picture ":/..."
  bool checkable;
};

// The member and its object name, spelt once.
#define KV_ACTION(member) &TARNMainActions::member, #member

// F1 is bound to "Aide..." alone: two actions with one shortcut would fire
// neither. The buttons that the first window shows have pictures of our
// own, so that the icon theme is first read when a later page needs it.
const TActionRow kActions[] = {
    {KV_ACTION(NewProjectAct), "MenuFichier", "Nouveau", "", "Ctrl+N", "document-new", false},
    {KV_ACTION(OpenProjectACT), "MenuFichier", "Ouvrir...", "Ouvrir un porjet", "Ctrl+O", "document-open", false},
    {KV_ACTION(SaveProjectACT), "MenuFichier", "Enregistrer", "Enregistrer le projet courant", "Ctrl+S",
     "document-save", false},
    {KV_ACTION(SaveAsProjectACT), "MenuFichier", "Enregistrer sous...",
     "Enregistrer le projet courant sous un autre nom", "F12", "document-save-as", false},
    {KV_ACTION(mnuFermer1), "MenuFichier", "Fermer", "", "", "window-close", false},
    {KV_ACTION(mnuQuit), "MenuFichier", "Quitter", "", "", "application-exit", false},
    {KV_ACTION(HelpACT), "Projet", "Aide...", "", "F1", "help-browser", false},
    {KV_ACTION(mnuAide1), "MenuAide", "Aide en ligne", "", "", ":/pictures/aide.svg", false},
    {KV_ACTION(mnuAbout), "MenuAide", "À propos...", "", "", "help-about", false},
    {KV_ACTION(ChangeUnitsACT), "Projet", "Utiliser unités SI", "Changement du système d'unités", "", "", false},
    {KV_ACTION(actShowCalculator), "MenuOutils", "Calculatrice", "", "F8", ":/pictures/calculatrice.svg", false},
    {KV_ACTION(actOutilGES), "MenuOutils", "GES", "", "", ":/pictures/ges.svg", false},
    {KV_ACTION(ActRappSaisie), "MenuOutils", "Rapport de saisie", "", "", ":/pictures/rapport.svg", false},
    {KV_ACTION(ActRappSynthese), "Rapports", "Rapport", "", "", "", false},
    {KV_ACTION(actModeAnalyse), "MenuOutils", "Mode Analyse", "", "", "applications-science", true},
    {KV_ACTION(actEtape1), "Étapes", "", "", "", ":/pictures/etape1.svg", true},
    {KV_ACTION(actEtape2), "Étapes", "", "", "", ":/pictures/etape2.svg", true},
    {KV_ACTION(actEtape3), "Étapes", "", "", "", ":/pictures/etape3.svg", true},
    {KV_ACTION(actEtapeEnvoi), "Étapes", "", "", "", ":/pictures/envoi.svg", false},
    {KV_ACTION(actBatimentAjout), "Batiments", "Ajouter", "", "", "list-add", false},
    {KV_ACTION(actBatimentSupprimer), "Batiments", "Supprimer", "", "", "list-remove", false},
    {KV_ACTION(actMesureAjout), "Mesures", "Ajouter", "", "", "list-add", false},
    {KV_ACTION(actMesureModifier), "Mesures", "Modifier", "", "", "document-properties", false},
    {KV_ACTION(actMesureSupprimer), "Mesures", "Supprimer", "", "", "list-remove", false},
    {KV_ACTION(actResponsableAjouter), "Responsables Participant", "Ajouter", "", "", "contact-new", false},
    {KV_ACTION(actResponsableSupprimer), "Responsables Participant", "Supprimer", "", "", "edit-delete", false},
    {KV_ACTION(actPartenaireResponsableAjouter), "Responsables Partenaire", "Ajouter", "", "", "contact-new", false},
    {KV_ACTION(actPartenaireResponsableSupprimer), "Responsables Partenaire", "Supprimer", "", "", "edit-delete",
     false},
    {KV_ACTION(actGrilleExpandAll), "Grille", "Tout développer", "", "", "go-down", false},
    {KV_ACTION(actGrilleCollapseAll), "Grille", "Tout réduire", "", "", "go-up", false},
    {KV_ACTION(actGrilleFilterActive), "Grille", "Recherche", "", "", "edit-find", true},
    {KV_ACTION(actGrilleFindMesure), "Grille", "Recherche ID", "", "", "", false},
    {KV_ACTION(actGrilleShowStd), "Grille", "Mode std.", "", "", "", true},
    {KV_ACTION(actGrilleShowExpert), "Grille", "Mode Expert", "", "", "", true},
    {KV_ACTION(actGrilleShowModeResume), "Grille", "Mode résumé", "", "", "", true},
    {KV_ACTION(actValidWithOverride), "", "Valider les paramètres d'arrimage", "", "", "", false},
};

#undef KV_ACTION

// Chooses the source by the first character: ":/pictures/aide.svg" is a built-in picture,
// "document-new" a theme icon, and an empty name gives a null icon, so the button shows its text.
QIcon ActionIcon(const QString& picture) {
  if (picture.isEmpty()) return {};
  if (picture.startsWith(QLatin1Char(':'))) return PictureIcon(picture);
  return ThemeIcon(picture);
}

// The window is the parent and so deletes the action. Adding it to the window as well is what
// makes its shortcut work there.
QAction* NewAction(QWidget* window, const char* name, const QString& caption) {
  auto* action = new QAction(caption, window);
  action->setObjectName(QString::fromLatin1(name));
  window->addAction(action);
  return action;
}

}  // namespace

// On a structure that MakeMainActions did not fill, the list holds null pointers.
QList<QAction*> TARNMainActions::All() const {
  QList<QAction*> all;
  for (const TActionRow& row : kActions) all << this->*row.member;
  all << btnModeProg;
  return all;
}

// The structure is returned by value but holds plain pointers: copies share the same actions,
// which last as long as `window`.
TARNMainActions MakeMainActions(QWidget* window) {
  TARNMainActions a;
  for (const TActionRow& row : kActions) {
    QAction* action = a.*row.member = NewAction(window, row.name, QString::fromUtf8(row.caption));
    // Buttons show the caption as written ("Ouvrir..." keeps its points).
    action->setIconText(action->text());
    action->setProperty("category", QString::fromUtf8(row.category));
    const QString hint = QString::fromUtf8(row.hint);
    // Without a hint the tool tip is left alone, and Qt then derives one from the action's text.
    if (!hint.isEmpty()) {
      action->setToolTip(hint);
      action->setStatusTip(hint);
    }
    // An empty string starts with the terminating zero, so this test skips rows without a
    // shortcut.
    if (*row.shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
    action->setCheckable(row.checkable);
    action->setIcon(ActionIcon(QString::fromUtf8(row.picture)));
  }
  // ActionUpdate does not list this action, so it does not enable it again.
  a.ChangeUnitsACT->setEnabled(false);
  for (QAction* needsProject : {a.SaveProjectACT, a.SaveAsProjectACT, a.mnuFermer1, a.ActRappSaisie, a.actEtape1,
                                a.actEtape2, a.actEtape3, a.actEtapeEnvoi})
    needsProject->setEnabled(false);

  a.StepGroup = new QActionGroup(window);
  // The optional policy lets the checked step be unchecked, which a plain exclusive group refuses;
  // ReleaseStepButtons needs this. A click on the checked step therefore unchecks it, and the step
  // command checks it again.
  a.StepGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  for (QAction* step : {a.actEtape1, a.actEtape2, a.actEtape3}) a.StepGroup->addAction(step);

  a.btnModeProg = NewAction(window, "btnModeProg", QStringLiteral("Mode Prog."));
  a.btnModeProg->setCheckable(true);
  a.btnModeProg->setVisible(false);
  return a;
}

}  // namespace Kvarn::Ui
