/*
 * Lays out a modal message box once, with its optional parts hidden, and lets the setters fill and
 * reveal them. Callers configure the box first and then run Execute, which blocks until a button,
 * a command link or a dismissal reaches done with a modal result. The map from push button to
 * button kind ties the parts together: AddButton fills it, and the click handler, the default
 * choice and the lookup read it.
 */
#include "VeskTaskDialog.h"

#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace Kvarn::inline Framework {
namespace {

// A kind without a counterpart gives NoButton, for which the button box creates nothing; AddButton
// then returns null.
QDialogButtonBox::StandardButton StandardOf(TMsgDlgButton button) {
  switch (button) {
    case TMsgDlgButton::mbYes: return QDialogButtonBox::Yes;
    case TMsgDlgButton::mbNo: return QDialogButtonBox::No;
    case TMsgDlgButton::mbOK: return QDialogButtonBox::Ok;
    case TMsgDlgButton::mbCancel: return QDialogButtonBox::Cancel;
    case TMsgDlgButton::mbRetry: return QDialogButtonBox::Retry;
    case TMsgDlgButton::mbClose: return QDialogButtonBox::Close;
    default: return QDialogButtonBox::NoButton;
  }
}

QLabel* PlainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Keeps a wrapping label from shrinking to a narrow, tall column.
  label->setMinimumWidth(380);
  label->hide();
  return label;
}

// `text` with a zero-width space after every kBreakEvery characters of a
// run without a blank: a place where the label may wrap a long name or
// path, which it would otherwise show on one line wider than the screen.
QString Breakable(const QString& text) {
  constexpr qsizetype kBreakEvery = 40;
  QString shown;
  shown.reserve(text.size() + text.size() / kBreakEvery);
  qsizetype run = 0;
  for (const QChar c : text) {
    const bool blank = c.isSpace();
    // The break goes in before the character that would start a new group: a run of 85 gets one
    // before its 41st and one before its 81st character. A blank resets the count, since the label
    // can wrap there anyway. When the boundary falls inside a surrogate pair it is skipped, as a
    // break there would split the character, and the next chance comes 40 units later.
    if (!blank && run > 0 && run % kBreakEvery == 0 && !c.isLowSurrogate()) shown += QChar(0x200B);
    shown += c;
    run = blank ? 0 : run + 1;
  }
  return shown;
}

}  // namespace

TVeskTaskDialog::TVeskTaskDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setModal(true);

  // The message on a light panel, the check box and the buttons below it.
  auto* body = new QWidget(this);
  body->setBackgroundRole(QPalette::Base);
  body->setAutoFillBackground(true);
  m_icon = new QLabel(body);
  m_icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
  m_icon->hide();
  m_instruction = PlainLabel(body);
  QFont bigger = m_instruction->font();
  bigger.setPointSizeF(bigger.pointSizeF() * 1.25);
  m_instruction->setFont(bigger);
  QPalette blue = m_instruction->palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) blue.setColor(role, QColor(0x00, 0x33, 0x99));
  m_instruction->setPalette(blue);
  m_content = PlainLabel(body);
  m_linkLayout = new QVBoxLayout;
  m_linkLayout->setSpacing(2);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(10);
  texts->addWidget(m_instruction);
  texts->addWidget(m_content);
  texts->addLayout(m_linkLayout);
  texts->addStretch();
  auto* bodyLayout = new QHBoxLayout(body);
  bodyLayout->setContentsMargins(14, 14, 20, 18);
  bodyLayout->setSpacing(12);
  bodyLayout->addWidget(m_icon);
  bodyLayout->addLayout(texts, 1);

  m_footer = new QWidget(this);
  m_verification = new QCheckBox(m_footer);
  m_verification->hide();
  m_buttonBox = new QDialogButtonBox(m_footer);
  // Only buttons recorded by AddButton end the box here. The button box's accepted and rejected
  // signals stay unconnected, so one click leads to a single done.
  connect(m_buttonBox, &QDialogButtonBox::clicked, this, [this](QAbstractButton* clicked) {
    if (auto* button = qobject_cast<QPushButton*>(clicked); button && m_kinds.contains(button)) {
      done(ModalResultOf(m_kinds.value(button)));
    }
  });
  auto* footerLayout = new QHBoxLayout(m_footer);
  footerLayout->setContentsMargins(14, 8, 12, 10);
  footerLayout->addWidget(m_verification);
  footerLayout->addStretch();
  footerLayout->addWidget(m_buttonBox);
  m_footer->hide();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The dialog follows its layout's size hint, so it grows or shrinks as texts, links and buttons
  // appear, and the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(body);
  layout->addWidget(m_footer);
}

void TVeskTaskDialog::SetKind(TMsgDlgType kind) {
  m_kind = kind;
  QStyle::StandardPixmap pixmap = QStyle::SP_MessageBoxInformation;
  switch (kind) {
    case TMsgDlgType::mtWarning: pixmap = QStyle::SP_MessageBoxWarning; break;
    case TMsgDlgType::mtError: pixmap = QStyle::SP_MessageBoxCritical; break;
    case TMsgDlgType::mtInformation: pixmap = QStyle::SP_MessageBoxInformation; break;
    case TMsgDlgType::mtConfirmation: pixmap = QStyle::SP_VistaShield; break;
    // Returns early because a custom box has no icon to load; this also hides one set by an
    // earlier call.
    case TMsgDlgType::mtCustom: m_icon->hide(); return;
  }
  QIcon icon = style()->standardIcon(pixmap, nullptr, this);
  // Styles without a shield show the question mark of a confirmation.
  if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this);
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  m_icon->setPixmap(icon.pixmap(size, size));
  m_icon->show();
}

void TVeskTaskDialog::SetMainInstruction(const QString& text) {
  // Kept apart from the label's text, so that MainInstruction returns what the caller gave,
  // without the inserted zero-width spaces.
  m_instructionText = text;
  m_instruction->setText(Breakable(text));
  m_instruction->setVisible(!text.isEmpty());
}

void TVeskTaskDialog::SetContent(const QString& text) {
  m_contentText = text;
  m_content->setText(Breakable(text));
  m_content->setVisible(!text.isEmpty());
}

void TVeskTaskDialog::SetVerificationText(const QString& text) {
  m_verification->setText(text);
  m_verification->setVisible(!text.isEmpty());
  // The footer holds both the check box and the buttons, so clearing the text hides it only when
  // no button was added.
  m_footer->setVisible(!text.isEmpty() || !m_buttons.isEmpty());
}

QPushButton* TVeskTaskDialog::AddButton(TMsgDlgButton button) {
  QPushButton* pushButton = m_buttonBox->addButton(StandardOf(button));
  if (!pushButton) return nullptr;
  m_buttons.append(pushButton);
  // Without this entry the click handler would ignore the button and Button could not find it.
  m_kinds.insert(pushButton, button);
  m_footer->show();
  return pushButton;
}

void TVeskTaskDialog::SetDefaultButton(TMsgDlgButton button) {
  // Clears the flag on the other buttons as well; a kind that is not shown leaves the box with no
  // default and the focus where it was.
  for (QPushButton* b : std::as_const(m_buttons)) b->setDefault(m_kinds.value(b) == button);
  // A focused auto-default button takes Enter ahead of the chosen default, so the focus moves
  // along with it.
  if (QPushButton* b = Button(button)) b->setFocus();
}

QCommandLinkButton* TVeskTaskDialog::AddCommandLink(const TVeskCommandLink& link, int result) {
  auto* button = new QCommandLinkButton(link.caption, link.hint, this);
  // The result is captured by value, so each link ends the box with its own number, without going
  // through the map of button kinds.
  connect(button, &QCommandLinkButton::clicked, this, [this, result] { done(result); });
  m_linkLayout->addWidget(button);
  m_links.append(button);
  return button;
}

int TVeskTaskDialog::Execute() { return exec(); }

QString TVeskTaskDialog::MainInstruction() const { return m_instructionText; }

QString TVeskTaskDialog::Content() const { return m_contentText; }

QPushButton* TVeskTaskDialog::Button(TMsgDlgButton button) const {
  for (QPushButton* b : m_buttons) {
    if (m_kinds.value(b) == button) return b;
  }
  return nullptr;
}

// Escape and the window's close button both arrive here through QDialog; the base version would
// end with QDialog::Rejected instead.
void TVeskTaskDialog::reject() { done(mrCancel); }

}  // namespace Kvarn::Framework
