// The task help, the validation line and the topic of F1, as one table of
// page, focused control and project state, over the shipped reference data.
#include "ARNEtape1Page.h"
#include "ARNEtape3Grids.h"
#include "ARNEtape3Page.h"
#include "ARNIdle.h"
#include "ARNTaskHelp.h"
#include "Batiment.h"
#include "KVGridView.h"
#include "KVHelpFolder.h"
#include "HelpWindowSupport.h"
#include "MainWindowTestSupport.h"
#include "ProjetTestFixture.h"
#include "RecordedHelp.h"
#include "TestSupport.h"
#include "VeskFileUtils.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>
#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using Ctl = TARNControleAide;
using Chp = TChampEtape3;
using Texte = std::optional<QString>;

// Passed to the computation as the address of the assistance form. kNonAdmissible ends with the
// same address, so the two must change together.
const QString kUrl = QStringLiteral("https://aide.example/formulaire");
// Expected on step 1 for the projects that contain an Exemple::B1 building, whether or not the
// next step is possible. When another remark follows, a line feed joins the two.
const QString kTarif = QStringLiteral("- Le tarif d’électricité sera validé par Velor-Maudin lors de l’analyse du Projet.");
const QString kCaracteristiques =
    QStringLiteral("- Vous devez sélectionner les caractéristiques de chaque bâtiment avant de passer à l’étape 2.");
const QString kDeuxProgrammes = QStringLiteral(
    "- Votre projet comporte des bâtiments associés à deux programmes distincts. Vous devez créer un fichier projet "
    "par programme.");
// Belongs to the validation line, not to the task help: the rows expect it in their last column
// while the help keeps the text of the focused field.
const QString kRouge = QStringLiteral(
    "Un ou plusieurs renseignements identifiés en rouge ne respectent pas les critères de validation.");
const QString kNonAdmissible = QStringLiteral(
    "Selon les règles de transition en vigueur, votre projet n’est pas admissible au programme Tremvalis. Pour plus "
    "d’informations veuillez compléter le formulaire d’assistance https://aide.example/formulaire");
const QString kIdentifiant = QStringLiteral(
    "Sélectionnez l’identifiant numérique adapté à votre entreprise. Si vous sélectionnez “Aucun” et qu’Velor-Maudin "
    "doit émettre un formulaire fiscal (Relevé 27), Velor-Maudin vous invitera à nous fournir votre NAS selon une "
    "procédure sécurisée.");
const QString kExempt = QStringLiteral(
    "Cochez la case si votre entreprise est un organisme qui est exempt d’impôt. Dans le cadre de ses programmes, "
    "Velor-Maudin ne produira pas de Relevé 27 – Paiements du gouvernement, en vertu de la Loi sur les impôts du "
    "Maudin pour faire état de la remise ou d’un appui financier.");
const QString kAntérieure =
    QStringLiteral("La date de début des travaux doit être antérieure à la date de fin des travaux");
// The version closes the sentence with no full stop after it, so Arn("2.1") ends in “progiciel ARN
// 2.1”. The window test further down relies on that ending.
QString Arn(const char* version) {
  return QStringLiteral(
             "Selon les règles de transitions en vigueur, et selon la date de début des travaux spécifiée, votre "
             "projet devrait être soumis avec le progiciel ARN ") +
         QLatin1String(version);
}
// Takes the building's number counted from 1, while Items() counts from 0: SansMesure(2) speaks of
// Items(1). The line feed belongs to the text, so several remarks are simply added together.
QString SansMesure(int no) {
  return QStringLiteral("- Aucune mesure n’a été saisie pour le « Bâtiment %1 ».\n").arg(no);
}
// Builds the threshold line from its two groups of digits. Seuil("2", "500") puts the French
// separator between them, and Seuil("", "100") leaves it out because there is no thousands group.
// The separator is asked of QLocale rather than written here, since it depends on the locale data
// of the Qt in use.
QString Seuil(const char* milliers, const char* unites) {
  const QString separateur = QLocale(QLocale::French, QLocale::France).groupSeparator();
  return QStringLiteral("- Le seuil minimum de ") + QLatin1String(milliers) +
         (milliers[0] ? separateur : QString()) + QLatin1String(unites) +
         QStringLiteral(" $ de l’appui financier n’est pas atteint.\n");
}

// The projects of the table, made once over the shipped reference data.
struct Projets {
  // Must stay the first member: members are initialised in the order of declaration and destroyed
  // in reverse, so the reference data exist before the first project is made and outlive the last
  // one.
  ReferenceExpediee ref;
  // Only the second building loses its market detail. The first, a B1, still calls for the tariff
  // remark, so this project shows both remarks of step 1 at once.
  std::unique_ptr<TKVARNProject> bonifieIncomplet = Make({Exemple::B1, Exemple::B2}, false, [](TKVARNProject& p) {
    p.Sites().Items(1).SetMarcheDetaille(TKVARNMarcheDetaille::NonDefini);
  });
  // The same gap without any B1 building, so the remark on the characteristics has to appear
  // alone.
  std::unique_ptr<TKVARNProject> incomplet = Make({Exemple::B2}, false, [](TKVARNProject& p) {
    p.Sites().Items(0).SetMarcheDetaille(TKVARNMarcheDetaille::NonDefini);
  });
  // B1 and B3 fall under two distinct programmes, which blocks step 1 although each building has
  // its characteristics.
  std::unique_ptr<TKVARNProject> bonifieMixte = Make({Exemple::B1, Exemple::B3}, false);
  std::unique_ptr<TKVARNProject> bonifie = Make({Exemple::B1}, false);
  std::unique_ptr<TKVARNProject> nonBonifie = Make({Exemple::B2}, false);
  // Sealed, 2,500.00 $ to reach, no measure in either building.
  std::unique_ptr<TKVARNProject> deuxSansMesure = Make({Exemple::B2, Exemple::B5}, true);
  // At the threshold in its first building, the second without measure.
  std::unique_ptr<TKVARNProject> unSansMesure = Make({Exemple::B2, Exemple::B5}, true, [](TKVARNProject& p) {
    // A hundred thermostats in the first building bring the project to its threshold, so the
    // threshold line disappears and only SansMesure(2) remains. They are added once the project is
    // sealed, because Make runs this function last.
    AjouterThermostats(p, p.Sites().Items(0), 100);
  });
  // Agricultural: a threshold of 100.00 $, below one thousand.
  std::unique_ptr<TKVARNProject> agricole = Make({Exemple::B3}, true);
  // Valid for sending; its buildings: the maker's, another supplier's, none.
  std::unique_ptr<TKVARNProject> complet = Complet([](TKVARNProject& p) {
    // The order counts: the rows on the account number point to these buildings by index, 0 for
    // the one already in the complete project, 1 for the other supplier and 2 for the building
    // left without one.
    AjouterBatiment(p, Exemple::B2).SetFournisseurElectricite(&ReferenceExpediee::AutreFournisseur());
    AjouterBatiment(p, Exemple::B2);
  });
  // A contract number that fails its check: complete, but erroneous.
  std::unique_ptr<TKVARNProject> erronee = Complet([](TKVARNProject& p) {
    // Nine digits as required, but the first is 4 where a contract number begins with 3.
    p.Sites().Items(0).SetKVNoContrat(QStringLiteral("412345678"));
  });
  // Without the two identification types there is no help text to take for the number fields, and
  // the rows on them expect the task help to be left as it was.
  std::unique_ptr<TKVARNProject> sansIdentification = Complet([](TKVARNProject& p) {
    p.SetIdentificationParticipant(nullptr);
    p.SetIdentificationPartenaire(nullptr);
  });

  // Builds a project in a fixed order: the buildings, then the seal if asked for, then the changes
  // of `ensuite`. Those changes therefore act on a sealed project when `sceller` is true, which is
  // how the thermostats are added. An empty `ensuite` is skipped, as calling an empty
  // std::function would throw.
  static std::unique_ptr<TKVARNProject> Make(std::initializer_list<Exemple> sites, bool sceller,
                                             const std::function<void(TKVARNProject&)>& ensuite = {}) {
    auto p = ReferenceExpediee::NouveauProjet();
    for (Exemple e : sites) AjouterBatiment(*p, e);
    if (sceller) p->SealIt();
    if (ensuite) ensuite(*p);
    return p;
  }
  // Gives the partner identification type 2 before `ensuite` runs, so that a function which clears
  // the types has the last word. The rows expect type 1 for the participant, which lets them tell
  // one number field from the other. Unlike in Make, `ensuite` is called without a test and must
  // not be empty.
  static std::unique_ptr<TKVARNProject> Complet(const std::function<void(TKVARNProject&)>& ensuite) {
    auto p = ProjetCompletPourEnvoi();
    p->SetIdentificationPartenaire(&ReferenceExpediee::Identification(2));
    ensuite(*p);
    return p;
  }
  // `projet` with works dates of its own (a copy of the complete one, whose
  // programme is the main one, or of the agricultural one).
  std::unique_ptr<TKVARNProject> Dates(bool agricole, QDate debut, QDate fin) {
    // Each call makes a new sealed project, so the dates of one rule cannot leak into the next.
    // The parameter hides the member of the same name: here it only chooses between a B3 and a B2
    // building. Null dates are passed on as they are, because some rules test them.
    auto p = agricole ? Make({Exemple::B3}, true) : Make({Exemple::B2}, true);
    p->SetDateDebutTravaux(debut);
    p->SetDateFinTravaux(fin);
    return p;
  }
};

// One row: the inputs of the computation, then the two texts expected from it. The project is only
// borrowed, so its owner must outlive the row.
struct Ligne {
  const char* cas;
  const TKVARNProject* project;
  int step;
  bool possible;
  Ctl focused;
  Chp champ;
  int focusedBuilding;  // index of the focused row's building; -1 none
  // Three outcomes are kept apart: nullopt leaves the shown text alone, an empty string clears it,
  // and any other string replaces it. The validation line below follows the same convention.
  Texte help;           // nullopt: left as it was
  Texte error;
};

// Runs one row through ComputeTaskHelp with no window involved: all that the computation may look
// at is set in the input structure. The checks do not stop the test, so one failing row does not
// hide those after it, and the trace names the row.
void Verifier(const Ligne& l) {
  SCOPED_TRACE(l.cas);
  TARNTaskHelpInputs in;
  in.Project = l.project;
  in.Step = l.step;
  in.NextStepPossible = l.possible;
  in.Focused = l.focused;
  in.Champ3 = l.champ;
  // The index is looked up in the row's own project, so a row without a project must keep -1. That
  // value gives a null building, meaning that no row of the grid has the focus.
  in.FocusedBuilding = l.focusedBuilding >= 0 ? &l.project->Sites().Items(l.focusedBuilding) : nullptr;
  in.AssistanceFormUrl = kUrl;
  const TARNTaskHelpTexts t = ComputeTaskHelp(in);
  // Compares optionals, so a text that should be left alone does not pass for one that should be
  // cleared.
  EXPECT_EQ(t.TaskHelp, l.help);
  EXPECT_EQ(t.TaskError, l.error);
}

}  // namespace

TEST(TaskHelp, FollowsThePageTheFocusAndTheProject) {
  Projets p;
  // An optional without a value: the shown text must not be touched.
  const Texte rien;
  // An empty string, which becomes an optional with a value once in a row: the shown text must be
  // cleared.
  const QString vide;
  const auto* complet = p.complet.get();
  // The rows also fix which input wins. On step 2, `possible` alone clears the help: unSansMesure
  // expects an empty text when true and SansMesure(2) when false. On step 3, a control with a text
  // of its own goes before the field, so reAideALaTache expects nothing even with RespAll, which
  // has a text. With Ctl::Autre the field decides, and the validation line is then written too,
  // empty or kRouge. An account number without a focused building leaves the help alone yet still
  // clears that line.
  const Ligne lignes[] = {
      {"sans projet", nullptr, 1, false, Ctl::Autre, Chp::TitreProjet, -1, rien, rien},
      {"page de fond", p.complet.get(), 0, false, Ctl::Autre, Chp::TitreProjet, -1, rien, rien},

      // Step 1.
      {"1 : bonifié, incomplet", p.bonifieIncomplet.get(), 1, false, Ctl::Autre, Chp::TitreProjet, -1,
       kTarif + u'\n' + kCaracteristiques, rien},
      {"1 : incomplet", p.incomplet.get(), 1, false, Ctl::Autre, Chp::TitreProjet, -1, kCaracteristiques, rien},
      {"1 : deux programmes", p.bonifieMixte.get(), 1, false, Ctl::Autre, Chp::TitreProjet, -1,
       kTarif + u'\n' + kDeuxProgrammes, rien},
      {"1 : accessible, bonifié", p.bonifie.get(), 1, true, Ctl::Autre, Chp::TitreProjet, -1, kTarif, rien},
      {"1 : accessible, non bonifié", p.nonBonifie.get(), 1, true, Ctl::Autre, Chp::TitreProjet, -1, rien, rien},

      // Step 2.
      {"2 : accessible", p.unSansMesure.get(), 2, true, Ctl::Autre, Chp::TitreProjet, -1, vide, rien},
      {"2 : seuil et deux bâtiments sans mesure", p.deuxSansMesure.get(), 2, false, Ctl::Autre, Chp::TitreProjet, -1,
       Seuil("2", "500") + SansMesure(1) + SansMesure(2), rien},
      {"2 : seuil atteint, un bâtiment sans mesure", p.unSansMesure.get(), 2, false, Ctl::Autre, Chp::TitreProjet, -1,
       SansMesure(2), rien},
      {"2 : seuil agricole", p.agricole.get(), 2, false, Ctl::Autre, Chp::TitreProjet, -1,
       Seuil("", "100") + SansMesure(1), rien},

      // Step 3, controls with a text of their own (the line stays).
      {"3 : aide à la tâche", complet, 3, false, Ctl::reAideALaTache, Chp::RespAll, -1, rien, rien},
      {"3 : agrégateur", complet, 3, false, Ctl::chkPrjParAgregateur, Chp::TitreProjet, -1,
       QStringLiteral("Agrégateur : Entreprise qui présente à Velor-Maudin un Projet pour un ou plusieurs Bâtiments "
                      "admissibles que son ou ses clients, ou sa ou ses clientes possèdent, exploitent, occupent ou "
                      "construisent."),
       rien},
      {"3 : partenaire", complet, 3, false, Ctl::chkPrjParPartenaire, Chp::TitreProjet, -1,
       QStringLiteral("Participant : Personne physique ou morale qui présente à Velor-Maudin un Projet pour un ou "
                      "plusieurs Bâtiments admissibles qu’elle possède, exploite, occupe ou construit.\nPartenaire : "
                      "Entreprise dûment autorisée par le Participant qui accompagne celui-ci aux fins du Programme. "
                      "Seul le Participant peut recevoir l’Appui financier."),
       rien},
      {"3 : participant seul", complet, 3, false, Ctl::chkPrjParParticipant, Chp::TitreProjet, -1,
       QStringLiteral("Participant : Personne physique ou morale qui présente à Velor-Maudin un Projet pour un ou "
                      "plusieurs Bâtiments admissibles qu’elle possède, exploite, occupe ou construit. Seul le "
                      "Participant peut recevoir l’Appui financier."),
       rien},
      {"3 : numéros de référence", complet, 3, false, Ctl::btnedNumeroReference, Chp::TitreProjet, -1,
       QStringLiteral("Veuillez inscrire comme référence le numéro de projet qui vous a été attribué par "
                      "Velor-Maudin (p. ex. : WOQ-1234567)\nPour saisir plus qu’un numéro de référence, vous devez "
                      "les séparer par un point-virgule (p. ex : WOQ-1234567;WOQ-9876573)"),
       rien},
      {"3 : identifiant du participant", complet, 3, false, Ctl::lcboIdentificationParticipant, Chp::TitreProjet, -1,
       kIdentifiant, rien},
      {"3 : identifiant du partenaire", complet, 3, false, Ctl::lcboIdentificationPartenaire, Chp::TitreProjet, -1,
       kIdentifiant, rien},
      {"3 : entreprise du participant", complet, 3, false, Ctl::edParticipantNomEntreprise, Chp::TitreProjet, -1,
       QStringLiteral("Indiquez le nom de l’entreprise du participant.\nLes partenaires qui présentent le projet au "
                      "nom de leur client doivent indiquer le nom de l’entreprise de ce dernier et non celui de leur "
                      "entreprise."),
       rien},
      {"3 : numéro du participant", complet, 3, false, Ctl::edParticipantNoIdentification, Chp::TitreProjet, -1,
       ReferenceExpediee::Identification(1).GetAideALaTache(), rien},
      {"3 : numéro du participant sans type", p.sansIdentification.get(), 3, false,
       Ctl::edParticipantNoIdentification, Chp::TitreProjet, -1, rien, rien},
      {"3 : exempt d’impôt", complet, 3, false, Ctl::chkOrganismeExemptImpot, Chp::TitreProjet, -1,
       kExempt, rien},
      {"3 : partenaire exempt d’impôt", complet, 3, false, Ctl::chkPartenaireOrganismeExemptImpot, Chp::TitreProjet, -1,
       kExempt, rien},
      {"3 : entreprise du partenaire", complet, 3, false, Ctl::edPartenaireNomEntreprise, Chp::TitreProjet, -1,
       QStringLiteral("Indiquez le nom de l’entreprise du partenaire."), rien},
      {"3 : numéro du partenaire", complet, 3, false, Ctl::edPartenaireNoIdentification, Chp::TitreProjet, -1,
       ReferenceExpediee::Identification(2).GetAideALaTache(), rien},
      {"3 : numéro du partenaire sans type", p.sansIdentification.get(), 3, false, Ctl::edPartenaireNoIdentification,
       Chp::TitreProjet, -1, rien, rien},

      // Step 3, by the focused field, then the validation line.
      {"3 : titre", complet, 3, false, Ctl::Autre, Chp::TitreProjet, -1, QStringLiteral("Saisir le titre du projet"),
       vide},
      {"3 : fournisseur", complet, 3, false, Ctl::Autre, Chp::BatNoFourn, 0,
       QStringLiteral("Sélectionnez le nom de votre fournisseur d’électricité."), vide},
      {"3 : compte chez Velor-Maudin", complet, 3, false, Ctl::Autre, Chp::BatNoCompte, 0,
       QStringLiteral("Le numéro de compte d’Velor-Maudin à 12 chiffres se trouve sur la facture du client. \nLes "
                      "clients souscrivant aux tarifs DM, DP, G ou M, le numéro commence par les chiffres 299 (p. ex : "
                      "299 123 456 789)"),
       vide},
      {"3 : compte chez un autre fournisseur", complet, 3, false, Ctl::Autre, Chp::BatNoCompte, 1,
       QStringLiteral("Indiquez le numéro de compte de votre fournisseur d’électricité."), vide},
      {"3 : compte sans fournisseur", complet, 3, false, Ctl::Autre, Chp::BatNoCompte, 2,
       QStringLiteral("Indiquez le numéro de compte de votre fournisseur d’électricité."), vide},
      {"3 : compte sans ligne", complet, 3, false, Ctl::Autre, Chp::BatNoCompte, -1, rien, vide},
      {"3 : contrat", complet, 3, false, Ctl::Autre, Chp::BatNoContrat, 0,
       QStringLiteral("Le numéro de contrat d’Velor-Maudin à 9 chiffres qui commence par le chiffre 3 se trouve sur "
                      "la facture du client (p. ex. : 333 222 111)."),
       vide},
      {"3 : compteur", complet, 3, false, Ctl::Autre, Chp::BatNoCompteur, 0,
       QStringLiteral("Le numéro du compteur d’Velor-Maudin à 11 caractères est inscrit sur la facture du client."),
       vide},
      {"3 : fin des travaux", complet, 3, false, Ctl::Autre, Chp::BatDateFinTravaux, -1,
       QStringLiteral("Date à laquelle les équipements nécessaires à la mise en œuvre des mesures ont été installés "
                      "et sont en état de fonctionner. Dans le cas des procédés industriels, les équipements doivent "
                      "également être mis en marche."),
       vide},
      {"3 : adresse", complet, 3, false, Ctl::Autre, Chp::BatAdresse, 1,
       QStringLiteral("Saisir l’adresse civique du bâtiment."), vide},
      {"3 : responsables", complet, 3, false, Ctl::Autre, Chp::RespAll, -1,
       QStringLiteral("Entrez les renseignements demandés pour que nous puissions communiquer avec un responsable du "
                      "projet. \nVous pouvez ajouter plusieurs responsables.\nUn responsable principal, tant chez le "
                      "Participant que le Partenaire (lorsque présent) est exigé."),
       vide},
      {"3 : données en rouge", p.erronee.get(), 3, false, Ctl::Autre, Chp::TitreProjet, -1,
       QStringLiteral("Saisir le titre du projet"), kRouge},
      {"3 : données en rouge, champ d’un bâtiment", p.erronee.get(), 3, false, Ctl::Autre, Chp::BatNoContrat, 0,
       QStringLiteral("Le numéro de contrat d’Velor-Maudin à 9 chiffres qui commence par le chiffre 3 se trouve sur "
                      "la facture du client (p. ex. : 333 222 111)."),
       kRouge},
  };
  for (const Ligne& l : lignes) Verifier(l);
}

// The transition rules of the works start date, at their bounds: the first
// rule that matches wins.
TEST(TaskHelp, TransitionRulesByProgrammeAndDate) {
  Projets p;
  const Texte rien;
  // One case of the rules: the programme, the two dates of the works and the task help they should
  // give. Here nullopt means that no rule matched.
  struct Regle {
    bool agricole;
    QDate debut, fin;
    Texte help;
  };
  // Later than every start date in the table, so the rows that use it cannot break the rule on the
  // order of the dates and show the transition rule alone.
  const QDate plusTard(2024, 1, 31);
  // Both sides of each bound are tested. For the main programme, a start from 2018-01-01 to
  // 2019-11-18 is not admissible; up to 2020-06-08 it calls for ARN 1.0, up to 2022-05-08 for 2.1
  // and up to 2023-06-14 for 3.1. From 2023-06-15, as before 2018, only the order of the dates
  // counts: the same day is accepted, an earlier or null end is not. Two null dates give no
  // remark. The agricultural programme knows only the rule on the order.
  const Regle regles[] = {
      {false, QDate(2017, 12, 31), plusTard, rien},
      {false, QDate(2018, 1, 1), plusTard, kNonAdmissible},
      {false, QDate(2019, 11, 18), plusTard, kNonAdmissible},
      {false, QDate(2019, 11, 19), plusTard, Arn("1.0")},
      {false, QDate(2020, 6, 8), plusTard, Arn("1.0")},
      {false, QDate(2020, 6, 9), plusTard, Arn("2.1")},
      {false, QDate(2022, 5, 8), plusTard, Arn("2.1")},
      {false, QDate(2022, 5, 9), plusTard, Arn("3.1")},
      {false, QDate(2023, 6, 14), plusTard, Arn("3.1")},
      {false, QDate(2023, 6, 15), plusTard, rien},
      {false, QDate(2023, 6, 15), QDate(2023, 6, 15), rien},
      {false, QDate(2023, 6, 15), QDate(2023, 6, 14), kAntérieure},
      {false, QDate(2023, 6, 15), QDate(), kAntérieure},
      {false, QDate(2021, 3, 1), QDate(2020, 3, 1), Arn("2.1")},  // an earlier rule first
      {false, QDate(2017, 12, 31), QDate(2017, 12, 1), kAntérieure},
      {false, QDate(), QDate(), rien},
      {true, QDate(2019, 1, 1), plusTard, rien},
      {true, QDate(2020, 6, 8), QDate(2020, 6, 8), rien},
      {true, QDate(2019, 1, 1), QDate(2018, 12, 31), kAntérieure},
  };
  for (const Regle& r : regles) {
    // The cases have no name, so the programme and the two dates identify them; a null date prints
    // as nothing.
    SCOPED_TRACE((r.agricole ? "agricole " : "Tremvalis ") + r.debut.toString(Qt::ISODate).toStdString() + " → " +
                 r.fin.toString(Qt::ISODate).toStdString());
    // Kept in a variable because the row below only borrows the project.
    const auto projet = p.Dates(r.agricole, r.debut, r.fin);
    // The start date control must have the focus for these rules to be seen. The validation line
    // is expected untouched, as with the other controls that have their own text.
    Verifier({"date", projet.get(), 3, false, Ctl::deProjetDebutTravaux, Chp::TitreProjet, -1, r.help, rien});
  }
  // Without a programme (a building without market), no rule applies.
  const auto sansProgramme = p.Dates(false, QDate(2023, 6, 15), QDate(2023, 6, 1));
  sansProgramme->Sites().Items(0).SetMarcheDetaille(TKVARNMarcheDetaille::NonDefini);
  Verifier({"sans programme", sansProgramme.get(), 3, false, Ctl::deProjetDebutTravaux, Chp::TitreProjet, -1, rien, rien});
}

// The threshold is written with the separators of French (France), whatever
// the user's own.
TEST(TaskHelp, ThresholdUsesTheFrenchSeparators) {
  // The default locale belongs to the whole process, so it is kept here and put back at the end;
  // otherwise later tests would run with American separators. The checks between are not fatal, so
  // the last line is reached even when one fails.
  const QLocale previous;
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const QString separateur = QLocale(QLocale::French, QLocale::France).groupSeparator();
  // A condition of the test itself: if French also used the comma, the checks below could not tell
  // which locale was applied.
  EXPECT_NE(separateur, QStringLiteral(","));
  EXPECT_EQ(SeuilTexte(2500.0), QStringLiteral("2") + separateur + QStringLiteral("500"));
  // The amount is rounded to a whole number, 1234567.5 becoming 1234568, and each group of three
  // digits gets its separator.
  EXPECT_EQ(SeuilTexte(1234567.5), QStringLiteral("1") + separateur + QStringLiteral("234") + separateur + QStringLiteral("568"));
  EXPECT_EQ(SeuilTexte(100.0), QStringLiteral("100"));
  QLocale::setDefault(previous);
}

// The object name of a widget is what links it to its help, so renaming one in the window without
// renaming it here loses its text. A name that is not listed, such as edProjetTitre, or an empty
// one gives Autre, which leaves the choice to the focused field.
TEST(TaskHelp, ControlsAreKnownByTheirNames) {
  EXPECT_EQ(ControleAideNomme(u"reAideALaTache"), Ctl::reAideALaTache);
  EXPECT_EQ(ControleAideNomme(u"deProjetDebutTravaux"), Ctl::deProjetDebutTravaux);
  EXPECT_EQ(ControleAideNomme(u"chkPartenaireOrganismeExemptImpot"), Ctl::chkPartenaireOrganismeExemptImpot);
  EXPECT_EQ(ControleAideNomme(u"edProjetTitre"), Ctl::Autre);
  EXPECT_EQ(ControleAideNomme(u""), Ctl::Autre);
}

// The editor's rich text: the text escaped, its line breaks and blanks
// kept, each address a link.
TEST(TaskHelp, RichTextKeepsTheTextAndLinksItsAddresses) {
  // Where an address ends matters as much as where it begins: the full stop after “c=2” stays
  // outside the link, and “<” closes the address before “<script>”, which is then shown as text.
  // The ampersand is escaped both in the target and in the visible text. Addresses in http and
  // https become links, ftp does not.
  const struct {
    const char* text;
    const char* html;
  } cases[] = {
      {"a < b & c", "a &lt; b &amp; c"},
      {"ligne 1. \nligne 2", "ligne 1. \nligne 2"},
      {"voir https://x.example/a?b=1&c=2.", "voir <a href=\"https://x.example/a?b=1&amp;c=2\">https://x.example/a?b=1&amp;c=2</a>."},
      {"http://x.example et ftp://y", "<a href=\"http://x.example\">http://x.example</a> et ftp://y"},
      {"\"https://x.example/<script>\"", "&quot;<a href=\"https://x.example/\">https://x.example/</a>&lt;script&gt;&quot;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The wrapper's pre-wrap style makes the editor show the line feeds and trailing blanks, which
    // HTML would otherwise collapse; that is why “ligne 1. ” keeps its blank and no break tag is
    // expected.
    EXPECT_EQ(TaskHelpHtml(QString::fromUtf8(c.text)),
              QStringLiteral("<div style=\"white-space: pre-wrap;\">") + QString::fromUtf8(c.html) +
                  QStringLiteral("</div>"));
  }
}

// F1: the focused control's context, else the page's; on step 3 the focused
// field's; the table of contents on the background page.
TEST(TaskHelp, OnlineHelpTopicByRule) {
  // A positive context wins on any step: step 3 with 11000 gives 11000 although the field is the
  // account number. With 0 or -1 the step decides, and the field counts on step 3 only, so step 1
  // with BatNoCompte still gives 10999. Step 0 without a context gives 0, the table of contents.
  const struct {
    int step, context;
    Chp champ;
    int topic;
  } cases[] = {
      {1, 11003, Chp::TitreProjet, 11003}, {3, 11000, Chp::BatNoCompte, 11000}, {0, 11293, Chp::TitreProjet, 11293},
      {1, 0, Chp::BatNoCompte, 10999},     {2, 0, Chp::TitreProjet, 11009},    {2, -1, Chp::TitreProjet, 11009},
      {3, 0, Chp::TitreProjet, 11286},     {3, 0, Chp::BatNoFourn, 11295},     {3, 0, Chp::BatNoCompte, 11296},
      {3, 0, Chp::BatNoContrat, 11300},    {3, 0, Chp::BatNoCompteur, 11302},  {3, 0, Chp::BatDateFinTravaux, 11304},
      {3, 0, Chp::BatAdresse, 11423},      {3, 0, Chp::RespAll, 11305},        {0, 0, Chp::BatNoCompte, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << ", context " << c.context);
    EXPECT_EQ(OnlineHelpTopic(c.step, c.context, c.champ), c.topic);
  }
}

namespace {

// The window's task-help area and F1, the help viewer recorded.
class TaskHelpWindow : public Kvarn::Testing::MainWindowTest {
protected:
  // A shown window on a new project, its task-help area made.
  TfrmARNMain& Shown() {
    TARNMainServices services;
    // Records the address instead of starting a browser, and answers true as if it had been
    // opened.
    services.OpenUrl = [this](const QUrl& url) {
      opened << url;
      return true;
    };
    TfrmARNMain& w = MakeWindow({}, std::move(services));
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.FileCommands().NewProject();
    w.ShowStep(1);
    // The idle pass is what computes the task help, so running it by hand makes the texts ready on
    // return, without waiting for the event loop.
    w.IdlePass().RunNow();
    return w;
  }
  // Found by object name, and null when the area has not been made, so check it before the first
  // use. The same name is the one ControleAideNomme knows as reAideALaTache.
  QTextBrowser* Editor() const { return window->findChild<QTextBrowser*>(QStringLiteral("reAideALaTache")); }
  QLabel* Line() const { return window->findChild<QLabel*>(QStringLiteral("lliErreur")); }
  // The address of the page of `context`, as aide.json beside the
  // executable names it.
  static QUrl PageOf(int context) {
    // The expected page is read from the map beside the executable rather than written in the
    // tests, so moving a page to another file needs no change here. JSON keys are text, hence the
    // number turned into a string.
    const QDir aide(Kvarn::Framework::TVeskFileUtils::GetAppFolder() + Kvarn::Platform::TKVHelpFolder::kFolderName);
    QFile map(aide.filePath(Kvarn::Platform::TKVHelpFolder::kMapName));
    EXPECT_TRUE(map.open(QIODevice::ReadOnly));
    const QString page = QJsonDocument::fromJson(map.readAll())
                             .object()
                             .value(QStringLiteral("contextes"))
                             .toObject()
                             .value(QString::number(context))
                             .toString();
    // A context absent from the map gives an empty string through the whole chain of lookups; this
    // reports its number instead of letting an odd address be compared later.
    EXPECT_FALSE(page.isEmpty()) << context;
    return Address(aide, page);
  }
  // Turns “page.html#nom” into the address of the file with the fragment “nom”. The cut comes
  // first because fromLocalFile takes “#” as part of the file name. Without an anchor the index is
  // -1, for which left() returns the whole text, and no fragment is set. The canonical path
  // resolves links and relative parts, so equal files give equal addresses.
  static QUrl Address(const QDir& aide, const QString& page) {
    const qsizetype hash = page.indexOf(u'#');
    QUrl url = QUrl::fromLocalFile(QFileInfo(aide.filePath(page.left(hash))).canonicalFilePath());
    if (hash >= 0) url.setFragment(page.mid(hash + 1));
    return url;
  }
  // The pages shown by F1.
  const std::vector<QUrl>& Opened() const { return m_help.Pages(); }

  QList<QUrl> opened;
  Kvarn::Testing::TRecordedHelp m_help;
};

}  // namespace

// The editor is written only when the text changes without regard to case.
TEST_F(TaskHelpWindow, WritesTheEditorOnlyForANewText) {
  TfrmARNMain& w = Shown();
  ASSERT_NE(Editor(), nullptr);
  EXPECT_EQ(w.TaskHelp(),
            QStringLiteral("- Vous devez sélectionner les caractéristiques de chaque bâtiment avant de passer à l’étape 2."));
  EXPECT_EQ(Editor()->toPlainText(), w.TaskHelp());
  const QString shown = w.TaskHelp();
  // Watches from here on, after the first text was written, so the count concerns only the calls
  // that follow.
  QSignalSpy writes(Editor(), &QTextEdit::textChanged);
  w.IdlePass().RunNow();
  // A change of case alone is no new text: the editor is not written, and TaskHelp() keeps the
  // earlier spelling too. Writing it again for nothing would lose the user's selection and scroll
  // position.
  w.SetTaskHelp(shown.toUpper());
  EXPECT_EQ(writes.count(), 0);
  EXPECT_EQ(w.TaskHelp(), shown);
  EXPECT_EQ(Editor()->toPlainText(), shown);
  w.SetTaskHelp(QStringLiteral("Autre texte"));
  // At least one, since a single replacement of the document may emit the signal more than once.
  EXPECT_GE(writes.count(), 1);
  EXPECT_EQ(Editor()->toPlainText(), QStringLiteral("Autre texte"));
  const int after = writes.count();
  // The validation line ignores case in the same way: the second call leaves “erreur” on the
  // label. The count taken just before shows that neither call touches the editor.
  w.SetTaskError(QStringLiteral("erreur"));
  w.SetTaskError(QStringLiteral("ERREUR"));
  // The label puts a blank before the text, which TaskError() does not contain.
  EXPECT_EQ(Line()->text(), QStringLiteral(" erreur"));
  EXPECT_FALSE(Line()->isHidden());
  EXPECT_EQ(writes.count(), after);
}

// Focusing the task help to copy its text keeps the text and the line,
// though the project changed meanwhile.
TEST_F(TaskHelpWindow, FocusedEditorKeepsTextAndLine) {
  TfrmARNMain& w = Shown();
  TKVARNBatiment& site = w.Project()->Sites().Items(0);
  site.SetFournisseurElectricite(&ReferenceExpediee::VelorMaudin());
  site.SetNoCompteFournElec(kCompteValide);
  // The only wrong value of the four, so correcting it later is enough to make the data valid.
  site.SetKVNoContrat(QStringLiteral("412345678"));
  site.SetKVNoCompteur(kCompteurValide);
  w.ShowStep(3);
  w.IdlePass().RunNow();
  const QString rouge =
      QStringLiteral("Un ou plusieurs renseignements identifiés en rouge ne respectent pas les critères de validation.");
  EXPECT_EQ(w.TaskHelp(), QStringLiteral("Saisir le titre du projet"));
  EXPECT_EQ(w.TaskError(), rouge);
  EXPECT_EQ(Line()->text(), QLatin1Char(' ') + rouge);
  EXPECT_FALSE(Line()->isHidden());

  Editor()->setFocus(Qt::OtherFocusReason);
  // The rest of the test depends on this focus: the next pass keeps the texts only because the
  // editor itself is the focused control.
  ASSERT_EQ(w.FocusedControl(), Editor());
  // The red data are gone, so a normal pass would now clear the line. That it stays shows the
  // texts are frozen, not merely computed to the same value.
  site.SetKVNoContrat(kContratValide);
  w.IdlePass().RunNow();
  EXPECT_EQ(w.TaskError(), rouge);
  EXPECT_EQ(w.TaskHelp(), QStringLiteral("Saisir le titre du projet"));

  // Elsewhere, the pass writes both again.
  Editor()->clearFocus();
  w.IdlePass().RunNow();
  EXPECT_EQ(w.TaskError(), QString());
  EXPECT_TRUE(Line()->isHidden());
}

// The assistance form of the first transition rule is a link; only an
// HTTPS address opens, through the desktop layer.
TEST_F(TaskHelpWindow, OnlyHttpsLinksOpen) {
  TfrmARNMain& w = Shown();
  EXPECT_TRUE(AssistanceFormUrl().startsWith(QStringLiteral("https://")));
  EXPECT_TRUE(AssistanceFormUrl().contains(QStringLiteral(".example")));
  // Both addresses become links in the editor, as TaskHelpHtml accepts http; the choice of what
  // may open is made when a link is followed.
  w.SetTaskHelp(QStringLiteral("Voir https://aide.example/a et http://aide.example/b"));
  const QString html = Editor()->toHtml();
  EXPECT_TRUE(html.contains(QStringLiteral("href=\"https://aide.example/a\""))) << html.toStdString();
  // The signal is emitted directly, which spares the test from finding where each link is drawn.
  // The two refused addresses come first, and the list must hold the last one alone.
  emit Editor()->anchorClicked(QUrl(QStringLiteral("http://aide.example/b")));
  emit Editor()->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
  emit Editor()->anchorClicked(QUrl(QStringLiteral("https://aide.example/a")));
  EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://aide.example/a"))});
}

// F1 opens the focused control's page, else the page's; the background
// page the table of contents. "Aide en ligne" does the same.
TEST_F(TaskHelpWindow, F1OpensTheHelpOfTheFocusOrOfThePage) {
  TfrmARNMain& w = Shown();
  // Focus and shortcuts only work in the active window, so the test waits for the activation
  // before it presses a key.
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  TARNEtape1Page& page = w.Etape1Page();
  page.SiteTitleEdit()->setFocus(Qt::OtherFocusReason);
  // The whole list of pages is compared at the end, so a key press handled twice would show up as
  // an extra page.
  QTest::keyClick(page.SiteTitleEdit(), Qt::Key_F1);  // the shortcut, once
  page.CharacteristicButtons()[0]->setFocus(Qt::OtherFocusReason);  // "Commercial"
  w.Actions().mnuAide1->trigger();
  page.NavBar()->setFocus(Qt::OtherFocusReason);  // no context of its own
  w.Actions().HelpACT->trigger();
  w.ShowStep(2);
  // The focus leaves the fields for the window itself, which has no context, so the step gives the
  // topic.
  w.setFocus(Qt::OtherFocusReason);
  w.Actions().HelpACT->trigger();
  w.ShowStep(3);
  w.Actions().HelpACT->trigger();
  w.ShowStep(0);
  w.Actions().HelpACT->trigger();
  const QDir aide(Kvarn::Framework::TVeskFileUtils::GetAppFolder() + Kvarn::Platform::TKVHelpFolder::kFolderName);
  // In order: the site title, the “Commercial” button, step 1 through its navigation bar, step 2,
  // step 3 whose focused field is the project title, and the table of contents for step 0.
  EXPECT_EQ(Opened(), (std::vector<QUrl>{PageOf(11003), PageOf(11004), PageOf(10999), PageOf(11009), PageOf(11286),
                                         Address(aide, QStringLiteral("index.html"))}));
}

// The inner editor of a field answers for the field: a date editor's line
// edit, an editable list's line edit, a grid's cell editor.
TEST_F(TaskHelpWindow, InnerEditorsAnswerForTheirField) {
  TfrmARNMain& w = Shown();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  w.ShowStep(3);
  QWidget& page = *w.Etape3Page().Layout();
  // Fields made for the test on the real page, which owns them as their parent. What links them to
  // the help is the object name given to each, not their place in the layout.
  auto* date = new QDateEdit(&page);
  date->setObjectName(QStringLiteral("deProjetDebutTravaux"));
  auto* kind = new QComboBox(&page);
  kind->setObjectName(QStringLiteral("lcboIdentificationParticipant"));
  kind->setEditable(true);
  auto* grid = new QTableWidget(1, 1, &page);
  grid->setObjectName(QStringLiteral("tvBatimentInfoAdm"));
  // A hidden widget cannot receive the focus, and children added to a page already shown stay
  // hidden until asked.
  for (QWidget* field : std::initializer_list<QWidget*>{date, kind, grid}) field->show();

  // The focus goes to the line edit inside, as it does when a user types; FocusedControl() has to
  // climb to the date editor that carries the known name.
  date->findChild<QLineEdit*>()->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(w.FocusedControl(), date);
  Caracteriser(w.Project()->Sites().Items(0), Exemple::B2);  // the main programme
  // The last day of the period for ARN 1.0 in the main programme, so the text proves that the date
  // control was recognised through its line edit.
  w.Project()->SetDateDebutTravaux(QDate(2020, 6, 8));
  w.IdlePass().RunNow();
  EXPECT_TRUE(w.TaskHelp().endsWith(QStringLiteral("progiciel ARN 1.0"))) << w.TaskHelp().toStdString();

  kind->lineEdit()->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(w.FocusedControl(), kind);

  grid->setCurrentCell(0, 0);
  // A new table has no item in its cells, and editItem needs one. The comma expression creates it
  // if missing, hands it to the table, which owns it, then reads it back.
  grid->editItem(grid->item(0, 0) ? grid->item(0, 0) : (grid->setItem(0, 0, new QTableWidgetItem), grid->item(0, 0)));
  QWidget* editor = QApplication::focusWidget();
  ASSERT_NE(editor, nullptr);
  // Makes sure that a cell editor really opened; if the grid still had the focus, the next check
  // would prove nothing.
  EXPECT_NE(editor, grid);
  EXPECT_EQ(w.FocusedControl(), grid);
  // The grid has no help context: F1 there opens the focused field's page.
  w.Actions().HelpACT->trigger();
  // The topic is the one for the project title: this added grid is not the buildings grid of the
  // page, so the focused field has not moved.
  EXPECT_EQ(Opened(), std::vector<QUrl>{PageOf(11286)});
}

// Step 3: the focused column of the buildings grid gives the task help and
// the topic of F1; red data show the validation line.
TEST_F(TaskHelpWindow, BuildingsGridColumnsGiveTheirHelp) {
  TfrmARNMain& w = Shown();
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  TKVARNBatiment& site = w.Project()->Sites().Items(0);
  site.SetFournisseurElectricite(&ReferenceExpediee::VelorMaudin());
  site.SetNoCompteFournElec(kCompteValide);
  // One wrong contract number keeps the validation line shown for all four columns, since it
  // judges the data of the project and not the focused column.
  site.SetKVNoContrat(QStringLiteral("412345678"));
  site.SetKVNoCompteur(kCompteurValide);
  w.ShowStep(3);
  TARNEtape3Page& page = w.Etape3Page();
  // The grid must be filled before the loop, which asks its model for cells of row 0.
  page.FillBatimentAdmGrid();
  QAbstractItemView* grid = page.BatimentGrid();
  grid->setFocus(Qt::OtherFocusReason);
  using BA = TARNBatimentAdmModel;
  // Each row ties a column to the field it stands for, to the beginning of the task help and to
  // the topic of F1, so the three ways of reading the focus are checked to agree.
  const struct {
    int column;
    TChampEtape3 champ;
    const char* debut;  // the task help begins so
    int topic;
  } colonnes[] = {
      {BA::tvcBatInfoAdmNoCompteFournElec, Chp::BatNoCompte, "Le numéro de compte d’Velor-Maudin à 12 chiffres", 11296},
      {BA::tvcBatInfoAdmKVNoContrat, Chp::BatNoContrat, "Le numéro de contrat d’Velor-Maudin", 11300},
      {BA::tvcBatInfoAdmKVNoCompteur, Chp::BatNoCompteur, "Le numéro du compteur d’Velor-Maudin", 11302},
      {BA::tvcBatInfoAdmFournisseurElectricite, Chp::BatNoFourn, "Sélectionnez le nom de votre fournisseur", 11295},
  };
  std::vector<QUrl> expected;
  for (const auto& c : colonnes) {
    SCOPED_TRACE(c.topic);
    // Moving the current cell is enough to change the field; the widget that has the focus stays
    // the same. The task help follows only at the next idle pass, run below.
    grid->setCurrentIndex(grid->model()->index(0, c.column));
    EXPECT_EQ(page.FocusedField(), c.champ);
    w.IdlePass().RunNow();
    EXPECT_TRUE(w.TaskHelp().startsWith(QString::fromUtf8(c.debut))) << w.TaskHelp().toStdString();
    EXPECT_EQ(w.TaskError(),
              QStringLiteral("Un ou plusieurs renseignements identifiés en rouge ne respectent pas les critères de "
                             "validation."));
    w.Actions().HelpACT->trigger();
    // Gathered along the way and compared once after the loop, which also checks the order and
    // that each call opened one page.
    expected.push_back(PageOf(c.topic));
  }
  EXPECT_EQ(Opened(), expected);
  // Valid data hide the line.
  site.SetKVNoContrat(kContratValide);
  w.IdlePass().RunNow();
  EXPECT_EQ(w.TaskError(), QString());
  EXPECT_TRUE(Line()->isHidden());
}

// F1 on a field of each step, in the help window itself: the field's page at
// its anchor (the page's top where the topic has none), Esc back to the
// field.
TEST_F(TaskHelpWindow, F1ShowsTheFieldsPageAtItsAnchorInTheHelpWindow) {
  TfrmARNMain& w = Shown();
  // Gives the test the real help window, so the page, its anchor and the scrolling can be looked
  // at, where the recorded help only lists addresses.
  Kvarn::Testing::THelpWindow help;
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  // Focuses the field, presses F1 and returns the help window. A fatal check cannot be used in a
  // function that returns a value, so the first caller asserts the pointer itself before using it.
  const auto f1 = [&](QWidget* field) {
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(field, Qt::Key_F1);
    TfrmAideEnLigne* aide = help.Window();
    EXPECT_NE(aide, nullptr);
    return aide;
  };

  TfrmAideEnLigne* aide = f1(w.Etape1Page().SiteTitleEdit());
  ASSERT_NE(aide, nullptr);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(aide));
  EXPECT_EQ(aide->Page(), PageOf(11003));
  EXPECT_EQ(aide->Page().fragment(), QStringLiteral("nom"));
  // The right address is not enough: the page must also have been scrolled until the anchor is
  // visible.
  EXPECT_TRUE(Kvarn::Testing::AnchorInView(*aide->Browser()));
  // The help window must be active for Esc to reach it.
  QApplication::setActiveWindow(aide);
  QTest::keyClick(aide->Browser(), Qt::Key_Escape);
  // Esc hides the window and does not destroy it; the next F1 is expected to return the same
  // pointer.
  EXPECT_FALSE(aide->isVisible());

  w.ShowStep(2);
  QApplication::setActiveWindow(&w);
  EXPECT_EQ(f1(&w), aide);
  EXPECT_EQ(aide->Page(), PageOf(11009));
  // Topic 11009 has no anchor, so the page opens at its top and does not keep the scroll position
  // of the page before.
  EXPECT_EQ(aide->Browser()->verticalScrollBar()->value(), 0);

  TKVARNBatiment& site = w.Project()->Sites().Items(0);
  site.SetFournisseurElectricite(&ReferenceExpediee::VelorMaudin());
  // The window stays on screen from the previous F1 while the step changes behind it, and the next
  // F1 must reuse it with the new page.
  w.ShowStep(3);
  w.Etape3Page().FillBatimentAdmGrid();
  QAbstractItemView* grid = w.Etape3Page().BatimentGrid();
  QApplication::setActiveWindow(&w);
  grid->setFocus(Qt::OtherFocusReason);
  // The account column must be current before F1, as the grid has no context of its own and the
  // topic comes from the focused field.
  grid->setCurrentIndex(grid->model()->index(0, TARNBatimentAdmModel::tvcBatInfoAdmNoCompteFournElec));
  EXPECT_EQ(f1(grid), aide);
  EXPECT_EQ(aide->Page(), PageOf(11296));
  EXPECT_EQ(aide->Page().fragment(), QStringLiteral("compte"));
  EXPECT_TRUE(Kvarn::Testing::AnchorInView(*aide->Browser()));
  // The table of contents is one click away, and the page before one more.
  aide->findChild<QToolButton*>(QStringLiteral("btnSommaire"))->click();
  EXPECT_EQ(aide->Page().fileName(), QStringLiteral("index.html"));
  // Going back restores the anchor as well as the file, because the address from PageOf includes
  // the fragment.
  aide->findChild<QToolButton*>(QStringLiteral("btnPrecedent"))->click();
  EXPECT_EQ(aide->Page(), PageOf(11296));
}
