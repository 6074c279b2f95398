#pragma once

// The one road of every web request of the program: a GET over HTTPS
// (HTTP/1.1 over TLS 1.2 or later; the peer's certificate and name always
// verified, against the system's roots or only those of the setting
// WEB_CA_CERTIFICATES_FILE), run by the event loop of the user-interface
// thread, without a thread of its own.
//
// Every answer is bounded:
// - its head: a line of at most kMaxHeadLine bytes, at most kMaxHead bytes
//   and kMaxHeadFields fields in all;
// - its body: the caller's cap, refused as soon as it is announced or
//   received beyond it, so that no more than the cap is ever held;
// - its time: the total deadline, and the idle bound, no byte for that long,
//   which gives up a service that trickles or stalls well before the
//   deadline.
// A redirect is followed only to the same scheme, host and port, a few
// times at most: what the request carries (a token in its headers) never
// reaches another host, and a redirect elsewhere ends the request.
//
// A request either runs asynchronously (Start, then the signal Finished) or
// is waited for in a local event loop (WaitFor). Only the address may be
// logged; the headers carry tokens and never are.

#include "VeskSettings.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>

class QSslSocket;
class QTimer;

namespace Kvarn::inline Framework {

/// How long one request may take, in milliseconds, from its start to the
/// last byte of the answer.
inline constexpr TVeskSetting kWebTransferTimeoutMsSetting{"WEB_TRANSFER_TIMEOUT_MS", "15000"};
/// How long a request may go without receiving a byte, in milliseconds.
inline constexpr TVeskSetting kWebIdleTimeoutMsSetting{"WEB_IDLE_TIMEOUT_MS", "5000"};
/// A PEM file of the certificates to trust instead of the system's roots;
/// empty, the default, means the system's roots.
inline constexpr TVeskSetting kWebCaCertificatesFileSetting{"WEB_CA_CERTIFICATES_FILE", ""};

/// The most that one web answer may hold (as received, and once inflated).
inline constexpr qint64 kMaxWebAnswer = 16 * 1024 * 1024;
/// The bounds of an answer's head: one line, the whole head, its fields.
inline constexpr qsizetype kMaxHeadLine = 8 * 1024;
inline constexpr qsizetype kMaxHead = 64 * 1024;
inline constexpr int kMaxHeadFields = 100;
/// The redirects to the same origin followed at most.
inline constexpr int kMaxRedirects = 5;

/// The user's way to stop a request that waits. Cancel comes from the
/// user-interface thread while the wait runs (a button of a progress
/// window); it ends the wait at once and stays set.
class TVeskCancellation {
public:
  void Cancel();
  bool IsCancelled() const { return m_cancelled; }

private:
  friend class TVeskCancellationWatch;
  bool m_cancelled = false;
  std::function<void()> m_onCancel;
};

/// How a request ended.
enum class TVeskHttpsEnd : std::uint8_t {
  Running,      ///< not ended yet
  Answered,     ///< a whole answer came, of any status
  BadAddress,   ///< not an https address with a host
  Unreachable,  ///< host unknown, connection refused, or lost before any answer
  Certificate,  ///< the TLS handshake or the certificate check failed
  TimedOut,     ///< the total deadline passed
  Stalled,      ///< no byte came for the idle bound
  TooLarge,     ///< the body, announced or received, passes the cap
  Malformed,    ///< not HTTP, a head beyond its bounds, or an answer cut short
  Redirected,   ///< a redirect to another scheme, host or port, or too many
  Unwritten,    ///< the sink refused a part of the body
  Cancelled,    ///< Abort, or the user's cancellation
};

struct TVeskHttpsOptions {
  /// Sent as given (Host and Connection are the request's own).
  QList<QPair<QByteArray, QByteArray>> Headers;
  qint64 MaxBodyBytes = kMaxWebAnswer;
  int TimeoutMs = 15000;
  int IdleTimeoutMs = 5000;
  /// Empty: the system's roots.
  QString CaCertificatesFile;

  /// The options of the settings: the two timeouts (their defaults for a
  /// value not above 0) and the certificates file.
  static TVeskHttpsOptions FromSettings();
};

/// One GET of an https address.
class TVeskHttpsGet final : public QObject {
  Q_OBJECT

public:
  /// Receives the body part by part as it arrives, never beyond the cap;
  /// false stops the request (Unwritten). The body of a redirect followed
  /// is not given.
  using TSink = std::function<bool(const QByteArray& part)>;

  TVeskHttpsGet(const QUrl& url, TVeskHttpsOptions options, TSink sink, QObject* parent = nullptr);
  /// Abandons a request still running; Finished is then never emitted.
  ~TVeskHttpsGet() override;

  /// Starts the request once; Finished comes later, from the event loop
  /// (never from Start itself), and its receiver may destroy the request.
  void Start();
  /// Ends a running request as Cancelled.
  void Abort();

  TVeskHttpsEnd End() const { return m_end; }
  bool IsFinished() const { return m_end != TVeskHttpsEnd::Running; }
  /// The status of the answer (0 unless Answered).
  int StatusCode() const { return m_status; }
  /// A field of the answer's head, by name without regard to case; the
  /// values of a repeated field joined by ", ".
  QByteArray Header(const QByteArray& name) const;
  /// The address the answer came from, after the redirects followed.
  const QUrl& Url() const { return m_url; }
  /// What went wrong, for the developer log (the system's text, often
  /// English); empty when Answered.
  const QString& ErrorText() const { return m_errorText; }

signals:
  void Finished();

private:
  enum class TStage : std::uint8_t { Status, Fields, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, Done };

  void Connect();
  void SendRequest();
  void ReadAvailable();
  void Closed();
  void Parse(const char* data, qsizetype size);
  bool TakeLine(const char*& data, const char* end, QByteArray& line);
  bool StatusLine(const QByteArray& line);
  bool FieldLine(const QByteArray& line);
  void HeadComplete();
  bool Redirect();
  bool Deliver(const char* data, qsizetype size);
  void Finish(TVeskHttpsEnd end, const QString& errorText = {});
  void DropSocket();

  QUrl m_url;
  TVeskHttpsOptions m_options;
  TSink m_sink;
  QSslSocket* m_socket = nullptr;
  QTimer* m_deadline;
  QTimer* m_idle;
  bool m_started = false;
  TVeskHttpsEnd m_end = TVeskHttpsEnd::Running;
  QString m_errorText;
  int m_redirects = 0;

  // The answer being read.
  TStage m_stage = TStage::Status;
  QByteArray m_line;
  qsizetype m_headBytes = 0;
  int m_status = 0;
  QList<QPair<QByteArray, QByteArray>> m_fields;
  bool m_untilClose = false;
  qint64 m_left = 0;  // of the body or of the chunk
  qint64 m_received = 0;
  bool m_anyByte = false;
};

/// Starts `get` unless started, and waits for its end in a local event
/// loop: the request is synchronous for its caller. Without `cancel` the
/// loop holds user input back; with it, the loop takes user input, since
/// that is where the cancellation comes from, and the caller keeps every
/// other window out of reach meanwhile (a modal progress window). A
/// cancellation, also one made before, ends the request as Cancelled.
void WaitFor(TVeskHttpsGet& get, TVeskCancellation* cancel = nullptr);

}  // namespace Kvarn::Framework
