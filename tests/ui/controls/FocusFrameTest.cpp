// The grids show where the keyboard is under each skin: the current cell
// (or row) of a grid that has the focus is framed, in a colour a person
// tells at a glance from the same place once the focus has left. With
// KVARN_UI_SNAPSHOT_DIR set, the pictures of each grid under each skin,
// focused and not, are saved there.
#include "ARNSkins.h"
#include "ContrastSupport.h"
#include "KVEmptyTextGrid.h"
#include "KVGridView.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace Kvarn;
using Kvarn::Testing::Contrast;

namespace {

struct TGrid {
  const char* name;
  // Makes the grid in `form` with a current row 1 and returns it, with
  // the rectangle of its current cell (or row) in its viewport.
  std::function<QAbstractItemView*(QWidget& form)> make;
  std::function<QRect(QAbstractItemView&)> current;
};

QAbstractItemView* MakeTable(QWidget& form) {
  auto* model = new QStandardItemModel(3, 3, &form);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) model->setItem(r, c, new QStandardItem(QStringLiteral("Cellule %1.%2").arg(r).arg(c)));
  auto* grid = new TKVGridView(&form);
  grid->setModel(model);
  grid->setCurrentIndex(model->index(1, 1));
  return grid;
}

QAbstractItemView* MakeRows(QWidget& form) {
  auto* grid = new TKVEmptyTextGrid(QStringLiteral("Aucun groupe"), &form);
  grid->setHeaderLabels({QString(), QStringLiteral("Marché"), QStringLiteral("Nature")});
  for (int r = 0; r < 3; ++r) {
    auto* row = new QTreeWidgetItem(grid, {QString(), QStringLiteral("Commercial"), QStringLiteral("Bâtiment existant")});
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    row->setCheckState(0, Qt::Unchecked);
  }
  grid->setCurrentItem(grid->topLevelItem(1));
  return grid;
}

}  // namespace

TEST(FocusFrame, TheFocusedGridFramesItsCurrentCellUnderEachSkin) {
  const TGrid grids[] = {
      {"cellules", MakeTable, [](QAbstractItemView& v) { return v.visualRect(v.currentIndex()); }},
      {"lignes", MakeRows,
       [](QAbstractItemView& v) {
         const QRect cell = v.visualRect(v.currentIndex());
         return QRect(0, cell.top(), v.viewport()->width(), cell.height());
       }},
  };
  const QString pictures = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
  for (const QString& skin : {QStringLiteral("VA2018Deda"), QStringLiteral("KVOffice2010Blue")}) {
    for (const TGrid& g : grids) {
      SCOPED_TRACE(skin.toStdString() + " " + g.name);
      QWidget form;
      auto* layout = new QVBoxLayout(&form);
      auto* edit = new QLineEdit(&form);
      layout->addWidget(edit);
      QAbstractItemView* grid = g.make(form);
      layout->addWidget(grid);
      ASSERT_TRUE(TKVSkinController::ApplyTo(&form, skin));
      form.resize(420, 200);
      form.show();
      form.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
      const QRect current = g.current(*grid);
      ASSERT_TRUE(current.isValid());
      // On the frame's line: inside the cell's left edge, half way down.
      const QPoint onFrame(current.left() + 1, current.center().y());

      edit->setFocus();
      QTRY_VERIFY(edit->hasFocus());
      const QImage away = grid->viewport()->grab().toImage();
      grid->setFocus(Qt::OtherFocusReason);
      QTRY_VERIFY(grid->hasFocus());
      const QImage focused = grid->viewport()->grab().toImage();
      if (!pictures.isEmpty()) {
        const QString base = QStringLiteral("focus-%1-%2").arg(QString::fromLatin1(g.name), skin);
        away.save(QDir(pictures).filePath(base + QStringLiteral("-sans.png")));
        focused.save(QDir(pictures).filePath(base + QStringLiteral("-focus.png")));
      }
      EXPECT_GE(Contrast(focused.pixelColor(onFrame), away.pixelColor(onFrame)), 3.0)
          << focused.pixelColor(onFrame).name().toStdString() << " over " << away.pixelColor(onFrame).name().toStdString();
      // The frame goes round the whole cell: its top edge too.
      const QPoint onTop(current.center().x(), current.top());
      EXPECT_GE(Contrast(focused.pixelColor(onTop), away.pixelColor(onTop)), 3.0);
    }
  }
}
