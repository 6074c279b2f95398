// kvarn_make_project FICHIER [--programme principal|agricole|mixte] [--scelle]
//                            [--seuil atteint|non-atteint] [--titre TEXTE]
//                            [--mesures-nombreuses]
//
// Builds an example project through the model (ProjectMaker.h) over the
// reference database beside the executable and saves it to FICHIER as the
// program saves a project. Writes one JSON line on the standard output:
// the file, the title, the buildings, the total support, the threshold and
// whether the project is sealed. Exit status 1 with the reason on the
// standard error when it cannot.
#include "ARNApp.h"
#include "ProjectMaker.h"
#include "Projet.h"
#include "VeskAppCustom.h"
#include "VeskException.h"
#include "VeskScriptedDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

int Fail(const QString& message) {
  std::fprintf(stderr, "kvarn_make_project : %s\n", message.toLocal8Bit().constData());
  return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication qt(argc, argv);
  const QStringList args = QCoreApplication::arguments().mid(1);
  TExampleProject example;
  QString file;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    const QString value = args.value(i + 1);
    if (a == QLatin1String("--programme")) {
      if (!ParseProgramme(value, example.Programme)) return Fail(QStringLiteral("programme inconnu : ") + value);
      ++i;
    } else if (a == QLatin1String("--scelle")) {
      example.Sealed = true;
    } else if (a == QLatin1String("--seuil")) {
      if (value != QLatin1String("atteint") && value != QLatin1String("non-atteint"))
        return Fail(QStringLiteral("seuil inconnu : ") + value);
      example.ThresholdReached = value == QLatin1String("atteint");
      ++i;
    } else if (a == QLatin1String("--mesures-nombreuses")) {
      example.ManyMeasures = true;
    } else if (a == QLatin1String("--titre")) {
      example.Title = value;
      ++i;
    } else if (file.isEmpty() && !a.startsWith(QLatin1String("--"))) {
      file = QDir::current().absoluteFilePath(a);
    } else {
      return Fail(QStringLiteral("argument inconnu : ") + a);
    }
  }
  if (file.isEmpty()) return Fail(QStringLiteral("fichier manquant"));

  // The model's boxes (a refused seal) are recorded, never shown.
  Kvarn::Framework::TVeskScriptedDialogDisplay* display = nullptr;
  Kvarn::Framework::SetDialogDisplayFactory([&display] {
    auto d = std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString());
    display = d.get();
    return d;
  });
  if (!Kvarn::Framework::CreateApplication<TKVAppARN>()) return Fail(Kvarn::Framework::CreateApplicationError());
  int status = 0;
  try {
    AppARN()->Initialize();
    const std::unique_ptr<TKVARNProject> prj = BuildExampleProject(example);
    if (!prj->SaveToFile(file)) throw Kvarn::Framework::EVeskException(QStringLiteral("enregistrement impossible"));
    QJsonArray buildings;
    for (const auto& site : prj->Sites()) buildings.append(site->Nom());
    const QJsonObject summary{{QStringLiteral("file"), file},
                              {QStringLiteral("title"), prj->Titre()},
                              {QStringLiteral("buildings"), buildings},
                              {QStringLiteral("total"), prj->GetAppuiTotal()},
                              {QStringLiteral("threshold"), prj->GetSeuil().EnReel()},
                              {QStringLiteral("sealed"), prj->BatimentsTousConfirmes()}};
    const QByteArray line = QJsonDocument(summary).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
  } catch (const std::exception& e) {
    status = Fail(Kvarn::Framework::ExceptionMessage(e));
  }
  if (display)
    for (const auto& r : display->Records()) std::fprintf(stderr, "%s\n", r.text.toLocal8Bit().constData());
  Kvarn::Framework::FreeApplication();
  Kvarn::Framework::SetDialogDisplayFactory({});
  return status;
}
