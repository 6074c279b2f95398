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

namespace Kvarn::Testing {

/// One row of a curve table. A selection column left empty is NULL. For
/// energy, `m`/`b` are the EcoElec line and `mAdm`/`bAdm` the EcoAdm line
/// (the same as EcoElec unless given); power and GDP power have `m`/`b` only.
struct LigneCourbeEssai {
  Kvarn::TKVARNTypeCourbe type = Kvarn::TKVARNTypeCourbe::Energie;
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
    Kvarn::Framework::SetDialogDisplayFactory([] { return std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString()); });
    EXPECT_TRUE(Kvarn::Framework::CreateApplication<Kvarn::TKVAppARN>()) << Kvarn::Framework::CreateApplicationError().toStdString();
  }
  ~ApplicationEssai() {
    Kvarn::Framework::FreeApplication();
    Kvarn::Framework::SetDialogDisplayFactory({});
  }
  ApplicationEssai(const ApplicationEssai&) = delete;
  ApplicationEssai& operator=(const ApplicationEssai&) = delete;

  Kvarn::TKVAppARN& App() const { return *Kvarn::AppARN(); }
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
      const QString lignes = type == Kvarn::TKVARNTypeCourbe::Energie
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
    dm = std::make_unique<Kvarn::TARNDM>(nullptr, dossier.Folder(), application.App().Dialogs(), Kvarn::TARNDM::TOpening::Now);
    application.App().Initialize();
  }
  static QString Entite(Kvarn::TKVARNTypeCourbe type) {
    switch (type) {
      case Kvarn::TKVARNTypeCourbe::Energie: return QStringLiteral("MesureCourbe");
      case Kvarn::TKVARNTypeCourbe::Puissance: return QStringLiteral("MesureCourbePuissance");
      case Kvarn::TKVARNTypeCourbe::PuissanceGDP: break;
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
    if (l.type == Kvarn::TKVARNTypeCourbe::Energie) valeurs << r(l.mAdm.value_or(l.m)) << r(l.bAdm.value_or(l.b));
    db.Execute(QStringLiteral("INSERT INTO tbl%1 VALUES (%2)").arg(Entite(l.type), valeurs.join(u',')));
  }

  /// The application's project context: its curve lookups over `db`'s
  /// database.
  Kvarn::TKVARNProjetReference Contexte() { return application.App().ContexteProjet(); }

  void Vider() {
    for (auto type : kTypes) db.Execute(QStringLiteral("DELETE FROM tbl%1").arg(Entite(type)));
  }

  static constexpr Kvarn::TKVARNTypeCourbe kTypes[] = {
      Kvarn::TKVARNTypeCourbe::Energie, Kvarn::TKVARNTypeCourbe::Puissance, Kvarn::TKVARNTypeCourbe::PuissanceGDP};

  Kvarn::Testing::RefFixture::TRefFolder dossier;
  Kvarn::Storage::TDbConnection db;
  std::unique_ptr<Kvarn::TARNDM> dm;  // freed after the application, as main frees them
  ApplicationEssai application;
};

/// A project whose incentive admissibility the test chooses, over a context
/// of the test: by default no reference data, no curve lookups, no report
/// mode.
struct ProjetEssai : Kvarn::IKVARNProjet {
  ProjetEssai() : reference{roles, options, nullptr, {}, false, {}} {}
  explicit ProjetEssai(const Kvarn::TKVARNProjetReference& contexte) : reference(contexte) {}
  bool GetRemunerationIncitativeAdmissible() const override { return admissible; }
  const Kvarn::TKVARNProjetReference& Reference() const override { return reference; }

  bool admissible = false;
  Kvarn::TKVARNRoleResponsableDict roles;
  Kvarn::TKVARNOptionParticipationDict options;
  Kvarn::TKVARNProjetReference reference;
};

/// Records what reaches the developer log while it lives.
class JournalEssai {
public:
  JournalEssai() { Kvarn::Framework::DevLog::Logger()->AddAppender(appender); }
  ~JournalEssai() { Kvarn::Framework::DevLog::Logger()->RemoveAppender(appender->GetName()); }
  const QStringList& Lignes() const { return appender->lines; }
  void Effacer() { appender->lines.clear(); }

private:
  std::shared_ptr<Kvarn::Testing::TRecordingAppender> appender =
      std::make_shared<Kvarn::Testing::TRecordingAppender>(QStringLiteral("model-test"));
};

}  // namespace Kvarn::Testing
