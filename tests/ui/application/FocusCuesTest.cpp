// The focus a person always sees: a dialog that opens with the focus
// nowhere gives it to its first input, else its default button; one that
// chose its own keeps it; the window draws the focus frames at once; a
// scroll area brings the widget that takes the focus into its view.
#include "ARNFocusCues.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Kvarn;

namespace {

QPushButton* Button(const char* name, QWidget* parent) {
  auto* b = new QPushButton(QString::fromLatin1(name), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoDefault(false);
  return b;
}

}  // namespace

TEST(FocusCues, ADialogOpensOnItsFirstInputElseItsDefaultButton) {
  const TKVFocusCues cues;
  const struct {
    const char* name;
    // Fills the dialog; returns the name of the widget that should have
    // the focus once it shows.
    std::function<const char*(QDialog&)> make;
  } cases[] = {
      {"a button before the fields",
       [](QDialog& d) {
         d.layout()->addWidget(Button("aide", &d));
         auto* hidden = new QLineEdit(&d);
         hidden->hide();
         d.layout()->addWidget(hidden);
         auto* off = new QLineEdit(&d);
         off->setEnabled(false);
         d.layout()->addWidget(off);
         auto* name = new QLineEdit(&d);
         name->setObjectName(QStringLiteral("nom"));
         d.layout()->addWidget(name);
         return "nom";
       }},
      {"a box is an input",
       [](QDialog& d) {
         d.layout()->addWidget(Button("fermer", &d));
         auto* box = new QCheckBox(QStringLiteral("J’ai pris connaissance"), &d);
         box->setObjectName(QStringLiteral("lu"));
         d.layout()->addWidget(box);
         return "lu";
       }},
      {"buttons alone: the default one",
       [](QDialog& d) {
         d.layout()->addWidget(Button("annuler", &d));
         QPushButton* ok = Button("ok", &d);
         ok->setDefault(true);
         d.layout()->addWidget(ok);
         return "ok";
       }},
      {"buttons without a default: the first",
       [](QDialog& d) {
         d.layout()->addWidget(Button("enregistrer", &d));
         d.layout()->addWidget(Button("annuler", &d));
         return "enregistrer";
       }},
      {"a focus of its own choosing stays",
       [](QDialog& d) {
         d.layout()->addWidget(new QLineEdit(&d));
         QPushButton* send = Button("envoyer", &d);
         d.layout()->addWidget(send);
         send->setFocus();
         return "envoyer";
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDialog dialog;
    new QVBoxLayout(&dialog);
    const QString expected = QString::fromLatin1(c.make(dialog));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_NE(dialog.focusWidget(), nullptr);
    EXPECT_EQ(dialog.focusWidget()->objectName(), expected);
    // The styles draw the focus frame without waiting for a first Tab.
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_KeyboardFocusChange));
  }
}

TEST(FocusCues, AScrollAreaBringsTheFocusIntoView) {
  const TKVFocusCues cues;
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* area = new QScrollArea(&window);
  area->setWidgetResizable(true);
  layout->addWidget(area);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  QLineEdit* last = nullptr;
  for (int i = 0; i < 40; ++i) column->addWidget(last = new QLineEdit(content));
  area->setWidget(content);
  window.resize(300, 200);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_FALSE(QRegion(last->rect()).subtracted(last->visibleRegion()).isEmpty());
  // Given by a command (neither Tab nor a click).
  last->setFocus(Qt::OtherFocusReason);
  QTRY_VERIFY(QRegion(last->rect()).subtracted(last->visibleRegion()).isEmpty());
}
