#pragma once

#include "VeskDialogs.h"

#include <QDialog>
#include <QHash>
#include <QList>

class QCheckBox;
class QCommandLinkButton;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace Kvarn::inline Framework {

/// The program's modal box: an icon, a main instruction, a content text,
/// command links, a check box and the common buttons. Every text is shown as
/// plain text; the instruction and the content wrap at blanks, and within a
/// run of characters without one that would not fit. Escape and the window's close button dismiss it with
/// mrCancel; a button or a command link ends it with its own result.
class TVeskTaskDialog final : public QDialog {
  Q_OBJECT

public:
  explicit TVeskTaskDialog(QWidget* parent = nullptr);

  void SetKind(TMsgDlgType kind);
  void SetMainInstruction(const QString& text);
  void SetContent(const QString& text);
  /// An empty text shows no check box.
  void SetVerificationText(const QString& text);
  /// One of Yes, No, OK, Cancel, Retry, Close, with its modal result.
  QPushButton* AddButton(TMsgDlgButton button);
  void SetDefaultButton(TMsgDlgButton button);
  QCommandLinkButton* AddCommandLink(const TVeskCommandLink& link, int result);

  /// Shows the box modally; the result of the button or link chosen, or
  /// mrCancel when dismissed.
  int Execute();

  /// What the box shows.
  TMsgDlgType Kind() const { return m_kind; }
  QString MainInstruction() const;
  QString Content() const;
  QCheckBox* VerificationBox() const { return m_verification; }
  /// nullptr when the box does not show `button`.
  QPushButton* Button(TMsgDlgButton button) const;
  /// In the order added.
  const QList<QPushButton*>& Buttons() const { return m_buttons; }
  const QList<QCommandLinkButton*>& CommandLinks() const { return m_links; }

  void reject() override;

private:
  TMsgDlgType m_kind = TMsgDlgType::mtCustom;
  QLabel* m_icon = nullptr;
  QLabel* m_instruction = nullptr;
  QLabel* m_content = nullptr;
  // The texts as given; the labels show them with places to wrap a long
  // run of characters without a blank.
  QString m_instructionText;
  QString m_contentText;
  QVBoxLayout* m_linkLayout = nullptr;
  QWidget* m_footer = nullptr;
  QCheckBox* m_verification = nullptr;
  QDialogButtonBox* m_buttonBox = nullptr;
  QList<QPushButton*> m_buttons;
  QList<QCommandLinkButton*> m_links;
  QHash<QPushButton*, TMsgDlgButton> m_kinds;
};

}  // namespace Kvarn::Framework
