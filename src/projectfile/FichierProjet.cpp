#include "FichierProjet.h"

#include <exception>
#include <utility>
#include <vector>

#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "ARNErrors.h"
#include "ARNLog.h"
#include "AsciiCase.h"
#include "Database.h"
#include "DevLog.h"
#include "FichierProjetFormat.h"
#include "FileReplace.h"
#include "Projet.h"
#include "SystemInformation.h"
#include "VeskDialogs.h"
#include "VeskVersion.h"

namespace Kvarn::inline ProjectFile {

using Kvarn::Storage::TDbConnection;
using Kvarn::Storage::TDbQuery;
using Kvarn::Storage::TDbTransaction;

namespace {

// The connection's parameters: the password goes into its list, the one
// place that holds it while the connection lives, and nowhere else.
QStringList Parametres(const QString& fichier, const char* mode, const std::function<QString()>& motDePasse) {
  QString secret = motDePasse ? motDePasse() : QString();
  QStringList parametres{QStringLiteral("DriverID=SQLite"), QStringLiteral("OpenMode=") + QLatin1String(mode),
                         QStringLiteral("Database=") + fichier, QStringLiteral("Password=") + secret};
  Kvarn::Storage::WipeText(secret);
  return parametres;
}

void SupprimerSansErreur(const QString& fichier) {
  try {
    Kvarn::Storage::RemoveFile(fichier);
  } catch (const std::exception& e) {
    LogAnomalie(Kvarn::Framework::ExceptionMessage(e));
  }
}

QString MessageAutreVersion(const TKVARNProject& prj, const QString& progName) {
  return QStringLiteral("Ce fichier projet a été créé avec une autre version du progiciel, soit la version ") +
         prj.DBProgName() + QStringLiteral(" ") + prj.DBProgVers() + QStringLiteral(", ") +
         QStringLiteral("il ne peut donc être ouvert avec cette version du ") + progName + QStringLiteral("\n\n") +
         QStringLiteral("Utilisez la version ") + prj.DBProgVers() + QStringLiteral(" du ") + prj.DBProgName() +
         QStringLiteral(" avec laquelle vous avez créé ce fichier projet.");
}

QString MessageFichierModifie(const QString& fichier) {
  return QStringLiteral("Le fichier « %1 » a été modifié depuis que vous l’avez ouvert ou enregistré. L’écraser ?")
      .arg(fichier);
}

QString MessageMesuresNonLues(const FichierProjet::TMesuresEcartees& ecartees) {
  QString message =
      ecartees.Nombre == 1
          ? QStringLiteral("1 mesure du fichier n’a pas pu être lue et ne fait pas partie du projet ouvert. "
                           "Si vous enregistrez le projet, elle sera retirée du fichier.")
          : QStringLiteral("%1 mesures du fichier n’ont pas pu être lues et ne font pas partie du projet ouvert. "
                           "Si vous enregistrez le projet, elles seront retirées du fichier.")
                .arg(ecartees.Nombre);
  for (const QString& mesure : ecartees.HorsLimites) {
    message += QStringLiteral("\n") + mesure.left(1).toUpper() + mesure.mid(1) +
               QStringLiteral(" contient une valeur hors des limites permises.");
  }
  return message;
}

}  // namespace

TKVARNFichierProjetEnv FichierProjetEnvApplication(TKVAppARN& app, TARNDM& dm) {
  return {dm.FDProject(),
          [&app] { return app.DBPassword(); },
          app.ProgExeName(),
          app.ProgVersion(),
          app.GetVersionsInfo()->GetApplication()->GetVersionNoMMRB(),
          app.ListeFamilleMesure(),
          app.ListeFourniseurElectricite(),
          app.ListeRoleResponsable(),
          app.ListeOptionParticipation(),
          app.ListeIdentificationParticipant(),
          app.Dialogs(),
          app.ModeRapport(),
          {},
          {}};
}

TKVARNProjetReference ContexteProjetAvecFichier(TKVAppARN& app, TARNDM& dm) {
  TKVARNProjetReference contexte = app.ContexteProjet();
  contexte.Stockage = std::make_shared<TKVARNFichierProjet>(FichierProjetEnvApplication(app, dm));
  return contexte;
}

QStringList SchemaFichierProjet() {
  QStringList schema;
  for (FichierProjet::TTable t : FichierProjet::kTables) schema << FichierProjet::CreateTable(FichierProjet::Table(t));
  return schema;
}

TKVARNFichierProjet::TKVARNFichierProjet(TKVARNFichierProjetEnv env) : F(std::move(env)) {}

void TKVARNFichierProjet::ArriveA(TKVARNEtapeEnregistrement etape) const {
  if (F.Etape) F.Etape(etape);
}

bool TKVARNFichierProjet::DebuggerAttache() const {
  return F.DebuggerAttache ? F.DebuggerAttache() : Kvarn::Platform::SystemInformation().DebuggerAttached();
}

bool TKVARNFichierProjet::Enregistrer(TKVARNProject& prj, const QString& nomFichier) {
  namespace S = Kvarn::Storage;
  const QString cible = ForceExtension(nomFichier, kExtensionFichierProjet);
  const QString bak = cible + QStringLiteral(".bak");
  const bool surPropreFichier = !prj.Filename().isEmpty() && S::SameFile(prj.Filename(), cible);
  // Another program may have written the project's file since it was read
  // or written here: the user decides whether this save replaces it.
  if (surPropreFichier && !prj.EmpreinteFichier().isEmpty() && S::FileFingerprint(cible) != prj.EmpreinteFichier() &&
      !(F.Dialogs && F.Dialogs->ShowDialogConfirmation(MessageFichierModifie(cible))))
    return false;
  TDbConnection& cnx = F.Connexion;
  cnx.Close();
  if (cnx.IsOpen()) throw EKVARNAssertionFailed(QStringLiteral("Connection encore active. !"));

  QString temporaire;
  std::int64_t projetID = 0;
  std::vector<std::pair<TKVARNBatiment*, std::int64_t>> batiments;
  // A failed save leaves the connection pointing where it pointed before,
  // never at the temporary file it deletes (opening that would create it).
  QStringList parametresAvant = cnx.Params();
  try {
    // Over the project's own file, a second name keeps the previous version
    // until the new file is in place; the file itself stays under its name.
    if (surPropreFichier) {
      S::KeepCopy(cible, bak);
      ArriveA(TKVARNEtapeEnregistrement::CopieConservee);
    }
    // Written beside the target, so that the rename that puts it in place
    // stays on one file system, and in one transaction; the file is made
    // with the target's mode before anything is written into it.
    temporaire = S::CreateBeside(cible);
    cnx.SetEmptyTextAsNull(true);
    cnx.SetParams(Parametres(temporaire, "CreateUTF8", F.MotDePasse));
    cnx.Open();
    // The temporary file serves only once complete, so its rollback journal
    // stays in memory; the commit syncs the file itself.
    cnx.Execute(QStringLiteral("PRAGMA journal_mode=MEMORY; PRAGMA synchronous=FULL"));
    {
      FichierProjet::TEcrivain ecrivain(cnx);
      TDbTransaction transaction(cnx);
      ecrivain.CreerTables();
      const std::int64_t idEntete = ecrivain.Entete(F.ProgName, F.ProgVersion, F.ExeVersion);
      Kvarn::Framework::DevLog::InfoFmt(u"KV ID %d ", {static_cast<int>(idEntete)});
      ArriveA(TKVARNEtapeEnregistrement::Entete);
      projetID = ecrivain.Projet(prj);
      for (const auto& r : prj.Responsables()) ecrivain.Responsable(*r, projetID);
      for (const auto& b : prj.Sites()) {
        const std::int64_t batimentID = ecrivain.Batiment(*b, projetID);
        for (const auto& m : b->MesuresImplantees().Values()) ecrivain.Mesure(*m, batimentID);
        batiments.emplace_back(b.get(), batimentID);
        ArriveA(TKVARNEtapeEnregistrement::Batiment);
      }
      transaction.Commit();
    }
    cnx.Close();
    ArriveA(TKVARNEtapeEnregistrement::Ecrit);
    S::SyncFile(temporaire);
    ArriveA(TKVARNEtapeEnregistrement::SurDisque);
    S::ReplaceFile(temporaire, cible);
  } catch (const std::exception& e) {
    cnx.SetParams(std::move(parametresAvant));
    if (!temporaire.isEmpty()) {
      SupprimerSansErreur(temporaire);
      SupprimerSansErreur(temporaire + QStringLiteral("-journal"));
    }
    throw Kvarn::Framework::EVeskException(QStringLiteral("Le projet n’a pas pu être enregistré dans « %1 » : %2")
                                     .arg(cible, Kvarn::Framework::ExceptionMessage(e)));
  }
  // The previous lines are this list's alone now: its password goes with it.
  Kvarn::Storage::WipeParamPasswords(parametresAvant);
  ArriveA(TKVARNEtapeEnregistrement::Remplace);

  prj.SetDBID(static_cast<int>(projetID));
  for (const auto& [b, id] : batiments) {
    b->SetDBID(static_cast<int>(id));
    b->SetValeurModifiee(false);
  }
  prj.SetFilename(cible);
  prj.SetEmpreinteFichier(S::FileFingerprint(cible));
  prj.ClearModified();
  SupprimerSansErreur(bak);
  cnx.SetParams(Parametres(cible, "CreateUTF8", F.MotDePasse));
  cnx.Open();
  return true;
}

bool TKVARNFichierProjet::Charger(TKVARNProject& prj, const QString& nomFichier, bool ignoreProgAndVersion) {
  TDbConnection& cnx = F.Connexion;
  cnx.Close();
  cnx.SetParams(Parametres(nomFichier, "ReadWrite", F.MotDePasse));
  try {
    try {
      cnx.Open();
    } catch (const std::exception&) {
      try {
        cnx.Open();
      } catch (const std::exception&) {
        throw Kvarn::Framework::EVeskException(QStringLiteral("Format inconnu"));
      }
    }
    TDbQuery entete(cnx, QStringLiteral("SELECT *  FROM tblVelorMaudin "));
    entete.Open();
    prj.SetEnteteFichier(entete.AsString(QStringLiteral("KV_PROG")), entete.AsString(QStringLiteral("KV_Version")),
                         entete.AsString(QStringLiteral("KV_ExeVersion")));
    if (!ignoreProgAndVersion && !(Kvarn::Framework::SameTextAscii(prj.DBProgName(), F.ProgName) &&
                                   Kvarn::Framework::SameTextAscii(prj.DBProgVers(), F.ProgVersion))) {
      F.Dialogs->ShowDialogError(MessageAutreVersion(prj, F.ProgName));
      return false;
    }
  } catch (const std::exception&) {
    F.Dialogs->ShowDialogError(QStringLiteral("Ceci n’est pas un fichier KV-ARN"));
    return false;
  }

  const std::optional<TKVARNProject::TVERSION> version = TKVARNProject::VersionDeTexte(prj.DBProgVers());
  if (!version) return false;
  prj.SetVersionFichier(*version);

  FichierProjet::TMesuresEcartees ecartees;
  try {
    ecartees = FichierProjet::LireContenu(F, prj, DebuggerAttache());
  } catch (const Kvarn::Storage::EDbError& e) {
    // A damaged page, a missing table or column: the cause names the file.
    throw Kvarn::Framework::EVeskException(QStringLiteral("Le projet n’a pas pu être ouvert : ") + e.Message());
  }
  prj.SetFilename(nomFichier);
  prj.SetEmpreinteFichier(Kvarn::Storage::FileFingerprint(nomFichier));
  prj.ClearModified();
  // Told before anything can be saved: a save would drop these measures
  // from the file too.
  if (ecartees.Nombre > 0) F.Dialogs->ShowDialogWarning(MessageMesuresNonLues(ecartees));
  return true;
}

bool TKVARNFichierProjet::ExporterFinal(TKVARNProject& prj, const QString& nomExport) {
  const QString propre = prj.Filename();
  std::exception_ptr erreur;
  try {
    Enregistrer(prj, nomExport);
  } catch (...) {
    erreur = std::current_exception();
  }
  // A project never saved has no file of its own but the one just written;
  // when that failed too there is nothing to reload it from, and it stays
  // as it is.
  const QString relire = !propre.isEmpty() ? propre : erreur ? QString() : prj.Filename();
  if (relire.isEmpty()) std::rethrow_exception(erreur);
  prj.ClearModified();
  prj.Clear();
  Charger(prj, relire, false);
  if (erreur) std::rethrow_exception(erreur);
  return true;
}

}  // namespace Kvarn::ProjectFile
