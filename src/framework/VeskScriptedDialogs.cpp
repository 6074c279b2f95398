/*
 * Answers dialogs from a prepared list instead of a user and keeps a trace of each. The
 * constructor turns the script into a queue of answers; each Show method then fills a record,
 * takes the next answer if it needs one, translates it into the caller's result and records the
 * box before returning. The queue only moves forward, so one dialog more or less in the program
 * shifts the answers of those that follow. An answer that does not fit ends in Refuse, which
 * records the box and throws.
 */
#include "VeskScriptedDialogs.h"

#include "VeskException.h"
#include "VeskFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace Kvarn::inline Framework {
namespace {

QString KindName(TMsgDlgType kind) {
  switch (kind) {
    case TMsgDlgType::mtWarning: return QStringLiteral("warning");
    case TMsgDlgType::mtError: return QStringLiteral("error");
    case TMsgDlgType::mtInformation: return QStringLiteral("information");
    case TMsgDlgType::mtConfirmation: return QStringLiteral("confirmation");
    // Leaves the switch for the return below, which also serves a value outside the enumeration.
    case TMsgDlgType::mtCustom: break;
  }
  return QStringLiteral("custom");
}

QString ButtonName(TMsgDlgButton button) {
  switch (button) {
    case TMsgDlgButton::mbYes: return QStringLiteral("yes");
    case TMsgDlgButton::mbNo: return QStringLiteral("no");
    case TMsgDlgButton::mbOK: return QStringLiteral("ok");
    case TMsgDlgButton::mbCancel: return QStringLiteral("cancel");
    case TMsgDlgButton::mbRetry: return QStringLiteral("retry");
    case TMsgDlgButton::mbClose: return QStringLiteral("close");
    // A button without a script name gets an empty string. Tokens are never empty, so no script
    // line can choose it.
    default: return {};
  }
}

// Also recorded as the answer when the script has run out; only the "exhausted" member tells the
// two cases apart in the log.
const QString kEscape = QStringLiteral("escape");

}  // namespace

QJsonObject TVeskDialogRecord::ToJson() const {
  QJsonObject o{{QStringLiteral("operation"), operation}, {QStringLiteral("kind"), kind},
                {QStringLiteral("caption"), caption},     {QStringLiteral("title"), title},
                {QStringLiteral("text"), text},           {QStringLiteral("check"), check},
                {QStringLiteral("buttons"), QJsonArray::fromStringList(buttons)},
                {QStringLiteral("default"), defaultButton}, {QStringLiteral("answer"), answer},
                {QStringLiteral("result"), result}};
  // From here on, members are added only for the kinds and outcomes they concern; an ordinary box
  // that was answered has none of them.
  if (kind == QLatin1String("commandlinks")) o.insert(QStringLiteral("hints"), QJsonArray::fromStringList(hints));
  if (kind == QLatin1String("input")) {
    o.insert(QStringLiteral("value"), value);
    o.insert(QStringLiteral("newValue"), newValue);
  }
  if (exhausted) o.insert(QStringLiteral("exhausted"), true);
  if (!error.isEmpty()) o.insert(QStringLiteral("error"), error);
  return o;
}

// An empty log path is kept empty, which Record takes to mean that there is no log file.
TVeskScriptedDialogDisplay::TVeskScriptedDialogDisplay(const QString& script, const QString& logPath)
    : m_logPath(logPath.isEmpty() ? logPath : QFileInfo(logPath).absoluteFilePath()) {
  const QStringList lines = script.split(u'\n');
  for (int i = 0; i < lines.size(); ++i) {
    QString line = lines[i];
    // Only the carriage return is cut from the end. Trailing blanks remain, so "text Bob " answers
    // with the final blank included.
    if (line.endsWith(u'\r')) line.chop(1);
    qsizetype start = 0;
    while (start < line.size() && line[start].isSpace()) ++start;
    line = line.mid(start);
    if (line.isEmpty() || line.startsWith(u'#')) continue;
    // The first space alone divides the line: "TEXT  Bob" gives the token "text" and the rest "
    // Bob", with the second space kept.
    const qsizetype blank = line.indexOf(u' ');
    Answer answer;
    // Counted from 1 and including skipped lines, so that an error names the line as a text editor
    // shows it.
    answer.line = i + 1;
    answer.token = (blank < 0 ? line : line.left(blank)).trimmed().toLower();
    answer.rest = blank < 0 ? QString() : line.mid(blank + 1);
    m_answers.push_back(std::move(answer));
  }
}

std::unique_ptr<TVeskScriptedDialogDisplay> TVeskScriptedDialogDisplay::FromFile(const QString& scriptPath,
                                                                                const QString& logPath) {
  QFile file(scriptPath);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EVeskException(VeskFormat(u"Script des dialogues illisible : %s", {scriptPath}));
  }
  return std::make_unique<TVeskScriptedDialogDisplay>(QString::fromUtf8(file.readAll()), logPath);
}

// An answer is used up once taken, even when the box then refuses it. The index never passes the
// size, which keeps Remaining() from going below zero.
std::optional<TVeskScriptedDialogDisplay::Answer> TVeskScriptedDialogDisplay::Take() {
  if (m_next >= m_answers.size()) return std::nullopt;
  return m_answers[m_next++];
}

void TVeskScriptedDialogDisplay::Record(const TVeskDialogRecord& record) {
  // Stored in memory before the log is opened, so the record is still in Records() when the log
  // cannot be written and this throws.
  m_records.push_back(record);
  if (m_logPath.isEmpty()) return;
  // Appended and closed at once, so that the record survives however the
  // program ends.
  QFile log(m_logPath);
  if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
    throw EVeskException(VeskFormat(u"Journal des dialogues impossible à écrire : %s", {m_logPath}));
  }
  // Compact JSON escapes line breaks inside the texts, so each record fills exactly one line.
  log.write(QJsonDocument(record.ToJson()).toJson(QJsonDocument::Compact) + '\n');
}

// Does not return, so callers can use their index or result after the check without an else. The
// record keeps whatever result the caller had set by then.
void TVeskScriptedDialogDisplay::Refuse(TVeskDialogRecord& record, const Answer& answer) {
  record.answer = answer.token;
  record.error = VeskFormat(u"Script des dialogues, ligne %d : la réponse « %s » ne convient pas à ce dialogue",
                            {answer.line, answer.token});
  Record(record);
  throw EVeskException(record.error);
}

int TVeskScriptedDialogDisplay::ShowBox(const TVeskDialogBox& box) {
  TVeskDialogRecord record;
  record.operation = box.operation;
  record.kind = KindName(box.kind);
  record.caption = box.caption;
  record.title = box.title;
  record.text = box.text;
  record.check = box.verification;
  for (TMsgDlgButton b : box.buttons) record.buttons << ButtonName(b);
  if (box.defaultButton) record.defaultButton = ButtonName(*box.defaultButton);

  if (box.buttons.size() == 1 && box.buttons.front() == TMsgDlgButton::mbOK) {
    record.answer = QStringLiteral("ok");
    record.result = mrOk;
  } else if (const std::optional<Answer> answer = Take()) {
    // Tested before the button names, because a box can be dismissed even when it has no Cancel
    // button.
    if (answer->token == kEscape) {
      record.result = mrCancel;
    } else {
      // The names were added in the order of box.buttons, unnamed ones included, so one index
      // serves both lists. With yes, no and cancel, the answer "no" gives 1 and thus the result of
      // the second button.
      const qsizetype index = record.buttons.indexOf(answer->token);
      if (index < 0) Refuse(record, *answer);
      record.result = ModalResultOf(box.buttons[std::size_t(index)]);
    }
    record.answer = answer->token;
  } else {
    record.answer = kEscape;
    record.result = mrCancel;
    record.exhausted = true;
  }
  Record(record);
  return record.result;
}

int TVeskScriptedDialogDisplay::ShowCommandLinks(const QString& caption, const QString& title, const QString& text,
                                                 const std::vector<TVeskCommandLink>& links) {
  TVeskDialogRecord record;
  record.operation = QStringLiteral("ShowCommandLinks");
  record.kind = QStringLiteral("commandlinks");
  record.caption = caption;
  record.title = title;
  record.text = text;
  for (const TVeskCommandLink& link : links) {
    record.buttons << link.caption;
    record.hints << link.hint;
  }

  // Set in advance for every way out without a choice: escape, an exhausted script and a refused
  // answer. Zero would not do, as it is the first link.
  record.result = -1;
  if (const std::optional<Answer> answer = Take()) {
    record.answer = answer->token;
    if (answer->token != kEscape) {
      bool isNumber = false;
      const int index = answer->token.toInt(&isNumber);
      // With three links, 0 to 2 are accepted, while "3", "-1" and "yes" are refused.
      if (!isNumber || index < 0 || index >= int(links.size())) Refuse(record, *answer);
      record.result = index;
    }
  } else {
    record.answer = kEscape;
    record.exhausted = true;
  }
  Record(record);
  return record.result;
}

bool TVeskScriptedDialogDisplay::ShowInputQuery(const QString& caption, const QString& prompt, QString& value) {
  TVeskDialogRecord record;
  record.operation = QStringLiteral("ShowInputQuery");
  record.kind = QStringLiteral("input");
  record.caption = caption;
  record.text = prompt;
  record.buttons = QStringList{QStringLiteral("ok"), QStringLiteral("cancel")};
  record.defaultButton = QStringLiteral("ok");
  record.value = value;

  // Works on a copy, so that the caller's text changes only when the box is confirmed.
  QString edited = value;
  if (const std::optional<Answer> answer = Take()) {
    record.answer = answer->token;
    if (answer->token == QLatin1String("text")) {
      edited = answer->rest;
      record.result = 1;
    } else if (answer->token == QLatin1String("ok")) {
      record.result = 1;
    } else if (answer->token != QLatin1String("cancel") && answer->token != kEscape) {
      // "cancel" and "escape" skip this branch and leave the result at its initial 0; a word such
      // as "yes" is refused.
      Refuse(record, *answer);
    }
  } else {
    record.answer = kEscape;
    record.exhausted = true;
  }
  if (record.result == 1) value = edited;
  // Read after the assignment, so a dismissed box records the same text before and after.
  record.newValue = value;
  Record(record);
  return record.result == 1;
}

}  // namespace Kvarn::Framework
