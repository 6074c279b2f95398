#pragma once

// The program's help window in a window test: its viewer in place of the
// process's while the object lives, and where an anchor of the page shown
// stands.

#include "ARNAideEnLigne.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>
#include <optional>

namespace Kvarn::Testing {

class THelpWindow {
public:
  THelpWindow() : m_previous(Kvarn::Platform::SetHelpViewer(m_viewer)) {}
  ~THelpWindow() { Kvarn::Platform::SetHelpViewer(m_previous); }
  THelpWindow(const THelpWindow&) = delete;
  THelpWindow& operator=(const THelpWindow&) = delete;

  /// The window, once F1 or a button made it.
  Kvarn::Ui::TfrmAideEnLigne* Window() const { return m_viewer->Window(); }

private:
  std::shared_ptr<Kvarn::Ui::TARNHelpWindowViewer> m_viewer = std::make_shared<Kvarn::Ui::TARNHelpWindowViewer>();
  std::shared_ptr<Kvarn::Platform::IKVHelpViewer> m_previous;
};

/// The top of the text at `anchor` in `browser`'s viewport, in pixels;
/// nullopt when the page has no such anchor.
inline std::optional<int> AnchorTop(QTextBrowser& browser, const QString& anchor) {
  for (QTextBlock block = browser.document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      if (!it.fragment().charFormat().anchorNames().contains(anchor)) continue;
      QTextCursor cursor(browser.document());
      cursor.setPosition(it.fragment().position());
      return browser.cursorRect(cursor).top();
    }
  }
  return std::nullopt;
}

/// The anchor of the page's address stands in the view, at its top (unless
/// the page ends before).
inline ::testing::AssertionResult AnchorInView(QTextBrowser& browser) {
  const QString anchor = browser.source().fragment();
  const std::optional<int> top = AnchorTop(browser, anchor);
  if (!top) return ::testing::AssertionFailure() << "no anchor " << anchor.toStdString();
  const int height = browser.viewport()->height();
  const bool atTop = *top >= 0 && *top < height / 4;
  const bool atEnd = *top >= 0 && *top < height &&
                     browser.verticalScrollBar()->value() == browser.verticalScrollBar()->maximum();
  if (atTop || atEnd) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "anchor " << anchor.toStdString() << " at " << *top << " of " << height;
}

}  // namespace Kvarn::Testing
