/*
 * Copies a project into the four tables of the entry report: people, project, buildings and
 * measures. FillEntryReportTables drives the work: it first makes sure that a participation option
 * exists, because ProjectTable and PeopleTable use it without a test, then walks the buildings and
 * has AddBuilding and AddMeasure append their rows. Both write the same BatimentID, which is the
 * link between the two tables. Column names appear as strings in the table definitions and again
 * in the put calls, so a renamed column has to change in both places. The project is only read.
 */
#include "ARNRapportSaisieData.h"

#include "ARNEnums.h"
#include "MesureCatalogue.h"
#include "Projet.h"

#include <QDir>
#include <QFileInfo>

#include <set>

namespace Kvarn::inline Ui {

namespace {

using F = TReportFieldType;

// For a field that does not apply to this project; one that applies but was left empty goes
// through EntryReportText and reads "<Non saisi>" instead.
const QString kNonRequis = QStringLiteral("Non requis");

QString OuiNon(bool value) { return value ? QStringLiteral("Oui") : QStringLiteral("Non"); }

// Columns declared F::Currency are filled through this, so that they hold a TReportCurrency and
// not a bare double.
QVariant Amount(double value) { return QVariant::fromValue(TReportCurrency::FromDouble(value)); }

// The cast gives the variant one type, qlonglong, whether the caller passes an int count or a
// 64-bit id.
QVariant Integer(qint64 value) { return QVariant::fromValue(static_cast<qlonglong>(value)); }

// No kind chosen and a kind with an empty description both come out as "<Non saisi>".
QString KindText(const TKVARNIdentificationParticipant* kind) {
  return EntryReportText(kind ? kind->Description() : QString());
}

// The identifier when its kind asks for a number, else "Non requis".
QString IdentifierText(const TKVARNIdentificationParticipant* kind, const QString& number) {
  // The && binds tighter than the ?:, so a null kind also gives "Non requis". A kind that asks for
  // a number gives the number, or "<Non saisi>" while it is empty.
  return kind && kind->RequireNoIdentification() ? EntryReportText(number) : kNonRequis;
}

// Builds a table of exactly one row. The project must have a participation option.
TReportDataSet ProjectTable(const TKVARNProject& project, const TEntryReportContext& context) {
  TReportDataSet set(QStringLiteral("frdProjet"), {{"ProgrammeKVID", F::Integer},
                                                   {"ProjetTitre", F::Text},
                                                   {"PresentePar", F::Text},
                                                   {"NbBatiement", F::Integer},
                                                   {"EntrepriseNom", F::Text},
                                                   {"FichierNom", F::Text},
                                                   {"ParticipantTypeId", F::Text},
                                                   {"ParticipantNoId", F::Text},
                                                   {"ParticipantExemptImpot", F::Text},
                                                   {"ParticipantAdresse", F::Text},
                                                   {"NoReferenceVoletAnalys", F::Text},
                                                   {"NomFichier", F::Text},
                                                   {"DossierFichier", F::Text},
                                                   {"DateHeureSauvegarde", F::DateTime},
                                                   {"DateHeureRapport", F::DateTime},
                                                   {"VersionOutil", F::Text},
                                                   {"ARemunerationIncitative", F::Boolean},
                                                   {"ANoReferenceAnalyse", F::Boolean},
                                                   {"DateDebutTravaux", F::Text},
                                                   {"DateFinTravaux", F::Text},
                                                   {"PartenaireVisibile", F::Boolean},
                                                   {"PartenaireNomEntreprise", F::Text},
                                                   {"PartenaireTypeId", F::Text},
                                                   {"PartenaireNoId", F::Text},
                                                   {"PartenaireExemptImpot", F::Text}});
  const int row = set.AppendRow();
  const auto put = [&](const char* column, const QVariant& value) { set.Set(row, QString::fromLatin1(column), value); };
  // Dereferenced without a test: FillEntryReportTables returns before calling this when the option
  // is null.
  const TKVARNOptionParticipation& option = *project.OptionParticipation();
  const QFileInfo file(project.Filename());
  put("ProjetTitre", EntryReportText(project.Titre()));
  put("PresentePar", option.Description());
  put("NbBatiement", Integer(project.Sites().Count()));
  put("EntrepriseNom", EntryReportText(project.ParticipantNomEntreprise()));
  put("ParticipantTypeId", KindText(project.IdentificationParticipant()));
  put("ParticipantNoId", IdentifierText(project.IdentificationParticipant(), project.ParticipantNoIdentification()));
  put("ParticipantExemptImpot", OuiNon(project.OrganismeExemptImpot()));
  put("ParticipantAdresse", EntryReportText(project.ParticipantAdresseEntreprise()));
  put("NoReferenceVoletAnalys", project.NoProjetsAnalyseEnergetique());
  put("NomFichier", file.fileName());
  // absolutePath() ends without a separator, so one is added before the conversion to the
  // platform's own: a file /travaux/a/b.x gives "/travaux/a/".
  put("DossierFichier", QDir::toNativeSeparators(file.absolutePath() + '/'));
  // A file that cannot be read has the zero date of the file times.
  const QDateTime saved = file.exists() ? file.lastModified() : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
  put("DateHeureSauvegarde", saved);
  put("DateHeureRapport", context.Now);
  put("VersionOutil", context.VersionOutil);
  put("ARemunerationIncitative", project.GetRemunerationIncitativeAdmissible());
  put("ANoReferenceAnalyse", project.SoumisAnalyseEnergetique());
  // The work dates have no time, so they are taken at midnight to fit EntryReportDate. An invalid
  // date makes an invalid QDateTime, which that function turns into "<Non saisi>".
  put("DateDebutTravaux", EntryReportDate(QDateTime(project.GetDateDebutTravaux(), QTime(0, 0))));
  put("DateFinTravaux", EntryReportDate(QDateTime(project.GetDateFinTravaux(), QTime(0, 0))));
  // The partner columns below are filled whatever the option says; this flag is what tells whether
  // the option includes a partner.
  put("PartenaireVisibile", option.EstClientAvecPartenaire());
  put("PartenaireNomEntreprise", EntryReportText(project.PartenaireNomEntreprise()));
  put("PartenaireTypeId", KindText(project.IdentificationPartenaire()));
  put("PartenaireNoId", IdentifierText(project.IdentificationPartenaire(), project.PartenaireNoIdentification()));
  put("PartenaireExemptImpot", OuiNon(project.PartenaireOrganismeExemptImpot()));
  return set;
}

// Lists the participant's people first, then the partner's if the option has one. Someone who is
// both gets a row in each pass: with A participant, B partner and C both, the rows are A, C, B, C;
// without a partner in the option they are A, C.
TReportDataSet PeopleTable(const TKVARNProject& project) {
  TReportDataSet set(QStringLiteral("frdResponsableExterne"), {{"ResponsableNom", F::Text},
                                                               {"Role", F::Text},
                                                               {"EstPrincipal", F::Text},
                                                               {"Courriel", F::Text},
                                                               {"Telephone", F::Text},
                                                               {"EntrepriseNom", F::Text}});
  const auto add = [&](const TKVARNResponsable& person) {
    const int row = set.AppendRow();
    const auto put = [&](const char* column, const QString& value) { set.Set(row, QString::fromLatin1(column), value); };
    const TKVARNRoleResponsable* role = person.Role();
    put("ResponsableNom", EntryReportText(person.NomPrenom()));
    put("Role", EntryReportText(role ? role->Description() : QString()));
    put("EstPrincipal", OuiNon(person.EstPrincipal()));
    put("Courriel", EntryReportText(person.Courriel()));
    put("Telephone", EntryReportText(person.Telephone()));
    // The company matters only for an external role. A missing role or an internal one gives "Non
    // requis", an external role without a company name "<Non saisi>". The null test has to stay in
    // front of EstInterne().
    put("EntrepriseNom", !role || role->EstInterne() ? kNonRequis : EntryReportText(person.NomEntrepriseExterne()));
  };
  for (const auto& person : project.Responsables()) {
    if (person->EstParticipant()) add(*person);
  }
  // People marked as the partner's are left out when the option has no partner, even though the
  // project still holds them.
  if (project.OptionParticipation()->EstClientAvecPartenaire()) {
    for (const auto& person : project.Responsables()) {
      if (person->EstPartenaire()) add(*person);
    }
  }
  return set;
}

// Defines the columns only; AddBuilding appends the rows. BatimentID must keep the same meaning as
// in MeasureTable, since it ties each measure to its building.
TReportDataSet BuildingTable() {
  return TReportDataSet(QStringLiteral("frdBatiment"), {{"BatimentID", F::Integer},
                                                        {"Nom", F::Text},
                                                        {"AppuiFinancier", F::Currency},
                                                        {"MarcheDesc", F::Text},
                                                        {"NatureDesc", F::Text},
                                                        {"SourceDesc", F::Text},
                                                        {"TarifDesc", F::Text},
                                                        {"FournisseurNom", F::Text},
                                                        {"FournisseurEstKV", F::Boolean},
                                                        {"FournNoCompte", F::Text},
                                                        {"FournNoContrat", F::Text},
                                                        {"FournNoCompteur", F::Text},
                                                        {"RemunerationIncitative", F::Currency},
                                                        {"Adresse", F::Text},
                                                        {"AdresseRequise", F::Boolean}});
}

// Defines the columns only. Each input letter has three of them, for example LblX for the label,
// ValeurXDesc for the value as text and XActif for whether the field is in use. A new letter needs
// all three, and AddMeasure has to fill them.
TReportDataSet MeasureTable() {
  return TReportDataSet(QStringLiteral("frdMesure"), {{"BatimentID", F::Integer},
                                                      {"MesureNo", F::Integer},
                                                      {"Nom", F::Text},
                                                      {"CategorieDesc", F::Text},
                                                      {"ElementsSaisisDesc", F::Text},
                                                      {"LblX", F::Text},
                                                      {"LblY", F::Text},
                                                      {"LblZ", F::Text},
                                                      {"LblS", F::Text},
                                                      {"LblK", F::Text},
                                                      {"LblP", F::Text},
                                                      {"LblN", F::Text},
                                                      {"ValeurXDesc", F::Text},
                                                      {"ValeurYDesc", F::Text},
                                                      {"ValeurZDesc", F::Text},
                                                      {"ValeurSDesc", F::Text},
                                                      {"ValeurKDesc", F::Text},
                                                      {"ValeurNDesc", F::Text},
                                                      {"ValeurPDesc", F::Text},
                                                      {"DLCModele", F::Text},
                                                      {"NoteJustificative", F::Text},
                                                      {"AgricoleFabricant", F::Text},
                                                      {"AgricoleModele", F::Text},
                                                      {"NoAHRI", F::Text},
                                                      {"NoFactureKV", F::Text},
                                                      {"EnergyStarUniqueID", F::Text},
                                                      {"AppuiFinancier", F::Currency},
                                                      {"XActif", F::Boolean},
                                                      {"YActif", F::Boolean},
                                                      {"ZActif", F::Boolean},
                                                      {"KActif", F::Boolean},
                                                      {"PActif", F::Boolean},
                                                      {"NActif", F::Boolean},
                                                      {"SActif", F::Boolean},
                                                      {"DLCModeleActif", F::Boolean},
                                                      {"NoteJustActif", F::Boolean},
                                                      {"AgricoleFabActif", F::Boolean},
                                                      {"AgricoleModeleActif", F::Boolean},
                                                      {"NoAHRIActif", F::Boolean},
                                                      {"NoFactureKVActif", F::Boolean},
                                                      {"EnergyStarActif", F::Boolean}});
}

// `id` is the caller's choice, not always the building's database id, and has to be the one given
// to AddMeasure for the same building.
void AddBuilding(TReportDataSet& set, const TKVARNBatiment& building, qint64 id) {
  const int row = set.AppendRow();
  const auto put = [&](const char* column, const QVariant& value) { set.Set(row, QString::fromLatin1(column), value); };
  const TKVARNFournisseurElectricite* supplier = building.FournisseurElectricite();
  // A building without a supplier counts as not served by the utility: its contract and meter
  // numbers read "Non requis" and AdresseRequise is true.
  const bool utility = supplier && supplier->EstKV();
  put("BatimentID", Integer(id));
  put("Nom", building.Nom());
  put("AppuiFinancier", Amount(building.GetAppuiTotal()));
  put("MarcheDesc", MarcheTXT(building.Marche()));
  put("NatureDesc", NatureTXT(building.Nature()));
  put("SourceDesc", building.GetSourceTXT());
  put("TarifDesc", TarifTXT(building.Tarif()));
  put("FournisseurNom", EntryReportText(supplier ? supplier->Nom() : QString()));
  put("FournNoCompte", EntryReportText(building.NoCompteFournElec()));
  put("FournNoContrat", utility ? building.KVNoContrat() : kNonRequis);
  put("FournNoCompteur", utility ? building.KVNoCompteur() : kNonRequis);
  put("RemunerationIncitative", Amount(building.GetRemunerationIncitative()));
  put("Adresse", EntryReportText(building.Adresse()));
  // The address text is written in both cases; this only says whether it is required, which is so
  // for any supplier other than the utility and for none.
  put("AdresseRequise", !utility);
}

// Works in two parts: first what the implemented measure holds itself, then the name, labels and
// flags that need its catalogue entry. The second part is skipped when there is no entry.
void AddMeasure(TReportDataSet& set, const TKVARNMesureImplantee& measure, qint64 buildingId) {
  const int row = set.AppendRow();
  const auto put = [&](const char* column, const QVariant& value) { set.Set(row, QString::fromLatin1(column), value); };
  put("BatimentID", Integer(buildingId));
  put("MesureNo", Integer(measure.NoSequentiel()));
  put("ValeurXDesc", measure.ValeurXDesc());
  put("ValeurYDesc", measure.ValeurYDesc());
  put("ValeurZDesc", measure.ValeurZDesc());
  put("ValeurSDesc", measure.ValeurSDesc());
  put("ValeurKDesc", measure.ValeurKDesc());
  put("ValeurNDesc", measure.ValeurNDesc());
  put("ValeurPDesc", measure.ValeurPDesc());
  put("DLCModele", measure.DLCModele());
  // Two sources share one column: the wizard's note wins, and the complementary note is used only
  // when the wizard's is empty. If both hold text, the complementary one does not reach the
  // report.
  const QString note =
      measure.WizDLCNoteJustificative().isEmpty() ? measure.NoteComplementaire() : measure.WizDLCNoteJustificative();
  // Same rule for the model: the horticultural one first, else the agricultural model number.
  const QString model =
      measure.DLCModeleHorticole().isEmpty() ? measure.AgricoleNoModele() : measure.DLCModeleHorticole();
  put("NoteJustificative", note);
  put("AgricoleFabricant", measure.AgricoleFabricant());
  put("AgricoleModele", model);
  put("NoAHRI", measure.NoAHRI());
  put("NoFactureKV", measure.NoFactureKVRef());
  put("EnergyStarUniqueID", measure.EnergyStarUniqueID());
  put("AppuiFinancier", Amount(measure.GetAppuiTotal()));
  // These two flags depend on the chosen text alone, not on the catalogue, so they are set before
  // the entry is looked up and stay right for a measure without one. With an empty wizard note and
  // a complementary note "abc", NoteJustificative is "abc" and NoteJustActif is true.
  put("NoteJustActif", !note.isEmpty());
  put("AgricoleModeleActif", !model.isEmpty());
  const TKVARNMesureInfo* info = measure.MesureInfo();
  if (!info) {
    // A measure whose catalogue entry is gone prints its values alone.
    for (const char* column : {"XActif", "YActif", "ZActif", "KActif", "PActif", "NActif", "SActif", "DLCModeleActif",
                               "AgricoleFabActif", "NoAHRIActif", "NoFactureKVActif", "EnergyStarActif"}) {
      // Together with the two flags set above, this list covers every Actif column of
      // MeasureTable. A new flag that depends on the catalogue has to be added here as well as
      // below.
      put(column, false);
    }
    return;
  }
  put("Nom", info->Nom());
  put("CategorieDesc", info->GetFamilleFullDesc());
  // Labels come from the code of the input type, looked up in the letter's own type class, and are
  // written even for a field that is not active; the Actif flags tell which ones count.
  put("LblX", TKVARNTypeSaisiX::GetLibelle(info->X().TypeSaisiCODE));
  put("LblY", TKVARNTypeSaisiY::GetLibelle(info->Y().TypeSaisiCODE));
  put("LblZ", TKVARNTypeSaisiZ::GetLibelle(info->Z().TypeSaisiCODE));
  put("LblS", TKVARNTypeSaisiS::GetLibelle(info->S().TypeSaisiCODE));
  put("LblK", TKVARNTypeSaisiK::GetLibelle(info->K().TypeSaisiCODE));
  put("LblP", TKVARNTypeSaisiP::GetLibelle(info->P().TypeSaisiCODE));
  put("LblN", TKVARNTypeSaisiN::GetLibelle(info->N().TypeSaisiCODE));
  // X has one more condition than the other letters: an active X whose code is 100 still gives
  // false, while an active X with any other code gives true.
  put("XActif", info->X().Actif && info->X().TypeSaisiCODE != 100);
  put("YActif", info->Y().Actif);
  put("ZActif", info->Z().Actif);
  put("KActif", info->K().Actif);
  put("PActif", info->P().Actif);
  put("NActif", info->N().Actif);
  // S needs a value as well as an active field, so an empty S is flagged off. The other letters
  // stay on without a value.
  put("SActif", info->S().Actif && !measure.ValeurSDesc().isEmpty());
  // This flag and EnergyStarActif follow the catalogue alone and can be true beside an empty
  // value. The three between them also need text: if AActif(10) is true but NoAHRI is empty,
  // NoAHRIActif is false.
  put("DLCModeleActif", info->AActif(1));
  put("AgricoleFabActif", info->AActif(8) && !measure.AgricoleFabricant().isEmpty());
  put("NoAHRIActif", info->AActif(10) && !measure.NoAHRI().isEmpty());
  put("NoFactureKVActif", info->AActif(11) && !measure.NoFactureKVRef().isEmpty());
  put("EnergyStarActif", info->AActif(12));
}

}  // namespace

// Only a text of length zero is replaced; one made of spaces passes through unchanged.
QString EntryReportText(const QString& text) { return text.isEmpty() ? QStringLiteral("<Non saisi>") : text; }

QString EntryReportDate(const QDateTime& moment) {
  // Midnight at the start of 2010-01-01 and everything before it count as not entered. A work date
  // of 2010-01-01, taken at midnight, gives "<Non saisi>", and 2010-01-02 gives "2010-01-02". The
  // limit is built with the moment's own time spec, so a UTC moment is compared with midnight UTC
  // and a local one with local midnight.
  if (!moment.isValid() || moment <= QDateTime(QDate(2010, 1, 1), QTime(0, 0), moment.timeSpec())) {
    return QStringLiteral("<Non saisi>");
  }
  return moment.date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Returns nullopt, not empty tables, when the project has no participation option; the form then
// closes the previous report and shows nothing new.
std::optional<TReportData> FillEntryReportTables(const TKVARNProject& project, const TEntryReportContext& context) {
  if (!project.OptionParticipation()) return std::nullopt;
  TReportData data;
  data.DataSets.push_back(PeopleTable(project));
  data.DataSets.push_back(ProjectTable(project, context));
  TReportDataSet buildings = BuildingTable();
  TReportDataSet measures = MeasureTable();
  // Measures are linked to their building by its database id; buildings
  // that share one (never written to a file) are told apart by position, so
  // no measure is printed under another building.
  std::set<int> ids;
  for (const auto& building : project.Sites()) ids.insert(building->DBID());
  // The set drops repeated ids, so its size equals the number of buildings only when all differ.
  // Ids 4, 7, 7 leave two entries for three buildings, and the report then uses 1, 2, 3.
  const bool idsDistinct = static_cast<int>(ids.size()) == project.Sites().Count();
  qint64 position = 0;
  for (const auto& building : project.Sites()) {
    ++position;
    // One repeated id switches all the buildings to positions, not just those that share it.
    // Mixing the two could collide: with ids 2, 0, 0, replacing only the zeros would give 2, 2, 3,
    // and the first two buildings would mix their measures. Positions start at 1, as the counter
    // is raised before use.
    const qint64 id = idsDistinct ? building->DBID() : position;
    AddBuilding(buildings, *building, id);
    // Measures are appended while their building is current, so their rows follow the order of the
    // buildings. A building without measures keeps its own row and adds none here.
    for (const auto& measure : building->MesuresImplantees().Values()) AddMeasure(measures, *measure, id);
  }
  // Both tables are moved in only after the loop, which appends to the local objects; after the
  // move they must not be used again.
  data.DataSets.push_back(std::move(buildings));
  data.DataSets.push_back(std::move(measures));
  return data;
}

}  // namespace Kvarn::Ui
