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
#include <QPushButton>
#include <QRadioButton>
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
};

// The entries of `kind` of a window holding the control at `width` pixels
// (its table's column too), one line high.
QJsonArray EntriesAt(const TCase& c, int width) {
  QWidget window;
  window.resize(800, 300);
  QWidget* control = c.make(&window);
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
  QJsonArray entries;
  for (const QJsonValue& v : DescribeClippedTexts(window))
    if (v.toObject().value("kind").toString() == QLatin1String(c.kind)) entries.append(v);
  return entries;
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

}  // namespace
