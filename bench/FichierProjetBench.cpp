// Saving and loading a project of 50 buildings of 20 measures (every field
// filled) through the project file store, against the same rows written to
// and read from a plain SQLite file in the same process: the same five
// tables, one transaction, prepared INSERTs bound by position; the reading
// steps through every column of every row. The store does more: it computes
// each row's values from the model, encrypts every page, writes beside the
// target, syncs and renames, and keeps the ".bak" second name while it
// works. Pairs run in alternating order; the ratios are the medians of the
// pairs' ratios (the counters ours_ms, plain_ms and ours_over_plain). Goal for the save: under 100 ms and at most 1.3 times the
// plain write.
#include "Database.h"
#include "FichierProjet.h"
#include "MesureCatalogue.h"
#include "PairedRuns.h"
#include "Projet.h"
#include "ReferenceBanc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

using namespace KV::ARN;

namespace {

constexpr int kBatiments = 50;
constexpr int kMesuresParBatiment = 20;

void Verifier(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

/// The rows of one table as SQLite holds them, and their INSERT.
struct TTableLignes {
  QString nom;
  QByteArray insert;
  std::vector<std::vector<QVariant>> lignes;
};

class Banc : private TReferenceBanc {
public:
  Banc() {
    auto famille = std::make_unique<TKVARNFamilleMesureInfo>(familles);
    famille->SetID(1);
    famille->SetNom(QStringLiteral("Éclairage"));
    TKVARNFamilleMesureInfo& f = familles.Add(1, std::move(famille));
    for (int id = 1; id <= 5; ++id) {
      auto m = std::make_unique<TKVARNMesureInfo>(f.Mesures());
      m->SetID(id);
      m->SetNom(QStringLiteral("Luminaire DEL intérieur homologué n°%1").arg(id));
      f.Mesures().Add(id, std::move(m));
    }
    cnx.SetEmptyTextAsNull(true);
    projet = NouveauProjet();
    Remplir(*projet);
    fichier = QDir(dir.path()).filePath(QStringLiteral("projet.kvarn"));
    plain = QDir(dir.path()).filePath(QStringLiteral("plain.sqlite"));
    if (!Store().Enregistrer(*projet, fichier)) throw std::runtime_error("save failed");
    Capturer();
    EcrirePlain();
  }

  /// The store's save, over the project's own file.
  int Enregistrer() { return Store().Enregistrer(*projet, fichier) ? 1 : 0; }

  int Charger() {
    auto relu = NouveauProjet();
    if (!Store().Charger(*relu, fichier, false)) throw std::runtime_error("load failed");
    return relu->Sites().Count();
  }

  /// The same rows into a new plain file.
  int EcrirePlain() {
    QFile::remove(plain);
    sqlite3* db = nullptr;
    Verifier(sqlite3_open_v2(QFile::encodeName(plain).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr),
             db);
    Verifier(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    for (const QString& create : SchemaFichierProjet())
      Verifier(sqlite3_exec(db, create.toUtf8().constData(), nullptr, nullptr, nullptr), db);
    int n = 0;
    for (const TTableLignes& t : tables) {
      sqlite3_stmt* st = nullptr;
      Verifier(sqlite3_prepare_v2(db, t.insert.constData(), -1, &st, nullptr), db);
      for (const auto& ligne : t.lignes) {
        for (int i = 0; i < int(ligne.size()); ++i) Lier(st, i + 1, ligne[std::size_t(i)]);
        Verifier(sqlite3_step(st), db);
        sqlite3_reset(st);
        ++n;
      }
      sqlite3_finalize(st);
    }
    Verifier(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);
    return n;
  }

  /// Every column of every row of the plain file.
  int LirePlain() {
    sqlite3* db = nullptr;
    Verifier(sqlite3_open_v2(QFile::encodeName(plain).constData(), &db, SQLITE_OPEN_READONLY, nullptr), db);
    std::int64_t somme = 0;
    for (const TTableLignes& t : tables) {
      sqlite3_stmt* st = nullptr;
      Verifier(sqlite3_prepare_v2(db, ("SELECT * FROM " + t.nom).toUtf8().constData(), -1, &st, nullptr), db);
      while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
          switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER: somme += sqlite3_column_int64(st, i); break;
            case SQLITE_FLOAT: somme += std::int64_t(sqlite3_column_double(st, i)); break;
            case SQLITE_TEXT:
              somme += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                         sqlite3_column_bytes(st, i))
                           .size();
              break;
            default: break;
          }
        }
      }
      sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return int(somme);
  }

private:
  std::unique_ptr<TKVARNProject> NouveauProjet() {
    return std::make_unique<TKVARNProject>(TKVARNProjetReference{roles, options, dialogs, {}, false, {}});
  }

  TKVARNFichierProjet Store() {
    return TKVARNFichierProjet({cnx, [] { return QStringLiteral("TarnWisp"); }, QStringLiteral("KV-ARN"), QStringLiteral("5.1"),
                                QStringLiteral("5.1.0.1"), familles, fournisseurs, roles, options, identifications,
                                dialogs, false, [] { return false; }, {}});
  }

  void Remplir(TKVARNProject& p) {
    p.SetTitre(QStringLiteral("Rénovation de l’éclairage de 50 entrepôts"));
    p.ChangerOptionParticipation(&options.Items(1));
    p.SetIdentificationParticipant(&identifications.Items(1));
    p.SetParticipantNoIdentification(QStringLiteral("9999999999"));
    p.SetParticipantNomEntreprise(QStringLiteral("Entrepôts Beaulieu inc."));
    p.SetDateDebutTravaux(QDate(2018, 2, 1));
    p.SetDateFinTravaux(QDate(2018, 6, 30));
    for (int r = 0; r < 3; ++r) {
      TKVARNResponsable& resp = p.Responsables().Ajouter();
      resp.SetNomPrenom(QStringLiteral("Responsable %1").arg(r));
      resp.SetTelephone(QStringLiteral("819 555-0100"));
      resp.SetCourriel(QStringLiteral("r%1@exemple.qc").arg(r));
      resp.SetRole(&roles.ResponsableInterne());
    }
    for (int b = 0; b < kBatiments; ++b) {
      auto site = BatimentCommercial(p, b, fournisseurs.Items(b % 2 ? 1 : 2), QStringLiteral("Entrepôt"));
      site->SetConfirme(true);
      site->SetAdresse(QStringLiteral("%1, rue des Érables, Valbrune").arg(b));
      site->SetDateFinTravaux(QDate(2018, 6, 1));
      for (int i = 0; i < kMesuresParBatiment; ++i) {
        auto m = std::make_unique<TKVARNMesureImplantee>(p.GetProchainNoMesure());
        m->SetNoMesureID(1 + i % 5);
        m->SetMesureInfo(familles.FindMesureByID(1 + i % 5));
        m->SetValeurXID(1 + i % 3);
        m->SetValeurX(10 + i);
        m->SetValeurXDesc(QStringLiteral("Puissance avant : %1 W").arg(100 + i));
        m->SetValeurY(2 + i);
        m->SetValeurYFactRecherche(1);
        m->SetValeurYDesc(QStringLiteral("Heures d’utilisation"));
        m->SetValeurK_Gain(1);
        m->SetValeurK_Dollars(1);
        m->SetValeurN_Gain(1);
        m->SetValeurN_Dollars(1);
        m->SetValeurP_Gain(1);
        m->SetValeurP_Dollars(1);
        m->SetDLCModele(QStringLiteral("LED-PANEL-2X4-%1").arg(i));
        m->SetDLCEstVerifie(true);
        m->SetDLCEstValide(true);
        m->SetDLCDateValidation(QDateTime(QDate(2018, 3, 1), QTime(10, 30), Qt::UTC));
        m->SetDLCResultatValidation(QStringLiteral("Produit homologué"));
        m->SetWizUsed(TKVARNWizard::DLC_SolidState);
        m->SetWizDLCProductID(QStringLiteral("P%1").arg(100000 + i));
        m->SetWizDLCDateDebutTravaux(QDateTime(QDate(2018, 2, 1), QTime(0, 0), Qt::UTC));
        m->SetWizDLCReponseJSON(QStringLiteral("{\"productId\": \"P%1\", \"manufacturer\": \"Lumière\", "
                                               "\"brand\": \"Lumière\", \"model\": \"LED-PANEL-2X4\", "
                                               "\"lumens\": 4200, \"status\": \"qualified\"}")
                                    .arg(100000 + i));
        m->SetWizDLCRepFabricant(QStringLiteral("Lumière"));
        m->SetWizDLCRepMarque(QStringLiteral("Lumière"));
        m->SetWizDLCRepModele(QStringLiteral("LED-PANEL-2X4"));
        m->SetWizDLCRepFlux(4200);
        m->SetNoteComplementaire(QStringLiteral("Remplacement de luminaires fluorescents T8."));
        m->SetEtat(TKVARNEtatMesure::Valide);
        for (auto t : {TKVARNTypeEconomie::Electrique, TKVARNTypeEconomie::Admissible}) {
          m->SetEnergieEcono(t, 1000 + i);
          m->SetPuissanceEcono(t, 2);
          m->SetPuissanceGDPEcono(t, 1);
        }
        m->SetEnergieNiveauAppui(0.05);
        m->SetEnergieMesureCourbeID(10 + i);
        m->SetPuissanceNiveauAppui(50);
        m->SetPuissanceMesureCourbeID(20 + i);
        m->SetEnergieNiveauAppuiUnitaire(25);
        m->SetEnergiePctAppuiUnitaire(100);
        m->SetEnergieAppuiUnitaireMultX(true);
        m->SetEnergieAppuiFixe(120);
        site->MesuresImplantees().Add(std::move(m));
      }
      p.Sites().Add(std::move(site));
    }
  }

  /// The rows of the saved file, for the plain contender.
  void Capturer() {
    Kvarn::Storage::TDbConnection db({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + fichier,
                                      QStringLiteral("OpenMode=ReadOnly"), QStringLiteral("Password=TarnWisp")});
    for (const char* nom : {"tblVelorMaudin", "tblProjet", "tblResponsable", "tblBatiment", "tblMesureImplantee"}) {
      TTableLignes t{QString::fromLatin1(nom), {}, {}};
      Kvarn::Storage::TDbQuery q(db, QStringLiteral("SELECT * FROM ") + t.nom);
      QStringList colonnes, parametres;
      for (q.Open(); !q.Eof(); q.Next()) {
        if (colonnes.isEmpty())
          for (int i = 1; i < q.FieldCount(); ++i) colonnes << q.FieldName(i), parametres << QStringLiteral("?");
        std::vector<QVariant> ligne;
        for (int i = 1; i < q.FieldCount(); ++i) ligne.push_back(q.Value(i));
        t.lignes.push_back(std::move(ligne));
      }
      t.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(t.nom, colonnes.join(u','), parametres.join(u','))
                     .toUtf8();
      tables.push_back(std::move(t));
    }
  }

  static void Lier(sqlite3_stmt* st, int i, const QVariant& v) {
    switch (v.typeId()) {
      case QMetaType::LongLong: sqlite3_bind_int64(st, i, v.toLongLong()); break;
      case QMetaType::Double: sqlite3_bind_double(st, i, v.toDouble()); break;
      case QMetaType::QString: {
        const QByteArray utf8 = v.toString().toUtf8();
        sqlite3_bind_text(st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        break;
      }
      default: sqlite3_bind_null(st, i);
    }
  }

  TKVARNFamilleMesureList familles{TKVZEPDictionnaryType::Master};
  Kvarn::Storage::TDbConnection cnx;
  std::unique_ptr<TKVARNProject> projet;
  QTemporaryDir dir;
  QString fichier;
  QString plain;
  std::vector<TTableLignes> tables;
};

void BM_Enregistrer_StoreAndPlainWrite(benchmark::State& state) {
  PairedRuns::Run(
      state, "ours", "plain", [] { return Banc(); }, [](Banc& b) { return b.Enregistrer(); },
      [](Banc& b) { return b.EcrirePlain(); });
}
BENCHMARK(BM_Enregistrer_StoreAndPlainWrite)->Unit(benchmark::kMillisecond)->Iterations(21);

void BM_Charger_StoreAndPlainRead(benchmark::State& state) {
  PairedRuns::Run(
      state, "ours", "plain", [] { return Banc(); }, [](Banc& b) { return b.Charger(); },
      [](Banc& b) { return b.LirePlain(); });
}
BENCHMARK(BM_Charger_StoreAndPlainRead)->Unit(benchmark::kMillisecond)->Iterations(21);

}  // namespace
