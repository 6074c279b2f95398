#pragma once

// The program's network requests. Qt's network library and its own
// dependencies (Kerberos, proxy discovery) are large and no start-up step
// needs them: they live in a module of their own beside the executable
// (src/network), opened the first time a request is made.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

namespace Morvex {

/// One GET.
struct TNetworkGet {
  QUrl Url;
  /// Sent in this order; a later header replaces an earlier one of the same
  /// name.
  QList<QPair<QByteArray, QByteArray>> Headers;
  /// Bounds the whole exchange, from the request to the last byte.
  int TimeoutMs = 0;
  /// For an https address: TLS 1.2 or later, the peer's certificate and
  /// name always verified, the roots of `CaCertificatesFile` (PEM) trusted
  /// instead of the system's when it is not empty. Without it, Qt's default
  /// TLS configuration.
  bool StrictTls = false;
  QString CaCertificatesFile;
};

/// What a GET brought back.
struct TNetworkAnswer {
  /// False: the deadline passed first and the request was aborted.
  bool Finished = false;
  /// True when no error at all was reported (a successful HTTP status).
  bool Succeeded = false;
  /// True when no HTTP answer came back: a refused connection, a host not
  /// found, a failed TLS handshake or certificate check, a proxy error.
  bool NoAnswer = false;
  QString ErrorText;
  /// The HTTP status, when an answer came.
  std::optional<int> Status;
  QByteArray ContentEncoding;
  QByteArray Body;
  /// `CaCertificatesFile` held no certificate: nothing was trusted.
  bool NoCertificateRead = false;
};

/// The network module's services.
class INetwork {
public:
  virtual ~INetwork() = default;
  /// Sends the GET and waits for the whole answer in a local event loop that
  /// excludes user input (synchronous for its caller on the user-interface
  /// thread). Needs a QCoreApplication, which each caller checks first.
  virtual TNetworkAnswer Get(const TNetworkGet& request) = 0;
  /// An interface other than the loopback is up, running and has an
  /// address.
  virtual bool ComputerIsConnected() = 0;
};

/// The module, opened from the executable's folder on the first call (user-
/// interface thread). Raises EVeskException when it cannot be opened.
INetwork& Network();

}  // namespace Morvex

/// The module's entry point, the C function "KvarnNetworkModule": its one
/// INetwork, which lives as long as the process.
using TKvarnNetworkEntry = Morvex::INetwork* (*)();
