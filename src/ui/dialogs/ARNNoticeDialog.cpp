/*
 * Defers a modal notice's widgets until they are needed, by its first showing at the latest. A
 * request to show runs the derived class's Construire through a build-once guard, then centres the
 * notice, since centring needs the size the widgets give it. The free functions make the fonts,
 * labels and buttons for such notices.
 */
#include "ARNNoticeDialog.h"

#include "ARNUiApplication.h"
#include "KVWrapButton.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace Kvarn::inline Ui {

TKVNoticeDialog::TKVNoticeDialog(const char* name, const QString& caption, Qt::WindowFlags flags)
    : QDialog(nullptr, flags) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(caption);
  setModal(true);
}

void TKVNoticeDialog::Construit() {
  if (m_built) return;
  // Set before Construire, so that a nested call returns at once instead of building twice.
  m_built = true;
  Construire();
}

void TKVNoticeDialog::setVisible(bool visible) {
  if (visible && !isVisible()) {
    Construit();
    QWidget* owner = QApplication::activeWindow();
    if (!owner || owner == this) {
      TKVUiApplication* ui = TKVUiApplication::Instance();
      owner = ui ? ui->MainForm() : nullptr;
    }
    // The main form may be this very notice; a null owner centres it on the screen.
    if (owner == this) owner = nullptr;
    adjustPosition(owner);
  }
  QDialog::setVisible(visible);
}

QFont PoliceNotice(int pixels, bool gras) {
  QFont police(QApplication::font().family());
  police.setPixelSize(pixels);
  police.setBold(gras);
  return police;
}

QLabel* TexteNotice(const char* name, const QString& texte, const QFont& police, QWidget* parent) {
  auto* label = new QLabel(texte, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setFont(police);
  return label;
}

QPushButton* BoutonNotice(const char* name, const QString& texte, int largeur, int hauteur, QWidget* parent) {
  // Its caption wraps onto a second line when it is wider than the button.
  auto* bouton = new TKVWrapButton(texte, parent);
  bouton->setObjectName(QString::fromLatin1(name));
  bouton->setFixedSize(largeur, hauteur);
  // Push buttons in a dialog start as auto-default, which would let Enter press this one.
  bouton->setAutoDefault(false);
  return bouton;
}

}  // namespace Kvarn::Ui
