#pragma once

#include "VeskDialogs.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace Kvarn::inline Framework {

/// One box as the scripted display saw and answered it.
struct TVeskDialogRecord {
  QString operation;  ///< "ShowDialogQuestion", "ShowCommandLinks", "ShowInputQuery"...
  QString kind;       ///< "error", "warning", "information", "confirmation", "custom", "commandlinks", "input"
  QString caption;
  QString title;
  QString text;       ///< the content; the prompt of an input box
  QString check;      ///< the check-box text
  QStringList buttons;   ///< "yes", "no", "ok", "cancel", "retry", "close"; the link captions
  QStringList hints;     ///< the links' hints
  QString defaultButton;  ///< empty for none
  QString answer;     ///< the script's answer: a button, "escape", a link index, "ok" or "cancel"
  int result = 0;     ///< what the display returned: modal result, link index, 1 or 0
  QString value;      ///< an input box's text before the answer
  QString newValue;   ///< and after it
  bool exhausted = false;  ///< the script had no answer left: the box was dismissed
  QString error;      ///< why the answer did not fit the box (the display then threw)

  QJsonObject ToJson() const;
};

/// A display that answers every box from a script and records each box, so
/// that the program runs without a person or a screen.
///
/// The script holds one answer per line, taken in order by the boxes that
/// ask for a decision; blank lines and lines beginning with "#" are skipped.
/// A box whose only button is OK needs no answer and takes none. Answers:
///   yes | no | ok | cancel | retry | close   the button of that name
///   escape                                   dismisses the box (mrCancel, -1, false)
///   <n>                                      the command link at index n
///   text <value>                             confirms an input box with <value>
///   ok                                       confirms an input box unchanged
/// When the script has no answer left, the box is dismissed. An answer that
/// the box cannot take is recorded with its error, then throws EVeskException.
///
/// With a log file, each record is appended to it at once as one line of JSON.
/// Relative names of the script and the log are those of the current folder
/// when the display is made, even once the program has moved to another.
class TVeskScriptedDialogDisplay final : public IVeskDialogDisplay {
public:
  explicit TVeskScriptedDialogDisplay(const QString& script, const QString& logPath = {});
  /// Throws EVeskException when the script cannot be read.
  static std::unique_ptr<TVeskScriptedDialogDisplay> FromFile(const QString& scriptPath, const QString& logPath);

  int ShowBox(const TVeskDialogBox& box) override;
  int ShowCommandLinks(const QString& caption, const QString& title, const QString& text,
                       const std::vector<TVeskCommandLink>& links) override;
  bool ShowInputQuery(const QString& caption, const QString& prompt, QString& value) override;

  const std::vector<TVeskDialogRecord>& Records() const { return m_records; }
  /// The answers not yet taken.
  int Remaining() const { return int(m_answers.size() - m_next); }

private:
  struct Answer {
    int line = 0;
    QString token;  ///< the first word, in lower case
    QString rest;   ///< what follows the first word and one blank
  };

  std::optional<Answer> Take();
  void Record(const TVeskDialogRecord& record);
  [[noreturn]] void Refuse(TVeskDialogRecord& record, const Answer& answer);

  std::vector<Answer> m_answers;
  std::size_t m_next = 0;
  QString m_logPath;
  std::vector<TVeskDialogRecord> m_records;
};

}  // namespace Kvarn::Framework
