#pragma once

#include "VeskNetwork.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace Kvarn::inline Web {

/// The most that one web answer may hold, as received and once inflated: the
/// cap of every web request. A larger one is refused like a broken answer,
/// so a small hostile body cannot fill the memory.
inline constexpr qsizetype kMaxInflatedAnswer = Kvarn::Framework::kMaxWebAnswer;

/// The content of a gzip stream (one member or several in a row), through
/// zlib. None when the stream is damaged, truncated, followed by something
/// that is not gzip, or when its content would exceed `limit` bytes.
std::optional<QByteArray> DecompresserGZip(QByteArrayView compressed, qsizetype limit = kMaxInflatedAnswer);

}  // namespace Kvarn::Web
