/*
 * Turns dialog requests into box descriptions, applies the rules on buttons, captions and text
 * length, and leaves the showing to a display. The one-message calls go through ShowSimple, the
 * error, warning and information Ex calls through ShowExpanded, and the question Ex calls through
 * ShowQuestionEx; each of these fills a TVeskDialogBox and passes a bounded copy to ShowBox.
 * Command links and input boxes go to the display directly, their texts bounded too, the input
 * value excepted. CreateDialogService picks the display, so unless the script variable is set,
 * SetDialogDisplayFactory has to run before it.
 */
#include "VeskDialogs.h"

#include "VeskDebug.h"
#include "VeskException.h"
#include "VeskScriptedDialogs.h"

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_UNIT(Dialogs, "VCL.Morvex.Dialogs", "VCL.Morvex.Dialogs")

// The six buttons a box can show, in the order it shows them.
constexpr TMsgDlgButton kShownOrder[] = {TMsgDlgButton::mbYes,    TMsgDlgButton::mbNo,
                                         TMsgDlgButton::mbOK,     TMsgDlgButton::mbCancel,
                                         TMsgDlgButton::mbRetry,  TMsgDlgButton::mbClose};
// With kShownOrder this covers the twelve values of TMsgDlgButton. A button added to the enum must
// join one of the two lists, or ShownButtons drops it silently.
constexpr TMsgDlgButton kRefused[] = {TMsgDlgButton::mbAbort,   TMsgDlgButton::mbIgnore,
                                      TMsgDlgButton::mbAll,     TMsgDlgButton::mbNoToAll,
                                      TMsgDlgButton::mbYesToAll, TMsgDlgButton::mbHelp};

// The buttons of `set` in the order shown; a set holding a button that a box
// cannot show is refused with `refusal` before anything is shown.
std::vector<TMsgDlgButton> ShownButtons(TMsgDlgButtons set, const char* refusal) {
  // Refusals come first, so a set such as Yes and Help throws instead of showing Yes alone. The
  // callers that pass an empty refusal use fixed sets of supported buttons and cannot reach the
  // throw.
  for (TMsgDlgButton b : kRefused) {
    if (set.Contains(b)) throw EVeskException(QString::fromUtf8(refusal));
  }
  // The order comes from kShownOrder, not from the caller: Close and Yes give Yes, Close. An empty
  // set gives an empty list, to which the callers add OK.
  std::vector<TMsgDlgButton> shown;
  for (TMsgDlgButton b : kShownOrder) {
    if (set.Contains(b)) shown.push_back(b);
  }
  return shown;
}

// The longest run of characters without a blank, the most characters and
// the most lines that a box shows: beyond them a value read from a file or
// an answer (a name, a header field) would make the box wider or taller
// than the screen, its buttons out of reach.
constexpr qsizetype kMaxRun = 300;
constexpr qsizetype kMaxText = 2000;
constexpr qsizetype kMaxLines = 30;

// `text` with every run beyond its bound cut, and the whole beyond its
// bounds, "…" marking each cut; the rest of a run cut is left out.
QString Bounded(const QString& text) {
  // A text of at most 300 characters can break neither the run bound nor the bound on the whole,
  // so only its line breaks need counting; 29 of them make 30 lines, still within the bound.
  if (text.size() <= kMaxRun && text.count(u'\n') < kMaxLines) return text;
  QString shown;
  qsizetype run = 0;
  qsizetype lines = 1;
  bool skipping = false;  // the rest of a run that was cut
  const auto cut = [&shown] {
    // A cut between the two halves of a surrogate pair would leave half a character before the
    // mark, so the first half goes too.
    if (!shown.isEmpty() && shown.back().isHighSurrogate()) shown.chop(1);
    shown += u'…';
  };
  for (const QChar c : text) {
    const bool blank = c.isSpace();
    // Drops the rest of a cut run up to the next blank, which is kept: 305 letters, a space and
    // "ab" give 300 letters, the mark, the space and "ab".
    if (skipping && !blank) continue;
    skipping = false;
    if (shown.size() >= kMaxText || (c == u'\n' && lines == kMaxLines)) {
      cut();
      break;
    }
    if (!blank && run == kMaxRun) {
      cut();
      skipping = true;
      continue;
    }
    shown += c;
    run = blank ? 0 : run + 1;
    if (c == u'\n') ++lines;
  }
  return shown;
}

// Works on its own copy of the box and touches only the four displayed texts; the operation name,
// kind and buttons pass through unchanged.
TVeskDialogBox Bounded(TVeskDialogBox box) {
  for (QString* text : {&box.caption, &box.title, &box.text, &box.verification}) *text = Bounded(*text);
  return box;
}

// One slot shared by SetDialogDisplayFactory and CreateDialogService. Being a function-local
// static, it is constructed on first use, so a factory can be installed even during static
// initialisation.
TVeskDialogDisplayFactory& DisplayFactory() {
  static TVeskDialogDisplayFactory factory;
  return factory;
}

}  // namespace

int ModalResultOf(TMsgDlgButton button) {
  switch (button) {
    case TMsgDlgButton::mbYes: return mrYes;
    case TMsgDlgButton::mbNo: return mrNo;
    case TMsgDlgButton::mbOK: return mrOk;
    case TMsgDlgButton::mbCancel: return mrCancel;
    case TMsgDlgButton::mbRetry: return mrRetry;
    case TMsgDlgButton::mbClose: return mrClose;
    default: return mrNone;
  }
}

QString DefaultCaption(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::mtWarning: return QStringLiteral("Avertissement");
    case TMsgDlgType::mtError: return QStringLiteral("Erreur");
    case TMsgDlgType::mtInformation: return QStringLiteral("Information");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("Attention");
    case TMsgDlgType::mtCustom: break;
  }
  return QStringLiteral("Message");
}

// Takes ownership of the display, which must not be null: the operations use it without a check.
TVeskDialogs::TVeskDialogs(std::unique_ptr<IVeskDialogDisplay> display) : m_display(std::move(display)) {}

int TVeskDialogs::ShowSimple(const char* operation, TMsgDlgType kind, const QString& msg, TMsgDlgButtons buttons,
                             const char* refusal) {
  TVeskDialogBox box;
  box.operation = QString::fromLatin1(operation);
  box.kind = kind;
  box.caption = DefaultCaption(kind);
  box.text = msg;
  box.buttons = ShownButtons(buttons, refusal);
  // A box without buttons would have no way out: it shows OK.
  if (box.buttons.empty()) box.buttons.push_back(TMsgDlgButton::mbOK);
  // Valid only because the list has just been made non-empty. The default follows the shown order,
  // so Cancel and No give No as the default.
  box.defaultButton = box.buttons.front();
  return m_display->ShowBox(Bounded(box));
}

int TVeskDialogs::ShowExpanded(const char* operation, TMsgDlgType kind, const QString& caption,
                               const QString& title, const QString& sousMsg, const QString& expandedStr) {
  TVeskDialogBox box;
  box.operation = QString::fromLatin1(operation);
  box.kind = kind;
  box.caption = caption;
  box.title = title;
  box.text = sousMsg;
  box.verification = expandedStr;
  box.buttons = {TMsgDlgButton::mbOK};
  box.defaultButton = TMsgDlgButton::mbOK;
  // The display's answer is dropped on purpose: with OK as the only button, a dismissed box also
  // returns mrOk.
  m_display->ShowBox(Bounded(box));
  return mrOk;
}

void TVeskDialogs::ShowMessage(const QString& Msg) {
  ShowSimple("ShowMessage", TMsgDlgType::mtInformation, Msg, {TMsgDlgButton::mbOK}, "");
}

int TVeskDialogs::ShowDialogErrorEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                                    const QString& ExpandedStr) {
  return ShowExpanded("ShowDialogErrorEx", TMsgDlgType::mtError, Caption, Title, SousMsg, ExpandedStr);
}

int TVeskDialogs::ShowDialogWarningEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                                      const QString& ExpandedStr) {
  return ShowExpanded("ShowDialogWarningEx", TMsgDlgType::mtWarning, Caption, Title, SousMsg, ExpandedStr);
}

int TVeskDialogs::ShowDialogInformationEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                                          const QString& ExpandedStr) {
  return ShowExpanded("ShowDialogInformationEx", TMsgDlgType::mtInformation, Caption, Title, SousMsg,
                      ExpandedStr);
}

void TVeskDialogs::ShowDialogError(const QString& Msg) {
  ShowSimple("ShowDialogError", TMsgDlgType::mtError, Msg, {TMsgDlgButton::mbOK}, "");
}

void TVeskDialogs::ShowDialogWarning(const QString& Msg) {
  ShowSimple("ShowDialogWarning", TMsgDlgType::mtWarning, Msg, {TMsgDlgButton::mbOK}, "");
}

void TVeskDialogs::ShowDialogInformation(const QString& Msg) {
  ShowSimple("ShowDialogInformation", TMsgDlgType::mtInformation, Msg, {TMsgDlgButton::mbOK}, "");
}

int TVeskDialogs::ShowDialogQuestionEx(const QString& Caption, TMsgDlgButtons Buttons, const QString& Title,
                                       const QString& SousMsg, const QString& ExpandedStr) {
  return ShowQuestionEx("ShowDialogQuestionEx", Caption, Buttons, Title, SousMsg, ExpandedStr);
}

int TVeskDialogs::ShowQuestionEx(const char* operation, const QString& caption, TMsgDlgButtons buttons,
                                 const QString& title, const QString& sousMsg, const QString& expandedStr) {
  TVeskDialogBox box;
  box.operation = QString::fromLatin1(operation);
  box.kind = TMsgDlgType::mtInformation;
  box.caption = caption;
  box.title = title;
  box.text = sousMsg;
  box.verification = expandedStr;
  // Unlike ShowSimple, this leaves defaultButton unset, even when OK is the only button.
  box.buttons = ShownButtons(buttons, "Type de bouton non supporté");
  if (box.buttons.empty()) box.buttons.push_back(TMsgDlgButton::mbOK);
  return m_display->ShowBox(Bounded(box));
}

int TVeskDialogs::ShowDialogQuestion(const QString& Msg, TMsgDlgButtons Buttons) {
  return ShowSimple("ShowDialogQuestion", TMsgDlgType::mtInformation, Msg, Buttons, "Non supporté");
}

bool TVeskDialogs::ShowDialogConfirmationEx(const QString& Caption, const QString& Title, const QString& SousMsg,
                                            const QString& ExpandedStr) {
  return ShowQuestionEx("ShowDialogConfirmationEx", Caption, {TMsgDlgButton::mbYes, TMsgDlgButton::mbNo}, Title,
                        SousMsg, ExpandedStr) == mrYes;
}

bool TVeskDialogs::ShowDialogConfirmation(const QString& Msg) {
  return ShowSimple("ShowDialogConfirmation", TMsgDlgType::mtInformation, Msg,
                    {TMsgDlgButton::mbYes, TMsgDlgButton::mbNo}, "") == mrYes;
}

int TVeskDialogs::ShowCommandLinks(const QString& Caption, const QString& Title, const QString& Text,
                                   const QStringList& cmds) {
  std::vector<TVeskCommandLink> links;
  links.reserve(std::size_t(cmds.size()));
  for (const QString& line : cmds) {
    // Splits at the first "=", so "a=b=c" gives the caption "a" and the hint "b=c", while "=b" and
    // "a=" stay whole as captions. Each line yields one link, which keeps the link indexes equal
    // to the line indexes in `cmds`.
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0 && eq < line.size() - 1) links.push_back({Bounded(line.left(eq)), Bounded(line.mid(eq + 1))});
    else links.push_back({Bounded(line), {}});
  }
  // An index outside the list is turned into -1, so a caller can use any non-negative result as an
  // index into `cmds`.
  const int chosen = m_display->ShowCommandLinks(Bounded(Caption), Bounded(Title), Bounded(Text), links);
  return chosen >= 0 && chosen < int(links.size()) ? chosen : -1;
}

bool TVeskDialogs::ShowInputQuery(const QString& ACaption, const QString& APrompt, QString& Value) {
  // The display edits a copy, so whatever it writes before a cancel never reaches the caller. The
  // value is not bounded, since a cut would alter the user's data.
  QString edited = Value;
  if (!m_display->ShowInputQuery(Bounded(ACaption), Bounded(APrompt), edited)) return false;
  Value = edited;
  return true;
}

void SetDialogDisplayFactory(TVeskDialogDisplayFactory factory) { DisplayFactory() = std::move(factory); }

std::shared_ptr<IVeskDialogs> CreateDialogService() {
  // The environment is read at each call and the script takes precedence over an installed
  // factory. Each call builds a new service that owns its own display.
  const QString script = qEnvironmentVariable(kDialogScriptVariable);
  if (!script.isEmpty()) {
    return std::make_shared<TVeskDialogs>(
        TVeskScriptedDialogDisplay::FromFile(script, qEnvironmentVariable(kDialogLogVariable)));
  }
  if (!DisplayFactory()) throw EVeskException(QStringLiteral("Aucun affichage des dialogues n’est installé"));
  return std::make_shared<TVeskDialogs>(DisplayFactory()());
}

}  // namespace Kvarn::Framework
