/*
 * Checks how rich text travels between Unicode strings and the clipboard, where it lies as
 * Windows-1252 bytes under "text/rtf". The fixture swaps the process's clipboard for one in
 * memory, so a test can place bytes and read them through the static RTF functions, or go the
 * other way and inspect the bytes. The last test works with no clipboard installed and therefore
 * restores the previous one itself.
 */
#include "KVClipboard.h"
#include "VeskRTFClipboard.h"

#include <QBuffer>

#include <gtest/gtest.h>

using Kvarn::Platform::SetClipboard;
using Kvarn::Platform::TKVMemoryClipboard;
using Kvarn::Framework::TVESKClipboardRTF;

namespace {

// The process's clipboard replaced by one in memory for each test.
class RTFClipboard : public ::testing::Test {
protected:
  void SetUp() override { m_previous = SetClipboard(board); }
  void TearDown() override { SetClipboard(m_previous); }

  std::shared_ptr<TKVMemoryClipboard> board = std::make_shared<TKVMemoryClipboard>();

private:
  std::shared_ptr<Kvarn::Platform::IKVClipboard> m_previous;
};

// Every character here exists in Windows-1252, and the euro sign is one that Latin-1 lacks, so an
// encoder for Latin-1 would not pass.
const QString kRtf = QStringLiteral("{\\rtf1\\ansi Économie de 12 € « ok »}");

}  // namespace

TEST_F(RTFClipboard, TextGoesAsAnsiRichTextAlone) {
  board->SetData(QStringLiteral("text/plain"), "texte ordinaire");
  EXPECT_FALSE(TVESKClipboardRTF::IsClipboardAsRTF());
  EXPECT_TRUE(TVESKClipboardRTF::GetRTFFromClipboard().isEmpty());

  TVESKClipboardRTF::SetRTFToClipboard(kRtf);
  EXPECT_TRUE(TVESKClipboardRTF::IsClipboardAsRTF());
  EXPECT_EQ(TVESKClipboardRTF::GetRTFFromClipboard(), kRtf);
  EXPECT_EQ(board->Formats(), QStringList{QStringLiteral("text/rtf")});  // the plain text is gone
  const QByteArray bytes = board->Data(QStringLiteral("text/rtf"));
  // One byte for each character: in UTF-8 the accented letter, the euro sign and the quotation
  // marks would make the data longer than the string.
  EXPECT_EQ(bytes.size(), kRtf.size());
  // The literal is split after \xC9 because a hexadecimal escape takes in every hex digit that
  // follows, and the "c" of "conomie" is one.
  EXPECT_TRUE(bytes.contains("\xC9" "conomie de 12 \x80 \xAB ok \xBB"));  // Windows-1252
}

TEST_F(RTFClipboard, RichTextBesideOtherFormatsIsRead) {
  board->SetData(QStringLiteral("text/plain"), "texte");
  // AddData keeps the plain text already there, where SetData would have replaced it.
  board->AddData(QStringLiteral("text/rtf"), "{\\rtf1 \xE9t\xE9}");
  EXPECT_TRUE(TVESKClipboardRTF::IsClipboardAsRTF());
  EXPECT_EQ(TVESKClipboardRTF::GetRTFFromClipboard(), QStringLiteral("{\\rtf1 été}"));
}

TEST_F(RTFClipboard, AStreamIsPlacedWholeAndFreed) {
  auto buffer = std::make_unique<QBuffer>();
  buffer->setData("{\\rtf1 mod\xE8le}");
  ASSERT_TRUE(buffer->open(QIODevice::ReadOnly));
  buffer->seek(5);  // placed from its start whatever its position
  // The function takes a reference to a pointer of the base type, so the buffer has to be moved
  // into one first; that reference is how it can set the caller's pointer to null.
  std::unique_ptr<QIODevice> stream = std::move(buffer);
  TVESKClipboardRTF::CopyRTFStreamToClipboard(stream);
  EXPECT_EQ(stream, nullptr);
  EXPECT_EQ(TVESKClipboardRTF::GetRTFFromClipboard(), QStringLiteral("{\\rtf1 modèle}"));

  // An empty text places empty rich text.
  TVESKClipboardRTF::SetRTFToClipboard({});
  // The format is present although its text is empty, so an empty result from GetRTFFromClipboard
  // does not by itself mean that there is no rich text.
  EXPECT_TRUE(TVESKClipboardRTF::IsClipboardAsRTF());
  EXPECT_TRUE(TVESKClipboardRTF::GetRTFFromClipboard().isEmpty());
}

TEST(RTFClipboardWithoutClipboard, DoesNothingAndLeavesTheStreamToTheCaller) {
  const auto previous = SetClipboard(nullptr);
  TVESKClipboardRTF::SetRTFToClipboard(kRtf);
  EXPECT_FALSE(TVESKClipboardRTF::IsClipboardAsRTF());
  EXPECT_TRUE(TVESKClipboardRTF::GetRTFFromClipboard().isEmpty());
  std::unique_ptr<QIODevice> stream = std::make_unique<QBuffer>();
  TVESKClipboardRTF::CopyRTFStreamToClipboard(stream);
  // With nowhere to place the data, ownership stays with the caller, unlike the successful copy
  // above, which empties the pointer.
  EXPECT_NE(stream, nullptr);
  SetClipboard(previous);
}
