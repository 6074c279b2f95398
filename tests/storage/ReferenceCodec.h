#pragma once

// An independent codec of the encrypted page format, written from the format
// alone with OpenSSL's single-block AES and MD5, sharing no code with the
// storage library: it decodes files the library wrote and encodes files the
// library must read.

#include <QByteArray>
#include <QString>

namespace Kvarn::Testing::ReferenceCodec {

/// The fixed derivation key that the configuration gives for `keyLength`.
QByteArray ConfiguredFixedKey(int keyLength);

/// Decrypts every page of `encrypted` (a whole file) with `password`; false
/// when a tag or the magic check fails. The result is a plain SQLite file.
bool Decode(const QByteArray& encrypted, const QByteArray& password, QByteArray& plain);

/// Encrypts a plain SQLite file whose pages reserve the bytes the password's
/// scheme needs; the salt and the IVs are random.
bool Encode(const QByteArray& plain, const QByteArray& password, QByteArray& encrypted);

}  // namespace Kvarn::Testing::ReferenceCodec
