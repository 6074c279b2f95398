#pragma once

#include "VeskFormat.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace Kvarn::inline Framework {

/// A button that a caller may ask for, by its bit number in TMsgDlgButtons.
enum class TMsgDlgButton : int {
  mbYes = 0,
  mbNo = 1,
  mbOK = 2,
  mbCancel = 3,
  mbAbort = 4,
  mbRetry = 5,
  mbIgnore = 6,
  mbAll = 7,
  mbNoToAll = 8,
  mbYesToAll = 9,
  mbHelp = 10,
  mbClose = 11,
};

/// A set of buttons. It travels as a 16-bit value; bits 12 to 15 name no
/// button and are ignored.
class TMsgDlgButtons {
public:
  constexpr TMsgDlgButtons() = default;
  constexpr TMsgDlgButtons(std::initializer_list<TMsgDlgButton> buttons) {
    for (TMsgDlgButton b : buttons) m_bits = std::uint16_t(m_bits | Bit(b));
  }
  static constexpr TMsgDlgButtons FromBits(std::uint16_t bits) {
    TMsgDlgButtons set;
    set.m_bits = bits;
    return set;
  }

  constexpr std::uint16_t Bits() const { return m_bits; }
  constexpr bool Contains(TMsgDlgButton b) const { return (m_bits & Bit(b)) != 0; }
  constexpr bool IsEmpty() const { return (m_bits & 0x0FFF) == 0; }

private:
  static constexpr std::uint16_t Bit(TMsgDlgButton b) { return std::uint16_t(1u << int(b)); }
  std::uint16_t m_bits = 0;
};

/// Modal results: the identifier of the button that closed a box.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrRetry = 4;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;

/// The modal result of one of the six buttons a box can show (Yes, No, OK,
/// Cancel, Retry, Close); mrNone for the others.
int ModalResultOf(TMsgDlgButton button);

/// The kind of a box: it decides the icon and the default caption.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

/// "Avertissement", "Erreur", "Information", "Attention" or "Message".
QString DefaultCaption(TMsgDlgType kind);

/// The dialog service: the one road by which the program talks to the user
/// in a modal box. Every operation blocks until the box is closed.
///
/// In the expanded operations `Caption` is the window caption, `Title` the
/// main instruction, `SousMsg` the content text and `ExpandedStr` the text of
/// a check box under the content (none when empty; its state is not read).
/// A format overload builds its text with VeskFormat, then acts as the
/// one-text overload.
class IVeskDialogs {
public:
  virtual ~IVeskDialogs() = default;

  /// An information box with OK.
  virtual void ShowMessage(const QString& Msg) = 0;

  /// Boxes with an OK button and the error, warning or information icon;
  /// 1 once the box has been shown.
  virtual int ShowDialogErrorEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                                const QString& ExpandedStr) = 0;
  virtual int ShowDialogWarningEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                                  const QString& ExpandedStr) = 0;
  virtual int ShowDialogInformationEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                                      const QString& ExpandedStr) = 0;

  /// Boxes with OK and the default caption of their kind.
  virtual void ShowDialogError(const QString& Msg) = 0;
  virtual void ShowDialogWarning(const QString& Msg) = 0;
  virtual void ShowDialogInformation(const QString& Msg) = 0;

  /// A box with the buttons of `Buttons`, offered in the order Yes, No, OK,
  /// Cancel, Retry, Close, without a default button; the modal result of the
  /// button chosen (mrCancel when the box is dismissed). Abort, Ignore, All,
  /// NoToAll, YesToAll or Help throw "Type de bouton non supporté" before
  /// anything is shown.
  virtual int ShowDialogQuestionEx(const QString& Caption, TMsgDlgButtons Buttons, const QString& Title,
                                   const QString& SousMsg, const QString& ExpandedStr) = 0;
  /// An information box with the buttons of `Buttons` in the same order, the
  /// first being the default (OK alone for an empty set); the modal result of
  /// the button chosen, mrCancel when dismissed. The six unsupported buttons
  /// throw "Non supporté" before anything is shown.
  virtual int ShowDialogQuestion(const QString& Msg, TMsgDlgButtons Buttons) = 0;

  /// ShowDialogQuestionEx with Yes and No: true when Yes was chosen.
  virtual bool ShowDialogConfirmationEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                                        const QString& ExpandedStr) = 0;
  /// An information box with Yes (the default) and No: true when Yes was
  /// chosen.
  virtual bool ShowDialogConfirmation(const QString& Msg) = 0;

  /// A choice among command links, one per line of `cmds`: a line
  /// "name=value" with both parts non-empty gives the caption name and the
  /// hint value, any other line is the caption whole. The zero-based index of
  /// the line chosen, -1 when the box is dismissed.
  virtual int ShowCommandLinks(const QString& Caption, const QString& Title, const QString& Text,
                               const QStringList& cmds) = 0;

  /// A one-line input box: true and the edited text in `Value` when
  /// confirmed, false and `Value` unchanged otherwise.
  virtual bool ShowInputQuery(const QString& ACaption, const QString& APrompt, QString& Value) = 0;

  void ShowDialogError(QStringView MsgFmt, std::initializer_list<FormatArg> Args) {
    ShowDialogError(VeskFormat(MsgFmt, Args));
  }
  void ShowDialogWarning(QStringView MsgFmt, std::initializer_list<FormatArg> Args) {
    ShowDialogWarning(VeskFormat(MsgFmt, Args));
  }
  void ShowDialogInformation(QStringView MsgFmt, std::initializer_list<FormatArg> Args) {
    ShowDialogInformation(VeskFormat(MsgFmt, Args));
  }
  int ShowDialogQuestion(QStringView MsgFmt, std::initializer_list<FormatArg> Args, TMsgDlgButtons Buttons) {
    return ShowDialogQuestion(VeskFormat(MsgFmt, Args), Buttons);
  }
  bool ShowDialogConfirmation(QStringView MsgFmt, std::initializer_list<FormatArg> Args) {
    return ShowDialogConfirmation(VeskFormat(MsgFmt, Args));
  }
};

/// One box as the dialog service asks a display to show it.
struct TVeskDialogBox {
  QString operation;  ///< the IVeskDialogs operation that asked for it
  TMsgDlgType kind = TMsgDlgType::mtInformation;  ///< decides the icon
  QString caption;
  QString title;         ///< main instruction; empty for none
  QString text;          ///< content
  QString verification;  ///< check-box text; empty for none
  std::vector<TMsgDlgButton> buttons;  ///< in the order offered; only the six a box can show
  std::optional<TMsgDlgButton> defaultButton;
};

struct TVeskCommandLink {
  QString caption;
  QString hint;  ///< the smaller second line; empty for none
};

/// What shows the boxes: widgets on screen, or a script in unattended runs.
/// A box dismissed without a button (Escape, closing the window) answers
/// mrCancel, never a button the user did not choose.
class IVeskDialogDisplay {
public:
  virtual ~IVeskDialogDisplay() = default;
  /// The modal result of the button chosen, mrCancel when dismissed.
  virtual int ShowBox(const TVeskDialogBox& box) = 0;
  /// The index of the link chosen, -1 when dismissed.
  virtual int ShowCommandLinks(const QString& caption, const QString& title, const QString& text,
                               const std::vector<TVeskCommandLink>& links) = 0;
  virtual bool ShowInputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
};

/// The dialog service over a display: it holds the rules (kinds, captions,
/// buttons and their order, default buttons, refusals, results), the display
/// only shows. Its texts (an input box's value excepted) are cut, "…"
/// marking the cut, where a run of characters without a blank passes 300
/// and where the whole passes 2000 characters or 30 lines: a box never
/// grows past the screen.
class TVeskDialogs final : public IVeskDialogs {
public:
  explicit TVeskDialogs(std::unique_ptr<IVeskDialogDisplay> display);

  using IVeskDialogs::ShowDialogConfirmation;
  using IVeskDialogs::ShowDialogError;
  using IVeskDialogs::ShowDialogInformation;
  using IVeskDialogs::ShowDialogQuestion;
  using IVeskDialogs::ShowDialogWarning;

  void ShowMessage(const QString& Msg) override;
  int ShowDialogErrorEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                        const QString& ExpandedStr) override;
  int ShowDialogWarningEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                          const QString& ExpandedStr) override;
  int ShowDialogInformationEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                              const QString& ExpandedStr) override;
  void ShowDialogError(const QString& Msg) override;
  void ShowDialogWarning(const QString& Msg) override;
  void ShowDialogInformation(const QString& Msg) override;
  int ShowDialogQuestionEx(const QString& Caption, TMsgDlgButtons Buttons, const QString& Title,
                           const QString& SousMsg, const QString& ExpandedStr) override;
  int ShowDialogQuestion(const QString& Msg, TMsgDlgButtons Buttons) override;
  bool ShowDialogConfirmationEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                                const QString& ExpandedStr) override;
  bool ShowDialogConfirmation(const QString& Msg) override;
  int ShowCommandLinks(const QString& Caption, const QString& Title, const QString& Text,
                       const QStringList& cmds) override;
  bool ShowInputQuery(const QString& ACaption, const QString& APrompt, QString& Value) override;

  IVeskDialogDisplay& Display() { return *m_display; }

private:
  int ShowSimple(const char* operation, TMsgDlgType kind, const QString& msg, TMsgDlgButtons buttons,
                 const char* refusal);
  int ShowExpanded(const char* operation, TMsgDlgType kind, const QString& caption, const QString& title,
                   const QString& sousMsg, const QString& expandedStr);
  int ShowQuestionEx(const char* operation, const QString& caption, TMsgDlgButtons buttons, const QString& title,
                     const QString& sousMsg, const QString& expandedStr);

  std::unique_ptr<IVeskDialogDisplay> m_display;
};

/// Makes the display of the boxes on screen; the user-interface library
/// installs one at start-up.
using TVeskDialogDisplayFactory = std::function<std::unique_ptr<IVeskDialogDisplay>()>;
void SetDialogDisplayFactory(TVeskDialogDisplayFactory factory);

/// The variable naming the script that answers every box in unattended runs,
/// and the one naming the file where each box shown is recorded.
inline constexpr const char* kDialogScriptVariable = "KVARN_DIALOG_SCRIPT";
inline constexpr const char* kDialogLogVariable = "KVARN_DIALOG_LOG";

/// The program's dialog service: answered from the script that
/// KVARN_DIALOG_SCRIPT names when that variable is set (each box recorded in
/// the file that KVARN_DIALOG_LOG names, when set), otherwise shown through
/// the installed display. Throws EVeskException when the script cannot be
/// read or no display is installed.
std::shared_ptr<IVeskDialogs> CreateDialogService();

}  // namespace Kvarn::Framework
