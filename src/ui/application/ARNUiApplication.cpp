#include "ARNUiApplication.h"

#include "ARNEditStart.h"
#include "ARNFocusCues.h"
#include "ARNScreenFit.h"

#include <QDir>

#include "VeskFileUtils.h"

#include <QCoreApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QThread>
#include <QtGlobal>

// Outside any namespace, as Qt's resource registration needs.
static void RegisterUiResources() { Q_INIT_RESOURCE(kvarn_ui); }

namespace Kvarn::inline Ui {
namespace {
TKVUiApplication* g_instance = nullptr;
}  // namespace

TKVUiApplication::TKVUiApplication() {
  Q_ASSERT(!g_instance);
  g_instance = this;
  RegisterUiResources();
  // The buttons' pictures come from the desktop's icon theme; without a
  // desktop theme (or one that lacks a picture), from the Adwaita theme that
  // the program's installation brings.
  // Platforms without a desktop (offscreen, bare X servers) search no
  // theme folder: the system's icon folders are added.
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& folder :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
    if (!paths.contains(folder)) paths << folder;
  QIcon::setThemeSearchPaths(paths);
  const QString theme = QIcon::themeName();
  if (theme.isEmpty() || theme == QLatin1String("hicolor")) QIcon::setThemeName(QStringLiteral("Adwaita"));
  QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
  m_screenFit = std::make_unique<TKVScreenFit>();
  m_editStart = std::make_unique<TKVEditStart>();
  m_focusCues = std::make_unique<TKVFocusCues>();
}

TKVUiApplication::~TKVUiApplication() {
  while (!m_forms.empty()) {
    TOwnedForm owned = std::move(m_forms.back());
    m_forms.pop_back();
    if (owned.form.get() == m_mainForm) m_mainForm = nullptr;
    owned.form.reset();
    owned.clearReference();
  }
  m_editStart.reset();
  m_screenFit.reset();
  m_focusCues.reset();
  g_instance = nullptr;
}

TKVUiApplication* TKVUiApplication::Instance() { return g_instance; }

bool TKVUiApplication::Terminate() {
  if (m_mainForm && !m_mainForm->close()) return false;
  // Other windows may still be shown (the wait window, a viewer): the loop
  // ends whatever they are. Told outside any loop, Qt would make every later
  // loop of the thread return at once.
  if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
  return true;
}

void TKVUiApplication::SetStartFolder(const QString& folder) {
  m_startFolder = Kvarn::Framework::IncludeTrailingPathDelimiter(folder);
}

QString FromStartFolder(const QString& path) {
  const TKVUiApplication* app = TKVUiApplication::Instance();
  return QDir::cleanPath(QDir(app ? app->StartFolder() : QDir::currentPath()).absoluteFilePath(path));
}

TKVUiApplication& UiApplication() {
  Q_ASSERT(g_instance);
  return *g_instance;
}

TKVFormShell::TKVFormShell(const char* name, const QString& caption) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(caption);
}

}  // namespace Kvarn::Ui
