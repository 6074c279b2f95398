#pragma once

// Keys and key streams as they travel between the cipher classes.
//
// A tSecretKey lives as long as a reference to it. Its bytes are wiped
// whenever they are given up: when the length is set, when the key is
// trimmed (the dropped tail) and when the key is destroyed. The count is
// atomic; the bytes are not guarded, so one key is used by one thread at a
// time.

#include "stInterfaces.h"
#include "stWipe.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Kvarn::inline SecureStorage {

/// A key of some algorithm.
class iKey : public virtual iInterface {
public:
  /// The object-identifier text of the cipher or use the key belongs to.
  virtual std::string GetAlgorithm() = 0;
  /// The implementing object itself.
  virtual tInterfacedObject* GetInstance() = 0;
};

/// A key of bytes. Positions are 0-based byte offsets into the key. A nil
/// `aKey` argument does nothing.
class iSecretKey : public iKey {
public:
  /// Adds aKey's bytes into this key from `aPos` as one big-endian number,
  /// with `aIncVal` as the first carry; the carry out of `aPos` is dropped.
  virtual void AddTruncKeyAt(iSecretKey* aKey, std::int32_t aPos, std::uint8_t aIncVal) = 0;
  /// The first key byte (nil for an empty key).
  virtual std::uint8_t* GetKey() = 0;
  /// The key's own byte array, not a copy.
  virtual tBytes& GetKeyBytes() = 0;
  virtual std::int32_t GetKeyLen() = 0;
  virtual std::int32_t GetVectorSize() = 0;
  /// The key becomes the `aKeyLen` bytes at `aKey`, which may lie in this
  /// very key; its vector size becomes `aVectorSize`.
  virtual void SetKey(const void* aKey, std::int32_t aKeyLen, std::int32_t aVectorSize) = 0;
  /// The same from `aKey` at `aKeyOffset`; the range must lie in the array.
  virtual void SetKey(std::span<const std::uint8_t> aKey, std::int32_t aKeyOffset, std::int32_t aKeyLen,
                      std::int32_t aVectorSize) = 0;
  /// Copies all of aKey's bytes to `aPos`.
  virtual void SetKeyAt(iSecretKey* aKey, std::int32_t aPos) = 0;
  /// The key becomes the text's bytes or, converted, each byte as the two
  /// bytes 0 and the byte, then two zero bytes.
  virtual void SetKeyStr(std::string_view aKeyStr, bool aConvertToBMPStr) = 0;
  /// Copies the text's bytes to `aPos`.
  virtual void SetKeyStrAt(std::string_view aKeyStr, std::int32_t aPos) = 0;
  /// Wipes the key, sets its vector size to 0 and makes it `aKeyLen` zero
  /// bytes (none for a negative length).
  virtual void SetLength(std::int32_t aKeyLen) = 0;
  /// Copies as many of aKey's bytes to `aPos` as fit before the end; nothing
  /// when `aPos` lies outside the key.
  virtual void SetTruncKeyAt(iSecretKey* aKey, std::int32_t aPos) = 0;
  virtual void SetVectorSize(std::int32_t aVectorSize) = 0;
  /// Shortens the key to `aKeyLen` bytes (at least 0) when it is longer.
  virtual void TrimLength(std::int32_t aKeyLen) = 0;
  /// XORs aKey's bytes into this key from `aPos`.
  virtual void XORKeyAt(iSecretKey* aKey, std::int32_t aPos) = 0;
};

class tSecretKey final : public tInterfacedObject, public iSecretKey {
public:
  /// An empty key of the algorithm `aAlgorithm`.
  static tRef<iSecretKey> Create(std::string_view aAlgorithm);
  /// `aLen` bytes of `aValue`; a negative `aLen` reads up to the zero byte.
  static tRef<iSecretKey> CreateStr(const char* aValue, std::int32_t aLen);
  /// Each character as two bytes, high byte first, then two zero bytes; a
  /// negative `aLen` reads up to the zero character.
  static tRef<iSecretKey> CreateBMPStr(const char16_t* aValue, std::int32_t aLen);
  /// `aCount` bytes of `aValue` from `aOffset`; the range must lie in it.
  static tRef<iSecretKey> CreateBytes(std::span<const std::uint8_t> aValue, std::int32_t aOffset, std::int32_t aCount);
  /// The whole array.
  static tRef<iSecretKey> CreateBytes(std::span<const std::uint8_t> aValue);

  std::string GetAlgorithm() override { return fAlgorithm; }
  tInterfacedObject* GetInstance() override { return this; }

  void AddTruncKeyAt(iSecretKey* aKey, std::int32_t aPos, std::uint8_t aIncVal) override;
  std::uint8_t* GetKey() override { return fKey.data(); }
  tBytes& GetKeyBytes() override { return fKey; }
  std::int32_t GetKeyLen() override { return std::int32_t(fKey.size()); }
  std::int32_t GetVectorSize() override { return fVectorSize; }
  void SetKey(const void* aKey, std::int32_t aKeyLen, std::int32_t aVectorSize) override;
  void SetKey(std::span<const std::uint8_t> aKey, std::int32_t aKeyOffset, std::int32_t aKeyLen,
              std::int32_t aVectorSize) override;
  void SetKeyAt(iSecretKey* aKey, std::int32_t aPos) override;
  void SetKeyStr(std::string_view aKeyStr, bool aConvertToBMPStr) override;
  void SetKeyStrAt(std::string_view aKeyStr, std::int32_t aPos) override;
  void SetLength(std::int32_t aKeyLen) override;
  void SetTruncKeyAt(iSecretKey* aKey, std::int32_t aPos) override;
  void SetVectorSize(std::int32_t aVectorSize) override { fVectorSize = aVectorSize; }
  void TrimLength(std::int32_t aKeyLen) override;
  void XORKeyAt(iSecretKey* aKey, std::int32_t aPos) override;

private:
  explicit tSecretKey(std::string_view aAlgorithm) : fAlgorithm(aAlgorithm) {}
  ~tSecretKey() override = default;
  // Raises `aMessage` unless [aPos, aPos + aCount) lies in the key.
  void CheckRange(std::int32_t aPos, std::int64_t aCount, const char* aMessage) const;

  std::string fAlgorithm;
  tBytes fKey;
  std::int32_t fVectorSize = 0;
};

}  // namespace Kvarn::SecureStorage
