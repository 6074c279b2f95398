/*
 * Moves rich text between the program and the clipboard as ANSI bytes under one MIME type. Text is
 * encoded or decoded on the way, whereas a stream's bytes go through unchanged, so they must
 * already be in that form.
 */
#include "VeskRTFClipboard.h"

#include "AnsiCodec.h"
#include "KVClipboard.h"
#include "VeskException.h"

#include <limits>

namespace Kvarn::inline Framework {
namespace {

QString Format() { return QString::fromLatin1(TVESKClipboardRTF::kMimeType); }

}  // namespace

const char* const TVESKClipboardRTF::kMimeType = "text/rtf";

void TVESKClipboardRTF::SetRTFToClipboard(const QString& strRTF) {
  Kvarn::Platform::IKVClipboard& clipboard = Kvarn::Platform::Clipboard();
  if (clipboard.IsAvailable()) clipboard.SetData(Format(), Ansi::FromUnicode(strRTF));
}

void TVESKClipboardRTF::CopyRTFStreamToClipboard(std::unique_ptr<QIODevice>& ss) {
  Kvarn::Platform::IKVClipboard& clipboard = Kvarn::Platform::Clipboard();
  if (!clipboard.IsAvailable() || !ss) return;
  // A size of 4294967295 bytes still passes; the check comes before anything is read, so a refused
  // stream stays with the caller.
  if (ss->size() > std::numeric_limits<std::uint32_t>::max()) {
    throw EVeskException(QStringLiteral("Range check error"));
  }
  if (!ss->isOpen() && !ss->open(QIODevice::ReadOnly)) {
    throw EVeskException(QStringLiteral("Le flux du texte enrichi est illisible"));
  }
  // The stream may arrive positioned at its end, just after being written, and readAll starts from
  // the current position.
  ss->seek(0);
  const QByteArray bytes = ss->readAll();
  ss->seek(0);
  clipboard.SetData(Format(), bytes);
  ss.reset();
}

QString TVESKClipboardRTF::GetRTFFromClipboard() {
  const Kvarn::Platform::IKVClipboard& clipboard = Kvarn::Platform::Clipboard();
  if (!clipboard.IsAvailable() || !clipboard.HasFormat(Format())) return {};
  return Ansi::ToUnicode(clipboard.Data(Format()));
}

bool TVESKClipboardRTF::IsClipboardAsRTF() {
  const Kvarn::Platform::IKVClipboard& clipboard = Kvarn::Platform::Clipboard();
  return clipboard.IsAvailable() && clipboard.HasFormat(Format());
}

}  // namespace Kvarn::Framework
