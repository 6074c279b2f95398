// The project-file dialogs of the data module shown as Qt file dialogs.
#include "ARNClippedTexts.h"
#include "ARNFileDialog.h"
#include "ARNFileDialogDisplay.h"
#include "ModalDriver.h"
#include "VeskQtTranslation.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Kvarn;
using Kvarn::Testing::WithModal;

namespace {

TKVARNFileDialog ProjectDialog(TKVARNFileDialog::TKind kind) {
  TKVARNFileDialog::TOptions options;
  options.FileMustExist = kind == TKVARNFileDialog::TKind::Open;
  options.OverwritePrompt = kind == TKVARNFileDialog::TKind::Save;
  options.EnableSizing = true;
  TKVARNFileDialog dialog(kind, options, nullptr);
  dialog.SetFilter(QStringLiteral("Fichiers projet  (*.kvarn)|*.kvarn"));
  dialog.SetDefaultExt(QStringLiteral(".kvarn"));
  return dialog;
}

QFileDialog* AsFileDialog(QWidget* w) {
  auto* fd = qobject_cast<QFileDialog*>(w);
  EXPECT_NE(fd, nullptr) << (w ? w->metaObject()->className() : "none");
  return fd;
}

// The name as the user types it into the dialog's name edit. Not
// selectFile: it leaves the edit alone once the edit has the focus, which
// the dialog gives it when it becomes active, before or after the test acts
// as the machine goes.
void TypeName(QFileDialog* fd, const QString& name) {
  auto* edit = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  edit->setText(name);
}

}  // namespace

// The save dialog lists project files only, proposes its name in its folder
// and never asks its own overwrite question (the model asks it).
TEST(ProjectFileDialogWidget, SaveDialogProposesTheNameAndLeavesTheQuestionToTheModel) {
  QTemporaryDir dir;
  TKVARNFileDialog dialog = ProjectDialog(TKVARNFileDialog::TKind::Save);
  dialog.SetInitialDir(dir.path());
  dialog.SetFileName(QStringLiteral("SansTitre"));
  TKVARNWidgetFileDialogDisplay display;
  const std::optional<QString> chosen = WithModal(
      [&](QWidget* w) {
        QFileDialog* fd = AsFileDialog(w);
        if (!fd) return;
        EXPECT_EQ(fd->windowTitle(), QStringLiteral("Enregistrer sous"));
        EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptSave);
        auto* types = fd->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->count(), 1);
        EXPECT_EQ(types->itemText(0), QStringLiteral("Fichiers projet  (*.kvarn)"));
        EXPECT_EQ(types->currentIndex(), 0);
        EXPECT_EQ(fd->defaultSuffix(), QStringLiteral("kvarn"));
        EXPECT_TRUE(fd->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_TRUE(fd->isSizeGripEnabled());
        EXPECT_EQ(fd->directory().absolutePath(), QDir(dir.path()).absolutePath());
        auto* name = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text(), QStringLiteral("SansTitre"));
        TypeName(fd, QStringLiteral("Usine"));
        QMetaObject::invokeMethod(fd, "accept");
      },
      [&] { return display.Choose(dialog); }, QStringLiteral("save-project"));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, QDir(dir.path()).filePath(QStringLiteral("Usine.kvarn")));
}

TEST(ProjectFileDialogWidget, OpenDialogChoosesAnExistingFileOrNothing) {
  QTemporaryDir dir;
  const QString file = QDir(dir.path()).filePath(QStringLiteral("Entrepôt.kvarn"));
  QFile(file).open(QIODevice::WriteOnly);
  TKVARNFileDialog dialog = ProjectDialog(TKVARNFileDialog::TKind::Open);
  dialog.SetInitialDir(dir.path());
  TKVARNWidgetFileDialogDisplay display;

  const std::optional<QString> chosen = WithModal(
      [&](QWidget* w) {
        QFileDialog* fd = AsFileDialog(w);
        if (!fd) return;
        EXPECT_EQ(fd->windowTitle(), QStringLiteral("Ouvrir"));
        EXPECT_EQ(fd->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(fd->fileMode(), QFileDialog::ExistingFile);
        TypeName(fd, file);
        QMetaObject::invokeMethod(fd, "accept");
      },
      [&] { return display.Choose(dialog); });
  EXPECT_EQ(chosen, std::optional<QString>(file));

  const std::optional<QString> cancelled =
      WithModal([](QWidget* w) { w->close(); }, [&] { return display.Choose(dialog); });
  EXPECT_FALSE(cancelled.has_value());
}

// In French, every text of the dialog shows whole: its column headers
// (« Dernière modification ») among them.
TEST(ProjectFileDialogWidget, EveryTextShowsWholeInFrench) {
  const std::unique_ptr<QTranslator> french = Kvarn::Framework::InstallQtTranslation(QStringLiteral("fr"));
  ASSERT_NE(french, nullptr);
  QTemporaryDir dir;
  QFile(QDir(dir.path()).filePath(QStringLiteral("Centre de services techniques et administratifs de Lévis.kvarn")))
      .open(QIODevice::WriteOnly);
  TKVARNFileDialog dialog = ProjectDialog(TKVARNFileDialog::TKind::Open);
  dialog.SetInitialDir(dir.path());
  TKVARNWidgetFileDialogDisplay display;
  WithModal(
      [&](QWidget* w) {
        QFileDialog* fd = AsFileDialog(w);
        if (!fd) return;
        // The folder is read in the background: its file comes into the view.
        const auto* view = fd->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) == 1; }, 5000));
        QApplication::processEvents();
        const QJsonArray clipped = DescribeClippedTexts(*fd);
        EXPECT_TRUE(clipped.isEmpty()) << QJsonDocument(clipped).toJson().toStdString();
        fd->reject();
      },
      [&] { return display.Choose(dialog); }, QStringLiteral("open-project-french"));
}
