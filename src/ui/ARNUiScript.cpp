/*
 * Drives the main window from a text script named by an environment variable, one command per
 * line. StartFromEnvironment reads the file, installs scripted answers for the file dialogs and
 * starts the run. RunNext then takes one command per turn of the event loop and hands it to Run,
 * except for "wait", which it handles by a timer. An exception from a command ends in Fail, which
 * reports the line and stops the script. The "state" command writes what DescribeWindowState
 * collects from the window as JSON.
 */
#include "ARNUiScript.h"

#include "ARNMain.h"
#include "ARNRibbon.h"
#include "ARNUiApplication.h"
#include "Projet.h"
#include "VeskException.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cstdio>

namespace KV::ARN {

namespace {

// The action of `window` that the command "trigger" names: the one place
// where an action is found by its name.
QAction* ActionNamed(const TfrmARNMain& window, const QString& name) {
  for (QAction* action : window.Actions().All())
    if (action->objectName() == name) return action;
  return nullptr;
}

}  // namespace

// Collects the state by reading the window's accessors. Without an open project "project" is an
// empty object, so the key is present either way.
QJsonObject DescribeWindowState(TfrmARNMain& window) {
  QJsonArray panels;
  for (int i = 0; i < TfrmARNMain::kStatusPanelCount; ++i)
    panels.append(QJsonObject{{QStringLiteral("text"), window.StatusPanelText(i)},
                              {QStringLiteral("shown"), window.IsStatusPanelShown(i)}});
  const TKVRibbon& ribbon = *window.Ribbon();
  QJsonObject bars;
  for (const QString& name : ribbon.BarNames()) bars.insert(name, ribbon.IsBarVisible(name));
  QJsonObject enabled;
  for (const QAction* action : window.Actions().All()) enabled.insert(action->objectName(), action->isEnabled());
  QJsonObject project;
  if (const TKVARNProject* prj = window.Project())
    project = QJsonObject{{QStringLiteral("file"), prj->Filename()},
                          {QStringLiteral("title"), prj->Titre()},
                          {QStringLiteral("modified"), prj->IsModified()},
                          {QStringLiteral("buildings"), prj->Sites().Count()}};
  const auto entries = [](const QListWidget* gallery) {
    QJsonArray paths;
    // Paths are read from the entries' tool tips, not from their visible texts. A gallery that is
    // null gives an empty array.
    for (int i = 0; gallery && i < gallery->count(); ++i) paths.append(gallery->item(i)->toolTip());
    return paths;
  };
  const TKVUiApplication* app = TKVUiApplication::Instance();
  return QJsonObject{
      {QStringLiteral("project"), project},
      {QStringLiteral("enabled"), enabled},
      {QStringLiteral("recentDocuments"), entries(window.RecentDocumentsGallery())},
      {QStringLiteral("recentPaths"), entries(window.RecentPathsGallery())},
      {QStringLiteral("currentFolder"), entries(window.CurrentFolderGallery())},
      {QStringLiteral("title"), window.windowTitle()},
      {QStringLiteral("applicationTitle"), app ? app->Title() : QString()},
      {QStringLiteral("page"), window.StepPage(window.CurrentStep())->objectName()},
      {QStringLiteral("step"), window.CurrentStep()},
      {QStringLiteral("backgroundPicture"), window.HasBackgroundPicture()},
      {QStringLiteral("statusPanels"), panels},
      {QStringLiteral("bars"), bars},
      {QStringLiteral("backstage"), window.IsBackstageShown() ? window.Backstage()->ActiveTab() : QString()},
      {QStringLiteral("taskHelpShown"), window.IsTaskHelpShown()},
      {QStringLiteral("taskHelp"), window.TaskHelp()},
      {QStringLiteral("modeAnalyseAllowed"), window.ModeAnalyseAllowed()},
      {QStringLiteral("skin"), ribbon.ColorSchemeName()},
      // What the "Info && Options" page shows, or would show once built.
      {QStringLiteral("version"), TfrmARNMain::VersionCaption()},
      {QStringLiteral("dontCheckNewVersionOnStartup"), window.DontCheckNewVersionOnStartup()},
      {QStringLiteral("checkVersion"), window.CheckVersionText()},
      {QStringLiteral("downloadLinkShown"), window.IsDownloadLinkShown()},
  };
}

// Answers are used up in the order they were queued. With none left the dialog gets no answer, the
// same as a queued cancel. Each dialog is recorded with its proposed name, its folder and the
// answer given, so a missing answer can be traced.
std::optional<QString> TKVScriptedFileDialogs::Choose(const TKVARNFileDialog& dialog) {
  std::optional<QString> answer;
  if (!m_answers.empty()) {
    answer = m_answers.front();
    m_answers.erase(m_answers.begin());
  }
  m_shown.push_back({dialog.Kind(), dialog.FileName(), dialog.InitialDir(), answer});
  return answer;
}

void TKVScriptedFileDialogs::Install(std::shared_ptr<TKVScriptedFileDialogs> dialogs) {
  if (!dialogs) {
    // An empty factory takes the scripted dialogs out of use.
    SetFileDialogDisplayFactory({});
    return;
  }
  // The factory hands out the one queue behind a display of its own.
  struct TShared final : IKVARNFileDialogDisplay {
    explicit TShared(std::shared_ptr<TKVScriptedFileDialogs> d) : d(std::move(d)) {}
    std::optional<QString> Choose(const TKVARNFileDialog& dialog) override { return d->Choose(dialog); }
    std::shared_ptr<TKVScriptedFileDialogs> d;
  };
  // The lambda holds a share of the queue and so does each display it makes, so the queue lives on
  // even if the script object goes first.
  SetFileDialogDisplayFactory([dialogs] { return std::make_unique<TShared>(dialogs); });
}

// The window is the parent, so the script is deleted with it and m_window does not outlive its
// target.
TKVUiScript::TKVUiScript(TfrmARNMain* window, QStringList lines)
    : QObject(window), m_window(window), m_lines(std::move(lines)) {}

// True also when the variable is unset or empty, since there is no script to run; false only when
// the named file cannot be opened.
bool TKVUiScript::StartFromEnvironment(TfrmARNMain* window) {
  QString path = qEnvironmentVariable(kUiScriptVariable);
  if (path.isEmpty()) return true;
  // The program works from its own folder by now; a relative name is the
  // caller's.
  path = FromStartFolder(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "%s : %s illisible\n", kUiScriptVariable, path.toLocal8Bit().constData());
    return false;
  }
  auto* script = new TKVUiScript(window, QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
  // A scripted run shows no file dialog either: the script answers them.
  script->m_fileDialogs = std::make_shared<TKVScriptedFileDialogs>();
  // Must be in place before the first command can open a file dialog.
  TKVScriptedFileDialogs::Install(script->m_fileDialogs);
  script->Start();
  return true;
}

// The zero timer leaves the first command to the event loop, so the caller finishes its own start
// first.
void TKVUiScript::Start() { QTimer::singleShot(0, this, &TKVUiScript::RunNext); }

void TKVUiScript::RunNext() {
  // Loops only over blank lines and "#" comments; a command leaves the method by a return.
  while (m_next < m_lines.size()) {
    // m_next moves on before the command runs, so during it the value is the line's number counted
    // from 1, which Fail prints.
    const QString line = m_lines.at(m_next++).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    // Split at the first blank only: "wait 500" gives "wait" and "500", while "echo a b" keeps "a
    // b" whole.
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString command = blank < 0 ? line : line.left(blank);
    const QString argument = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
    try {
      if (command == QLatin1String("wait")) {
        bool ok = false;
        const int ms = argument.toInt(&ok);
        // A missing number fails the conversion too, so a bare "wait" is an error; 0 is accepted.
        if (!ok || ms < 0) throw Morvex::EVeskException(QStringLiteral("durée invalide"));
        QTimer::singleShot(ms, this, &TKVUiScript::RunNext);
        return;
      }
      Run(command, argument);
    } catch (const std::exception& e) {
      Fail(Morvex::ExceptionMessage(e));
      return;
    }
    // What the command queued runs before the next command.
    QTimer::singleShot(0, this, &TKVUiScript::RunNext);
    return;
  }
}

void TKVUiScript::Run(const QString& command, const QString& argument) {
  if (command == QLatin1String("state")) {
    // Compact JSON has no line breaks, so each state is exactly one line of output.
    const QByteArray json = QJsonDocument(DescribeWindowState(*m_window)).toJson(QJsonDocument::Compact) + '\n';
    if (argument == QLatin1String("-")) {
      std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
      // Output to a pipe is buffered; flushing lets a reading process see the state before the
      // next command runs.
      std::fflush(stdout);
      return;
    }
    QFile file(FromStartFolder(argument));
    // A write shorter than the text counts as a failure as well.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size())
      throw Morvex::EVeskException(QStringLiteral("écriture impossible : ") + argument);
  } else if (command == QLatin1String("echo")) {
    const QByteArray line = argument.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
  } else if (command == QLatin1String("grab")) {
    if (!m_window->grab().save(FromStartFolder(argument), "PNG"))
      throw Morvex::EVeskException(QStringLiteral("écriture impossible : ") + argument);
  } else if (command == QLatin1String("click")) {
    // Searches the whole tree below the window by object name. A disabled button is found too, but
    // clicking it does nothing.
    auto* button = m_window->findChild<QAbstractButton*>(argument);
    if (!button) throw Morvex::EVeskException(QStringLiteral("bouton inconnu : ") + argument);
    button->click();
  } else if (command == QLatin1String("activate")) {
    const QStringList parts = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Takes exactly a list name and a row number counted from 0, so a list whose name holds a
    // blank cannot be reached.
    auto* list = parts.size() == 2 ? m_window->findChild<QListWidget*>(parts[0]) : nullptr;
    if (!list) throw Morvex::EVeskException(QStringLiteral("liste inconnue : ") + argument);
    bool ok = false;
    QListWidgetItem* item = list->item(parts[1].toInt(&ok));
    // Both checks are needed: a row that is not a number converts to 0, which may well be an
    // existing entry.
    if (!ok || !item) throw Morvex::EVeskException(QStringLiteral("entrée inconnue : ") + argument);
    // Return activates the current entry, as a click on it does.
    list->setCurrentItem(item);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Delivered before the call returns, so the event may live on the stack.
    QCoreApplication::sendEvent(list, &press);
  } else if (command == QLatin1String("file")) {
    if (!m_fileDialogs) throw Morvex::EVeskException(QStringLiteral("dialogues de fichiers non scriptés"));
    // An answer has to be queued before the command that opens its dialog, because Choose does not
    // wait for one.
    m_fileDialogs->Queue(FromStartFolder(argument));
  } else if (command == QLatin1String("file-cancel")) {
    if (!m_fileDialogs) throw Morvex::EVeskException(QStringLiteral("dialogues de fichiers non scriptés"));
    m_fileDialogs->Queue(std::nullopt);
  } else if (command == QLatin1String("trigger")) {
    QAction* action = ActionNamed(*m_window, argument);
    if (!action) throw Morvex::EVeskException(QStringLiteral("action inconnue : ") + argument);
    action->trigger();
  } else if (command == QLatin1String("close")) {
    m_window->close();
  } else {
    throw Morvex::EVeskException(QStringLiteral("commande inconnue : ") + command);
  }
}

void TKVUiScript::Fail(const QString& message) {
  std::fprintf(stderr, "%s ligne %lld : %s\n", kUiScriptVariable, static_cast<long long>(m_next),
               message.toLocal8Bit().constData());
  // Moving past the last line is what stops the script; the program itself keeps running.
  m_next = m_lines.size();
}

}  // namespace KV::ARN
