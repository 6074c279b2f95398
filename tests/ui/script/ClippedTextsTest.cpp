#include "ARNClippedTexts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Kvarn::Ui::DescribeClippedTexts;

const QString kText = QStringLiteral("Centre de services techniques et administratifs");

// A control of the window, made with its text, and the room it is given.
struct TCase {
  const char* kind;
  std::function<QWidget*(QWidget*)> make;
};

QWidget* WrappedLabel(QWidget* parent) {
  auto* label = new QLabel(kText, parent);
  label->setWordWrap(true);
  return label;
}

QWidget* Table(QWidget* parent) {
  auto* table = new QTableWidget(1, 1, parent);
  table->setHorizontalHeaderItem(0, new QTableWidgetItem(kText));
  table->setItem(0, 0, new QTableWidgetItem(kText));
  table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return table;
}

// A field the window does not give the focus to as it opens, its cursor at
// the end of its text.
QWidget* Edit(QWidget* parent) {
  auto* edit = new QLineEdit(kText, parent);
  edit->setFocusPolicy(Qt::ClickFocus);
  return edit;
}

const TCase kCases[] = {
    {"label", [](QWidget* p) -> QWidget* { return new QLabel(kText, p); }},
    {"label", WrappedLabel},
    {"button", [](QWidget* p) -> QWidget* { return new QPushButton(kText, p); }},
    {"check", [](QWidget* p) -> QWidget* { return new QCheckBox(kText, p); }},
    {"radio", [](QWidget* p) -> QWidget* { return new QRadioButton(kText, p); }},
    {"combo",
     [](QWidget* p) -> QWidget* {
       auto* combo = new QComboBox(p);
       combo->addItem(kText);
       return combo;
     }},
    {"group", [](QWidget* p) -> QWidget* { return new QGroupBox(kText, p); }},
    {"header", Table},
    {"cell", Table},
    {"edit", Edit},
};

QJsonArray Entries(const QWidget& window, const char* kind) {
  QJsonArray entries;
  for (const QJsonValue& v : DescribeClippedTexts(window))
    if (v.toObject().value("kind").toString() == QLatin1String(kind)) entries.append(v);
  return entries;
}

// The entries of `kind` of a window holding the control at `width` pixels
// (its table's column too), one line high.
QJsonArray EntriesAt(const TCase& c, int width, const std::function<void(QWidget*)>& then = {}) {
  QWidget window;
  window.resize(800, 300);
  QWidget* control = c.make(&window);
  if (then) then(control);
  control->setObjectName(QStringLiteral("cible"));
  const int height = QFontMetrics(control->font()).height() + 12;
  if (auto* table = qobject_cast<QTableWidget*>(control)) {
    table->setColumnWidth(0, width);
    table->resize(width + 2 * table->frameWidth() + table->verticalHeader()->sizeHint().width(), 120);
  } else {
    control->setGeometry(0, 0, width, height);
  }
  window.show();
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
  // The layouts that the showing asked for.
  QCoreApplication::processEvents();
  return Entries(window, c.kind);
}

// Each kind of control whose text needs more than its room is told, with
// the text whole and the measures that show the cut; given the room, none.
TEST(ClippedTexts, ATextCutByItsRoomIsToldAndAWholeOneIsNot) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.kind);
    const QJsonArray cut = EntriesAt(c, 60);
    ASSERT_EQ(cut.size(), 1) << QJsonDocument(cut).toJson().toStdString();
    const QJsonObject entry = cut[0].toObject();
    EXPECT_EQ(entry.value("text").toString(), kText);
    EXPECT_GT(entry.value("needed").toInt(), entry.value("room").toInt());
    EXPECT_TRUE(entry.value("widget").toString().startsWith(QStringLiteral("cible")));
    const QJsonArray whole = EntriesAt(c, 700);
    EXPECT_TRUE(whole.isEmpty()) << QJsonDocument(whole).toJson().toStdString();
  }
}

// A field that shows the start of its text hides only its end, which the
// user finds by going there: it is not cut.
TEST(ClippedTexts, AFieldShowingTheStartOfItsTextIsNotTold) {
  const QJsonArray entries = EntriesAt(kCases[std::size(kCases) - 1], 60, [](QWidget* control) {
    static_cast<QLineEdit*>(control)->setCursorPosition(0);
  });
  EXPECT_TRUE(entries.isEmpty()) << QJsonDocument(entries).toJson().toStdString();
}

// A style sheet gives the checked state a bold font: the caption that fits
// its button plain is cut once the button is checked.
TEST(ClippedTexts, AStateDrawnInAWiderFontIsMeasuredInIt) {
  QWidget window;
  window.resize(800, 300);
  auto* button = new QPushButton(kText, &window);
  button->setObjectName(QStringLiteral("cible"));
  button->setCheckable(true);
  button->setStyleSheet(QStringLiteral("QPushButton { padding: 4px; } QPushButton:checked { font-weight: bold; }"));
  button->resize(button->sizeHint());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_TRUE(Entries(window, "button").isEmpty());
  button->setChecked(true);
  const QJsonArray cut = Entries(window, "button");
  ASSERT_EQ(cut.size(), 1) << QJsonDocument(cut).toJson().toStdString();
  EXPECT_EQ(cut[0].toObject().value("text").toString(), kText);
}

// A button that the window's edge cuts is told; one that its scroll area
// hides is reached by scrolling, and is not.
TEST(ClippedTexts, AButtonOutsideItsWindowIsToldAndOneInAScrollAreaIsNot) {
  QWidget window;
  window.resize(400, 200);
  auto* below = new QPushButton(QStringLiteral("Fermer"), &window);
  below->setObjectName(QStringLiteral("cible"));
  below->setGeometry(10, 230, 100, 30);
  auto* area = new QScrollArea(&window);
  area->setGeometry(0, 0, 400, 150);
  auto* content = new QWidget;
  content->resize(380, 600);
  (new QPushButton(QStringLiteral("Suivant"), content))->setGeometry(10, 500, 100, 30);
  area->setWidget(content);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QJsonArray cut = Entries(window, "outside");
  ASSERT_EQ(cut.size(), 1) << QJsonDocument(cut).toJson().toStdString();
  EXPECT_TRUE(cut[0].toObject().value("widget").toString().startsWith(QStringLiteral("cible")));
  EXPECT_EQ(cut[0].toObject().value("room").toInt(), 0);
  below->move(10, 160);
  EXPECT_TRUE(Entries(window, "outside").isEmpty());
}

// A window taller than its screen's free area is told with its height and
// what the area holds of it.
TEST(ClippedTexts, AWindowLargerThanItsScreenIsTold) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("Rapport"));
  const QRect area = window.screen()->availableGeometry();
  window.setGeometry(area.x() + 10, area.y() + 10, 400, area.height() + 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const QJsonArray cut = Entries(window, "window");
  ASSERT_EQ(cut.size(), 1) << QJsonDocument(cut).toJson().toStdString();
  EXPECT_EQ(cut[0].toObject().value("text").toString(), QStringLiteral("Rapport"));
  EXPECT_GT(cut[0].toObject().value("needed").toInt(), cut[0].toObject().value("room").toInt());
  window.resize(400, area.height() / 2);
  EXPECT_TRUE(Entries(window, "window").isEmpty());
}

}  // namespace
