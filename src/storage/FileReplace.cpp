#include "FileReplace.h"

#include "FailureCauses.h"
#include "VeskSystemUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>

namespace Kvarn::inline Storage {
namespace {

QByteArray Native(const QString& path) { return QFile::encodeName(path); }

[[noreturn]] void Raise(const char* what, const QString& path, int error) {
  throw EFileError(Kvarn::Framework::WithSystemCause(QStringLiteral("%1 « %2 »").arg(QString::fromUtf8(what), path), error),
                   error);
}

class TFd {
public:
  explicit TFd(int fd) : m_fd(fd) {}
  ~TFd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  int Get() const { return m_fd; }
  /// Closes now, so that a failure of close (a delayed write error) is seen.
  int Close() {
    const int rc = ::close(m_fd);
    m_fd = -1;
    return rc;
  }

private:
  int m_fd;
};

void SyncFolderOf(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  TFd fd(::open(Native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0) Raise("Impossible d’ouvrir le dossier", folder, errno);
  // Some file systems cannot sync a folder (EINVAL); their renames are then
  // as durable as they can make them.
  if (::fsync(fd.Get()) != 0 && errno != EINVAL) Raise("Impossible d’écrire sur le disque le dossier", folder, errno);
}

// Gives the open file `fd` (named `path`) the mode and group of the file
// that `previous` describes. The group first: a change of group may clear
// the set-id bits that the mode then sets. A group that the user may not
// give (not one of theirs) stays the user's own.
void TakeModeOf(int fd, const QString& path, const struct stat& previous) {
  if (::fchown(fd, uid_t(-1), previous.st_gid) != 0 && errno != EPERM)
    Raise("Impossible de changer le groupe du fichier", path, errno);
  if (::fchmod(fd, previous.st_mode & 07777) != 0) Raise("Impossible de changer les droits du fichier", path, errno);
}

void CopyFile(const QString& path, const QString& copy) {
  TFd in(::open(Native(path).constData(), O_RDONLY | O_CLOEXEC));
  if (in.Get() < 0) Raise("Impossible d’ouvrir le fichier", path, errno);
  struct stat st;
  if (::fstat(in.Get(), &st) != 0) Raise("Impossible de lire le fichier", path, errno);
  TFd out(::open(Native(copy).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (out.Get() < 0) Raise("Impossible de créer le fichier", copy, errno);
  TakeModeOf(out.Get(), copy, st);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      Raise("Impossible de lire le fichier", path, errno);
    }
    if (n == 0) break;
    if (!Kvarn::Framework::WriteAllToDescriptor(out.Get(), QByteArrayView(buffer, n)))
      Raise("Impossible d’écrire le fichier", copy, errno);
  }
  if (::fsync(out.Get()) != 0) Raise("Impossible d’écrire sur le disque le fichier", copy, errno);
  if (out.Close() != 0) Raise("Impossible d’écrire le fichier", copy, errno);
}

}  // namespace

QString NameBeside(const QString& target) {
  for (;;) {
    const QString name = target + QStringLiteral(".~") + QString::number(QRandomGenerator::global()->generate64(), 16);
    // Taken names are skipped; any other answer (no such file, or a folder
    // that cannot hold one) leaves the failure to the creation of the file.
    struct stat st;
    if (::lstat(Native(name).constData(), &st) != 0) return name;
  }
}

QString CreateBeside(const QString& target) {
  struct stat previous;
  const bool replaces = ::stat(Native(target).constData(), &previous) == 0 && S_ISREG(previous.st_mode);
  const QString name = NameBeside(target);
  // Owner only until the target's mode is given; a new file takes the
  // umask from the system as any file a program creates.
  TFd fd(::open(Native(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces ? 0600 : 0666));
  // The name is ours, not the user's: the folder is what refused.
  if (fd.Get() < 0) Raise("Impossible de créer un fichier dans le dossier", QFileInfo(name).absolutePath(), errno);
  try {
    if (replaces) TakeModeOf(fd.Get(), name, previous);
  } catch (...) {
    ::unlink(Native(name).constData());
    throw;
  }
  return name;
}

void SyncFile(const QString& path) {
  TFd fd(::open(Native(path).constData(), O_RDWR | O_CLOEXEC));
  if (fd.Get() < 0) Raise("Impossible d’ouvrir le fichier", path, errno);
  if (::fsync(fd.Get()) != 0) Raise("Impossible d’écrire sur le disque le fichier", path, errno);
  if (fd.Close() != 0) Raise("Impossible d’écrire le fichier", path, errno);
}

void KeepCopy(const QString& path, const QString& copy) {
  RemoveFile(copy);
  if (::link(Native(path).constData(), Native(copy).constData()) == 0) return;
  const int error = errno;
  if (error != EPERM && error != EOPNOTSUPP && error != EMLINK && error != EXDEV)
    Raise("Impossible de créer la copie de sécurité", copy, error);
  try {
    CopyFile(path, copy);
  } catch (...) {
    ::unlink(Native(copy).constData());
    throw;
  }
}

void ReplaceFile(const QString& source, const QString& target) {
  struct stat previous;
  if (::stat(Native(target).constData(), &previous) == 0 && S_ISREG(previous.st_mode)) {
    TFd fd(::open(Native(source).constData(), O_RDONLY | O_CLOEXEC));
    // A missing source is the rename's failure to report.
    if (fd.Get() >= 0)
      TakeModeOf(fd.Get(), source, previous);
    else if (errno != ENOENT)
      Raise("Impossible d’ouvrir le fichier", source, errno);
  }
  if (::rename(Native(source).constData(), Native(target).constData()) != 0)
    Raise("Impossible de remplacer le fichier", target, errno);
  SyncFolderOf(target);
}

void RemoveFile(const QString& path) {
  const QByteArray native = Native(path);
  if (::unlink(native.constData()) == 0) return;
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR) return;
  // A read-only file system refuses the removal before it looks for the
  // name: a name that names nothing was removed all the same.
  struct stat st;
  if (::lstat(native.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
  Raise("Impossible de supprimer le fichier", path, error);
}

void WriteFileWhole(const QString& target, QByteArrayView bytes) {
  const QString temporary = CreateBeside(target);
  try {
    {
      TFd fd(::open(Native(temporary).constData(), O_WRONLY | O_CLOEXEC));
      if (fd.Get() < 0) Raise("Impossible d’ouvrir le fichier", temporary, errno);
      if (!Kvarn::Framework::WriteAllToDescriptor(fd.Get(), bytes)) Raise("Impossible d’écrire le fichier", target, errno);
      if (::fsync(fd.Get()) != 0) Raise("Impossible d’écrire sur le disque le fichier", target, errno);
      if (fd.Close() != 0) Raise("Impossible d’écrire le fichier", target, errno);
    }
    ReplaceFile(temporary, target);
  } catch (...) {
    ::unlink(Native(temporary).constData());
    throw;
  }
}

bool SameFile(const QString& a, const QString& b) {
  struct stat sa, sb;
  if (::stat(Native(a).constData(), &sa) != 0 || ::stat(Native(b).constData(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QByteArray FileFingerprint(const QString& path) {
  struct stat st;
  if (::stat(Native(path).constData(), &st) != 0) return {};
  // Every write moves the modification time, to the nanosecond, so the
  // content is not read again. The status change time stays out: a change
  // of mode, a second name or the attributes a synchronising program sets
  // move it without touching the project.
  const long long fields[] = {static_cast<long long>(st.st_dev), static_cast<long long>(st.st_ino),
                              static_cast<long long>(st.st_size), static_cast<long long>(st.st_mtim.tv_sec),
                              static_cast<long long>(st.st_mtim.tv_nsec)};
  return QByteArray(reinterpret_cast<const char*>(fields), sizeof fields);
}

}  // namespace Kvarn::Storage
