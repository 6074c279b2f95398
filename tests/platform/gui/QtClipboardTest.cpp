/*
 * Placing one format on the clipboard must drop the formats already there, which the first test
 * checks through the board and again on Qt's own mime data. The second test runs a separate
 * process, because this one already has a GUI application.
 */
#include "KVQtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include <gtest/gtest.h>

using Kvarn::Platform::TKVQtClipboard;

// The clipboard of this program's GUI application (offscreen).
TEST(QtClipboard, PlacedDataReplacesEveryFormat) {
  QGuiApplication::clipboard()->setText(QStringLiteral("texte ordinaire"));
  TKVQtClipboard board;
  ASSERT_TRUE(board.IsAvailable());
  EXPECT_TRUE(board.HasFormat(QStringLiteral("text/plain")));
  EXPECT_FALSE(board.HasFormat(QStringLiteral("text/rtf")));
  EXPECT_TRUE(board.Data(QStringLiteral("text/rtf")).isEmpty());

  // The \xE9 bytes are not valid UTF-8 in this sequence, so an equal read-back shows that the data
  // passed as raw bytes.
  board.SetData(QStringLiteral("text/rtf"), "{\\rtf1 \xE9t\xE9}");
  EXPECT_EQ(board.Data(QStringLiteral("text/rtf")), QByteArray("{\\rtf1 \xE9t\xE9}"));
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/rtf")});
}

// Outside a GUI application there is no clipboard: a program of its own.
TEST(QtClipboardWithoutGuiApplication, IsUnavailable) {
  QProcess probe;
  probe.start(QStringLiteral(KVARN_CLIPBOARD_PROBE_PATH), {});
  ASSERT_TRUE(probe.waitForFinished(30000));
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  EXPECT_EQ(probe.readAllStandardOutput(), QByteArray("available: no\nrich text: no\nread: \"\"\n"));
}
