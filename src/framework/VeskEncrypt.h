#pragma once

// The password encoder of database configurations: a password enciphered
// with Blowfish under a pass phrase and written as Base64, so that a stored
// configuration does not show it in the clear. Anyone who has the program
// has the default pass phrase: this hides a password from a casual reader,
// it protects it from nobody else.
//
// The format, which stored configurations rely on:
// - key: the pass phrase in the ANSI code page (AnsiCodec.h), every byte
//   fed to Blowfish's key schedule (only the first 72 count);
// - plain text: the password's UTF-16 code units, little-endian, followed by
//   k units of value k × 257, k = 1 to 4, so that the length is a multiple
//   of 8 bytes (a full block of four units when it already was);
// - Blowfish in ECB mode, each block's halves read most significant byte
//   first;
// - Base64, standard alphabet with "=" padding, no line breaks.

#include "VeskSettings.h"

#include <QByteArray>
#include <QString>

namespace Kvarn::inline Framework {

/// The pass phrase that an empty one stands for. Secret.
inline constexpr TVeskSetting kDefaultPassPhraseSetting{"DefaultPassPhrase", "!_P3ndulumXav#4kk7_!", true};

class TVeskEncryption {
public:
  TVeskEncryption() = delete;

  /// The encoded text of `pwdString` under the pass phrase `NewSecurityStr`
  /// (empty: the setting DefaultPassPhrase). An empty password gives an
  /// empty text.
  static QByteArray EncodePassword(const QString& pwdString, const QString& NewSecurityStr);

  /// The password of an encoded text. Raises nothing: a wrong pass phrase or
  /// a damaged text gives a garbled password, usually with its padding left
  /// on. Base64 is read as the encoder's counterpart always has: a text whose
  /// length is not a multiple of 4 gives no bytes, reading stops at the
  /// first character outside the alphabet ("=" included), a group cut after
  /// three or two characters gives two or one bytes; an odd last byte is
  /// dropped, a tail shorter than a block stays as it is, and 1 to 8 padding
  /// units are taken off when the last ones all carry their count.
  static QString DecodePassword(const QByteArray& pwdString, const QString& NewSecurityStr);
};

}  // namespace Kvarn::Framework
