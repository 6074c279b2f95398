// A line edit without the focus shows the start of its text while the
// user-interface application object exists.
#include "ARNUiApplication.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace Kvarn;

namespace {

// Typed key by key: ASCII alone.
const QString kLong = QStringLiteral("Renovation energetique du complexe industriel et des entrepots frigorifiques");

class EditStart : public ::testing::Test {
protected:
  void SetUp() override {
    ui = std::make_unique<TKVUiApplication>();
    auto* layout = new QVBoxLayout(&window);
    first = new QLineEdit(&window);
    second = new QLineEdit(&window);
    first->setFixedWidth(120);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  std::unique_ptr<TKVUiApplication> ui;
  QWidget window;
  QLineEdit* first = nullptr;
  QLineEdit* second = nullptr;
};

}  // namespace

TEST_F(EditStart, AFieldSetWhileTheUserIsElsewhereShowsItsStart) {
  second->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return second->hasFocus(); }));
  first->setText(kLong);
  EXPECT_EQ(first->cursorPosition(), 0);
  // The field the user is in keeps the cursor where the text put it.
  second->setText(kLong);
  EXPECT_EQ(second->cursorPosition(), kLong.size());
  // Given the focus by the program, a field is entered where its text ends.
  first->setFocus(Qt::OtherFocusReason);
  EXPECT_EQ(first->cursorPosition(), kLong.size());
}

TEST_F(EditStart, AFieldLeftShowsItsStart) {
  first->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));
  QTest::keyClicks(first, kLong);
  ASSERT_EQ(first->cursorPosition(), kLong.size());
  QTest::keyClick(first, Qt::Key_Tab);
  ASSERT_TRUE(second->hasFocus());
  EXPECT_EQ(first->cursorPosition(), 0);
  // A text that the field shows whole keeps its cursor.
  second->setText(QStringLiteral("Court"));
  second->setCursorPosition(3);
  QTest::keyClick(second, Qt::Key_Backtab);
  ASSERT_TRUE(first->hasFocus());
  EXPECT_EQ(second->cursorPosition(), 3);
}

TEST_F(EditStart, AnotherWindowOrAMenuKeepsTheCursor) {
  first->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return first->hasFocus(); }));
  QTest::keyClicks(first, kLong);
  QWidget other;
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  EXPECT_EQ(first->cursorPosition(), kLong.size());
  // The program sets the text of the field the user works in meanwhile.
  first->setText(kLong + QStringLiteral(" (copie)"));
  EXPECT_EQ(first->cursorPosition(), first->text().size());
}
