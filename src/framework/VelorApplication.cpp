/*
 * Implements the services shared by the application base: the language switch, options kept as
 * text, change notices, the nested wait window and the search for a data resource. Both factories
 * have to be installed before the constructor runs, because it calls each once and keeps the
 * result; Initialize then loads the controls' texts as a separate step. ChangeLanguageID passes a
 * new language on to the controls' translation and to the process-wide localiser.
 * LoadRessourceFrom tries a loose file, the bundle and the executable in turn, and a helper that
 * finds nothing answers nullopt so that the search goes on.
 */
#include "VelorApplication.h"

#include "VeskDebug.h"
#include "VeskException.h"
#include "VeskFileUtils.h"
#include "VeskFormat.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>

#include <algorithm>
#include <optional>

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_LINE(Application, VESK_HEADER_LINE("KV.Application"))

TVeskComponentLocalizerFactory& LocalizerFactory() {
  // Made at the first call, so a factory can be installed even while other static objects are
  // being constructed. It starts empty, which the constructor tests for.
  static TVeskComponentLocalizerFactory factory;
  return factory;
}

TVeskWaitDisplayFactory& WaitFactory() {
  static TVeskWaitDisplayFactory factory;
  return factory;
}

// Where the bundle's resources appear while it is registered.
const QString& BundleRoot() {
  static const QString root = QStringLiteral("/") + QString::fromLatin1(kResourceBundleName);
  return root;
}

std::optional<QByteArray> ReadResource(const QString& path) {
  // isFile turns away a resource directory: an empty name would give ":/", which exists but has no
  // bytes of its own.
  if (!QFileInfo(path).isFile()) return std::nullopt;
  QFile resource(path);
  if (!resource.open(QIODevice::ReadOnly)) return std::nullopt;
  return resource.readAll();
}

std::optional<QByteArray> FromFile(const QString& path) {
  // A missing file lets the next source be tried; one that is there but cannot be opened raises
  // rather than being passed over silently.
  if (!QFileInfo::exists(path)) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EVeskException(VeskFormat(u"Impossible de lire le fichier « %s »", {path}));
  return file.readAll();
}

std::optional<QByteArray> FromBundle(const QString& bundle, const QString& name) {
  if (!QFileInfo::exists(bundle) || !QResource::registerResource(bundle, BundleRoot())) return std::nullopt;
  std::optional<QByteArray> data = ReadResource(u':' + BundleRoot() + u'/' + name);
  // readAll has already copied the bytes out, so they outlive the registration.
  QResource::unregisterResource(bundle, BundleRoot());
  return data;
}

std::optional<QByteArray> FromExecutable(const QString& name) {
  std::optional<QByteArray> data = ReadResource(QStringLiteral(":/") + name);
  // An empty entry counts as absent here, whereas an empty file or an empty bundle entry counts as
  // found.
  if (data && data->isEmpty()) return std::nullopt;
  return data;
}

}  // namespace

void SetComponentLocalizerFactory(TVeskComponentLocalizerFactory factory) { LocalizerFactory() = std::move(factory); }

void SetWaitDisplayFactory(TVeskWaitDisplayFactory factory) { WaitFactory() = std::move(factory); }

TVelorApplication::TVelorApplication(const IVeskApplicationCreateParam* params) : TVeskApp(params) {
  if (LocalizerFactory()) m_Localizer = LocalizerFactory()();
  FTempFolder = TVeskOSUtils::TempFolder();
  if (WaitFactory()) FWaitFrm = WaitFactory()();
}

TVelorApplication::~TVelorApplication() {
  FWaitFrm.reset();
  FslOptions.clear();
  m_Localizer.reset();
  FLstListener.Clear();
}

void TVelorApplication::Initialize() {
  if (m_Localizer) m_Localizer->LoadAndTranslate(QString::fromLatin1(kComponentTranslationResource));
}

QString TVelorApplication::Folder() const { return TVeskFileUtils::GetAppFolder(); }

TKVLanguage TVelorApplication::KVLanguageID() const {
  switch (LanguageID()) {
    case TVeskLangue::FR: return TKVLanguage::lgFrench;
    case TVeskLangue::EN: return TKVLanguage::lgEnglish;
    case TVeskLangue::SYSTEM: break;
  }
  throw EVeskException(QStringLiteral("Language inconnu !"));
}

void TVelorApplication::ChangeLanguageID(TVeskLangue Value) {
  // Stored first because KVLanguageID reads it back. The listeners are told last, when the
  // controls' translation has changed too.
  SetLanguageID(Value);
  SetKVCurrentLanguage(KVLanguageID());
  if (m_Localizer) m_Localizer->SetLanguageIndex(Value == TVeskLangue::FR ? 0 : -1);
  KVLoc().NotifyListener();
}

QVariant TVelorApplication::GetOptions(const QString& Name) const {
  for (const auto& [name, value] : FslOptions) {
    if (name.compare(Name, Qt::CaseInsensitive) == 0) return value;
  }
  return 0;
}

void TVelorApplication::SetOptions(const QString& Name, const QVariant& Value) {
  // A null variant also gives an empty text and so removes the option, while false is kept as the
  // text "false".
  const QString text = Value.toString();
  const auto same = [&Name](const std::pair<QString, QString>& option) {
    return option.first.compare(Name, Qt::CaseInsensitive) == 0;
  };
  const auto it = std::find_if(FslOptions.begin(), FslOptions.end(), same);
  if (text.isEmpty()) {
    if (it != FslOptions.end()) FslOptions.erase(it);
  } else if (it != FslOptions.end()) {
    // The option keeps the spelling of the name it was first set with.
    it->second = text;
  } else {
    FslOptions.emplace_back(Name, text);
  }
}

void TVelorApplication::NotifyListeners(int Code) {
  FLstListener.Notify([Code](IKVAppListener& listener) { listener.AppChanged(Code); });
}

void TVelorApplication::SetUnitMode(TKVMeasuringUnitsMode value) {
  // Stored before the notice, so a listener that reads UnitMode() gets the new mode. Setting the
  // same mode again notifies too.
  FUnitMode = value;
  NotifyListeners(kAppUnitModeChanged);
}

void TVelorApplication::StartWait(QObject* Parent) {
  // Shown before counting: if DisplayStart raises, the count stays 0 and no EndWait is owed. The
  // Parent of a nested call is ignored.
  if (FWaitCount == 0 && FWaitFrm) FWaitFrm->DisplayStart(Parent);
  ++FWaitCount;
}

void TVelorApplication::EndWait() {
  // Keeps the count from going below 0. Two starts and two ends give 1, 2, 1, 0, and the window is
  // hidden only at the last step.
  if (FWaitCount == 0) return;
  --FWaitCount;
  if (FWaitCount == 0 && FWaitFrm) FWaitFrm->DisplayEnd();
}

IVeskTempFolderPtr TVelorApplication::NewTempFolder(const QString& InFolder) {
  return std::make_shared<TVeskTempFolder>(InFolder.isEmpty() ? FTempFolder : InFolder);
}

int TVelorApplication::LoadRessource(QBuffer& ms, const QString& RessourceName, const QString& Filename) const {
  return LoadRessourceFrom(GetFolder(), ms, RessourceName, Filename);
}

TVelorApplication* AppVelor() {
  TVeskAppCustom* app = VeskApp();
  // The cast to a reference raises on a wrong class; a pointer cast would give null, which callers
  // take to mean that there is no application.
  return app ? &dynamic_cast<TVelorApplication&>(*app) : nullptr;
}

int LoadRessourceFrom(const QString& folder, QBuffer& ms, const QString& RessourceName, const QString& Filename) {
  int source = 0;
  std::optional<QByteArray> data;
  if (!Filename.isEmpty()) data = FromFile(folder + QStringLiteral("Ressources/") + Filename);
  if (data) {
    source = 1;
  } else if ((data = FromBundle(folder + QString::fromLatin1(kResourceBundleName), RessourceName))) {
    source = 2;
  } else if ((data = FromExecutable(RessourceName))) {
    source = 3;
  }
  if (!data) {
    if (ms.isOpen()) ms.seek(0);
    throw EVeskException(QStringLiteral("Ressources introuvables"));
  }
  // QBuffer ignores setData while it is open, so it has to be closed first.
  if (ms.isOpen()) ms.close();
  ms.setData(*data);
  ms.open(QIODevice::ReadWrite);
  return source;
}

}  // namespace Kvarn::Framework
