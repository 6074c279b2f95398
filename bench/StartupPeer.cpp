// The peer of the start-up benchmark: the least a Qt program does to show
// one empty main window. It prints a line once the window is shown, then
// ends.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.resize(1200, 725);
  window.show();
  QTimer::singleShot(0, &window, [&] {
    std::puts("{\"shown\":true}");
    std::fflush(stdout);
    window.close();
  });
  return app.exec();
}
