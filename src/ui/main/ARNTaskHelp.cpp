/*
 * Chooses the help text shown for the current step, turns such text into HTML with clickable
 * addresses, and picks the online help topic. ComputeTaskHelp dispatches on the step and returns
 * two optional texts: the help itself and, in step 3, the message about erroneous data. A missing
 * text leaves what is displayed alone, while an empty one replaces it, so the two must not be
 * swapped. In step 3 the focused control decides first; the field of the page counts only when the
 * control has no text of its own. Nothing is kept between calls, so the result follows from the
 * inputs and the project's state.
 */
#include "ARNTaskHelp.h"

#include "ARNEtape3Page.h"
#include "Batiment.h"
#include "Projet.h"
#include "ReferenceItems.h"
#include "VeskDisplayFormat.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace Kvarn::inline Ui {
namespace {

using C = TARNControleAide;

// Ties the object name of a widget to its enumerator, for ControleAideNomme.
struct TNomControle {
  const char* name;
  C control;
};

// The string and the enumerator come from the same token, so they cannot drift apart. The widget's
// object name must be spelled exactly like the enumerator.
#define KV_CONTROLE(name) {#name, C::name}
const TNomControle kControles[] = {
    KV_CONTROLE(reAideALaTache),
    KV_CONTROLE(chkPrjParAgregateur),
    KV_CONTROLE(chkPrjParPartenaire),
    KV_CONTROLE(chkPrjParParticipant),
    KV_CONTROLE(btnedNumeroReference),
    KV_CONTROLE(lcboIdentificationParticipant),
    KV_CONTROLE(lcboIdentificationPartenaire),
    KV_CONTROLE(edParticipantNomEntreprise),
    KV_CONTROLE(edParticipantNoIdentification),
    KV_CONTROLE(chkOrganismeExemptImpot),
    KV_CONTROLE(chkPartenaireOrganismeExemptImpot),
    KV_CONTROLE(edPartenaireNomEntreprise),
    KV_CONTROLE(edPartenaireNoIdentification),
    KV_CONTROLE(deProjetDebutTravaux),
};
#undef KV_CONTROLE

const QString kTarifValide =
    QStringLiteral("- Le tarif d’électricité sera validé par Velor-Maudin lors de l’analyse du Projet.");
const QString kDeuxProgrammes = QStringLiteral(
    "- Votre projet comporte des bâtiments associés à deux programmes distincts. Vous devez créer un fichier projet "
    "par programme.");
const QString kCaracteristiques = QStringLiteral(
    "- Vous devez sélectionner les caractéristiques de chaque bâtiment avant de passer à l’étape 2.");
const QString kDonneesErronees = QStringLiteral(
    "Un ou plusieurs renseignements identifiés en rouge ne respectent pas les critères de validation.");
// Ends with a blank because ReglesDeTransition appends the version number, such as "2.1".
const QString kTransitionARN = QStringLiteral(
    "Selon les règles de transitions en vigueur, et selon la date de début des travaux spécifiée, votre projet "
    "devrait être soumis avec le progiciel ARN ");

// The task help of a control of the step-3 page that has a text of its own.
std::optional<QString> TexteDuControle(C control) {
  switch (control) {
    case C::chkPrjParAgregateur:
      return QStringLiteral(
          "Agrégateur : Entreprise qui présente à Velor-Maudin un Projet pour un ou plusieurs Bâtiments admissibles "
          "que son ou ses clients, ou sa ou ses clientes possèdent, exploitent, occupent ou construisent.");
    case C::chkPrjParPartenaire:
      return QStringLiteral(
          "Participant : Personne physique ou morale qui présente à Velor-Maudin un Projet pour un ou plusieurs "
          "Bâtiments admissibles qu’elle possède, exploite, occupe ou construit.\nPartenaire : Entreprise dûment "
          "autorisée par le Participant qui accompagne celui-ci aux fins du Programme. Seul le Participant peut "
          "recevoir l’Appui financier.");
    case C::chkPrjParParticipant:
      return QStringLiteral(
          "Participant : Personne physique ou morale qui présente à Velor-Maudin un Projet pour un ou plusieurs "
          "Bâtiments admissibles qu’elle possède, exploite, occupe ou construit. Seul le Participant peut recevoir "
          "l’Appui financier.");
    case C::btnedNumeroReference:
      return QStringLiteral(
          "Veuillez inscrire comme référence le numéro de projet qui vous a été attribué par Velor-Maudin (p. ex. : "
          "WOQ-1234567)\nPour saisir plus qu’un numéro de référence, vous devez les séparer par un point-virgule "
          "(p. ex : WOQ-1234567;WOQ-9876573)");
    case C::lcboIdentificationParticipant:
    case C::lcboIdentificationPartenaire:
      return QStringLiteral(
          "Sélectionnez l’identifiant numérique adapté à votre entreprise. Si vous sélectionnez “Aucun” et "
          "qu’Velor-Maudin doit émettre un formulaire fiscal (Relevé 27), Velor-Maudin vous invitera à nous "
          "fournir votre NAS selon une procédure sécurisée.");
    case C::edParticipantNomEntreprise:
      return QStringLiteral(
          "Indiquez le nom de l’entreprise du participant.\nLes partenaires qui présentent le projet au nom de leur "
          "client doivent indiquer le nom de l’entreprise de ce dernier et non celui de leur entreprise.");
    case C::chkOrganismeExemptImpot:
    case C::chkPartenaireOrganismeExemptImpot:
      return QStringLiteral(
          "Cochez la case si votre entreprise est un organisme qui est exempt d’impôt. Dans le cadre de ses "
          "programmes, Velor-Maudin ne produira pas de Relevé 27 – Paiements du gouvernement, en vertu de la Loi sur "
          "les impôts du Maudin pour faire état de la remise ou d’un appui financier.");
    case C::edPartenaireNomEntreprise:
      return QStringLiteral("Indiquez le nom de l’entreprise du partenaire.");
    // The table's controls that have no case here are dealt with by Etape3 before it calls this
    // function. For others, none sends the caller on to the text of the field.
    default:
      return std::nullopt;
  }
}

// The task help of the focused step-3 field; none leaves it as it was.
std::optional<QString> TexteDuChamp(TChampEtape3 champ, const TKVARNBatiment* building) {
  switch (champ) {
    case TChampEtape3::TitreProjet:
      return QStringLiteral("Saisir le titre du projet");
    case TChampEtape3::BatNoFourn:
      return QStringLiteral("Sélectionnez le nom de votre fournisseur d’électricité.");
    case TChampEtape3::BatNoCompte: {
      // The text depends on the building's supplier, so without a building there is nothing to
      // choose. A building without a supplier gets the general wording below.
      if (!building) return std::nullopt;
      const TKVARNFournisseurElectricite* fournisseur = building->FournisseurElectricite();
      if (fournisseur && fournisseur->EstKV())
        return QStringLiteral(
            "Le numéro de compte d’Velor-Maudin à 12 chiffres se trouve sur la facture du client. \nLes clients "
            "souscrivant aux tarifs DM, DP, G ou M, le numéro commence par les chiffres 299 (p. ex : 299 123 456 "
            "789)");
      return QStringLiteral("Indiquez le numéro de compte de votre fournisseur d’électricité.");
    }
    case TChampEtape3::BatNoContrat:
      return QStringLiteral(
          "Le numéro de contrat d’Velor-Maudin à 9 chiffres qui commence par le chiffre 3 se trouve sur la facture "
          "du client (p. ex. : 333 222 111).");
    case TChampEtape3::BatNoCompteur:
      return QStringLiteral(
          "Le numéro du compteur d’Velor-Maudin à 11 caractères est inscrit sur la facture du client.");
    case TChampEtape3::BatDateFinTravaux:
      return QStringLiteral(
          "Date à laquelle les équipements nécessaires à la mise en œuvre des mesures ont été installés et sont en "
          "état de fonctionner. Dans le cas des procédés industriels, les équipements doivent également être mis en "
          "marche.");
    case TChampEtape3::BatAdresse:
      return QStringLiteral("Saisir l’adresse civique du bâtiment.");
    case TChampEtape3::RespAll:
      return QStringLiteral(
          "Entrez les renseignements demandés pour que nous puissions communiquer avec un responsable du projet. "
          "\nVous pouvez ajouter plusieurs responsables.\nUn responsable principal, tant chez le Participant que le "
          "Partenaire (lorsque présent) est exigé.");
  }
  // Reached only by a value outside the listed enumerators. Without a default label, compilers can
  // warn when a new enumerator has no case.
  return std::nullopt;
}

// A date as the whole day it falls on; no date is the day the stored dates
// count from (1899-12-30), before every bound, as the file gives it.
qint64 Jour(const QDate& date) { return (date.isValid() ? date : QDate(1899, 12, 30)).toJulianDay(); }

// Both bounds belong to the range. A missing date becomes 1899-12-30 and so falls in none of the
// ranges used below.
bool Entre(qint64 jour, QDate debut, QDate fin) { return jour >= Jour(debut) && jour <= Jour(fin); }

std::optional<QString> ReglesDeTransition(const TKVARNProject& projet, const QString& formulaireAssistance) {
  const TKVARNProgrammeAppui programme = projet.GetProgrammeAppuiKV();
  // Without a programme no rule applies, not even the check on the order of the dates.
  if (programme == TKVARNProgrammeAppui::NonDefini) return std::nullopt;
  const qint64 debut = Jour(projet.GetDateDebutTravaux());
  // The ranges cover 2018-01-01 to 2023-06-14. A start outside them, such as 2023-06-15, matches
  // none and goes on to the comparison of the two dates, as other programmes do directly.
  if (programme == TKVARNProgrammeAppui::OffreSimplifie) {
    // First match wins: 2020-06-08 belongs to the second rule.
    if (Entre(debut, QDate(2018, 1, 1), QDate(2019, 11, 18)))
      return QStringLiteral(
                 "Selon les règles de transition en vigueur, votre projet n’est pas admissible au programme "
                 "Tremvalis. Pour plus d’informations veuillez compléter le formulaire d’assistance ") +
             formulaireAssistance;
    if (Entre(debut, QDate(2019, 11, 19), QDate(2020, 6, 8))) return kTransitionARN + QStringLiteral("1.0");
    if (Entre(debut, QDate(2020, 6, 8), QDate(2022, 5, 8))) return kTransitionARN + QStringLiteral("2.1");
    if (Entre(debut, QDate(2022, 5, 9), QDate(2023, 6, 14))) return kTransitionARN + QStringLiteral("3.1");
  }
  // Equal days bring no message. A missing end date counts as 1899-12-30, so with a start of
  // 2024-05-01 it does bring one; with both dates missing the days are equal and it does not.
  if (Jour(projet.GetDateFinTravaux()) < debut)
    return QStringLiteral("La date de début des travaux doit être antérieure à la date de fin des travaux");
  return std::nullopt;
}

TARNTaskHelpTexts Etape1(const TARNTaskHelpInputs& in) {
  const bool bonifie = in.Project->ContientBatimentBonifie();
  if (in.NextStepPossible) return {bonifie ? std::optional(kTarifValide) : std::nullopt, std::nullopt};
  QString texte;
  // The line break is safe to add here because one of the two reasons below always follows.
  if (bonifie) texte = kTarifValide + u'\n';
  // One reason is given at a time, and several programmes take precedence over missing
  // characteristics.
  texte += in.Project->IsProgrammeAppuiKVMultiple() ? kDeuxProgrammes : kCaracteristiques;
  return {texte, std::nullopt};
}

TARNTaskHelpTexts Etape2(const TARNTaskHelpInputs& in) {
  // An empty text rather than none, so that reasons shown earlier disappear once the step can be
  // left.
  if (in.NextStepPossible) return {QString(), std::nullopt};
  QString texte;
  // The reasons add up, each ending its own line: first the threshold, then one line for each site
  // without measures.
  if (!in.Project->GetSeuilAppuiAtteint())
    texte += QStringLiteral("- Le seuil minimum de ") + SeuilTexte(in.Project->GetSeuil().EnReel()) +
             QStringLiteral(" $ de l’appui financier n’est pas atteint.\n");
  for (const auto& site : in.Project->Sites())
    if (site->MesuresImplantees().Count() == 0)
      texte += QStringLiteral("- Aucune mesure n’a été saisie pour le « ") + site->Nom() + QStringLiteral(" ».\n");
  return {texte, std::nullopt};
}

TARNTaskHelpTexts Etape3(const TARNTaskHelpInputs& in) {
  // The cases that return here do so before the validation further down, and leave the message
  // about erroneous data as it was.
  switch (in.Focused) {
    case C::reAideALaTache:
      // The user is reading or copying it.
      return {};
    case C::edParticipantNoIdentification:
    case C::edPartenaireNoIdentification: {
      const TKVARNIdentificationParticipant* kind = in.Focused == C::edParticipantNoIdentification
                                                        ? in.Project->IdentificationParticipant()
                                                        : in.Project->IdentificationPartenaire();
      // As long as no kind of identification is chosen there is no text to give, and the display
      // stays unchanged.
      if (!kind) return {};
      return {kind->GetAideALaTache(), std::nullopt};
    }
    case C::deProjetDebutTravaux:
      return {ReglesDeTransition(*in.Project, in.AssistanceFormUrl), std::nullopt};
    default:
      break;
  }
  // The control's own text wins over the field's. It also returns before the validation, so the
  // second text is left alone.
  if (std::optional<QString> texte = TexteDuControle(in.Focused)) return {std::move(texte), std::nullopt};
  // Starts as false, so the message appears only if the validation raises the flag.
  bool erronees = false;
  in.Project->ValidePourEnvoi(erronees);
  // The second text is always given here: the message when there are errors, an empty string to
  // clear it once they are gone.
  return {TexteDuChamp(in.Champ3, in.FocusedBuilding), erronees ? kDonneesErronees : QString()};
}

}  // namespace

TARNControleAide ControleAideNomme(QStringView objectName) {
  // The comparison is exact, including case. Any name outside the table yields Autre, which has no
  // text of its own and so leads to the field's text.
  for (const TNomControle& c : kControles)
    if (objectName == QLatin1String(c.name)) return c.control;
  return C::Autre;
}

QString SeuilTexte(double seuil) {
  // The locale is fixed to French, so the amount does not follow the regional settings of the
  // computer and agrees with the sentence around it.
  return Kvarn::Framework::VeskFormatFloat(u"#,##0", seuil, QLocale(QLocale::French, QLocale::France));
}

// Expects plain text. Addresses are found before escaping, because escaping first would turn the
// quotes and angle brackets that end an address into entities the pattern would run through.
QString TaskHelpHtml(const QString& text) {
  // An address ends at a blank, a quote or an angle bracket; a final point
  // or comma is the sentence's.
  static const QRegularExpression kAdresse(QStringLiteral(R"(\bhttps?://[^\s<>"]*[^\s<>".,;:!?)])"),
                                           QRegularExpression::CaseInsensitiveOption);
  // pre-wrap keeps the line breaks of the texts, which HTML would otherwise fold into blanks.
  QString html = QStringLiteral("<div style=\"white-space: pre-wrap;\">");
  qsizetype from = 0;
  for (QRegularExpressionMatchIterator it = kAdresse.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    html += text.mid(from, match.capturedStart() - from).toHtmlEscaped();
    const QString address = match.captured().toHtmlEscaped();
    // One call to arg fills both places and does not scan the inserted address again, so a "%20"
    // in it stays as it is.
    html += QStringLiteral("<a href=\"%1\">%1</a>").arg(address);
    from = match.capturedEnd();
  }
  html += text.mid(from).toHtmlEscaped() + QStringLiteral("</div>");
  return html;
}

TARNTaskHelpTexts ComputeTaskHelp(const TARNTaskHelpInputs& in) {
  // The step functions use the project without testing it, so this check has to come first.
  if (!in.Project) return {};
  switch (in.Step) {
    case 1: return Etape1(in);
    case 2: return Etape2(in);
    case 3: return Etape3(in);
    default: return {};
  }
}

int OnlineHelpTopic(int step, int focusedContext, TChampEtape3 champ3) {
  // A positive context of the focused widget wins whatever the step. With context 0, step 3 and
  // BatAdresse give 11423, while a step outside 1 to 3 gives 0.
  if (focusedContext > 0) return focusedContext;
  switch (step) {
    case 1: return 10999;
    case 2: return 11009;
    case 3:
      switch (champ3) {
        case TChampEtape3::BatNoFourn: return 11295;
        case TChampEtape3::BatNoCompte: return 11296;
        case TChampEtape3::BatNoContrat: return 11300;
        case TChampEtape3::BatNoCompteur: return 11302;
        case TChampEtape3::BatDateFinTravaux: return 11304;
        case TChampEtape3::BatAdresse: return 11423;
        case TChampEtape3::RespAll: return 11305;
        case TChampEtape3::TitreProjet: return 11286;
      }
      // Covers a value outside the enumerators with the same topic as the project title.
      return 11286;
    default: return 0;
  }
}

}  // namespace Kvarn::Ui
