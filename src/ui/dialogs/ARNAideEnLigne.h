#pragma once

// The online help in a window of the program's own, which every desktop and
// every sandbox can show, a browser installed or not: the pages of the help
// folder (KVHelpFolder.h) in Qt's rich-text browser, opened at the topic's
// anchor, with the way back and forward and the table of contents one click
// away. A link leads to another page of the folder, or, when it is an https
// address, to the desktop's browser; nothing else is opened, and nothing
// outside the folder is read. Esc closes the window.
//
// The program has one such window (TARNHelpWindowViewer, the process's help
// viewer): made when first asked for, raised again when already open, and
// owned by the modal window open then (the measure wizard...), which would
// otherwise keep it from taking the keyboard and the mouse.

#include "KVHelpFolder.h"

#include <QPointer>
#include <QTextBrowser>
#include <QWidget>

#include <optional>

class QToolButton;

namespace Kvarn::inline Ui {

/// A browser that reads the pages of one help folder and nothing else.
class TARNHelpBrowser final : public QTextBrowser {
  Q_OBJECT

public:
  explicit TARNHelpBrowser(QWidget* parent);

  /// The folder whose pages it reads.
  void SetHelp(const Kvarn::Platform::TKVHelpFolder& help) { m_help = help; }
  const std::optional<Kvarn::Platform::TKVHelpFolder>& Help() const { return m_help; }
  /// The page of the folder that `link`, found in the page shown, leads to.
  std::optional<QUrl> PageOfLink(const QUrl& link) const;

  /// Reads a page, its style sheet or a picture only from the folder.
  QVariant loadResource(int type, const QUrl& name) override;

protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
  std::optional<Kvarn::Platform::TKVHelpFolder> m_help;
  // The page being read, against which its relative links are resolved.
  QUrl m_page;
};

class TfrmAideEnLigne final : public QWidget {
  Q_OBJECT

public:
  explicit TfrmAideEnLigne(QWidget* owner = nullptr);

  /// Shows `page` of `help` at its anchor and brings the window to the
  /// front.
  void Afficher(const Kvarn::Platform::TKVHelpFolder& help, const QUrl& page);

  /// The address shown, with its anchor.
  QUrl Page() const { return m_browser->source(); }
  TARNHelpBrowser* Browser() const { return m_browser; }

  /// "Table des matières": the table of contents of the folder shown.
  void btnSommaireClick();
  /// A link of the page: a page of the folder, or an https address for the
  /// desktop's browser; anything else is refused.
  void LinkClicked(const QUrl& link);

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void Titre();

  TARNHelpBrowser* m_browser = nullptr;
  QToolButton* m_btnPrecedent = nullptr;
  QToolButton* m_btnSuivant = nullptr;
  QToolButton* m_btnSommaire = nullptr;
};

/// The program's help viewer: its one help window.
class TARNHelpWindowViewer final : public Kvarn::Platform::IKVHelpViewer {
public:
  TARNHelpWindowViewer() = default;
  /// The window goes with the viewer.
  ~TARNHelpWindowViewer() override;
  TARNHelpWindowViewer(const TARNHelpWindowViewer&) = delete;
  TARNHelpWindowViewer& operator=(const TARNHelpWindowViewer&) = delete;

  bool Show(const Kvarn::Platform::TKVHelpFolder& help, const QUrl& page) override;
  /// The window, once made (null before, or once its owner is gone).
  TfrmAideEnLigne* Window() const { return m_window; }

private:
  QPointer<TfrmAideEnLigne> m_window;
};

}  // namespace Kvarn::Ui
