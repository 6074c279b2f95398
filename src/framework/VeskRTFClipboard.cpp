/*
 * Puts rich text on the system clipboard under a single MIME type and reads it back. Strings pass
 * through the Ansi conversion in both directions, while the bytes of a stream are placed as they
 * are. Without a GUI application the writers do nothing and the readers report no content.
 */
#include "VeskRTFClipboard.h"

#include "AnsiCodec.h"
#include "VeskException.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <limits>

namespace Morvex {
namespace {

// The clipboard exists only inside a GUI application.
QClipboard* Clipboard() {
  // The cast gives null both before an application exists and for a console one, so each caller
  // tests the result.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

void Place(QClipboard& clipboard, const QByteArray& bytes) {
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(TVESKClipboardRTF::kMimeType), bytes);
  clipboard.setMimeData(data);  // replaces every other format; the clipboard owns the data
}

}  // namespace

const char* const TVESKClipboardRTF::kMimeType = "text/rtf";

void TVESKClipboardRTF::SetRTFToClipboard(const QString& strRTF) {
  if (QClipboard* clipboard = Clipboard()) Place(*clipboard, Ansi::FromUnicode(strRTF));
}

// The stream is released only after its bytes are placed. When there is no clipboard or an
// exception is thrown, the caller still owns it.
void TVESKClipboardRTF::CopyRTFStreamToClipboard(std::unique_ptr<QIODevice>& ss) {
  QClipboard* clipboard = Clipboard();
  if (!clipboard || !ss) return;
  // The size has to fit in 32 bits: 4294967295 bytes pass, one more throws.
  if (ss->size() > std::numeric_limits<std::uint32_t>::max()) {
    throw EVeskException(QStringLiteral("Range check error"));
  }
  if (!ss->isOpen() && !ss->open(QIODevice::ReadOnly)) {
    throw EVeskException(QStringLiteral("Le flux du texte enrichi est illisible"));
  }
  // A stream that has just been written stands at its end, where readAll() would return nothing.
  ss->seek(0);
  const QByteArray bytes = ss->readAll();
  ss->seek(0);
  Place(*clipboard, bytes);
  ss.reset();
}

QString TVESKClipboardRTF::GetRTFFromClipboard() {
  QClipboard* clipboard = Clipboard();
  if (!clipboard) return {};
  const QMimeData* data = clipboard->mimeData();
  if (!data || !data->hasFormat(QString::fromLatin1(kMimeType))) return {};
  return Ansi::ToUnicode(data->data(QString::fromLatin1(kMimeType)));
}

bool TVESKClipboardRTF::IsClipboardAsRTF() {
  QClipboard* clipboard = Clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasFormat(QString::fromLatin1(kMimeType));
}

}  // namespace Morvex
