#include "ARNFileDialogDisplay.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

namespace Kvarn::inline Ui {

namespace {

/// A Qt name filter: the entry's text, followed by its patterns in
/// parentheses unless the text shows them already ("Fichiers projet  (*.kvarn)").
QString NameFilter(const TKVARNFileDialog::TFilterEntry& entry) {
  const QString patterns = entry.Patterns.split(u';', Qt::SkipEmptyParts).join(u' ');
  if (entry.Text.contains(QStringLiteral("(") + patterns + QStringLiteral(")"))) return entry.Text;
  return entry.Text + QStringLiteral(" (") + patterns + QStringLiteral(")");
}

}  // namespace

std::optional<QString> TKVARNWidgetFileDialogDisplay::Choose(const TKVARNFileDialog& dialog) {
  const bool open = dialog.Kind() == TKVARNFileDialog::TKind::Open;
  QFileDialog fd(QApplication::activeWindow());
  fd.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  fd.setFileMode(open && dialog.Options().FileMustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  fd.setOption(QFileDialog::DontConfirmOverwrite, true);
  // Qt's own dialog, like every other box of the program: it shows the
  // filter texts exactly as given.
  fd.setOption(QFileDialog::DontUseNativeDialog, true);
  fd.setSizeGripEnabled(dialog.Options().EnableSizing);
  fd.setWindowTitle(!dialog.Title().isEmpty() ? dialog.Title()
                    : open                    ? QStringLiteral("Ouvrir")
                                              : QStringLiteral("Enregistrer sous"));

  QStringList filters;
  for (const auto& entry : dialog.FilterEntries()) filters << NameFilter(entry);
  if (!filters.isEmpty()) {
    fd.setNameFilters(filters);
    // QFileDialog folds the blanks of a filter's text; its list of types
    // shows them as the program wrote them ("Fichiers projet  (*.kvarn)").
    if (auto* types = fd.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        types && types->count() == filters.size())
      for (int i = 0; i < filters.size(); ++i) types->setItemText(i, filters[i]);
    fd.selectNameFilter(filters.value(std::max(dialog.FilterIndex(), 1) - 1, filters.first()).simplified());
  }
  QString suffix = dialog.DefaultExt();
  if (suffix.startsWith(u'.')) suffix.remove(0, 1);
  fd.setDefaultSuffix(suffix);

  // The details show whole: the columns of size, type and date as wide as
  // their texts and captions (« Dernière modification »), the names taking
  // the rest of a dialog wide enough for long ones.
  if (auto* details = fd.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < header->count(); ++c) header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    fd.resize(std::max(fd.sizeHint().width(), 900), std::max(fd.sizeHint().height(), 480));
  }

  fd.setDirectory(dialog.StartFolder());
  if (!dialog.FileName().isEmpty()) fd.selectFile(dialog.FileName());

  if (fd.exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = fd.selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  return QFileInfo(chosen.first()).absoluteFilePath();
}

void InstallWidgetFileDialogDisplay() {
  SetFileDialogDisplayFactory([] { return std::make_unique<TKVARNWidgetFileDialogDisplay>(); });
}

}  // namespace Kvarn::Ui
