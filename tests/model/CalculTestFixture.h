#pragma once

// A small encrypted reference database with the three calculation-curve
// tables, their every column and the index the shipped database has, made
// the application's reference connection for the life of the object; and
// the other pieces the calculation tests share.

#include "../framework/LogTestSupport.h"
#include "ARNProjet.h"
#include "ARNReference.h"
#include "CourbesCalcul.h"
#include "Database.h"
#include "DevLog.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

/// One row of a curve table. A selection column left empty is NULL. For
/// energy, `m`/`b` are the EcoElec line and `mAdm`/`bAdm` the EcoAdm line
/// (the same as EcoElec unless given); power and GDP power have `m`/`b` only.
struct LigneCourbeEssai {
  KV::ARN::TKVARNTypeCourbe type = KV::ARN::TKVARNTypeCourbe::Energie;
  int id = 1;
  int mesure = 10;
  std::optional<int> nature{}, marche{}, tarif{}, source{};
  double limite = 1e9;
  double niveau = 0, niveauBonifie = 0, fixe = 0, fixeBonifie = 0;
  int pct = 100;
  double unitaire = 0, unitaireBonifie = 0;
  bool multX = false, multY = false;
  double m = 0, b = 0;
  std::optional<double> mAdm{}, bAdm{};
};

class ReferenceCourbesEssai {
public:
  explicit ReferenceCourbesEssai(bool modeRapport = false) {
    db.SetParams({QStringLiteral("DriverID=SQLite"), QStringLiteral("Database=") + dir.path() + QStringLiteral("/ref.sdb"),
                  QStringLiteral("OpenMode=CreateUTF8"), QStringLiteral("Password=essai-calcul")});
    db.Open();
    for (auto type : {KV::ARN::TKVARNTypeCourbe::Energie, KV::ARN::TKVARNTypeCourbe::Puissance,
                      KV::ARN::TKVARNTypeCourbe::PuissanceGDP}) {
      const QString e = Entite(type);
      const QString lignes = type == KV::ARN::TKVARNTypeCourbe::Energie
                                 ? QStringLiteral("%1_EcoElec_ValeurM REAL, %1_EcoElec_ValeurB REAL, "
                                                  "%1_EcoAdm_ValeurM REAL, %1_EcoAdm_ValeurB REAL")
                                 : QStringLiteral("%1_Eco_ValeurM REAL, %1_Eco_ValeurB REAL");
      db.Execute(QStringLiteral("CREATE TABLE tbl%1 (id_%1 INTEGER PRIMARY KEY, %1_MesureID INTEGER, "
                                "%1_NatureID INTEGER, %1_MarcheID INTEGER, %1_TarifID INTEGER, "
                                "%1_SourceEnergieID INTEGER, %1_ValeurLimite REAL, %1_NiveauAppui REAL, "
                                "%1_NiveauAppuiBonifie REAL, %1_AppuiFixe REAL, %1_AppuiFixeBonifie REAL, "
                                "%1_AppuiFixeUnitairePourcentage INTEGER, %1_AppuiUnitaire REAL, "
                                "%1_AppuiUnitaireBonifie REAL, %1_AppuiUnitaireMultipleX BIT, "
                                "%1_AppuiUnitaireMultipleY BIT, ")
                     .arg(e) +
                 lignes.arg(e) + QStringLiteral(")"));
      db.Execute(QStringLiteral("CREATE INDEX idx%1 ON tbl%1 (%1_MesureID, %1_ValeurLimite)").arg(e));
    }
    KV::ARN::DefinirReferenceApplication(&db, modeRapport);
  }
  ~ReferenceCourbesEssai() { KV::ARN::DefinirReferenceApplication(nullptr, false); }

  static QString Entite(KV::ARN::TKVARNTypeCourbe type) {
    switch (type) {
      case KV::ARN::TKVARNTypeCourbe::Energie: return QStringLiteral("MesureCourbe");
      case KV::ARN::TKVARNTypeCourbe::Puissance: return QStringLiteral("MesureCourbePuissance");
      case KV::ARN::TKVARNTypeCourbe::PuissanceGDP: break;
    }
    return QStringLiteral("MesureCourbePuissanceGDP");
  }

  void Inserer(const LigneCourbeEssai& l) {
    auto sel = [](const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("NULL"); };
    auto r = [](double v) { return QString::number(v, 'g', 17); };
    QStringList valeurs{QString::number(l.id), QString::number(l.mesure), sel(l.nature), sel(l.marche),
                        sel(l.tarif), sel(l.source), r(l.limite), r(l.niveau), r(l.niveauBonifie), r(l.fixe),
                        r(l.fixeBonifie), QString::number(l.pct), r(l.unitaire), r(l.unitaireBonifie),
                        QString::number(l.multX), QString::number(l.multY), r(l.m), r(l.b)};
    if (l.type == KV::ARN::TKVARNTypeCourbe::Energie) valeurs << r(l.mAdm.value_or(l.m)) << r(l.bAdm.value_or(l.b));
    db.Execute(QStringLiteral("INSERT INTO tbl%1 VALUES (%2)").arg(Entite(l.type), valeurs.join(u',')));
  }

  void Vider() {
    for (auto type : {KV::ARN::TKVARNTypeCourbe::Energie, KV::ARN::TKVARNTypeCourbe::Puissance,
                      KV::ARN::TKVARNTypeCourbe::PuissanceGDP})
      db.Execute(QStringLiteral("DELETE FROM tbl%1").arg(Entite(type)));
  }

  QTemporaryDir dir;
  Kvarn::Storage::TDbConnection db;
};

/// A project whose incentive admissibility the test chooses.
struct ProjetEssai : KV::ARN::IKVARNProjet {
  bool admissible = false;
  bool GetRemunerationIncitativeAdmissible() const override { return admissible; }
};

/// Records what reaches the developer log while it lives.
class JournalEssai {
public:
  JournalEssai() { Morvex::DevLog::Logger()->AddAppender(appender); }
  ~JournalEssai() { Morvex::DevLog::Logger()->RemoveAppender(appender->GetName()); }
  const QStringList& Lignes() const { return appender->lines; }
  void Effacer() { appender->lines.clear(); }

private:
  std::shared_ptr<Morvex::Testing::TRecordingAppender> appender =
      std::make_shared<Morvex::Testing::TRecordingAppender>(QStringLiteral("model-test"));
};
