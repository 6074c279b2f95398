#pragma once

// The new-version document that the maker publishes: the latest version of
// the program, where to download it, what it improves and what users must
// heed. It is read at most once a day (or when forced) into one
// process-wide record, used from the user-interface thread only.

#include "VeskSettings.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Kvarn::inline Web {

/// The maker's web host (HTTPS) that publishes the document; empty by default.
inline constexpr Kvarn::Framework::TVeskSetting kMakerWebHostSetting{"MAKER_WEB_HOST", ""};

/// The most improvements read from the document: what a notice can usefully
/// list; the rest of a longer list is left out, so that a document of any
/// length reads and shows in bounded time.
inline constexpr qsizetype kMaxAmeliorations = 100;

struct TKVARNNewVersionInfo {
  QDateTime LastChecked;   ///< when the document was last read; null = never
  bool Responded = false;  ///< the last request got a status below 400
  QString RawJSON;         ///< the document's text
  bool Valid = false;      ///< a document was received and read as a JSON object
  QString VersionNumber;   ///< "version": dotted decimal fields
  /// "urlTelechargement", kept only when it is an https address (the notice
  /// opens it); empty otherwise.
  QString URLDownload;
  QString MessageAmelioration;  ///< "messageAmelioration"
  QStringList Ameliorations;    ///< "ameliorations", one text per improvement, the first kMaxAmeliorations
  QString MiseEnGarde;          ///< "miseEnGarde"
};

/// Whether `address` parses strictly as an https address with a host: the
/// only kind of download address that is kept and opened.
bool EstAdresseHttps(const QString& address);
/// Clears every field.
void InitNouvelleVersionInfo(TKVARNNewVersionInfo& info);
/// The document's address: the maker's host and "/data/affaires/json/maj-arn.json".
QString URLNouvelleVersion();
/// Clears the process-wide record and downloads the document into it. No
/// connection, a failed request, an error status, or a body that is not a
/// JSON object (empty, cut short, too deep, a bare text) leave it without
/// fields and Valid false, with LastChecked null, so that the next
/// InfoNouvelleVersion tries again. The request waits, holding user input
/// back: the window uses TKVARNVerificationNouvelleVersion instead.
void VerifierNouvelleVersion();
/// A copy of the record, downloaded again first when it was never read or
/// was read more than a day ago.
TKVARNNewVersionInfo InfoNouvelleVersion();

/// The record read without waiting: the caller's window goes on working
/// while the document comes. `fini` is called once, from the event loop,
/// with a copy of the record: at once (but never from the constructor)
/// when the record is fresh and the check not forced, else once the
/// document is read into it or the request failed. Destroying the object
/// first abandons the request, and `fini` is never called.
class TKVARNVerificationNouvelleVersion {
public:
  using TFini = std::function<void(const TKVARNNewVersionInfo& info)>;
  /// `forcee`: whatever the age of the record, as ForceCheckNewVersion.
  TKVARNVerificationNouvelleVersion(bool forcee, TFini fini);
  ~TKVARNVerificationNouvelleVersion();
  TKVARNVerificationNouvelleVersion(const TKVARNVerificationNouvelleVersion&) = delete;
  TKVARNVerificationNouvelleVersion& operator=(const TKVARNVerificationNouvelleVersion&) = delete;

private:
  struct TPrivate;
  std::unique_ptr<TPrivate> d;
};

/// Whether the published version is newer than `versionCourante`: both are
/// split at ".", compared field by field as integers (a missing field counts
/// as 0); the first pair that differs decides. False when all are equal, and
/// when some field of either is not an integer.
bool VersionPlusRecente(const TKVARNNewVersionInfo& info, const QString& versionCourante);
/// What the check found: whether the published version is newer than
/// `versionCourante`, as VersionPlusRecente; none when it could not tell
/// (no valid document, or versions that are not dotted whole numbers).
std::optional<bool> NouvelleVersionPubliee(const TKVARNNewVersionInfo& info, const QString& versionCourante);

}  // namespace Kvarn::Web
