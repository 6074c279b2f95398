/*
 * Drives the rich text functions over the clipboard of the running application and checks both the
 * text that comes back and the raw bytes under text/rtf. The clipboard is shared, so the tests
 * that use it place their own contents before reading. The last test starts a separate program,
 * because this process already has a GUI application.
 */
#include "VeskRTFClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>

#include <gtest/gtest.h>

using namespace Morvex;

namespace {

// The clipboard of this program's GUI application (offscreen).
class RTFClipboard : public ::testing::Test {
protected:
  static QClipboard& Clipboard() { return *QGuiApplication::clipboard(); }
};

const QString kRtf = QStringLiteral("{\\rtf1\\ansi Économie de 12 € « ok »}");

}  // namespace

TEST_F(RTFClipboard, TextGoesAsAnsiRichTextAlone) {
  Clipboard().setText(QStringLiteral("texte ordinaire"));
  EXPECT_FALSE(TVESKClipboardRTF::IsClipboardAsRTF());
  EXPECT_TRUE(TVESKClipboardRTF::GetRTFFromClipboard().isEmpty());

  TVESKClipboardRTF::SetRTFToClipboard(kRtf);
  EXPECT_TRUE(TVESKClipboardRTF::IsClipboardAsRTF());
  EXPECT_EQ(TVESKClipboardRTF::GetRTFFromClipboard(), kRtf);
  const QMimeData* data = Clipboard().mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->formats(), QStringList{QStringLiteral("text/rtf")});  // the plain text is gone
  const QByteArray bytes = data->data(QStringLiteral("text/rtf"));
  // Equal sizes mean one byte a character; in UTF-8 the accent, the euro sign and the quotes would
  // take more.
  EXPECT_EQ(bytes.size(), kRtf.size());
  // \xC9 stands in a literal of its own, since the c after it would be read as another hex digit.
  EXPECT_TRUE(bytes.contains("\xC9" "conomie de 12 \x80 \xAB ok \xBB"));  // Windows-1252
}

TEST_F(RTFClipboard, AStreamIsPlacedWholeAndFreed) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData("{\\rtf1 mod\xE8le}");
  ASSERT_TRUE(buffer->open(QIODevice::ReadOnly));
  buffer->seek(5);  // placed from its start whatever its position
  std::unique_ptr<QIODevice> stream = std::move(buffer);
  TVESKClipboardRTF::CopyRTFStreamToClipboard(stream);
  // The call takes the pointer by reference and leaves it null.
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(TVESKClipboardRTF::GetRTFFromClipboard(), QStringLiteral("{\\rtf1 modèle}"));

  // An empty text places empty rich text.
  TVESKClipboardRTF::SetRTFToClipboard({});
  // Empty rich text still counts as rich text: the format is there, with nothing to read.
  EXPECT_TRUE(TVESKClipboardRTF::IsClipboardAsRTF());
  EXPECT_TRUE(TVESKClipboardRTF::GetRTFFromClipboard().isEmpty());
}

// Outside a GUI application there is no clipboard: a program of its own.
TEST(RTFClipboardWithoutGuiApplication, DoesNothingAndLeavesTheStreamToTheCaller) {
  QProcess probe;
  probe.start(QStringLiteral(KVARN_CLIPBOARD_PROBE_PATH), {});
  ASSERT_TRUE(probe.waitForFinished(30000));
  EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
  EXPECT_EQ(probe.readAllStandardOutput(), QByteArray("rich text: no\nread: \"\"\nstream: kept\n"));
}
