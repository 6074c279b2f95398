// The peer of the start-up benchmark: the least a Qt program does to show
// one empty main window. It prints a line once the window has drawn its
// first frame, then ends.
#include "FirstPaint.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(1200, 725);
  const Kvarn::Bench::TFirstPaintMark mark(window);
  window.show();
  return app.exec();
}
