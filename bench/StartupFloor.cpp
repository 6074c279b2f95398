// The floor of the start-up benchmark: what any start of the program has to
// do before its first window, and nothing more. It links the libraries that
// arn links, as arn links them (the framework whole, whose units register
// themselves as the process starts), opens and checks the shipped reference
// database and loads its dictionaries as the start does (the data module
// with its checked opening, then every dictionary), and shows one main
// window with one label. It prints a line once the window has drawn its
// first frame, then ends; with status 1 and the cause when the database
// cannot be opened or is not the shipped one.
#include "FirstPaint.h"

#include "ARNDataAccess.h"
#include "ARNErrors.h"
#include "ARNReferenceData.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskScriptedDialogs.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  const QString folder = QFileInfo(QStringLiteral(KVARN_REFDATA_FILE)).absolutePath() + u'/';
  auto dialogs = std::make_shared<Kvarn::Framework::TVeskDialogs>(
      std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString()));
  std::unique_ptr<Kvarn::TARNDM> dm;
  Kvarn::TKVARNDonneesReference donnees;
  try {
    dm = std::make_unique<Kvarn::TARNDM>(nullptr, folder, dialogs, Kvarn::TARNDM::TOpening::Now);
    Kvarn::ChargerDonneesReference(dm->GetConnection(), donnees);
  } catch (const Kvarn::TKVARNFinProcessus&) {
    std::fprintf(stderr, "%s: not the shipped reference database\n", KVARN_REFDATA_FILE);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", Kvarn::Framework::ExceptionMessage(e).toLocal8Bit().constData());
    return 1;
  }
  QMainWindow window;
  window.resize(1200, 725);
  window.setCentralWidget(new QLabel(QStringLiteral("ARN — Outil Tremvalis")));
  const Kvarn::Bench::TFirstPaintMark mark(window);
  window.show();
  return app.exec();
}
