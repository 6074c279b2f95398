#pragma once

// The application over a small encrypted reference database whose
// calculation-curve tables the tests fill, and the other pieces the
// calculation tests share.

#include "../framework/LogTestSupport.h"
#include "ARNProjet.h"
#include "ContexteProjet.h"
#include "ReferenceItems.h"
#include "ARNApp.h"
#include "ARNDataAccess.h"
#include "RefFixture.h"
#include "VeskScriptedDialogs.h"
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

/// The program's application object, created as main creates it (dialogs
/// scripted, never shown), freed with this object.
class ApplicationEssai {
public:
  ApplicationEssai() {
    Morvex::SetDialogDisplayFactory([] { return std::make_unique<Morvex::TVeskScriptedDialogDisplay>(QString()); });
    EXPECT_TRUE(Morvex::CreateApplication<KV::ARN::TKVAppARN>()) << Morvex::CreateApplicationError().toStdString();
  }
  ~ApplicationEssai() {
    Morvex::FreeApplication();
    Morvex::SetDialogDisplayFactory({});
  }
  ApplicationEssai(const ApplicationEssai&) = delete;
  ApplicationEssai& operator=(const ApplicationEssai&) = delete;

  KV::ARN::TKVAppARN& App() const { return *KV::ARN::AppARN(); }
};

/// An application initialised over a reference database of the tests: every
/// table the loading reads, empty, and the three calculation-curve tables
/// with their every column and the index the shipped database has. `db` is a
/// connection that may change the curve rows between computations.
class ReferenceCourbesEssai {
public:
  ReferenceCourbesEssai() {
    QString sql;
    for (auto type : kTypes) {
      const QString e = Entite(type);
      const QString lignes = type == KV::ARN::TKVARNTypeCourbe::Energie
                                 ? QStringLiteral("%1_EcoElec_ValeurM REAL, %1_EcoElec_ValeurB REAL, "
                                                  "%1_EcoAdm_ValeurM REAL, %1_EcoAdm_ValeurB REAL")
                                 : QStringLiteral("%1_Eco_ValeurM REAL, %1_Eco_ValeurB REAL");
      sql += QStringLiteral("DROP TABLE tbl%1; CREATE TABLE tbl%1 (id_%1 INTEGER PRIMARY KEY, %1_MesureID INTEGER, "
                            "%1_NatureID INTEGER, %1_MarcheID INTEGER, %1_TarifID INTEGER, "
                            "%1_SourceEnergieID INTEGER, %1_ValeurLimite REAL, %1_NiveauAppui REAL, "
                            "%1_NiveauAppuiBonifie REAL, %1_AppuiFixe REAL, %1_AppuiFixeBonifie REAL, "
                            "%1_AppuiFixeUnitairePourcentage INTEGER, %1_AppuiUnitaire REAL, "
                            "%1_AppuiUnitaireBonifie REAL, %1_AppuiUnitaireMultipleX BIT, "
                            "%1_AppuiUnitaireMultipleY BIT, ")
                 .arg(e) +
             lignes.arg(e) +
             QStringLiteral("); CREATE INDEX idx%1 ON tbl%1 (%1_MesureID, %1_ValeurLimite);").arg(e);
    }
    dossier.Create(sql);
    QStringList params = dossier.Params();
    params.replaceInStrings(QStringLiteral("OpenMode=ReadOnly"), QStringLiteral("OpenMode=ReadWrite"));
    db.SetParams(params);
    db.Open();
    dm = std::make_unique<KV::ARN::TARNDM>(nullptr, dossier.Folder(), application.App().Dialogs(), KV::ARN::TARNDM::TOpening::Now);
    application.App().Initialize();
  }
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

  /// The application's project context: its curve lookups over `db`'s
  /// database.
  KV::ARN::TKVARNProjetReference Contexte() { return application.App().ContexteProjet(); }

  void Vider() {
    for (auto type : kTypes) db.Execute(QStringLiteral("DELETE FROM tbl%1").arg(Entite(type)));
  }

  static constexpr KV::ARN::TKVARNTypeCourbe kTypes[] = {
      KV::ARN::TKVARNTypeCourbe::Energie, KV::ARN::TKVARNTypeCourbe::Puissance, KV::ARN::TKVARNTypeCourbe::PuissanceGDP};

  RefFixture::TRefFolder dossier;
  Kvarn::Storage::TDbConnection db;
  std::unique_ptr<KV::ARN::TARNDM> dm;  // freed after the application, as main frees them
  ApplicationEssai application;
};

/// A project whose incentive admissibility the test chooses, over a context
/// of the test: by default no reference data, no curve lookups, no report
/// mode.
struct ProjetEssai : KV::ARN::IKVARNProjet {
  ProjetEssai() : reference{roles, options, nullptr, {}, false, {}} {}
  explicit ProjetEssai(const KV::ARN::TKVARNProjetReference& contexte) : reference(contexte) {}
  bool GetRemunerationIncitativeAdmissible() const override { return admissible; }
  const KV::ARN::TKVARNProjetReference& Reference() const override { return reference; }

  bool admissible = false;
  KV::ARN::TKVARNRoleResponsableDict roles;
  KV::ARN::TKVARNOptionParticipationDict options;
  KV::ARN::TKVARNProjetReference reference;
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
