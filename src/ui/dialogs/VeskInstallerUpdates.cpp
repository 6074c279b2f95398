#include "VeskInstallerUpdates.h"

#include "ARNHttpClient.h"
#include "ARNUiApplication.h"
#include "DevLog.h"
#include "KVDesktop.h"
#include "KVSignatureCheck.h"
#include "VeskDebug.h"
#include "VeskException.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(Updates, "VCL.Morvex.Updates", "VCL.Morvex.Updates")

// A detached Ed25519 signature is 64 bytes; anything much larger is not one.
constexpr qint64 kSignatureMaxBytes = 1024;

// Why the update stopped, for the developer log only: the user is told
// nothing, and the address, which may carry a token, is not written.
class EStop {
public:
  explicit EStop(QString why) : why(std::move(why)) {}
  QString why;
};

int DownloadTimeoutMs() {
  const int configured = TVeskSettings::GetInt(kInstallerDownloadTimeoutMsSetting);
  return configured > 0 ? configured : QByteArray(kInstallerDownloadTimeoutMsSetting.defaultValue).toInt();
}

// The folder exists afterwards, readable by its owner only.
QString PrivateDownloadFolder() {
  const QString folder = InstallerDownloadFolder();
  if (folder.isEmpty()) throw EStop(QStringLiteral("aucun dossier de données local"));
  if (!QDir().mkpath(folder) ||
      !QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    throw EStop(QStringLiteral("dossier de téléchargement impossible à créer"));
  return folder;
}

QUrl SignatureAddress(const QUrl& installer) {
  QUrl signature = installer;
  signature.setPath(installer.path(QUrl::FullyEncoded) + QStringLiteral(".sig"), QUrl::TolerantMode);
  return signature;
}

void DownloadInstaller(Kvarn::TKVHTTPClient& client, const QUrl& url, const QString& destination,
                       qint64 maxBytes) {
  // Written beside the destination under a name of its own, which becomes
  // the destination only once the whole answer is there.
  QSaveFile file(destination);
  if (!file.open(QIODevice::WriteOnly)) throw EStop(QStringLiteral("fichier impossible à créer"));
  const int status = client.Download(url, file, maxBytes);
  if (status != 200) throw EStop(QStringLiteral("réponse %1 pour l’installateur").arg(status));
  if (!file.commit() || !QFileInfo(destination).isFile()) throw EStop(QStringLiteral("fichier non enregistré"));
}

QByteArray DownloadSignature(Kvarn::TKVHTTPClient& client, const QUrl& url) {
  QBuffer signature;
  signature.open(QIODevice::WriteOnly);
  const int status = client.Download(SignatureAddress(url), signature, kSignatureMaxBytes);
  if (status != 200) throw EStop(QStringLiteral("réponse %1 pour la signature").arg(status));
  return signature.data();
}

void Update(const QString& urlInstaller, qint64 maxBytes) {
  const QString name = InstallerFileName(urlInstaller);
  if (urlInstaller.isEmpty()) throw EStop(QStringLiteral("aucune adresse"));
  // The name comes from outside: it may only ever name a file of the
  // download folder itself.
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
    throw EStop(QStringLiteral("nom de fichier inutilisable"));
  const QUrl url(urlInstaller, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
    throw EStop(QStringLiteral("adresse non HTTPS"));

  const QString destination = PrivateDownloadFolder() + u'/' + name;
  Kvarn::TKVHTTPClient client;
  client.SetTimeoutMs(DownloadTimeoutMs());
  DownloadInstaller(client, url, destination, maxBytes);
  const QByteArray signature = DownloadSignature(client, url);
  if (!Kvarn::Platform::SignatureCheck().IsSignedByTrustedSigner(destination, signature))
    throw EStop(QStringLiteral("installateur non signé par le fabricant"));

  if (!Kvarn::Platform::Desktop().OpenUrl(QUrl::fromLocalFile(destination)))
    throw EStop(QStringLiteral("aucun programme n’ouvre l’installateur"));
  if (Kvarn::TKVUiApplication* ui = Kvarn::TKVUiApplication::Instance()) ui->Terminate();
}

}  // namespace

QString InstallerDownloadFolder() {
  const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (data.isEmpty()) return {};
  return QDir::cleanPath(data + QStringLiteral("/Velor-Maudin/ARN/Installation"));
}

QString InstallerFileName(const QString& urlInstaller) {
  return urlInstaller.mid(urlInstaller.lastIndexOf(u'/') + 1);
}

void TVeskUpdates::DoUpdate(const QString& urlInstaller) {
  try {
    Update(urlInstaller, FMaxBytes);
  } catch (const EStop& stop) {
    DevLog::Info(QStringLiteral("Mise à jour abandonnée : ") + stop.why);
  } catch (const std::exception& e) {
    DevLog::Info(QStringLiteral("Mise à jour abandonnée : ") + ExceptionMessage(e));
  } catch (...) {
    DevLog::Info(QStringLiteral("Mise à jour abandonnée."));
  }
}

}  // namespace Kvarn::Framework
