/*
 * Turns a project into the contents of its confirmation: the table and variables of the report,
 * and the texts of the mail and the instructions page. The text writers append to a string held by
 * the caller, which lets WriteInstructionsPage place the mail's paragraphs between its own header
 * and footer. InstructionsPageBytes comes last, once the page is complete, and encodes it for the
 * file. The functions read the project and keep no state between calls.
 */
#include "ARNConfirmationRealisationData.h"

#include "AnsiCodec.h"
#include "ARNEnums.h"
#include "Projet.h"
#include "VeskDisplayFormat.h"

#include <QDir>
#include <QFileInfo>

namespace Kvarn::inline Ui {

namespace {

using F = TReportFieldType;

const QString kLigne = QStringLiteral("\r\n");

// An empty text becomes a null value, so that the report's table tells a missing value from a
// written one.
QVariant Texte(const QString& value) { return value.isEmpty() ? QVariant() : QVariant(value); }

// The date columns hold a date with a time, so a plain date is given midnight; an invalid date
// becomes null.
QVariant Moment(const QDate& date) { return date.isValid() ? QVariant(QDateTime(date, QTime(0, 0))) : QVariant(); }

QString Escaped(const QString& text) { return text.toHtmlEscaped(); }

QString NomFichier(const TKVARNProject& project) { return QFileInfo(project.Filename()).fileName(); }

}  // namespace

// The order of the tests matters: an option is asked about the client alone first, and whatever
// answers no to both questions gets 3.
int CodeOptionParticipation(const TKVARNOptionParticipation& option) {
  if (option.EstClientSeul()) return 1;
  if (option.EstAgregateur()) return 2;
  return 3;
}

std::optional<TReportData> FillConfirmationTables(const TKVARNProject& project, bool bPreview,
                                                  const QDateTime& now) {
  const TKVARNOptionParticipation* option = project.OptionParticipation();
  // Without an option there is no code to print, so the caller gets no data at all instead of a
  // half-filled row.
  if (!option) return std::nullopt;
  TReportDataSet set(QStringLiteral("frdProjet"), {{"ResponsableNom", F::Text},
                                                   {"EntrepriseNom", F::Text},
                                                   {"FichierNom", F::Text},
                                                   {"DateFinTravaux", F::DateTime},
                                                   {"ProjetTitre", F::Text},
                                                   {"DateConfirmation", F::DateTime},
                                                   {"Confirmer", F::Boolean},
                                                   {"ProgrammeKVID", F::Integer},
                                                   {"DateDebutTravaux", F::DateTime},
                                                   {"CodeOptionParticipation", F::Integer},
                                                   {"PartenaireResponsableNom", F::Text},
                                                   {"PartenaireEntrepriseNom", F::Text}});
  const int row = set.AppendRow();
  // The names passed to put must be those of the columns declared above.
  const auto put = [&](const char* column, const QVariant& value) { set.Set(row, QString::fromLatin1(column), value); };
  // Null when the project has no principal internal person; the name column is then null.
  const TKVARNResponsable* interne = project.Responsables().ResponsableInternePrincipal();
  const int code = CodeOptionParticipation(*option);
  put("ResponsableNom", Texte(interne ? interne->NomPrenom() : QString()));
  put("EntrepriseNom", Texte(project.ParticipantNomEntreprise()));
  put("FichierNom", Texte(NomFichier(project)));
  put("DateFinTravaux", Moment(project.GetDateFinTravaux()));
  put("ProjetTitre", Texte(project.Titre()));
  // This is the date stored in the project. The moment being confirmed now travels in
  // varDateConfirmation, and the column stays unset if the project has no valid date.
  if (project.DateConfirmation().isValid()) put("DateConfirmation", project.DateConfirmation());
  put("Confirmer", false);
  put("ProgrammeKVID", static_cast<qlonglong>(Ord(project.ProgrammeAppuiKV())));
  put("DateDebutTravaux", Moment(project.GetDateDebutTravaux()));
  put("CodeOptionParticipation", static_cast<qlonglong>(code));
  // The partner's columns are filled for code 3 alone; with 1 or 2 they keep the unset value of
  // the new row.
  if (code == 3) {
    const TKVARNResponsable* externe = project.Responsables().ResponsableExternePrincipal();
    put("PartenaireResponsableNom", Texte(externe ? externe->NomPrenom() : QString()));
    put("PartenaireEntrepriseNom", Texte(project.PartenaireNomEntreprise()));
  }

  TReportData data;
  data.DataSets.push_back(std::move(set));
  // The engine prints variables as plain texts: a title with a quote needs
  // no quoting to print that quote once.
  data.Variables.insert(QStringLiteral("varTitreProjet"), project.Titre());
  // The variable is given in both cases, so the template finds it in the preview too, as a single
  // space.
  data.Variables.insert(QStringLiteral("varDateConfirmation"),
                        bPreview ? QStringLiteral(" ") : now.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
  return data;
}

// completeBaseName drops just the last extension: "/travaux/Usine.v2.abc" gives
// "/travaux/Usine.v2(À transmettre à Velor-Maudin)/". A relative path is first resolved against
// the current directory.
QString SubmissionFolder(const QString& projectFile) {
  const QFileInfo file(projectFile);
  return QDir(file.absolutePath()).filePath(file.completeBaseName() + QStringLiteral("(À transmettre à Velor-Maudin)")) +
         QLatin1Char('/');
}

// The title is left unescaped because a mail subject is plain text; WriteInstructionsPage escapes
// the result when it puts it into markup.
QString SubmissionSubject(const TKVARNProject& project) {
  return project.Titre() + QStringLiteral(" - Confirmation de réalisation du projet");
}

void WriteHtmlHeader(QString& out) {
  for (const char* element : {"<html>", "<head>", "</head>", "<body>"}) out += QLatin1String(element) + kLigne;
}

void WriteHtmlFooter(QString& out) {
  for (const char* element : {"</body>", "</html>"}) out += QLatin1String(element) + kLigne;
}

void WriteParagraph(QString& out, const QString& html) { out += QStringLiteral("<p>") + html + QStringLiteral("</p>") + kLigne; }

// Writes paragraphs without the surrounding page, because the same text serves as the mail's body
// and as the middle part of the instructions page.
void WriteMailBody(QString& out, const TKVARNProject& project, const QLocale& locale) {
  WriteParagraph(out, QStringLiteral("Bonjour,"));
  WriteParagraph(out, QStringLiteral("Au nom de l’entreprise « ") + Escaped(project.ParticipantNomEntreprise()) +
                          QStringLiteral(" », je vous présente le projet réalisé dans le cadre du programme Tremvalis."));
  WriteParagraph(out, QStringLiteral("Vous trouverez ci-joint le fichier du projet « ") + Escaped(NomFichier(project)) +
                          QStringLiteral(" » dûment enregistré qui indique notamment le montant calculé par l’ARN, "
                                         "lequel s’élève à « ") +
                          Escaped(Kvarn::Framework::VeskFormatFloat(u"#,##0.00", project.GetAppuiTotal(), locale)) +
                          QStringLiteral(" $ »."));
  // This text is fixed markup and goes in unescaped, unlike the values taken from the project
  // above.
  WriteParagraph(out, QStringLiteral("<font color=\"#0000FF\"><b>Note</b> : Vous devez joindre à votre courriel toutes "
                                     "les copies électroniques des factures ou documents équivalents attestant de "
                                     "l’achat et de l’installation de tous les équipements soumis. L’absence d’un ou "
                                     "de plusieurs de ces documents pourrait retarder le traitement de votre "
                                     "dossier.</font>"));
}

void WriteInstructionsPage(QString& out, const TKVARNProject& project, const QLocale& locale) {
  const TKVARNResponsable* interne = project.Responsables().ResponsableInternePrincipal();
  WriteHtmlHeader(out);
  WriteParagraph(out, QStringLiteral("Dest. : ") + Escaped(interne ? interne->Courriel() : QString()));
  WriteParagraph(out, QStringLiteral("Objet : ") + Escaped(SubmissionSubject(project)));
  WriteMailBody(out, project, locale);
  WriteHtmlFooter(out);
}

// Encodes one character at a time. "&" and "<" pass through as they are, so the page must already
// be finished markup: escaping here would break its tags.
QByteArray InstructionsPageBytes(const QString& page) {
  QByteArray bytes;
  bytes.reserve(page.size());
  for (qsizetype i = 0; i < page.size(); ++i) {
    const char16_t ch = page[i].unicode();
    // ByteOf answers 0 for a character without a byte in the code page. U+0000 has the byte 0
    // itself, hence the second test, which keeps it from being written as a reference.
    if (const char byte = Kvarn::Framework::Ansi::ByteOf(ch); byte != 0 || ch == 0) {
      bytes += byte;
      continue;
    }
    char32_t point = ch;
    // A character beyond U+FFFF takes two UTF-16 units but must give one reference: D83D DE00
    // joins into U+1F600 and is written "&#128512;". Stepping i inside the call skips the second
    // unit. A surrogate without its partner is written with its own number, D83D as "&#55357;".
    if (QChar::isHighSurrogate(ch) && i + 1 < page.size() && page[i + 1].isLowSurrogate()) {
      point = QChar::surrogateToUcs4(ch, page[++i].unicode());
    }
    // The reference is decimal and pure ASCII, so the code page cannot alter it: U+03A9 becomes
    // "&#937;".
    bytes += "&#" + QByteArray::number(static_cast<quint32>(point)) + ';';
  }
  return bytes;
}

}  // namespace Kvarn::Ui
