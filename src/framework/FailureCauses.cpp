/*
 * Turns error numbers and failure causes into the French end of a message. For a system error,
 * WithSystemCause logs the raw text, then SystemErrorText classifies the number with
 * CauseOfSystemError and words it with CauseText. The database causes never come out of an error
 * number; they reach CauseText only as an argument.
 */
#include "FailureCauses.h"

#include "DevLog.h"

#include <cerrno>
#include <cstring>

namespace Kvarn::inline Framework {

TFailureCause CauseOfSystemError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return TFailureCause::NoSpace;
    case EFBIG:
      return TFailureCause::FileTooLarge;
    case EROFS:
      return TFailureCause::ReadOnlyFileSystem;
    case EACCES:
    case EPERM:
      return TFailureCause::PermissionDenied;
    case ENOENT:
    // ENOTDIR means that a part of the path is not a folder, so the wording for this cause speaks
    // of the file or the folder.
    case ENOTDIR:
      return TFailureCause::NotFound;
    case EISDIR:
      return TFailureCause::IsAFolder;
    case EIO:
      return TFailureCause::InputOutput;
    default:
      return TFailureCause::Other;
  }
}

QString CauseText(TFailureCause cause, const QString& file, const QString& part) {
  // The leading space belongs to the inserted name, so "le fichier%1 est endommagé" reads
  // correctly with « a.db » and also with nothing.
  const QString named = file.isEmpty() ? QString() : QStringLiteral(" « %1 »").arg(file);
  const QString partNamed = part.isEmpty() ? QString() : QStringLiteral(" « %1 »").arg(part);
  // Completes "manque": table T with file a.db gives "la table « T » manque au fichier « a.db »",
  // and without a file "à la base de données".
  const QString where = file.isEmpty() ? QStringLiteral("à la base de données") : QStringLiteral("au fichier") + named;
  switch (cause) {
    case TFailureCause::NoSpace:
      return QStringLiteral("il n’y a plus de place sur le disque");
    case TFailureCause::FileTooLarge:
      return QStringLiteral("le fichier dépasse la taille permise");
    case TFailureCause::ReadOnlyFileSystem:
      return QStringLiteral("le disque est en lecture seule");
    case TFailureCause::PermissionDenied:
      return QStringLiteral("l’accès est refusé");
    case TFailureCause::NotFound:
      return QStringLiteral("le fichier ou le dossier n’existe pas");
    case TFailureCause::IsAFolder:
      return QStringLiteral("c’est un dossier");
    case TFailureCause::InputOutput:
      return QStringLiteral("erreur de lecture ou d’écriture sur le disque");
    case TFailureCause::DatabaseFull:
      return QStringLiteral("la base de données ou le disque est plein");
    case TFailureCause::DatabaseLocked:
      return QStringLiteral("la base de données est verrouillée");
    case TFailureCause::NotADatabase:
      return QStringLiteral("le fichier%1 n’est pas une base de données").arg(named);
    case TFailureCause::ReadOnlyDatabase:
      return QStringLiteral("la base de données est en lecture seule");
    case TFailureCause::DatabaseNotOpened:
      return QStringLiteral("le fichier de la base de données ne peut être ouvert");
    case TFailureCause::DamagedDatabase:
      return QStringLiteral("le fichier%1 est endommagé").arg(named);
    case TFailureCause::DamagedOrOtherKey:
      return QStringLiteral("le fichier%1 est endommagé, ou chiffré avec une autre clé").arg(named);
    case TFailureCause::NotEncrypted:
      return QStringLiteral("le fichier%1 n’est pas chiffré").arg(named);
    case TFailureCause::MissingTable:
      return (part.isEmpty() ? QStringLiteral("il manque une table ")
                             : QStringLiteral("la table%1 manque ").arg(partNamed)) +
             where;
    case TFailureCause::MissingColumn:
      return (part.isEmpty() ? QStringLiteral("il manque une colonne ")
                             : QStringLiteral("la colonne%1 manque ").arg(partNamed)) +
             where;
    case TFailureCause::Other:
      break;
  }
  return {};
}

QString SystemErrorText(int error) {
  const TFailureCause cause = CauseOfSystemError(error);
  // Other has no text of its own, so the number stands in for it; otherwise the message of
  // WithSystemCause would end at " : ".
  return cause == TFailureCause::Other ? QStringLiteral("erreur du système n° %1").arg(error) : CauseText(cause);
}

QString WithSystemCause(const QString& what, int error) {
  // The error number is a parameter, so a change of errno during logging does not alter the text
  // built on the next line.
  DevLog::Info(QStringLiteral("%1 : %2 (errno %3)").arg(what, QString::fromLocal8Bit(std::strerror(error))).arg(error));
  return what + QStringLiteral(" : ") + SystemErrorText(error);
}

}  // namespace Kvarn::Framework
