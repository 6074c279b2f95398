#pragma once

// What the confirmation of completion is made of, without a window: the
// report's table frdProjet and its variables, filled from a project, and the
// texts of the submission (the mail's body, its subject and the instructions
// page), so that each is checked byte for byte.
//
// Every text taken from the project is escaped before it enters markup: a
// "<" in a title prints as typed and never adds markup to the programme's
// mail. The instructions page is written in the system's ANSI code page
// (Windows-1252) without a byte-order mark or a charset declaration; a
// character the code page lacks is written as a character reference, so the
// page still reads right.

#include "ReportData.h"

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

namespace Kvarn::inline Model {
class TKVARNOptionParticipation;
class TKVARNProject;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {


/// The report's PDF title, and its file name with ".pdf".
inline const QString kConfirmationPdfTitle = QStringLiteral("Confirmation de la réalisation du projet");
/// The instructions page's file name.
inline const QString kInstructionsPageName = QStringLiteral("Instruction.HTML");

/// The option's code in the report: 1 for the client alone, else 2 for the
/// aggregator, else 3 (the client with a partner). The codes follow the
/// option tests, not the ids: id 2 gives 3 and id 3 gives 2.
int CodeOptionParticipation(const TKVARNOptionParticipation& option);

/// The report's data: the one row of frdProjet, `varTitreProjet` (the
/// title as it is) and `varDateConfirmation` (a blank when `bPreview`, else
/// `now` as "yyyy-mm-dd HH:mm"). None without a participation option.
std::optional<TReportData> FillConfirmationTables(const TKVARNProject& project, bool bPreview,
                                                  const QDateTime& now);

/// The folder beside `projectFile` where a submission is written when no
/// mail is prepared: the file's folder, then its name without extension and
/// "(À transmettre à Velor-Maudin)", with a trailing separator.
QString SubmissionFolder(const QString& projectFile);

/// "<title> - Confirmation de réalisation du projet".
QString SubmissionSubject(const TKVARNProject& project);

// Each of these appends its elements to `out`, one a line (CR LF).
/// "<html>", "<head>", "</head>", "<body>".
void WriteHtmlHeader(QString& out);
/// "</body>", "</html>".
void WriteHtmlFooter(QString& out);
/// "<p>", `html` as it is (already markup), "</p>".
void WriteParagraph(QString& out, const QString& html);
/// The four paragraphs of the mail: the greeting, the company, the project
/// file with the total support ("#,##0.00" in `locale`) and the note on the
/// supporting documents.
void WriteMailBody(QString& out, const TKVARNProject& project, const QLocale& locale);
/// The whole page: "Dest. : " with the e-mail of the principal person
/// responsible with an internal role (empty without one), "Objet : " with
/// the subject, then the mail's paragraphs.
void WriteInstructionsPage(QString& out, const TKVARNProject& project, const QLocale& locale);

/// `page` as the instructions file holds it: Windows-1252, every character
/// outside the code page as "&#N;".
QByteArray InstructionsPageBytes(const QString& page);

}  // namespace Kvarn::Ui
