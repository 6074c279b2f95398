// The pieces of the windows' frame: skins, pictures, the backstage view,
// the coalesced idle pass, the guard of handlers and the command-line
// project name.
#include "ARNGuard.h"
#include "ARNIdle.h"
#include "ARNMain.h"
#include "ARNPicture.h"
#include "ARNRibbon.h"
#include "ARNSkins.h"
#include "ARNUiApplication.h"
#include "KVComboBox.h"
#include "KVGridView.h"
#include "VeskException.h"
#include "stExceptions.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QAbstractItemView>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

using namespace Kvarn;

TEST(Skins, ThreeSkinsRegisteredAtStartUp) {
  EXPECT_EQ(TKVSkinPainters::Names(),
            (QStringList{QStringLiteral("VA2018Deda"), QStringLiteral("VA2018DedaSpecialButton"),
                         QStringLiteral("KVOffice2010Blue")}));
  const TKVUiApplication ui;  // registers the skin data
  for (const QString& name : TKVSkinPainters::Names()) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(TKVSkinPainters::Find(name)->StyleSheet().isEmpty());
  }
  EXPECT_EQ(TKVSkinPainters::Find(QStringLiteral("Inconnu")), nullptr);
}

TEST(Skins, SpecialButtonSkinChangesOnlyThatButton) {
  const TKVUiApplication ui;
  TKVSkinController controller;
  controller.SetUseNativeStyle(false);
  controller.SetSkinName(QStringLiteral("VA2018Deda"));
  EXPECT_EQ(controller.SkinName(), QStringLiteral("VA2018Deda"));
  controller.SetSkinName(QStringLiteral("Inconnu"));
  EXPECT_EQ(controller.SkinName(), QStringLiteral("VA2018Deda"));

  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  auto* chosen = new QPushButton(QStringLiteral("Commercial"), &row);
  auto* other = new QPushButton(QStringLiteral("Industriel"), &row);
  layout->addWidget(chosen);
  layout->addWidget(other);
  row.resize(300, 60);
  row.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
  const QImage before = other->grab().toImage();
  const QColor plain = chosen->grab().toImage().pixelColor(chosen->width() / 2, 4);

  ASSERT_TRUE(TKVSkinController::ApplyTo(chosen, QStringLiteral("VA2018DedaSpecialButton")));
  EXPECT_EQ(TKVSkinController::SkinOf(chosen), QStringLiteral("VA2018DedaSpecialButton"));
  EXPECT_EQ(TKVSkinController::SkinOf(other), QString());
  const QColor special = chosen->grab().toImage().pixelColor(chosen->width() / 2, 4);
  // Visibly marked: the filled green against the light button.
  EXPECT_GT(std::abs(plain.lightness() - special.lightness()), 60);
  EXPECT_GT(special.green(), special.red());
  EXPECT_EQ(other->grab().toImage(), before);

  EXPECT_FALSE(TKVSkinController::ApplyTo(other, QStringLiteral("Inconnu")));
  ASSERT_TRUE(TKVSkinController::ApplyTo(chosen, {}));
  EXPECT_EQ(TKVSkinController::SkinOf(chosen), QString());
  qApp->setStyleSheet({});
}

namespace {

// The share of the pixels of two pictures of one size that differ clearly
// (by more than 40 in a colour channel).
double ChangedShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 0;
  int changed = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
      if (std::max({std::abs(p.red() - q.red()), std::abs(p.green() - q.green()), std::abs(p.blue() - q.blue())}) > 40)
        ++changed;
    }
  return double(changed) / (a.width() * a.height());
}

// Each skin applied to the whole program in turn, as the main window does.
class EverySkin : public ::testing::Test {
protected:
  void TearDown() override { qApp->setStyleSheet({}); }
  // `skins`: every registered one when empty.
  template <typename Check>
  void ForEachSkin(Check check, QStringList skins = {}) {
    TKVSkinController controller;
    controller.SetUseNativeStyle(false);
    if (skins.isEmpty()) skins = TKVSkinPainters::Names();
    for (const QString& name : skins) {
      SCOPED_TRACE(name.toStdString());
      controller.SetSkinName(name);
      ASSERT_EQ(qApp->styleSheet(), TKVSkinPainters::Find(name)->StyleSheet());
      check();
    }
  }
  const TKVUiApplication ui;
};

}  // namespace

// A control that does nothing shows it: its disabled picture is clearly
// not its enabled one, under every skin.
TEST_F(EverySkin, DisabledControlsLookDisabled) {
  ForEachSkin([] {
    QWidget form;
    auto* layout = new QVBoxLayout(&form);
    const std::vector<std::pair<const char*, QWidget*>> kinds = {
        {"push button", new QPushButton(QStringLiteral("Suivant"), &form)},
        {"command link", new QCommandLinkButton(QStringLiteral("Poursuivre"), QStringLiteral("La suite"), &form)},
        {"tool button", new QToolButton(&form)},
        {"check box", new QCheckBox(QStringLiteral("Exempté de taxes"), &form)},
        {"radio button", new QRadioButton(QStringLiteral("Bâtiment unique"), &form)},
    };
    qobject_cast<QToolButton*>(kinds[2].second)->setText(QStringLiteral("Commercial"));
    for (const auto& [kind, widget] : kinds) layout->addWidget(widget);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    for (const auto& [kind, widget] : kinds) {
      SCOPED_TRACE(kind);
      widget->setEnabled(true);
      const QImage enabled = widget->grab().toImage();
      widget->setEnabled(false);
      const QImage disabled = widget->grab().toImage();
      // The text at least changes: a few pixels of a picture in a hundred.
      EXPECT_GT(ChangedShare(enabled, disabled), 0.02);
    }
  });
}

// A scroll bar's thumb stands out from its groove, and an opened drop-down
// list shows its current entry filled, Down moving on from it, under the
// skins of windows (the special button's is the look of one button).
TEST_F(EverySkin, ScrollBarsAndListsAreReadable) {
  ForEachSkin([] {
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 100);
    bar.setPageStep(50);
    bar.resize(bar.sizeHint().width(), 200);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QImage picture = bar.grab().toImage();
    const int x = picture.width() / 2;
    // At 0 of 100 with a page of 50, the thumb fills the top third.
    const QColor thumb = picture.pixelColor(x, picture.height() / 6), groove = picture.pixelColor(x, picture.height() * 5 / 6);
    EXPECT_GT(std::abs(thumb.lightness() - groove.lightness()), 60);

    QComboBox combo;
    combo.addItems({QStringLiteral("NEQ"), QStringLiteral("Numéro d’entreprise"), QStringLiteral("Aucun")});
    combo.setCurrentIndex(1);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    QAbstractItemView* list = combo.view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    EXPECT_EQ(list->currentIndex().row(), 1);
    const QImage shown = list->viewport()->grab().toImage();
    const auto middle = [&](int row) { return shown.pixelColor(list->visualRect(list->model()->index(row, 0)).center()); };
    const QColor current = middle(1), other = middle(0);
    EXPECT_GT(std::abs(current.red() - other.red()) + std::abs(current.green() - other.green()) +
                  std::abs(current.blue() - other.blue()),
              30);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(combo.currentIndex(), 2);
  }, {QStringLiteral("VA2018Deda"), QStringLiteral("KVOffice2010Blue")});
}

// An opened list starts from the entry chosen, marked, and Down moves on
// from it; with none chosen nothing is marked and Down chooses the first,
// in a form and in a grid's cell alike, under every skin.
TEST_F(EverySkin, OpenedListStartsFromTheEntryChosen) {
  const QStringList suppliers = {QStringLiteral("Velor-Maudin"), QStringLiteral("Hydro-Lanoraie"),
                                 QStringLiteral("Réseau municipal de Saint-Onésime")};
  struct TCase {
    const char* name;
    bool inGrid;
    int chosen;  // -1: none
  };
  ForEachSkin([&] {
    for (const TCase& c : {TCase{"form, none chosen", false, -1}, TCase{"form, second chosen", false, 1},
                           TCase{"grid cell, empty", true, -1}, TCase{"grid cell, second chosen", true, 1}}) {
      SCOPED_TRACE(c.name);
      QStandardItemModel model(1, 1);
      model.setData(model.index(0, 0), suppliers, kChoicesRole);
      model.setData(model.index(0, 0), c.chosen < 0 ? QString() : suppliers[c.chosen], Qt::EditRole);
      TKVGridView grid;
      TKVComboBox form;
      QComboBox* combo = &form;
      if (c.inGrid) {
        grid.setModel(&model);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
        grid.setCurrentIndex(model.index(0, 0));
        grid.edit(model.index(0, 0));
        combo = grid.findChild<QComboBox*>();
        ASSERT_NE(combo, nullptr);
      } else {
        form.addItems(suppliers);
        form.setCurrentIndex(c.chosen);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
      }
      ASSERT_EQ(combo->currentIndex(), c.chosen);
      combo->showPopup();
      QAbstractItemView* list = combo->view();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
      ASSERT_TRUE(QTest::qWaitFor([list] { return list->hasFocus(); }, 5000));
      QList<int> marked;
      for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) marked << index.row();
      EXPECT_EQ(marked, c.chosen < 0 ? QList<int>{} : QList<int>{c.chosen});
      QTest::keyClick(list, Qt::Key_Down);
      QTest::keyClick(list, Qt::Key_Return);
      EXPECT_FALSE(list->isVisible());
      EXPECT_EQ(combo->currentIndex(), c.chosen + 1);
    }
  });
}

// The icon of a built-in picture draws its renderings on demand, yet answers
// every size, mode and state as the icon of its three renderings does.
TEST(PictureIcon, AnswersAsTheIconOfItsThreeRenderings) {
  const TKVUiApplication ui;  // the built-in pictures
  const QString path = QStringLiteral(":/pictures/etape1.svg");
  QIcon all;
  for (int side : {16, 32, 48}) all.addPixmap(PicturePixmap(path, QSize(side, side)));
  // One icon asked out of order, so that each size meets renderings drawn
  // for others, and a new icon for each size, which has drawn none.
  const QIcon icon = PictureIcon(path);
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), all.availableSizes());
  EXPECT_TRUE(icon.availableSizes(QIcon::Disabled).isEmpty());
  for (const QSize size : {QSize(40, 40), QSize(8, 8), QSize(64, 64), QSize(20, 20), QSize(32, 32), QSize(48, 24),
                           QSize(16, 16), QSize(48, 48)}) {
    for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
      for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " mode " << mode << " state "
                                        << state);
        const QImage expected = all.pixmap(size, mode, state).toImage();
        EXPECT_EQ(PictureIcon(path).pixmap(size, mode, state).toImage(), expected);
        EXPECT_EQ(icon.pixmap(size, mode, state).toImage(), expected);
        EXPECT_EQ(PictureIcon(path).actualSize(size, mode, state), all.actualSize(size, mode, state));
      }
    }
  }
  auto painted = [](const QIcon& i) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    i.paint(&painter, QRect(4, 4, 32, 32), Qt::AlignCenter, QIcon::Disabled);
    return image;
  };
  EXPECT_EQ(painted(icon), painted(all));
  EXPECT_TRUE(PictureIcon(QStringLiteral(":/pictures/inexistante.svg")).isNull());
}

// A view shows an SVG drawing or a raster image covering it, read at once or
// at its first paint; data that is neither leaves the view empty, also after
// a picture it showed before.
TEST(PictureView, ShowsItsDataCoveringIt) {
  const QByteArray svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><rect width='10' height='10' fill='#0b6680'/></svg>";
  QImage raster(4, 4, QImage::Format_RGB32);
  raster.fill(QColor(200, 30, 40));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  raster.save(&buffer, "PNG");
  const struct {
    const char* name;
    QByteArray data;
    std::optional<QColor> centre;  // nullopt: the view stays empty
  } cases[] = {{"svg", svg, QColor(0x0b, 0x66, 0x80)}, {"png", png, QColor(200, 30, 40)}, {"neither", "texte", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TKVPictureView view;
    view.resize(40, 30);
    ASSERT_TRUE(view.LoadFromData(svg));
    EXPECT_EQ(view.LoadFromData(c.data), c.centre.has_value());
    EXPECT_EQ(view.IsEmpty(), !c.centre);
    const QImage shown = view.grab().toImage();
    if (c.centre) {
      EXPECT_EQ(shown.pixelColor(20, 15), *c.centre);
      EXPECT_EQ(shown.pixelColor(0, 0), *c.centre);
    } else {
      EXPECT_EQ(shown.pixelColor(20, 15), view.palette().color(QPalette::Window));
    }
    // Data kept to be read at the first paint shows the same, and answers
    // whether the view is empty alike.
    TKVPictureView later;
    later.resize(40, 30);
    later.SetData(svg);
    later.grab();
    later.SetData(c.data);
    EXPECT_EQ(later.grab().toImage(), shown);
    later.SetData(c.data);
    EXPECT_EQ(later.IsEmpty(), !c.centre);
  }
}

// Looked up when first used, a theme icon answers as the theme's own.
TEST(ThemeIcon, AnswersAsTheThemesIcon) {
  for (const char* name : {"document-open", "help-browser", "icone-inexistante"}) {
    SCOPED_TRACE(name);
    const QIcon theme = QIcon::fromTheme(QString::fromLatin1(name));
    const QIcon lazy = ThemeIcon(QString::fromLatin1(name));
    EXPECT_EQ(lazy.isNull(), theme.isNull());
    EXPECT_EQ(lazy.name(), QString::fromLatin1(name));
    EXPECT_EQ(lazy.availableSizes(), theme.availableSizes());
    for (const QSize size : {QSize(16, 16), QSize(32, 32), QSize(22, 40)}) {
      for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled}) {
        EXPECT_EQ(ThemeIcon(QString::fromLatin1(name)).pixmap(size, mode).toImage(), theme.pixmap(size, mode).toImage());
        EXPECT_EQ(lazy.actualSize(size, mode), theme.actualSize(size, mode));
      }
    }
  }
}

// A bar's buttons and its group's caption are there once the bar shows,
// whether it shows with the window or is hidden first and shown later, and
// the groups stand in the order they were added.
TEST(Ribbon, BarsShowTheirButtonsAndCaption) {
  QAction ajouter(QStringLiteral("Ajouter"));
  ajouter.setObjectName(QStringLiteral("actAjouter"));
  QAction supprimer(QStringLiteral("Supprimer"));
  supprimer.setObjectName(QStringLiteral("actSupprimer"));
  TKVRibbon ribbon;
  ribbon.AddTab(QStringLiteral("Projet"), QStringLiteral("Projet"));
  for (const char* bar : {"bmbarVisible", "bmbarCachee", "bmbarApres"}) {
    TKVRibbonBar* b = ribbon.AddGroup(QStringLiteral("Projet"), QString::fromLatin1(bar), QString::fromLatin1(bar), {});
    b->AddButton(&ajouter);
    b->AddButton(&supprimer, TKVRibbonBar::TButtonSize::Small);
  }
  ribbon.SetBarVisible(QStringLiteral("bmbarCachee"), false);
  ribbon.resize(800, 130);
  ribbon.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&ribbon));
  EXPECT_FALSE(ribbon.IsBarVisible(QStringLiteral("bmbarCachee")));
  EXPECT_TRUE(ribbon.IsBarVisible(QStringLiteral("bmbarApres")));
  ribbon.SetBarVisible(QStringLiteral("bmbarCachee"), true);
  EXPECT_TRUE(ribbon.IsBarVisible(QStringLiteral("bmbarCachee")));
  QCoreApplication::processEvents();
  int left = -1;
  for (const char* bar : {"bmbarVisible", "bmbarCachee", "bmbarApres"}) {
    SCOPED_TRACE(bar);
    auto* group = ribbon.findChild<QWidget*>(QStringLiteral("grp") + QString::fromLatin1(bar));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->isVisible());
    EXPECT_GT(group->x(), left);
    left = group->x();
    auto* caption = group->findChild<QLabel*>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->text(), QString::fromLatin1(bar));
    EXPECT_TRUE(caption->isVisible());
    for (const char* button : {"btnactAjouter", "btnactSupprimer"}) {
      auto* b = group->findChild<QToolButton*>(QString::fromLatin1(button));
      ASSERT_NE(b, nullptr) << button;
      EXPECT_TRUE(b->isVisible()) << button;
      EXPECT_GT(b->width(), 0) << button;
      EXPECT_EQ(b, ribbon.Bar(QString::fromLatin1(bar))->Button(QString::fromLatin1(button).mid(3)));
    }
  }
  supprimer.setText(QStringLiteral("Retirer"));
  EXPECT_EQ(ribbon.Bar(QStringLiteral("bmbarCachee"))->Button(QStringLiteral("actSupprimer"))->text(),
            QStringLiteral("Retirer"));
}

// The backstage view's column and pages are its descendants from the start
// and join its layout when it is first shown, whichever way it is opened:
// the chosen tab's page beside the column, the other page hidden.
TEST(Backstage, ColumnAndPagesJoinTheViewWhenItIsShown) {
  const struct {
    const char* name;
    bool activateFirst;  // ActivateTab before the view is shown, as the window does
  } cases[] = {{"onglet choisi d'abord", true}, {"vue montrée d'abord", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStackedWidget root;
    root.addWidget(new QWidget);
    auto* view = new TKVBackstageView;
    root.addWidget(view);
    QAction quit(QStringLiteral("Quitter"));
    quit.setObjectName(QStringLiteral("mnuQuit"));
    view->AddCommand(&quit);
    auto* premier = new QLabel(QStringLiteral("premier"));
    auto* second = new QLabel(QStringLiteral("second"));
    view->AddTab(QStringLiteral("Premier"), QStringLiteral("Premier"), premier);
    view->AddTab(QStringLiteral("Second"), QStringLiteral("Second"), second);
    EXPECT_EQ(root.findChild<QLabel*>(QStringLiteral("Second")), second);
    EXPECT_EQ(view->Page(QStringLiteral("Second")), second);
    EXPECT_EQ(view->ActiveTab(), QStringLiteral("Premier"));
    root.resize(640, 400);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));

    const QLabel* shown = c.activateFirst ? second : premier;
    const QLabel* other = c.activateFirst ? premier : second;
    if (c.activateFirst) view->ActivateTab(QStringLiteral("Second"));
    root.setCurrentWidget(view);
    QCoreApplication::processEvents();
    auto* command = root.findChild<QPushButton*>(QStringLiteral("btnmnuQuit"));
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isVisible());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_FALSE(other->isVisible());
    EXPECT_EQ(shown->window(), &root);
    EXPECT_EQ(view->ActiveTab(), shown->objectName());
    const QRect page(shown->mapTo(view, QPoint(0, 0)), shown->size());
    EXPECT_GT(page.width(), 0);
    EXPECT_GE(page.left(), command->mapTo(view, QPoint(command->width(), 0)).x());
    EXPECT_TRUE(view->rect().contains(page));

    view->ActivateTab(other->objectName());
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(shown->isVisible());
  }
}

TEST(IdlePass, InputAsksForOneCoalescedPass) {
  TKVIdlePass idle;
  int runs = 0;
  idle.AddHandler([&] { ++runs; });
  QWidget window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
  const int settled = idle.PassCount();

  for (int i = 0; i < 5; ++i) QTest::keyClick(&window, Qt::Key_A);
  idle.Arm();
  EXPECT_TRUE(idle.IsArmed());
  QCoreApplication::processEvents();
  EXPECT_EQ(idle.PassCount(), settled + 1);
  EXPECT_EQ(runs, idle.PassCount());

  // Nothing comes in: no pass, and nothing stays armed.
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_EQ(idle.PassCount(), settled + 1);
  EXPECT_FALSE(idle.IsArmed());
}

TEST(IdlePass, HandlerFailureIsReportedAndTheNextHandlerRuns) {
  TKVIdlePass idle;
  bool second = false;
  idle.AddHandler([] { throw Kvarn::Framework::EVeskException(QStringLiteral("Échec de l’aide")); });
  idle.AddHandler([&] { second = true; });
  testing::internal::CaptureStderr();
  idle.RunNow();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(second);
  EXPECT_NE(err.find("Échec de l’aide"), std::string::npos) << err;
}

TEST(Guard, ExceptionsStopAtTheGuard) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(GuardedCall([] {}));
  EXPECT_FALSE(GuardedCall([] { throw Kvarn::Framework::EVeskException(QStringLiteral("Fichier illisible")); }));
  EXPECT_FALSE(GuardedCall([] { throw 42; }));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Fichier illisible"), std::string::npos);
  EXPECT_NE(err.find("Erreur inattendue."), std::string::npos);
}

// The silent abort stops the work and shows nothing.
TEST(Guard, TheSilentAbortShowsNothing) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(GuardedCall([] { throw Kvarn::SecureStorage::eAbort("Arrêt silencieux"); }));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// A name with the project extension, else a file that exists: the opening
// tells whether it is a project.
TEST(CommandLine, ProjectFileOfTheFirstArgument) {
  QTemporaryDir start;
  ASSERT_TRUE(start.isValid());
  for (const char* name : {"renommé", "notes.txt"}) {
    QFile file(start.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QDir(start.path()).mkdir(QStringLiteral("dossier"));
  const QString s = start.path();
  struct Case {
    const char* argument;
    QString expected;  // empty when there is nothing to open
  };
  const Case cases[] = {
      {"Projet.kvarn", s + "/Projet.kvarn"},
      {"Projet.KVARN", s + "/Projet.KVARN"},
      {"sous/../Projet.Kvarn", s + "/Projet.Kvarn"},
      {"/srv/p/Projet.kvarn", "/srv/p/Projet.kvarn"},
      {"renommé", s + "/renommé"},
      {"notes.txt", s + "/notes.txt"},
      {"Projet.kvarn.txt", ""},
      {"Projet", ""},
      {"dossier", ""},
      {"dossier.kvarn/Projet", ""},
      {"-switch", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    EXPECT_EQ(CommandLineProjectFile(QString::fromUtf8(c.argument), s), c.expected);
  }
}
