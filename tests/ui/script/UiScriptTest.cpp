// The window commands in the test process, on the main window offscreen.
#include "ARNUiScript.h"
#include "MainWindowTestSupport.h"

#include <QEvent>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Kvarn::Testing::MainWindowTest;

// The widgets of `window` painted before `done` holds.
class PaintsBefore final : public QObject {
public:
  PaintsBefore(const QWidget& window, std::function<bool()> done) : m_window(window), m_done(std::move(done)) {
    qApp->installEventFilter(this);
  }
  ~PaintsBefore() override { qApp->removeEventFilter(this); }
  QSet<QString> names;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType() && !m_done() &&
        static_cast<QWidget*>(watched)->window() == &m_window)
      names.insert(watched->objectName());
    return false;
  }

private:
  const QWidget& m_window;
  std::function<bool()> m_done;
};

// "wait-for painted" holds once the main window has drawn its first frame:
// not while the window is hidden, and once it shows, only after the widgets
// of that frame have been painted, the last of them included.
TEST_F(MainWindowTest, APaintedWaitHoldsOnceTheWindowsFirstFrameIsDrawn) {
  Kvarn::TfrmARNMain& w = MakeWindow();
  auto* script = new Kvarn::TKVUiScript(&w, {QStringLiteral("wait-for painted 60000"), QStringLiteral("resize 1210 730")});
  const PaintsBefore paints(w, [script] { return script->Finished(); });
  script->Start();
  QTest::qWait(50);
  EXPECT_FALSE(script->Finished());
  EXPECT_TRUE(paints.names.isEmpty());

  w.show();
  QTRY_VERIFY_WITH_TIMEOUT(script->Finished(), 60000);
  for (const char* name : {"frmARNMain", "tsFond", "tabProjet", "btnactEtape1", "stPanel5"})
    EXPECT_TRUE(paints.names.contains(QString::fromLatin1(name))) << name;
  EXPECT_EQ(w.size(), QSize(1210, 730));
}

}  // namespace
