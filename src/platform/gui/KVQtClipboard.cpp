/*
 * Each call looks up the application's clipboard afresh through Board(), so the object holds no
 * state and follows the application's start and end.
 */
#include "KVQtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace Kvarn::inline Platform {
namespace {

// The clipboard exists only inside a GUI application.
QClipboard* Board() {
  // The cast gives null both without an application and with a console-only one, so the clipboard
  // is not asked for in either case.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

bool TKVQtClipboard::IsAvailable() const { return Board() != nullptr; }

void TKVQtClipboard::SetData(const QString& mimeType, const QByteArray& bytes) {
  QClipboard* board = Board();
  if (!board) return;
  auto* data = new QMimeData;
  data->setData(mimeType, bytes);
  board->setMimeData(data);  // replaces every other format; the clipboard owns the data
}

bool TKVQtClipboard::HasFormat(const QString& mimeType) const {
  const QClipboard* board = Board();
  const QMimeData* data = board ? board->mimeData() : nullptr;
  return data && data->hasFormat(mimeType);
}

QByteArray TKVQtClipboard::Data(const QString& mimeType) const {
  const QClipboard* board = Board();
  const QMimeData* data = board ? board->mimeData() : nullptr;
  // An empty result stands for no clipboard, a missing format or empty data; HasFormat tells them
  // apart.
  return data && data->hasFormat(mimeType) ? data->data(mimeType) : QByteArray();
}

}  // namespace Kvarn::Platform
