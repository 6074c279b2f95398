/*
 * Switches the title between the designed text and a copy without its mnemonic mark when the box's
 * enabled state changes. The designed text stays in m_title, so enabling the box again restores
 * the mark.
 */
#include "KVGroupBox.h"

#include <QEvent>

namespace Kvarn::inline Ui {
namespace {

// `title` without the mark of its mnemonic; "&&" stays, as the title shows "&".
QString WithoutMnemonic(const QString& title) {
  QString shown;
  for (qsizetype i = 0; i < title.size(); ++i) {
    // The letter after a lone "&" is kept and the mark dropped, so "&Nom && Co" gives "Nom && Co";
    // a "&" that ends the title marks nothing and stays.
    if (title[i] == u'&' && i + 1 < title.size()) {
      ++i;
      if (title[i] == u'&') {
        shown += QLatin1String("&&");
        continue;
      }
    }
    shown += title[i];
  }
  return shown;
}

}  // namespace

TKVGroupBox::TKVGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent), m_title(title) {}

void TKVGroupBox::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) ShowTitle();
  QGroupBox::changeEvent(event);
}

void TKVGroupBox::ShowTitle() {
  const QString shown = isEnabled() ? m_title : WithoutMnemonic(m_title);
  if (title() != shown) setTitle(shown);
}

}  // namespace Kvarn::Ui
