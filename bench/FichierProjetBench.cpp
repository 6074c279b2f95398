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
#include "GrandProjetBanc.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <vector>

using namespace Kvarn::Bench;

using namespace Kvarn;

namespace {

void Verifier(int rc, sqlite3* db) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
}

/// The rows of one table as SQLite holds them, and their INSERT.
struct TTableLignes {
  QString nom;
  QByteArray insert;
  std::vector<std::vector<QVariant>> lignes;
};

class Banc : private TGrandProjetBanc {
public:
  Banc() {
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
  TKVARNFichierProjet Store() {
    return TKVARNFichierProjet({cnx, [] { return QStringLiteral("TarnWisp"); }, QStringLiteral("KV-ARN"), QStringLiteral("5.1"),
                                QStringLiteral("5.1.0.1"), familles, fournisseurs, roles, options, identifications,
                                dialogs, false, [] { return false; }, {}});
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
