#pragma once

#include <QIODevice>
#include <QString>

#include <memory>

namespace Kvarn::inline Framework {

/// Rich text on the process's clipboard (Kvarn::Platform::Clipboard()), as
/// the bytes of the system's ANSI code page under the MIME type "text/rtf"
/// (the desktop's name for the "Rich Text Format" clipboard format). Without
/// a clipboard every operation does nothing and reads give nothing.
/// User-interface thread only.
class TVESKClipboardRTF {
public:
  TVESKClipboardRTF() = delete;

  static const char* const kMimeType;

  /// Puts `strRTF` on the clipboard, which then holds that format only.
  static void SetRTFToClipboard(const QString& strRTF);
  /// Puts the whole stream, from its start, on the clipboard, which then
  /// holds that format only, and frees the stream; without a clipboard the
  /// stream is left to the caller. A stream of 4 GiB or more throws.
  static void CopyRTFStreamToClipboard(std::unique_ptr<QIODevice>& ss);
  /// The clipboard's rich text decoded from the ANSI code page; empty when
  /// it holds none.
  static QString GetRTFFromClipboard();
  static bool IsClipboardAsRTF();
};

}  // namespace Kvarn::Framework
