// The French causes of failed file and database operations, and the
// system's own text kept for the developer log.
#include "DevLog.h"
#include "FailureCauses.h"
#include "LogTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace Kvarn;

namespace {

// Errors that mean the same to the user share a sentence, as a full disk and an exceeded quota do.
// EXDEV stands for the errors without a sentence: its number, 18 on Linux, is shown instead.
TEST(FailureCauses, TheCommonSystemErrorsReadInFrenchAndAnyOtherByItsNumber) {
  const struct {
    int error;
    const char* text;
  } cases[] = {
      {ENOSPC, "il n’y a plus de place sur le disque"},
      {EDQUOT, "il n’y a plus de place sur le disque"},
      {EFBIG, "le fichier dépasse la taille permise"},
      {EROFS, "le disque est en lecture seule"},
      {EACCES, "l’accès est refusé"},
      {EPERM, "l’accès est refusé"},
      {ENOENT, "le fichier ou le dossier n’existe pas"},
      {ENOTDIR, "le fichier ou le dossier n’existe pas"},
      {EISDIR, "c’est un dossier"},
      {EIO, "erreur de lecture ou d’écriture sur le disque"},
      {EXDEV, "erreur du système n° 18"},
  };
  for (const auto& c : cases) {
    // Several rows expect the same sentence, so the error number is what identifies a failing row.
    SCOPED_TRACE(c.error);
    EXPECT_EQ(SystemErrorText(c.error), QString::fromUtf8(c.text));
  }
}

// What lies in a database file's content names the file, and the table or
// column missing, when they are known.
TEST(FailureCauses, TheCausesInAFileNameItWhenKnown) {
  // The path is only put into the sentences; no such file has to exist.
  const QString file = QStringLiteral("/projets/usine.kvarn");
  const struct {
    TFailureCause cause;
    // The table or column that is missing. Left empty, the sentence speaks of "une table" without
    // a name.
    QString part;
    const char* unnamed;
    const char* named;
  } cases[] = {
      {TFailureCause::NotADatabase, {}, "le fichier n’est pas une base de données",
       "le fichier « /projets/usine.kvarn » n’est pas une base de données"},
      {TFailureCause::DamagedDatabase, {}, "le fichier est endommagé", "le fichier « /projets/usine.kvarn » est endommagé"},
      {TFailureCause::DamagedOrOtherKey, {}, "le fichier est endommagé, ou chiffré avec une autre clé",
       "le fichier « /projets/usine.kvarn » est endommagé, ou chiffré avec une autre clé"},
      {TFailureCause::NotEncrypted, {}, "le fichier n’est pas chiffré", "le fichier « /projets/usine.kvarn » n’est pas chiffré"},
      {TFailureCause::MissingTable, {}, "il manque une table à la base de données",
       "il manque une table au fichier « /projets/usine.kvarn »"},
      {TFailureCause::MissingTable, QStringLiteral("tblProjet"), "la table « tblProjet » manque à la base de données",
       "la table « tblProjet » manque au fichier « /projets/usine.kvarn »"},
      {TFailureCause::MissingColumn, QStringLiteral("Projet_Titre"),
       "la colonne « Projet_Titre » manque à la base de données",
       "la colonne « Projet_Titre » manque au fichier « /projets/usine.kvarn »"},
      {TFailureCause::NoSpace, {}, "il n’y a plus de place sur le disque", "il n’y a plus de place sur le disque"},
  };
  // Each cause is worded twice, without and with the file. A full disk reads the same both times,
  // since it says nothing about the file's content.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    EXPECT_EQ(CauseText(c.cause, {}, c.part), QString::fromUtf8(c.unnamed));
    EXPECT_EQ(CauseText(c.cause, file, c.part), QString::fromUtf8(c.named));
  }
}

TEST(FailureCauses, TheMessageTellsTheCauseInFrenchAndTheLogKeepsTheSystemsText) {
  auto log = std::make_shared<Kvarn::Testing::TRecordingAppender>(QStringLiteral("causes"));
  // The appender is attached for this one call and then removed by its name, so the lines it holds
  // are those of the call and later tests do not write to it.
  DevLog::Logger()->AddAppender(log);
  // The error is passed as an argument, so the test does not depend on the current value of errno.
  const QString message = WithSystemCause(QStringLiteral("Impossible d’écrire le fichier « a.pdf »"), EROFS);
  DevLog::Logger()->RemoveAppender(log->GetName());
  EXPECT_EQ(message, QStringLiteral("Impossible d’écrire le fichier « a.pdf » : le disque est en lecture seule"));
  // Exactly one line is expected, at level INFO. The system's text is asked from strerror here
  // too, so the check holds whatever language the system uses, and it is decoded from the local
  // encoding as bytes.
  EXPECT_EQ(log->lines, QStringList{QStringLiteral("INFO|Impossible d’écrire le fichier « a.pdf » : %1 (errno %2)")
                                        .arg(QString::fromLocal8Bit(std::strerror(EROFS)))
                                        .arg(EROFS)});
}

}  // namespace
