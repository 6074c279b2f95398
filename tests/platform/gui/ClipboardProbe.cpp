// A program with a core application only, as the clipboard meets it outside
// a GUI program: it prints what each call gave.
#include "KVQtClipboard.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Kvarn::Platform::TKVQtClipboard board;
  board.SetData(QStringLiteral("text/rtf"), "{\\rtf1\\ansi essai}");
  std::printf("available: %s\n", board.IsAvailable() ? "yes" : "no");
  std::printf("rich text: %s\n", board.HasFormat(QStringLiteral("text/rtf")) ? "yes" : "no");
  std::printf("read: \"%s\"\n", board.Data(QStringLiteral("text/rtf")).constData());
  return 0;
}
