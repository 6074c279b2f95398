// Writes mail drafts for check_mail_drafts.py: reads the cases from the
// JSON file named by the first argument ([{"to", "cc", "subject", "html",
// "attachments": [{"name", "base64"}]}]), writes each attachment into the
// folder named by the second, drafts the case's mail there with a desktop
// that opens nothing, deletes the attachments and prints the drafts' paths
// as a JSON array.
#include "KVDesktop.h"
#include "KVMail.h"
#include "VeskException.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Kvarn::Platform;

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: mail_draft_probe <cases.json> <folder>\n");
    return 2;
  }
  QFile casesFile(QString::fromLocal8Bit(argv[1]));
  if (!casesFile.open(QIODevice::ReadOnly)) return 2;
  const QJsonArray cases = QJsonDocument::fromJson(casesFile.readAll()).array();
  const QDir folder(QString::fromLocal8Bit(argv[2]));
  SetDesktop(std::make_shared<TKVDesktopRecorder>());
  TKVDraftMail mail(folder.filePath(QStringLiteral("Courriels")));

  QJsonArray drafts;
  try {
    for (qsizetype c = 0; c < cases.size(); ++c) {
      const QJsonObject input = cases[c].toObject();
      TKVMailDraft draft;
      draft.To = input[QLatin1String("to")].toString();
      for (const QJsonValue& copy : input[QLatin1String("cc")].toArray()) draft.Cc << copy.toString();
      draft.Subject = input[QLatin1String("subject")].toString();
      draft.Body = input[QLatin1String("html")].toString();
      const QDir pieces(folder.filePath(QStringLiteral("pieces-%1").arg(c)));
      QDir().mkpath(pieces.path());
      for (const QJsonValue& value : input[QLatin1String("attachments")].toArray()) {
        const QJsonObject attachment = value.toObject();
        QFile file(pieces.filePath(attachment[QLatin1String("name")].toString()));
        if (!file.open(QIODevice::WriteOnly)) return 2;
        file.write(QByteArray::fromBase64(attachment[QLatin1String("base64")].toString().toLatin1()));
        draft.Attachments << file.fileName();
      }
      drafts.append(mail.OpenDraft(draft));
      // The draft holds the files' bytes already.
      for (const QString& path : draft.Attachments) QFile::remove(path);
    }
  } catch (const Kvarn::Framework::EVeskException& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fputs(QJsonDocument(drafts).toJson(QJsonDocument::Compact).constData(), stdout);
  return 0;
}
