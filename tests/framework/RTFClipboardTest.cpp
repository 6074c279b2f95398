#include "VeskRTFClipboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

using namespace Morvex;

namespace {

// The clipboard lives inside a GUI application (offscreen in the tests).
class RTFClipboard : public ::testing::Test {
protected:
  void SetUp() override { m_app = std::make_unique<QGuiApplication>(m_argc, m_argv); }
  void TearDown() override { m_app.reset(); }

  static QClipboard& Clipboard() { return *QGuiApplication::clipboard(); }

private:
  int m_argc = 1;
  char m_name[16] = "framework_tests";
  char* m_argv[2] = {m_name, nullptr};
  std::unique_ptr<QGuiApplication> m_app;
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
  EXPECT_EQ(bytes.size(), kRtf.size());
  EXPECT_TRUE(bytes.contains("\xC9" "conomie de 12 \x80 \xAB ok \xBB"));  // Windows-1252
}

TEST_F(RTFClipboard, AStreamIsPlacedWholeAndFreed) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData("{\\rtf1 mod\xE8le}");
  ASSERT_TRUE(buffer->open(QIODevice::ReadOnly));
  buffer->seek(5);  // placed from its start whatever its position
  std::unique_ptr<QIODevice> stream = std::move(buffer);
  TVESKClipboardRTF::CopyRTFStreamToClipboard(stream);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(TVESKClipboardRTF::GetRTFFromClipboard(), QStringLiteral("{\\rtf1 modèle}"));

  // An empty text places empty rich text.
  TVESKClipboardRTF::SetRTFToClipboard({});
  EXPECT_TRUE(TVESKClipboardRTF::IsClipboardAsRTF());
  EXPECT_TRUE(TVESKClipboardRTF::GetRTFFromClipboard().isEmpty());
}

TEST(RTFClipboardWithoutApplication, DoesNothingAndLeavesTheStreamToTheCaller) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  TVESKClipboardRTF::SetRTFToClipboard(kRtf);
  EXPECT_FALSE(TVESKClipboardRTF::IsClipboardAsRTF());
  EXPECT_TRUE(TVESKClipboardRTF::GetRTFFromClipboard().isEmpty());
  std::unique_ptr<QIODevice> stream = std::make_unique<QBuffer>();
  TVESKClipboardRTF::CopyRTFStreamToClipboard(stream);
  EXPECT_NE(stream, nullptr);
}
