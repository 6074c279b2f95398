/*
 * Runs HTTPS GET requests on the Qt event loop and parses each answer as its bytes arrive. Start
 * opens a TLS socket through Connect, the request is written once the handshake is done, and
 * received bytes go through ReadAvailable to Parse, a state machine over m_stage that passes body
 * parts to the caller's sink by way of Deliver. A followed redirect goes back to Connect with a
 * fresh answer state but the same deadline. Success, error, timeout and cancellation end in
 * Finish, where the first outcome wins. WaitFor wraps this in a local event loop for callers that
 * need the result at once.
 */
#include "VeskNetwork.h"

#include "DevLog.h"

#include <QEventLoop>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace Kvarn::inline Framework {
namespace {

constexpr int kHttpsPort = 443;
// What one read takes from the socket at most.
constexpr qint64 kReadChunk = 64 * 1024;

int SettingOrDefault(const TVeskSetting& setting) {
  const int value = TVeskSettings::GetInt(setting);
  // A setting of 0 or -5 would make a useless timeout, so the default text is parsed instead:
  // "5000" gives 5000.
  return value > 0 ? value : QByteArray(setting.defaultValue).toInt();
}

QSslConfiguration TlsConfiguration(const QString& caFile) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setProtocol(QSsl::TlsV1_2OrLater);
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!caFile.isEmpty()) {
    // FixedString takes the path literally, so characters such as * or [ in a folder name are not
    // read as a pattern.
    const QList<QSslCertificate> roots =
        QSslCertificate::fromPath(caFile, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    // An unreadable file trusts nothing: every request then fails.
    if (roots.isEmpty()) DevLog::Warning(QStringLiteral("Aucun certificat lu dans ") + caFile);
    // This replaces the default roots instead of adding to them.
    tls.setCaCertificates(roots);
  }
  return tls;
}

bool IsHttps(const QUrl& url) {
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

int PortOf(const QUrl& url) { return url.port(kHttpsPort); }

bool SameOrigin(const QUrl& a, const QUrl& b) {
  return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && PortOf(a) == PortOf(b);
}

bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// A whole number of decimal digits that fits in 63 bits.
std::optional<qint64> Decimal(const QByteArray& text) {
  // Eighteen digits reach at most 999999999999999999, below the 63-bit limit of about 9.22e18, so
  // the multiplication below cannot overflow.
  if (text.isEmpty() || text.size() > 18) return std::nullopt;
  qint64 value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<qint64> Hexadecimal(const QByteArray& text) {
  // Fifteen hexadecimal digits are 60 bits, which fit in a qint64.
  if (text.isEmpty() || text.size() > 15) return std::nullopt;
  bool ok = false;
  const qint64 value = text.toLongLong(&ok, 16);
  // The signs are tested on the text because toLongLong accepts them: "-0" gives 0, passes the
  // test for a negative value and would otherwise read as the last chunk.
  if (!ok || value < 0 || text.front() == '+' || text.front() == '-') return std::nullopt;
  return value;
}

}  // namespace

// ------------------------------------------------------------------ cancellation

// Binds a cancellation to one wait for as long as the wait runs.
class TVeskCancellationWatch {
public:
  TVeskCancellationWatch(TVeskCancellation* cancel, std::function<void()> onCancel) : m_cancel(cancel) {
    if (m_cancel) m_cancel->m_onCancel = std::move(onCancel);
  }
  ~TVeskCancellationWatch() {
    // The handler refers to locals of the waiting function, so it must be gone before they are. A
    // later Cancel then only sets the flag.
    if (m_cancel) m_cancel->m_onCancel = nullptr;
  }
  TVeskCancellationWatch(const TVeskCancellationWatch&) = delete;
  TVeskCancellationWatch& operator=(const TVeskCancellationWatch&) = delete;

private:
  // Not owned, and null when the wait cannot be cancelled; otherwise it must outlive the watch.
  TVeskCancellation* m_cancel;
};

void TVeskCancellation::Cancel() {
  // Set before the handler runs and never cleared here, so a later WaitFor with the same object
  // aborts without connecting.
  m_cancelled = true;
  if (m_onCancel) m_onCancel();
}

// ------------------------------------------------------------------ options

TVeskHttpsOptions TVeskHttpsOptions::FromSettings() {
  TVeskHttpsOptions options;
  options.TimeoutMs = SettingOrDefault(kWebTransferTimeoutMsSetting);
  options.IdleTimeoutMs = SettingOrDefault(kWebIdleTimeoutMsSetting);
  options.CaCertificatesFile = TVeskSettings::Get(kWebCaCertificatesFileSetting).trimmed();
  return options;
}

// ------------------------------------------------------------------ request

TVeskHttpsGet::TVeskHttpsGet(const QUrl& url, TVeskHttpsOptions options, TSink sink, QObject* parent)
    : QObject(parent),
      m_url(url),
      m_options(std::move(options)),
      m_sink(std::move(sink)),
      m_deadline(new QTimer(this)),
      m_idle(new QTimer(this)) {
  // The deadline is started once, in Start, and covers the redirects too. The idle timer is
  // restarted by each connection, by the end of the handshake and by each read.
  m_deadline->setSingleShot(true);
  m_idle->setSingleShot(true);
  connect(m_deadline, &QTimer::timeout, this, [this] {
    Finish(TVeskHttpsEnd::TimedOut, QStringLiteral("délai total dépassé"));
  });
  connect(m_idle, &QTimer::timeout, this, [this] {
    Finish(TVeskHttpsEnd::Stalled, QStringLiteral("aucun octet reçu dans le délai"));
  });
}

TVeskHttpsGet::~TVeskHttpsGet() { DropSocket(); }

void TVeskHttpsGet::Start() {
  if (m_started) return;
  m_started = true;
  if (!IsHttps(m_url)) {
    Finish(TVeskHttpsEnd::BadAddress, QStringLiteral("adresse non https : ") + m_url.toString());
    return;
  }
  // At least 1 ms, so that a zero or negative option still leaves a working bound.
  m_deadline->start(std::max(1, m_options.TimeoutMs));
  Connect();
}

void TVeskHttpsGet::Abort() {
  if (!IsFinished()) Finish(TVeskHttpsEnd::Cancelled, QStringLiteral("annulée"));
}

QByteArray TVeskHttpsGet::Header(const QByteArray& name) const {
  QByteArray value;
  // Repeated fields are joined in order of arrival: two Content-Length fields of 10 give "10, 10",
  // which HeadComplete splits again. An absent field and an empty one both give an empty result.
  for (const auto& [field, text] : m_fields) {
    if (field.compare(name, Qt::CaseInsensitive) != 0) continue;
    if (!value.isEmpty()) value += ", ";
    value += text;
  }
  return value;
}

void TVeskHttpsGet::Connect() {
  // Everything about the previous answer is reset here, since a redirect reuses this object.
  // m_redirects and the deadline are left alone, otherwise neither would bound a chain of
  // redirects.
  DropSocket();
  m_stage = TStage::Status;
  m_line.clear();
  m_headBytes = 0;
  m_status = 0;
  m_fields.clear();
  m_untilClose = false;
  m_left = 0;
  m_received = 0;
  m_anyByte = false;

  m_socket = new QSslSocket(this);
  m_socket->setSslConfiguration(TlsConfiguration(m_options.CaCertificatesFile));
  // The request waits for this signal because its headers must not leave before the peer's
  // certificate has been verified.
  connect(m_socket, &QSslSocket::encrypted, this, [this] {
    m_idle->start(std::max(1, m_options.IdleTimeoutMs));
    SendRequest();
  });
  connect(m_socket, &QSslSocket::readyRead, this, [this] { ReadAvailable(); });
  connect(m_socket, &QSslSocket::disconnected, this, [this] { Closed(); });
  connect(m_socket, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
    // Never ignored: the handshake fails with them, and the socket tells.
    if (!errors.isEmpty()) m_errorText = errors.first().errorString();
  });
  connect(m_socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
    // The peer closing is the expected end of a "Connection: close" exchange, so Closed decides
    // whether the answer was whole. The disconnected signal may lead there as well; once Finish
    // has run, the second call returns at once.
    if (error == QAbstractSocket::RemoteHostClosedError) {
      Closed();
    } else if (error == QAbstractSocket::SslHandshakeFailedError ||
               error == QAbstractSocket::SslInvalidUserDataError || error == QAbstractSocket::SslInternalError) {
      Finish(TVeskHttpsEnd::Certificate, m_errorText.isEmpty() ? m_socket->errorString() : m_errorText);
    } else {
      Finish(m_anyByte ? TVeskHttpsEnd::Malformed : TVeskHttpsEnd::Unreachable, m_socket->errorString());
    }
  });
  // Started before connecting, so the host lookup, the TCP connection and the handshake are
  // bounded too.
  m_idle->start(std::max(1, m_options.IdleTimeoutMs));
  m_socket->connectToHostEncrypted(m_url.host(), static_cast<quint16>(PortOf(m_url)));
}

void TVeskHttpsGet::SendRequest() {
  QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
  if (target.isEmpty()) target = "/";
  if (m_url.hasQuery()) target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
  QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
  // QUrl gives an IPv6 host without its brackets, and the Host field needs them to tell the
  // address from the port: "::1" becomes "[::1]".
  if (host.contains(':')) host = '[' + host + ']';
  if (PortOf(m_url) != kHttpsPort) host += ':' + QByteArray::number(PortOf(m_url));

  QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
  bool agent = false;
  for (const auto& [name, value] : m_options.Headers) {
    request += name + ": " + value + "\r\n";
    agent = agent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
  }
  if (!agent) request += "User-Agent: Mozilla/5.0\r\n";
  request += "Connection: close\r\n\r\n";
  m_socket->write(request);
}

void TVeskHttpsGet::ReadAvailable() {
  // m_socket is read again on each pass because Parse may clear it by finishing, or replace it by
  // following a redirect.
  while (m_socket && !IsFinished() && m_socket->bytesAvailable() > 0) {
    const QByteArray data = m_socket->read(kReadChunk);
    if (data.isEmpty()) break;
    m_anyByte = true;
    // Must come before Parse: if Parse finishes the request, Finish stops this timer, and a
    // restart afterwards would leave it running.
    m_idle->start(std::max(1, m_options.IdleTimeoutMs));
    Parse(data.constData(), data.size());
  }
}

void TVeskHttpsGet::Closed() {
  if (!m_socket || IsFinished()) return;
  // Bytes may still be buffered when the close is signalled; without this read the tail of the
  // answer would be lost.
  ReadAvailable();
  if (IsFinished()) return;
  // With no length and no chunks, the close is the normal end of the body. A body announced as 100
  // bytes that stops at 60 has m_untilClose false and ends as Malformed.
  if (m_stage == TStage::Body && m_untilClose) {
    Finish(TVeskHttpsEnd::Answered);
  } else {
    Finish(m_anyByte ? TVeskHttpsEnd::Malformed : TVeskHttpsEnd::Unreachable,
           QStringLiteral("connexion fermée avant la fin de la réponse"));
  }
}

// Appends to `line` the bytes up to the next line feed; true once the line
// is whole (without its CR LF or LF). The lines of the head and of the
// trailer count towards the head's bound; every line has the line's bound.
bool TVeskHttpsGet::TakeLine(const char*& data, const char* end, QByteArray& line) {
  const char* feed = std::find(data, end, '\n');
  const qsizetype taken = (feed == end ? end : feed + 1) - data;
  // Chunk size lines are left out, or a long body in many small chunks would use up the head's
  // bound. The count runs on across interim answers, which limits how many of them can precede the
  // real one.
  if (m_stage == TStage::Status || m_stage == TStage::Fields || m_stage == TStage::Trailer) m_headBytes += taken;
  if (line.size() + (feed - data) > kMaxHeadLine || m_headBytes > kMaxHead) {
    Finish(TVeskHttpsEnd::Malformed, QStringLiteral("en-tête de réponse trop long"));
    return false;
  }
  // A partial line is kept for the next read: "HTTP/1.1 2" followed by "00 OK" and its line end
  // gives one whole line. The bound was tested first, so the buffer never passes kMaxHeadLine.
  line.append(data, feed - data);
  data += taken;
  if (feed == end) return false;
  if (line.endsWith('\r')) line.chop(1);
  return true;
}

void TVeskHttpsGet::Parse(const char* data, qsizetype size) {
  const char* const end = data + size;
  // A redirect followed starts another answer on another connection: what
  // is left of this one is dropped.
  const int answer = m_redirects;
  while (data < end && !IsFinished() && answer == m_redirects) {
    switch (m_stage) {
      case TStage::Status:
      case TStage::Fields:
      case TStage::ChunkSize:
      case TStage::ChunkEnd:
      case TStage::Trailer: {
        // This leaves the switch only. The loop then stops by itself, as the data is used up or
        // the request is finished.
        if (!TakeLine(data, end, m_line)) break;
        const QByteArray line = std::exchange(m_line, {});
        if (m_stage == TStage::Status) {
          // Empty lines before the status line are skipped.
          if (!line.isEmpty() && StatusLine(line)) m_stage = TStage::Fields;
        } else if (m_stage == TStage::Fields) {
          if (line.isEmpty())
            HeadComplete();
          else
            FieldLine(line);
        } else if (m_stage == TStage::ChunkSize) {
          // Chunk extensions are ignored: "1a;name=x" is a chunk of 26 bytes.
          const qsizetype extension = line.indexOf(';');
          const std::optional<qint64> chunk = Hexadecimal((extension < 0 ? line : line.first(extension)).trimmed());
          if (!chunk) {
            Finish(TVeskHttpsEnd::Malformed, QStringLiteral("morceau de réponse mal formé"));
          } else if (*chunk == 0) {
            m_stage = TStage::Trailer;
          } else if (*chunk > m_options.MaxBodyBytes - m_received) {
            Finish(TVeskHttpsEnd::TooLarge, QStringLiteral("réponse trop volumineuse"));
          } else {
            // The test above subtracts instead of adding, so a huge size cannot overflow. With a
            // cap of 16777216 and 16777000 bytes received, a chunk of "d8" (216) passes and "d9"
            // (217) is refused before any of it is delivered.
            m_left = *chunk;
            m_stage = TStage::ChunkData;
          }
        } else if (m_stage == TStage::ChunkEnd) {
          // The data of a chunk is followed by its own line end, which reads here as an empty
          // line.
          if (line.isEmpty())
            m_stage = TStage::ChunkSize;
          else
            Finish(TVeskHttpsEnd::Malformed, QStringLiteral("morceau de réponse mal terminé"));
        } else if (line.isEmpty()) {  // the end of the trailer
          // Trailer fields before this empty line are read past and not added to m_fields.
          Finish(TVeskHttpsEnd::Answered);
        }
        break;
      }
      case TStage::Body:
      case TStage::ChunkData: {
        // With m_left at 10 and 25 bytes at hand, 10 are delivered and the other 15 stay for the
        // next stage.
        const qsizetype part = m_untilClose ? end - data : static_cast<qsizetype>(std::min<qint64>(m_left, end - data));
        if (!Deliver(data, part)) return;
        data += part;
        m_left -= part;
        // m_untilClose is tested first because m_left means nothing in that mode and goes below
        // zero.
        if (m_untilClose || m_left > 0) break;
        if (m_stage == TStage::ChunkData) {
          m_stage = TStage::ChunkEnd;
        } else {
          Finish(TVeskHttpsEnd::Answered);
        }
        break;
      }
      case TStage::Done: return;
    }
  }
}

bool TVeskHttpsGet::StatusLine(const QByteArray& line) {
  // "HTTP/1.1 200 OK"
  const QList<QByteArray> parts = line.split(' ');
  // The code must be exactly three digits; anything unreadable becomes 0 and is refused below, as
  // is "099".
  const qint64 status = parts.size() >= 2 && parts[1].size() == 3 ? Decimal(parts[1]).value_or(0) : 0;
  if (!line.startsWith("HTTP/1.") || status < 100) {
    Finish(TVeskHttpsEnd::Malformed, QStringLiteral("ligne d’état non HTTP"));
    return false;
  }
  m_status = static_cast<int>(status);
  return true;
}

bool TVeskHttpsGet::FieldLine(const QByteArray& line) {
  // A colon at -1 (none) or 0 (an empty name) makes the line malformed.
  const qsizetype colon = line.indexOf(':');
  // A line folded onto the previous one is refused, as HTTP/1.1 asks.
  if (colon <= 0 || line.front() == ' ' || line.front() == '\t' || m_fields.size() >= kMaxHeadFields) {
    Finish(TVeskHttpsEnd::Malformed, QStringLiteral("champ d’en-tête mal formé ou en trop"));
    return false;
  }
  m_fields.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
  return true;
}

void TVeskHttpsGet::HeadComplete() {
  // An interim answer (100 Continue...) comes before the real one.
  if (m_status < 200) {
    m_status = 0;
    m_fields.clear();
    m_stage = TStage::Status;
    return;
  }
  // A redirect status without a Location is handled as an ordinary answer, body included.
  if (IsRedirect(m_status) && !Header("Location").isEmpty()) {
    Redirect();
    return;
  }
  // These statuses have no body whatever their fields announce, so waiting for one would end in a
  // timeout.
  if (m_status == 204 || m_status == 304) {
    Finish(TVeskHttpsEnd::Answered);
    return;
  }
  // Looked at before Content-Length, which HTTP/1.1 overrides when both are present.
  const QByteArray coding = Header("Transfer-Encoding").trimmed().toLower();
  if (!coding.isEmpty()) {
    // Chunked when it is the last coding; otherwise the body ends with the
    // connection.
    if (coding.endsWith("chunked")) {
      m_stage = TStage::ChunkSize;
    } else {
      m_untilClose = true;
      m_stage = TStage::Body;
    }
    return;
  }
  const QByteArray length = Header("Content-Length");
  if (length.isEmpty()) {
    m_untilClose = true;
    m_stage = TStage::Body;
    return;
  }
  // A repeated field must say the same each time.
  const QList<QByteArray> lengths = length.split(',');
  // "10, 10" is accepted as 10 and "10, 12" is refused. Two unreadable values also agree with each
  // other, hence the separate test of announced.
  const std::optional<qint64> announced = Decimal(lengths.first().trimmed());
  const bool agree = std::all_of(lengths.begin(), lengths.end(),
                                 [&](const QByteArray& l) { return Decimal(l.trimmed()) == announced; });
  if (!announced || !agree) {
    Finish(TVeskHttpsEnd::Malformed, QStringLiteral("longueur de réponse illisible"));
  } else if (*announced > m_options.MaxBodyBytes) {
    Finish(TVeskHttpsEnd::TooLarge, QStringLiteral("réponse annoncée trop volumineuse"));
  } else if (*announced == 0) {
    // Ended here because Parse acts only on incoming bytes, and an empty body brings none.
    Finish(TVeskHttpsEnd::Answered);
  } else {
    m_left = *announced;
    m_stage = TStage::Body;
  }
}

bool TVeskHttpsGet::Redirect() {
  const QUrl next = m_url.resolved(QUrl(QString::fromLatin1(Header("Location")), QUrl::StrictMode));
  if (!IsHttps(next) || !SameOrigin(m_url, next)) {
    Finish(TVeskHttpsEnd::Redirected, QStringLiteral("renvoi vers une autre origine refusé : ") + next.toString());
    return false;
  }
  // Five redirects are followed and the sixth is refused. The changed count also tells Parse to
  // drop the rest of the old answer.
  if (++m_redirects > kMaxRedirects) {
    Finish(TVeskHttpsEnd::Redirected, QStringLiteral("trop de renvois"));
    return false;
  }
  m_url = next;
  Connect();
  return true;
}

bool TVeskHttpsGet::Deliver(const char* data, qsizetype size) {
  if (size == 0) return true;
  if (size > m_options.MaxBodyBytes - m_received) {
    Finish(TVeskHttpsEnd::TooLarge, QStringLiteral("réponse trop volumineuse"));
    return false;
  }
  m_received += size;
  // Without a sink the body is still counted against the cap, then dropped. The part is a copy, so
  // the sink may keep it.
  if (m_sink && !m_sink(QByteArray(data, size))) {
    Finish(TVeskHttpsEnd::Unwritten, QStringLiteral("réponse refusée par son destinataire"));
    return false;
  }
  return true;
}

void TVeskHttpsGet::Finish(TVeskHttpsEnd end, const QString& errorText) {
  // Later outcomes are ignored, so a timeout or a close that follows the real end cannot overwrite
  // it.
  if (IsFinished()) return;
  m_end = end;
  m_stage = TStage::Done;
  m_errorText = end == TVeskHttpsEnd::Answered ? QString() : errorText;
  m_deadline->stop();
  m_idle->stop();
  DropSocket();
  // Later, so that the receiver may destroy this request in its slot.
  QTimer::singleShot(0, this, [this] { emit Finished(); });
}

void TVeskHttpsGet::DropSocket() {
  if (!m_socket) return;
  // Disconnected first, since abort can emit signals that would come back into Closed.
  m_socket->disconnect(this);
  m_socket->abort();
  // It may be the sender of the signal being handled: it stays this
  // request's child, and goes with it.
  m_socket = nullptr;
}

// ------------------------------------------------------------------ waiting

void WaitFor(TVeskHttpsGet& get, TVeskCancellation* cancel) {
  if (cancel && cancel->IsCancelled()) {
    get.Abort();
    return;
  }
  get.Start();
  // A bad address ends inside Start, so there is nothing to wait for.
  if (get.IsFinished()) return;
  QEventLoop loop;
  QObject::connect(&get, &TVeskHttpsGet::Finished, &loop, &QEventLoop::quit);
  // Declared after the loop so that it is destroyed first and no handler outlives the loop it
  // refers to. The handler quits the loop itself because Finished is only emitted from a later
  // event.
  const TVeskCancellationWatch watch(cancel, [&] {
    get.Abort();
    loop.quit();
  });
  while (!get.IsFinished()) loop.exec(cancel ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

}  // namespace Kvarn::Framework
