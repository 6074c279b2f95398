/*
 * Holds what the whole program shares: the reference database module, the reference data read from
 * it, the curve lookups, the help entry points and a few services. Initialize opens or finds the
 * module and loads the data; the curve lookups are made on first use over the same connection and
 * raise an exception if there is none. A new Initialize replaces the data and drops the lookups,
 * so references taken from them earlier are no longer valid. The free functions at the end give
 * typed access to the application, complete file names and compare ordered texts.
 */
#include "ARNApp.h"

#include "ARNDataAccess.h"
#include "AsciiCase.h"
#include "CompareSansAccents.h"
#include "DevLog.h"
#include "KVHelpFolder.h"
#include "VeskDebug.h"
#include "VeskDialogs.h"
#include "VeskException.h"
#include "VeskVersion.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Kvarn::inline Model {

VESK_REGISTER_LINE(ARNApp, "$Header: KV.PX.ARN.App")

const Kvarn::Framework::TVeskSetting kProjectFilePasswordSetting{"ProjectFilePassword", "TarnWisp", true};
const Kvarn::Framework::TVeskSetting kCalculatorProgramSetting{"CalculatorProgram",
                                                     "gnome-calculator;kcalc;galculator;mate-calc;qalculate-gtk;xcalc"};

namespace {

// Folder and name are joined as they are, so the separator must come from one of the two.
Kvarn::Platform::TKVHelpFolder Aide(const QString& folder) {
  return Kvarn::Platform::TKVHelpFolder(folder + Kvarn::Platform::TKVHelpFolder::kFolderName);
}

}  // namespace

TKVAppARN::TKVAppARN(const Kvarn::Framework::IVeskApplicationCreateParam* params)
    : TVelorApplication(params),
      FDBPassword(Kvarn::Framework::TVeskSettings::Get(kProjectFilePasswordSetting)),
      FProgExeName(QString::fromLatin1(kProgrammeReference)),
      FProgVersion(GetVersionsInfo()->GetApplication()->GetVersionNoMM()),
      FDonnees(std::make_unique<TKVARNDonneesReference>()) {}

// Defined here and not in the header, where TARNDM is only declared: its unique_ptr needs the full
// type to delete it.
TKVAppARN::~TKVAppARN() = default;

void TKVAppARN::Initialize() {
  TVelorApplication::Initialize();
  if (!ARNDM()) {
    // The Qt application owns the module and frees it after this object;
    // without one (a tool, a test) this object keeps it. In report mode the
    // reference database opens on the first query, unchecked.
    QObject* owner = QCoreApplication::instance();
    auto dm = std::make_unique<TARNDM>(owner, GetFolder(), Dialogs(),
                                       FModeRapport ? TARNDM::TOpening::Later : TARNDM::TOpening::Now);
    // With an owner, Qt's parent-child ownership deletes the module, so the unique_ptr must let go
    // or it would be freed twice.
    if (owner)
      dm.release();
    else
      m_ownedDM = std::move(dm);
  }
  // Asked again, to cover both a module that existed before and the one just made.
  m_dm = ARNDM();
  // The lookups were made over the connection of the earlier call, so they go before the data is
  // read again.
  m_courbes.reset();
  m_courbesCalcul.reset();
  // Loading starts from an empty object, so that nothing from an earlier call is mixed with the
  // new rows.
  FDonnees = std::make_unique<TKVARNDonneesReference>();
  ChargerDonneesReference(m_dm->GetConnection(), *FDonnees);
}

// m_dm is a QPointer: it turns null when the module is destroyed, and so does this result.
Kvarn::Storage::TDbConnection* TKVAppARN::DBConnection() const { return m_dm ? &m_dm->GetConnection() : nullptr; }

namespace {
Kvarn::Storage::TDbConnection& ConnexionOuverte(Kvarn::Storage::TDbConnection* connection) {
  if (!connection) throw Kvarn::Framework::EVeskException(QStringLiteral("Base de données de référence non ouverte"));
  return *connection;
}
}  // namespace

IKVARNCurveExistence& TKVAppARN::CurveExistence() {
  // The connection is checked only when the object is made; later calls return the same one until
  // Initialize drops it.
  if (!m_courbes) m_courbes = std::make_unique<TKVARNCurveExistenceDb>(ConnexionOuverte(DBConnection()));
  return *m_courbes;
}

TKVARNCourbesCalculDb& TKVAppARN::CourbesCalcul() {
  if (!m_courbesCalcul) m_courbesCalcul = std::make_unique<TKVARNCourbesCalculDb>(ConnexionOuverte(DBConnection()));
  return *m_courbesCalcul;
}

bool TKVAppARN::AskUserConfirmation(const QString& sQuestion) { return Dialogs()->ShowDialogConfirmation(sQuestion); }

void TKVAppARN::DevShowMessage(const QString& sMessage, bool LogMessage) {
  Dialogs()->ShowDialogError(sMessage);
  if (LogMessage) Kvarn::Framework::DevLog::Error(sMessage);
}

int TKVAppARN::LoadRessource(QBuffer& ms, const QString& RessourceName, const QString& Filename) const {
  const int source = Kvarn::Framework::LoadRessourceFrom(GetFolder(), ms, RessourceName, Filename);
  ms.seek(ms.size());
  return source;
}

bool TKVAppARN::ShowHelp(int TopicID) {
  const auto aide = Aide(GetFolder());
  return TopicID < 1 ? aide.ShowTableOfContents() : aide.ShowContext(TopicID);
}

bool TKVAppARN::ShowHelp(const QString& TopicURL) {
  const auto aide = Aide(GetFolder());
  return TopicURL.isEmpty() ? aide.ShowTableOfContents() : aide.ShowTopic(TopicURL);
}

bool TKVAppARN::ShowHelp(const QObject* Ctrl) {
  for (const QObject* o = Ctrl; o; o = o->parent()) {
    // A missing property reads as 0, so the search goes on to the parent: a button without a
    // number in a window with 120 opens page 120. A negative number stops the search and opens the
    // table of contents.
    const int context = o->property(kHelpContextProperty).toInt();
    if (context == 0) continue;
    if (context > 0)
      ShowHelp(context);
    else
      ShowHelp();
    return false;
  }
  ShowHelp();
  return false;
}

bool TKVAppARN::ShowHelp() { return Aide(GetFolder()).ShowTableOfContents(); }

void TKVAppARN::ReInitChoixAjoutMesure(const TKVARNCaracteristiquesSite& xSite,
                                       const std::function<bool(int mesureID)>& mesureDejaImplantee) {
  // The qualified name is needed: without it the lookup would stop at this class's own overloads.
  Kvarn::ReInitChoixAjoutMesure(FDonnees->LstFamilleMesure, xSite, CurveExistence(), mesureDejaImplantee);
}

void TKVAppARN::AppliquerFiltreMesure(int FilterID) {
  static const std::vector<int> kAucune;
  const auto it = FDonnees->LstFiltresMesures.find(FilterID);
  // An unknown filter is passed on as an empty list, not as an error.
  Kvarn::AppliquerFiltreMesure(FDonnees->LstFamilleMesure,
                                 it == FDonnees->LstFiltresMesures.end() ? kAucune : it->second);
}

QString TKVAppARN::CalculatorApplication() const {
  const QStringList programmes = Kvarn::Framework::TVeskSettings::Get(kCalculatorProgramSetting).split(u';', Qt::SkipEmptyParts);
  // The order of the setting is the order of preference. Blanks around a name are dropped, so
  // "kcalc; xcalc" tries "xcalc" when "kcalc" is not found.
  for (const QString& programme : programmes) {
    const QString chemin = QStandardPaths::findExecutable(programme.trimmed());
    if (!chemin.isEmpty()) return chemin;
  }
  return {};
}

// Calls nest: after two with true and one with false, data still counts as being displayed. Each
// true needs its own false, and the test comes before the subtraction so that the counter never
// falls below 0.
void TKVAppARN::SetDisplayingData(bool value) {
  if (value) {
    ++FDisplayingDataCount;
    return;
  }
  if (FDisplayingDataCount < 1) throw Kvarn::Framework::EVeskException(QStringLiteral("Display count already at 0"));
  --FDisplayingDataCount;
}

TKVARNProjetReference TKVAppARN::ContexteProjet() {
  return {ListeRoleResponsable(), ListeOptionParticipation(), Dialogs(),
          [this]() -> TKVARNCourbesCalculDb& { return CourbesCalcul(); }, FModeRapport, {}};
}

TKVAppARN* AppARN() {
  Kvarn::Framework::TVeskAppCustom* app = Kvarn::Framework::VeskApp();
  if (!app) return nullptr;
  // The cast is to a reference, so that a wrong class raises an exception; a pointer cast would
  // give null, which already means no application.
  return &dynamic_cast<TKVAppARN&>(*app);
}

QString ForceExtension(const QString& FileName, const QString& Extension) {
  // The extension starts at the last point after the last separator.
  const qsizetype point = FileName.lastIndexOf(u'.');
  const qsizetype separateur = std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
  // In "dir.v2/projet" the point is at 3 and the separator at 6, so there is no extension and
  // ".kvarn" gives "dir.v2/projet.kvarn". With neither, both are -1 and the extension is empty
  // too.
  const QStringView extension = point > separateur ? QStringView(FileName).mid(point) : QStringView();
  if (Kvarn::Framework::SameTextAscii(extension, Extension)) return FileName;
  return FileName + Extension;
}

int CompareOrdreEtTexte(int ordreA, QStringView texteA, int ordreB, QStringView texteB) {
  // Compared and not subtracted, since the difference of two distant numbers could overflow. The
  // texts only decide between equal numbers.
  if (ordreA != ordreB) return ordreA < ordreB ? -1 : 1;
  return CompareTextSansAccents(texteA, texteB);
}

}  // namespace Kvarn::Model
