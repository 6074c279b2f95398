#pragma once

// Unattended runs: when the environment variable KVARN_UI_SCRIPT names a
// file, the program runs its commands on the main window once the window is
// shown, one after the other, each once the event loop has handled what the
// previous one queued. The commands that name a widget, and "click", "grab",
// "state" and "close", reach the modal window open first; "click" and
// "trigger" return before a modal window they open closes, so that the next
// commands act on it. A line is a command and its argument; blank lines and
// lines beginning with "#" are skipped.
//
//   wait <ms>             lets the event loop run that long
//   wait-for <what> <name> <ms>
//                         lets the event loop run until the condition holds,
//                         at most <ms>: "modal <name>" (the modal window of
//                         that name is open), "closed <name>" (no window of
//                         that name shows),
//                         "shown <name>", "enabled <name>" (a widget of
//                         that name shows, and takes input), "focus <name>"
//                         (it has the focus), "text <name> <text>" (it shows
//                         and reads <text>, blanks included), "idle" (no
//                         name: the window open has done what it put off,
//                         the modal window's one-shot timers, the main
//                         window's idle pass), "painted" (no name: the
//                         main window has drawn its first frame, each of
//                         its widgets shown painted and put on the screen);
//                         a failure once the bound passes. The next command
//                         runs once what made the condition hold is done.
//   state <file>          writes the window's state as JSON ("-": standard output)
//   grab <file>           saves a picture of the window (PNG)
//   clipped <file>        writes as JSON the texts of the window that do
//                         not fit their room (ARNClippedTexts.h)
//   resize <w> <h>        gives the main window that size (pixels)
//   click <name>          clicks the window's button of that object name
//   activate <list> <row> activates the entry at <row> (from 0) of the
//                         window's list of that object name (a backstage
//                         gallery), as a click on it does
//   file <path>           the next file dialog chooses <path> (relative to
//                         the folder the program started from)
//   file-cancel           the next file dialog is cancelled
//   trigger <name>        triggers the window's action of that name
//   focus <name>          gives the widget of that name the focus
//   type <name> <text>    types <text> into the widget of that name, key by
//                         key, as the keyboard does
//   key <name> <key>      presses and releases <key> ("Tab", "Alt+M",
//                         "Space", "F6", "Ctrl+S"...) with the focus in the
//                         widget of that name ("-": where the focus is), as
//                         the keyboard sends it: shortcuts and mnemonics act
//   select <name> <index> makes the entry at <index> (from 0) of the list or
//                         combo box of that name the current one, as a
//                         click on it does
//   tick <grid> <row>     ticks (or unticks) the box of row <row> of the
//                         grid or list of that name
//   close                 closes the window, as its close button does
//
// The commands that name a widget (click, focus, type, key, select, tick)
// look for it first in the modal window open, if any; grab and close then
// act on that window.
//
// A command that fails is reported on the standard error with its line, and
// the script stops there.

#include "ARNFileDialog.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace Kvarn::inline Ui {

class TfrmARNMain;

/// File dialogs answered from a queue: each dialog takes the first answer,
/// a file name or a cancel (nullopt); with none left it is cancelled. Every
/// dialog shown is recorded.
class TKVScriptedFileDialogs final : public IKVARNFileDialogDisplay {
public:
  struct TShown {
    TKVARNFileDialog::TKind Kind;
    QString ProposedName;
    QString InitialDir;
    std::optional<QString> Answer;
  };
  std::optional<QString> Choose(const TKVARNFileDialog& dialog) override;
  void Queue(std::optional<QString> answer) { m_answers.push_back(std::move(answer)); }
  const std::vector<TShown>& Shown() const { return m_shown; }
  /// Makes `dialogs` the display of every file dialog until uninstalled
  /// (null).
  static void Install(std::shared_ptr<TKVScriptedFileDialogs> dialogs);

private:
  std::vector<std::optional<QString>> m_answers;
  std::vector<TShown> m_shown;
};

/// The window's state as the command "state" writes it: title, page, step,
/// status panels, bars, backstage, task help, project, enabled actions,
/// recent lists, the focused widget, the step-1 page... Makes the recent
/// lists' galleries.
QJsonObject DescribeWindowState(TfrmARNMain& window);

/// The variable naming the script.
inline constexpr const char* kUiScriptVariable = "KVARN_UI_SCRIPT";

class TKVUiScript final : public QObject {
  Q_OBJECT

public:
  TKVUiScript(TfrmARNMain* window, QStringList lines);
  /// Starts the script that KVARN_UI_SCRIPT names on `window`, when set;
  /// the script is owned by the window. False when the file cannot be read
  /// (reported on the standard error).
  static bool StartFromEnvironment(TfrmARNMain* window);

  void Start();
  bool Finished() const { return m_next >= m_lines.size(); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void RunNext();
  void Run(const QString& command, const QString& argument);
  /// Asks the condition of the "wait-for" running again.
  void WaitFor();
  void Fail(const QString& message);

  /// How often a "wait-for" asks its condition, in ms.
  static constexpr int kWaitForStep = 10;

  TfrmARNMain* m_window;
  std::shared_ptr<TKVScriptedFileDialogs> m_fileDialogs;
  QStringList m_lines;
  qsizetype m_next = 0;
  // The "wait-for" running: its condition (its kind, and the name and text it
  // tests), bound and clock.
  QString m_waitKind;
  QString m_waitName;
  int m_waitBound = 0;
  QElapsedTimer m_waitClock;
  // Runs while a "wait-for" waits for its next asking.
  QTimer m_waitStep;
  // The main window's first frame: begun (its first paint event seen),
  // then done (the loop has turned since, so every widget of the frame is
  // painted and the frame flushed to the screen).
  bool m_firstFrameBegun = false;
  bool m_painted = false;
};

}  // namespace Kvarn::Ui
