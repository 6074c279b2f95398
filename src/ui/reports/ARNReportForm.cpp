#include "ARNReportForm.h"

#include "ARNGuard.h"
#include "ARNReportPreview.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace Kvarn::inline Ui {

TKVReportForm::TKVReportForm(const char* name, const QString& caption, const QString& action) : m_action(action) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(caption);
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  resize(1063, 556);
}

TKVReportForm::~TKVReportForm() = default;

void TKVReportForm::CreateWidgets() {
  if (frxPreview1) return;
  frxPreview1 = new TKVReportPreview(this);
  btnEnvoyer = new QPushButton(m_action, this);
  btnEnvoyer->setObjectName(QStringLiteral("btnEnvoyer"));
  cxButton1 = new QPushButton(QStringLiteral("Annuler"), this);
  cxButton1->setObjectName(QStringLiteral("cxButton1"));
  // The widths are the form's, wider where a larger font needs it; the
  // captions keep a narrow side padding (the skin's would clip "Confirmer
  // et Envoyer" in the program's font, and its least width would widen
  // "Annuler"). Polished first, as the skin sets the padding when it
  // polishes.
  for (const auto& [button, width] : {std::pair{btnEnvoyer, 150}, std::pair{cxButton1, 75}}) {
    button->setStyleSheet(QStringLiteral("padding-left: 6px; padding-right: 6px; min-width: 0px;"));
    button->ensurePolished();
    button->setFixedWidth(std::max(width, button->sizeHint().width()));
  }
  // Return in the preview must not act: no default button.
  btnEnvoyer->setAutoDefault(false);
  cxButton1->setAutoDefault(false);
  connect(btnEnvoyer, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnEnvoyerClick(); }); });
  connect(cxButton1, &QPushButton::clicked, this, [this] { GuardedCall([this] { cxButton1Click(); }); });

  m_buttons = new QHBoxLayout;
  m_buttons->addStretch(1);
  m_buttons->addWidget(btnEnvoyer);
  m_buttons->addWidget(cxButton1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frxPreview1, 1);
  layout->addLayout(m_buttons);
  setTabOrder(frxPreview1, btnEnvoyer);
  setTabOrder(btnEnvoyer, cxButton1);
}

void TKVReportForm::ShowReport(TReportData tables, TPreparedReport report) {
  CloseReportTables();
  m_tables = std::move(tables);
  m_report = std::move(report);
  if (frxPreview1) frxPreview1->SetReport(&*m_report);
}

void TKVReportForm::CloseReportTables() {
  if (frxPreview1) frxPreview1->SetReport(nullptr);
  m_report.reset();
  m_tables.reset();
}

void TKVReportForm::CentreOnOwner() {
  if (QWidget* owner = QApplication::activeWindow(); owner && owner != this) {
    move(owner->frameGeometry().center() - rect().center());
  }
}

void TKVReportForm::cxButton1Click() { reject(); }

void TKVReportForm::FormMouseWheelDown() {
  if (frxPreview1) frxPreview1->ScrollByWheel(-20);
}

void TKVReportForm::FormMouseWheelUp() {
  if (frxPreview1) frxPreview1->ScrollByWheel(20);
}

void TKVReportForm::wheelEvent(QWheelEvent* event) {
  if (event->angleDelta().y() < 0) {
    FormMouseWheelDown();
  } else if (event->angleDelta().y() > 0) {
    FormMouseWheelUp();
  }
  event->accept();
}

}  // namespace Kvarn::Ui
