#include "ARNHttpClient.h"

#include "ARNGzip.h"
#include "DevLog.h"
#include "VeskNetwork.h"

#include <QCoreApplication>

namespace KV::ARN {
namespace {

using Morvex::TVeskSettings;

}  // namespace

TKVHTTPClient::TKVHTTPClient()
    : FTimeoutMs(TVeskSettings::GetInt(kWebTransferTimeoutMsSetting)),
      FCaCertificatesFile(TVeskSettings::Get(kWebCaCertificatesFileSetting).trimmed()) {
  if (FTimeoutMs <= 0) FTimeoutMs = QByteArray(kWebTransferTimeoutMsSetting.defaultValue).toInt();
}

void TKVHTTPClient::SetCustomHeader(const QByteArray& name, const QByteArray& value) {
  for (auto& header : FCustomHeaders) {
    if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
      header.second = value;
      return;
    }
  }
  FCustomHeaders.append({name, value});
}

TKVHTTPResponse TKVHTTPClient::Get(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty())
    throw EKVHTTPClientException(QStringLiteral("Adresse web invalide : ") + url.toString());
  if (!QCoreApplication::instance())
    throw EKVHTTPClientException(QStringLiteral("Requête web impossible sans application."));

  Morvex::TNetworkGet get;
  get.Url = url;
  get.Headers = {{"Accept", "application/json"},
                 // Naming the encodings ourselves also stops Qt from inflating behind our back.
                 {"Accept-Encoding", "gzip,identity"}};
  get.Headers += FCustomHeaders;
  get.TimeoutMs = FTimeoutMs;
  get.StrictTls = true;
  get.CaCertificatesFile = FCaCertificatesFile;

  Morvex::TNetworkAnswer answer;
  try {
    answer = Morvex::Network().Get(get);
  } catch (const Morvex::EVeskException& e) {
    throw EKVHTTPClientException(QStringLiteral("La requête web a échoué : ") + e.Message());
  }
  // An unreadable file trusts nothing: every secure request then fails.
  if (answer.NoCertificateRead)
    Morvex::DevLog::Warning(QStringLiteral("Aucun certificat lu dans ") + FCaCertificatesFile);
  if (!answer.Finished)
    throw EKVHTTPClientException(QStringLiteral("La requête web n’a pas abouti dans le délai imparti."));
  if (answer.NoAnswer || !answer.Status)
    throw EKVHTTPClientException(QStringLiteral("La requête web a échoué : ") + answer.ErrorText);

  TKVHTTPResponse response;
  response.StatusCode = *answer.Status;
  response.ContentEncoding = answer.ContentEncoding;
  response.Body = std::move(answer.Body);
  if (response.ContentEncoding.trimmed().compare("gzip", Qt::CaseInsensitive) == 0 && !response.Body.isEmpty()) {
    std::optional<QByteArray> inflated = DecompresserGZip(response.Body);
    if (!inflated) throw EKVHTTPAnswerException(QStringLiteral("Réponse compressée illisible ou trop volumineuse."));
    response.Body = std::move(*inflated);
  }
  return response;
}

}  // namespace KV::ARN
