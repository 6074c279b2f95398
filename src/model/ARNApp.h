#pragma once

// The program's application object: its identity, the project-file
// password, the reference connection and the reference data read once at
// start-up, the help entry points, the display counter, the catalogue
// availability of the measure wizard, the confirmation question and the
// calculator.
//
// main creates it with CreateApplication<TKVAppARN>() and runs Initialize
// inside its start-up guard; everything else reaches it through AppARN().
// User-interface thread only.

#include "ARNCatalogueChoix.h"
#include "ARNReferenceData.h"
#include "ContexteProjet.h"
#include "CourbesCalcul.h"
#include "CurveExistenceDb.h"
#include "VelorApplication.h"
#include "VeskSettings.h"

#include <QBuffer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace Kvarn::inline Model {

class TARNDM;
class TKVARNProject;

/// The password of every project file. Secret: never logged or shown.
extern const Kvarn::Framework::TVeskSetting kProjectFilePasswordSetting;
/// The calculator that the program starts: a program name or path, or
/// several separated by ";", of which the first found on the PATH is used.
/// By default the usual desktop calculators.
extern const Kvarn::Framework::TVeskSetting kCalculatorProgramSetting;

/// The dynamic property of a control that holds its help context number
/// (an int; 0 or none: the control has none).
inline constexpr char kHelpContextProperty[] = "helpContext";

/// What the catalogue availability of the measure wizard asks of a
/// building; the project's buildings implement it.
class IKVARNSiteChoixMesure {
public:
  virtual ~IKVARNSiteChoixMesure() = default;
  /// The characteristics that select its calculation curves.
  virtual TKVARNCaracteristiquesSite CaracteristiquesCourbes() const = 0;
  /// Whether it holds an implemented measure of the catalogue measure
  /// `mesureID`.
  virtual bool ContientMesureCatalogue(int mesureID) const = 0;
};

class TKVAppARN : public Kvarn::Framework::TVelorApplication {
public:
  /// The inherited construction, then: report mode off, the project-file
  /// password, program name "KV-ARN", program version (the executable's
  /// major.minor), display counter 0, no filter.
  explicit TKVAppARN(const Kvarn::Framework::IVeskApplicationCreateParam* params);
  /// Frees the reference data, then what the base holds. The data module is
  /// not freed here unless no Qt application owned it.
  ~TKVAppARN() override;

  /// The inherited initialisation (the controls' French texts); then the data
  /// module, unless one exists already (owned by the Qt application, or by
  /// this object when there is none), which opens and checks the reference
  /// database; then the reference data (ChargerDonneesReference). Raises
  /// "Erreur d’initialisation de ARN-Database : " + cause when the loading
  /// fails; raises TKVARNFinProcessus when the reference database names
  /// another program or version.
  void Initialize() override;

  /// The dialog service's yes/no confirmation: true for Yes.
  bool AskUserConfirmation(const QString& sQuestion);
  /// An error box with `sMessage`; with `LogMessage` also the developer log.
  void DevShowMessage(const QString& sMessage, bool LogMessage);

  /// Fills `ms` from the first source that has the data (the file
  /// "Ressources/<Filename>", the bundle "Ressources.rcc", the executable's
  /// own resource; see Kvarn::Framework::LoadRessourceFrom), leaving it positioned at
  /// its end: callers rewind it. 1, 2 or 3 tells which source; no source
  /// raises "Ressources introuvables".
  int LoadRessource(QBuffer& ms, const QString& RessourceName, const QString& Filename) const;

  /// The online help ("Aide en ligne" beside the executable): the page of a
  /// help context number, or the table of contents when `TopicID` is below
  /// 1; true when a page was opened.
  bool ShowHelp(int TopicID);
  /// The page of a topic path, or the table of contents when it is empty.
  bool ShowHelp(const QString& TopicURL);
  /// The help of the nearest object, from `Ctrl` up its parents, whose
  /// kHelpContextProperty is not 0: its page when above 0, else (and when
  /// none has one) the table of contents. Always false.
  bool ShowHelp(const QObject* Ctrl);
  /// The table of contents.
  bool ShowHelp();

  /// The catalogue offered for the building `xSite`: see
  /// Kvarn::ReInitChoixAjoutMesure; a no-duplicate measure is withdrawn
  /// when any building of `lstSite` (a range of pointers to
  /// IKVARNSiteChoixMesure) holds it. `xProj` is not used.
  template <typename Range>
  void ReInitChoixAjoutMesure(const TKVARNProject* xProj, const IKVARNSiteChoixMesure& xSite, const Range& lstSite) {
    (void)xProj;
    ReInitChoixAjoutMesure(xSite.CaracteristiquesCourbes(), [&lstSite](int mesureID) {
      for (const auto& site : lstSite)
        if (site->ContientMesureCatalogue(mesureID)) return true;
      return false;
    });
  }
  void ReInitChoixAjoutMesure(const TKVARNCaracteristiquesSite& xSite,
                              const std::function<bool(int mesureID)>& mesureDejaImplantee);
  /// Narrows the offered catalogue to the measures of filter `FilterID`; a
  /// filter without rows leaves none.
  void AppliquerFiltreMesure(int FilterID);

  /// The calculator to start (an absolute path), or empty when none of the
  /// programs of kCalculatorProgramSetting is found. Start it through
  /// Kvarn::Platform::Desktop().StartDetached, in its own folder.
  QString CalculatorApplication() const;

  bool ModeRapport() const { return FModeRapport; }
  void SetModeRapport(bool value) { FModeRapport = value; }
  const QString& DBPassword() const { return FDBPassword; }
  /// The reference connection of the data module; null before Initialize.
  Kvarn::Storage::TDbConnection* DBConnection() const;
  /// The catalogue's curve tests over the reference connection (for
  /// TKVARNMesureInfo::IsActifFor and ExisteCourbe...); raises before
  /// Initialize.
  IKVARNCurveExistence& CurveExistence();
  /// The savings calculation's curve lookups over the reference connection
  /// (TKVARNMesureImplantee::UpdateEconomie), each prepared on first use and
  /// kept until the next Initialize; raises before Initialize.
  TKVARNCourbesCalculDb& CourbesCalcul();
  /// The context of a project made now: the reference dictionaries, the
  /// dialog service, this object's curve lookups and report mode; no
  /// project-file store (the user interface adds the data module's).
  TKVARNProjetReference ContexteProjet();
  const QString& ProgExeName() const { return FProgExeName; }
  const QString& ProgVersion() const { return FProgVersion; }

  TKVARNFamilleMesureList& ListeFamilleMesure() { return FDonnees->LstFamilleMesure; }
  const TKVARNFamilleMesureList& ListeFamilleMesure() const { return FDonnees->LstFamilleMesure; }
  const TKVARNFournisseurElectriciteDict& ListeFourniseurElectricite() const {
    return FDonnees->LstFournisseurElectricite;
  }
  const TKVARNRoleResponsableDict& ListeRoleResponsable() const { return FDonnees->LstRoleResponsable; }
  const TKVARNOptionParticipationDict& ListeOptionParticipation() const { return FDonnees->LstOptionParticipation; }
  const TKVARNIdentificationParticipantDict& ListeIdentificationParticipant() const {
    return FDonnees->LstIdentificationParticipant;
  }
  const TKVARNListeChoixDict& ListeListeChoix() const { return FDonnees->LstListeChoix; }
  /// The conditions and the filters, which the Part's callers reach only
  /// through the operations above; read-only here.
  const TKVARNConditionDict& ListeConditions() const { return FDonnees->LstConditions; }
  const TKVARNFiltresMesures& FiltresMesures() const { return FDonnees->LstFiltresMesures; }

  /// The display counter: true while above 0. True adds one, False takes one
  /// away; False at 0 raises "Display count already at 0" and changes
  /// nothing.
  bool DisplayingData() const { return FDisplayingDataCount > 0; }
  void SetDisplayingData(bool value);

private:
  bool FModeRapport = false;
  QString FDBPassword;
  QString FProgExeName;
  QString FProgVersion;
  std::int32_t FDisplayingDataCount = 0;
  // Declared so that they go in this order: curve queries, reference data,
  // then the data module this object owns (if any).
  std::unique_ptr<TARNDM> m_ownedDM;
  QPointer<TARNDM> m_dm;
  std::unique_ptr<TKVARNDonneesReference> FDonnees;
  std::unique_ptr<TKVARNCurveExistenceDb> m_courbes;
  std::unique_ptr<TKVARNCourbesCalculDb> m_courbesCalcul;
};

/// The application object as TKVAppARN; null when there is none. Raises
/// std::bad_cast when it is of another class.
TKVAppARN* AppARN();

/// `FileName` unchanged when its extension (from its last point after the
/// last separator) equals `Extension` without regard to case; otherwise
/// `FileName` followed by `Extension`: "projet" and ".kvarn" give
/// "projet.kvarn", "a.txt" gives "a.txt.kvarn", "a.KVARN" stays.
QString ForceExtension(const QString& FileName, const QString& Extension);

/// -1, 0 or 1 as the order numbers compare, then CompareTextSansAccents of
/// the texts.
int CompareOrdreEtTexte(int ordreA, QStringView texteA, int ordreB, QStringView texteB);

}  // namespace Kvarn::Model
