/*
 * Shows the pages of one help folder in a window with its own history. The viewer makes its single
 * window, or moves it to the current modal owner, then hands it the folder and the page; the
 * window gives both to its browser, the folder first, since without one the browser refuses every
 * address. Page changes and resource reads alike pass through the folder's PageAt(), and what it
 * does not accept is logged. Clicked links return to the window, which chooses between the desktop
 * and the browser.
 */
#include "ARNAideEnLigne.h"

#include "ARNNewVersion.h"
#include "DevLog.h"
#include "KVDesktop.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {

namespace {

const QString kTitre = QStringLiteral("Aide en ligne");

QToolButton* Bouton(const char* name, const QString& texte, const char* icone, QWidget* parent) {
  auto* bouton = new QToolButton(parent);
  bouton->setObjectName(QString::fromLatin1(name));
  bouton->setText(texte);
  bouton->setIcon(QIcon::fromTheme(QString::fromLatin1(icone)));
  bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  bouton->setAutoRaise(true);
  return bouton;
}

// Only logs the refusal; the caller has to leave without opening anything.
void Refuser(const QString& quoi, const QUrl& adresse) {
  Kvarn::Framework::DevLog::Warning(QStringLiteral("Aide en ligne : ") + quoi + QStringLiteral(" refusé : ") +
                                    adresse.toString());
}

}  // namespace

TARNHelpBrowser::TARNHelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  setObjectName(QStringLiteral("tbAide"));
  // Every link goes through the window, which decides where it leads.
  setOpenLinks(false);
}

std::optional<QUrl> TARNHelpBrowser::PageOfLink(const QUrl& link) const {
  if (!m_help) return std::nullopt;
  // A relative link is taken from the page being read: in "a.html", "b.html#x" leads to "b.html"
  // beside it and "#x" to an anchor of "a.html" itself. An absolute link comes out of resolved()
  // unchanged, so PageAt() alone decides on it.
  return m_help->PageAt(m_page.resolved(link));
}

void TARNHelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  // The pages of the history come this way as well.
  const std::optional<QUrl> page = m_help ? m_help->PageAt(name) : std::nullopt;
  if (!page) {
    Refuser(QStringLiteral("page"), name);
    return;
  }
  // Set before the base call, which loads the page and its resources through loadResource(): their
  // relative names are resolved against m_page and would otherwise be sought from the previous
  // page. A refused page leaves m_page as it was.
  m_page = *page;
  QTextBrowser::doSetSource(*page, type);
}

QVariant TARNHelpBrowser::loadResource(int type, const QUrl& name) {
  const std::optional<QUrl> file = PageOfLink(name);
  if (!file) {
    Refuser(QStringLiteral("fichier"), name);
    return {};
  }
  // The anchor is a place within the page, not a part of the file's name, so it is dropped for the
  // read.
  return QTextBrowser::loadResource(type, file->adjusted(QUrl::RemoveFragment));
}

TfrmAideEnLigne::TfrmAideEnLigne(QWidget* owner) : QWidget(owner, Qt::Window) {
  setObjectName(QStringLiteral("frmAideEnLigne"));
  setWindowTitle(kTitre);
  // Closing the main window ends the program, this one open or not.
  setAttribute(Qt::WA_QuitOnClose, false);
  resize(900, 700);

  m_btnPrecedent = Bouton("btnPrecedent", QStringLiteral("&Précédent"), "go-previous", this);
  m_btnSuivant = Bouton("btnSuivant", QStringLiteral("&Suivant"), "go-next", this);
  m_btnSommaire = Bouton("btnSommaire", QStringLiteral("&Table des matières"), "go-home", this);
  m_btnPrecedent->setToolTip(QStringLiteral("Page précédente (Alt+Gauche)"));
  m_btnSuivant->setToolTip(QStringLiteral("Page suivante (Alt+Droite)"));
  // Both start disabled, as there is no history yet; the browser's backwardAvailable and
  // forwardAvailable signals drive them from then on.
  m_btnPrecedent->setEnabled(false);
  m_btnSuivant->setEnabled(false);
  m_browser = new TARNHelpBrowser(this);

  auto* boutons = new QHBoxLayout;
  boutons->setSpacing(4);
  boutons->addWidget(m_btnPrecedent);
  boutons->addWidget(m_btnSuivant);
  boutons->addWidget(m_btnSommaire);
  boutons->addStretch(1);
  auto* racine = new QVBoxLayout(this);
  racine->setContentsMargins(6, 6, 6, 6);
  racine->setSpacing(6);
  racine->addLayout(boutons);
  racine->addWidget(m_browser, 1);

  connect(m_btnPrecedent, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
  connect(m_btnSuivant, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
  connect(m_btnSommaire, &QToolButton::clicked, this, &TfrmAideEnLigne::btnSommaireClick);
  connect(m_browser, &QTextBrowser::backwardAvailable, m_btnPrecedent, &QWidget::setEnabled);
  connect(m_browser, &QTextBrowser::forwardAvailable, m_btnSuivant, &QWidget::setEnabled);
  connect(m_browser, &QTextBrowser::anchorClicked, this, &TfrmAideEnLigne::LinkClicked);
  connect(m_browser, &QTextBrowser::sourceChanged, this, &TfrmAideEnLigne::Titre);
  for (const auto& [keys, go] : {std::pair{QKeySequence::Back, &QTextBrowser::backward},
                                 std::pair{QKeySequence::Forward, &QTextBrowser::forward}}) {
    auto* shortcut = new QShortcut(keys, this);
    // The keys act only while the focus is in this window, so the program's other windows keep
    // theirs.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, m_browser, go);
  }
}

void TfrmAideEnLigne::Afficher(const Kvarn::Platform::TKVHelpFolder& help, const QUrl& page) {
  m_browser->SetHelp(help);
  // Shown first, so that the page is laid out at the width it is read at
  // when it scrolls to its anchor.
  if (!isVisible()) show();
  m_browser->setSource(page);
  raise();
  activateWindow();
  m_browser->setFocus(Qt::OtherFocusReason);
}

void TfrmAideEnLigne::btnSommaireClick() {
  const auto& help = m_browser->Help();
  // No folder is known until the first Afficher().
  if (!help) return;
  if (const std::optional<QUrl> sommaire = help->TableOfContents()) m_browser->setSource(*sommaire);
}

void TfrmAideEnLigne::LinkClicked(const QUrl& link) {
  // Tested on the link as written, before it is resolved: a relative link has no scheme and goes
  // on to the folder's pages.
  if (EstAdresseHttps(link.toString())) {
    Kvarn::Platform::Desktop().OpenUrl(link);
    return;
  }
  if (const std::optional<QUrl> page = m_browser->PageOfLink(link)) {
    // The address is already resolved here; doSetSource() still puts it through PageAt() again, as
    // it does for the history's pages.
    m_browser->setSource(*page);
    return;
  }
  Refuser(QStringLiteral("lien"), link);
}

void TfrmAideEnLigne::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TfrmAideEnLigne::Titre() {
  // sourceChanged comes once the page is loaded, so this is the new page's title; a page without
  // one gets the default, not the title of the page before.
  const QString titre = m_browser->documentTitle();
  setWindowTitle(titre.isEmpty() ? kTitre : titre);
}

// An owner destroyed earlier has taken the window with it and emptied the pointer; deleting null
// then does nothing.
TARNHelpWindowViewer::~TARNHelpWindowViewer() { delete m_window.data(); }

bool TARNHelpWindowViewer::Show(const Kvarn::Platform::TKVHelpFolder& help, const QUrl& page) {
  // A modal window blocks every window but its own.
  QWidget* owner = QApplication::activeModalWidget();
  // Also true once a former owner has destroyed the window: a new one is made, with an empty
  // history.
  if (!m_window) {
    m_window = new TfrmAideEnLigne(owner);
  } else if (m_window->parentWidget() != owner) {
    const QRect geometry = m_window->geometry();
    // The flags are passed along because setParent() without them would turn the window into a
    // plain child inside its owner. Changing the parent also hides it, which is why Afficher()
    // shows it again, and may move it, hence the geometry saved before and restored after.
    m_window->setParent(owner, m_window->windowFlags());
    m_window->setGeometry(geometry);
  }
  m_window->Afficher(help, page);
  // Returned even when the browser has refused the page, which is only logged.
  return true;
}

}  // namespace Kvarn::Ui
