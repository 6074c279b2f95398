#include "ARNNoticeDialog.h"

#include "ARNUiApplication.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace Kvarn::inline Ui {
namespace {

// A button of fixed size whose caption wraps onto a second line when it is
// wider than the button, as the notices' designed buttons do.
class TKVBoutonMultiligne final : public QPushButton {
public:
  using QPushButton::QPushButton;

  // The caption wraps: at a width, the height its lines take.
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect.setWidth(width);
    const QRect zone = Zone(option);
    const QRect lignes = fontMetrics().boundingRect(QRect(0, 0, zone.width(), 100000), kAlignement, text());
    return height() - zone.height() + lignes.height();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter peintre(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    peintre.drawControl(QStyle::CE_PushButtonBevel, option);
    peintre.drawItemText(Zone(option), kAlignement, palette(), isEnabled(), text(), QPalette::ButtonText);
    if (hasFocus()) {
      QStyleOptionFocusRect focus;
      focus.initFrom(this);
      focus.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &option, this);
      peintre.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
  }

private:
  static constexpr int kAlignement = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
  QRect Zone(const QStyleOptionButton& option) const {
    const int marge = style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(marge / 2, 0, -marge / 2, 0);
  }
};

}  // namespace

TKVNoticeDialog::TKVNoticeDialog(const char* name, const QString& caption, Qt::WindowFlags flags)
    : QDialog(nullptr, flags) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(caption);
  setModal(true);
}

void TKVNoticeDialog::Construit() {
  if (m_built) return;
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
  auto* bouton = new TKVBoutonMultiligne(texte, parent);
  bouton->setObjectName(QString::fromLatin1(name));
  bouton->setFixedSize(largeur, hauteur);
  bouton->setAutoDefault(false);
  return bouton;
}

}  // namespace Kvarn::Ui
