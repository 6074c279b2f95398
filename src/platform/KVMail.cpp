#include "KVMail.h"

#include "FailureCauses.h"
#include "KVDesktop.h"
#include "VeskException.h"
#include "VeskFormat.h"
#include "VeskSystemUtils.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace Kvarn::inline Platform {

// Only the user reads the drafts: they hold the project and its people.
bool MakePrivateFolder(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.exists()) {
    if (!QDir().mkpath(info.absolutePath())) return false;
    if (::mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && !QFileInfo(folder).isDir()) return false;
  } else if (!info.isDir()) {
    return false;
  }
  return ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) == 0;
}

const QString TKVDraftMail::kMimeType = QStringLiteral("message/rfc822");

QString TKVDraftMail::DefaultFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/Velor-Maudin/ARN/Courriels");
}

TKVDraftMail::TKVDraftMail(QString folder) : m_folder(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

bool TKVDraftMail::IsAvailable() { return Desktop().HasHandlerFor(kMimeType); }

QString TKVDraftMail::OpenDraft(const TKVMailDraft& draft) {
  const QByteArray message = ComposeMailMessage(draft, TKVMailStamp::Fresh());
  if (!MakePrivateFolder(m_folder))
    throw Kvarn::Framework::EVeskException(
        Kvarn::Framework::VeskFormat(u"Le dossier des courriels « %s » n’a pu être créé.", {QDir::toNativeSeparators(m_folder)}));

  // A unique name, made with mode 0600; the mail program sees the file only
  // once it is whole, and a draft it did not take is removed.
  QByteArray name = QFile::encodeName(QDir(m_folder).filePath(
      QStringLiteral("Courriel-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
      QStringLiteral("-XXXXXX.eml")));
  const auto notWritten = [this](int error) {
    return Kvarn::Framework::EVeskException(Kvarn::Framework::WithSystemCause(
        Kvarn::Framework::VeskFormat(u"Le courriel n’a pu être écrit dans « %s »", {QDir::toNativeSeparators(m_folder)}),
        error));
  };
  const int fd = ::mkostemps(name.data(), 4, O_CLOEXEC);
  if (fd < 0) throw notWritten(errno);
  int error = Kvarn::Framework::WriteAllToDescriptor(fd, message) ? 0 : errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(name.constData());
    throw notWritten(error);
  }
  const QString path = QFile::decodeName(name);
  if (!Desktop().OpenUrl(QUrl::fromLocalFile(path))) {
    ::unlink(name.constData());
    throw Kvarn::Framework::EVeskException(Kvarn::Framework::VeskFormat(
        u"Aucun logiciel de messagerie n’a ouvert le courriel « %s ».", {QDir::toNativeSeparators(path)}));
  }
  return path;
}

QString TKVMailRecorder::OpenDraft(const TKVMailDraft& draft) {
  m_drafts.push_back(draft);
  if (m_refuses) throw Kvarn::Framework::EVeskException(QStringLiteral("Aucun logiciel de messagerie n’a ouvert le courriel."));
  return {};
}

namespace {
std::shared_ptr<IKVMail>& Installed() {
  static std::shared_ptr<IKVMail> mail = std::make_shared<TKVDraftMail>();
  return mail;
}
}  // namespace

IKVMail& Mail() { return *Installed(); }

std::shared_ptr<IKVMail> SetMail(std::shared_ptr<IKVMail> mail) {
  if (!mail) mail = std::make_shared<TKVDraftMail>();
  std::swap(Installed(), mail);
  return mail;
}

}  // namespace Kvarn::Platform
