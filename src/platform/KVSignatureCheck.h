#pragma once

// Whether a downloaded file comes from a signer the program trusts.
//
// A file is published with a detached signature beside it: the 64 bytes of
// an Ed25519 signature of the file's bytes, nothing else. The trusted signers
// are the public keys of the setting InstallerSigningKeys (PEM, one or more
// "PUBLIC KEY" blocks). Without a key nothing is trusted: a program that has
// not been given the maker's key opens no download at all. A signature by
// anyone else, however valid, is refused.

#include "VeskSettings.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace Kvarn::inline Platform {

/// The public keys of the signers whose files may be opened (PEM); empty by
/// default.
inline constexpr Kvarn::Framework::TVeskSetting kInstallerSigningKeysSetting{"InstallerSigningKeys", ""};

class IKVSignatureCheck {
public:
  virtual ~IKVSignatureCheck() = default;
  /// True when `signature` is a valid signature of the whole content of
  /// `file` by a trusted signer. False for anything else, a file that cannot
  /// be read included; never raises.
  virtual bool IsSignedByTrustedSigner(const QString& file, const QByteArray& signature) = 0;
};

/// The real check: Ed25519 through libcrypto, against the keys of the setting
/// read at each check. Blocks of the setting that are no Ed25519 public key
/// are skipped.
class TKVEd25519SignatureCheck final : public IKVSignatureCheck {
public:
  bool IsSignedByTrustedSigner(const QString& file, const QByteArray& signature) override;
};

/// A check that reads nothing: it records each call and gives the answer it
/// was told to give.
class TKVSignatureCheckRecorder final : public IKVSignatureCheck {
public:
  struct Call {
    QString file;
    QByteArray signature;
  };

  bool IsSignedByTrustedSigner(const QString& file, const QByteArray& signature) override;

  const std::vector<Call>& Calls() const { return m_calls; }
  /// What every later call answers (false at first).
  void SetAnswer(bool answer) { m_answer = answer; }

private:
  std::vector<Call> m_calls;
  bool m_answer = false;
};

/// The process's check: the real one until SetSignatureCheck installs
/// another.
IKVSignatureCheck& SignatureCheck();
/// Installs `check` (null: the real one again) and returns the one it
/// replaces.
std::shared_ptr<IKVSignatureCheck> SetSignatureCheck(std::shared_ptr<IKVSignatureCheck> check);

}  // namespace Kvarn::Platform
