/*
 * Shows the administrative data of a project in its widgets and writes the user's edits back into
 * the project as they are made. DisplayAdministrativeData takes the project and fills the page,
 * PrepareShow then fits the kinds of identification to the project's program, and Clear lets go of
 * the project and of the rows that point into it. Code that fills widgets raises a shared display
 * flag, and the edit handlers return while it is up, so showing a value is not taken for an edit.
 * The three grids keep typed text in models made with the page, while the widgets are made later,
 * on demand. A grid row is stored when its cell changes, when the focus moves and when the grid is
 * left, and it must be emptied before its object is freed.
 */
#include "ARNEtape3Page.h"

#include "ARNApp.h"
#include "ARNDisplayingData.h"
#include "ARNDlgNoReferenceAnalyseEnergetique.h"
#include "ARNEtape3Grids.h"
#include "ARNGuard.h"
#include "ARNUpdatesLock.h"
#include "DevLog.h"
#include "KVComboBox.h"
#include "KVDateEdit.h"
#include "KVGridView.h"
#include "KVLeaveCheck.h"
#include "KVLimitedEdit.h"
#include "Projet.h"
#include "VeskDialogs.h"
#include "VeskException.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QStyleOption>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace Kvarn::inline Ui {
namespace {

using C = TARNEtape3Page::TCote;
using BA = TARNBatimentAdmModel;
using RM = TARNResponsablesModel;

// Typing limits of the project title and of the company name, the latter shared by both sides.
constexpr int kTitre = 80, kNomEntreprise = 200;
// First day both works-date editors accept; the range ends on the day the layout is built.
const QDate kPremiereDate(2018, 1, 1);
// Last day that still counts as no date: DisplayAdministrativeData shows 1999-12-31 as empty but
// passes 2000-01-01 on to the editor.
const QDate kDerniereDateVide(1999, 12, 31);
// One number, or several with exactly one separator between them: WOQ-1234567;WOQ-9876543 matches,
// while a trailing semicolon or two blanks in a row do not. The pattern is not anchored here; the
// validator matches the whole input by itself and ValidateNumeroReference adds the anchors.
const QString kMasqueReference = QStringLiteral("WOQ-\\d{7}([,;:\\s]WOQ-\\d{7})*");


// Place of a side in m_side: 0 for the participant, 1 otherwise.
int Idx(C cote) { return cote == C::Participant ? 0 : 1; }

// The letter after & in the text becomes a shortcut that sends the focus to the buddy, so the
// caption must be given the editor it describes.
QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setBuddy(buddy);
  return label;
}

// Takes the editor's typing mask away (the editor does not own it).
void ClearMask(QLineEdit* edit) {
  // Setting another validator does not free the previous one, which would stay a child of the edit
  // and pile up at each change of kind. An edit without validator is fine, as deleting null does
  // nothing.
  delete edit->validator();
  edit->setValidator(nullptr);
}

}  // namespace

// Separators come from the system locale, the dollar sign does not: 1234.5 reads "1 234,50 $" in a
// French Canadian locale and "1,234.50 $" in an English Canadian one.
QString MontantTexte(double montant) { return QLocale::system().toString(montant, 'f', 2) + QStringLiteral(" $"); }

// Call it after the project's option changes and before the total is shown. The flag is set first
// because the amount below is chosen by reading it back; a project without option counts as not
// admissible.
void UpdateRemunerationIncitative(TKVARNProject& prj) {
  const TKVARNOptionParticipation* option = prj.OptionParticipation();
  prj.SetRemunerationIncitativeAdmissible(option && option->EstAdmissibleRenumerationIncitative());
  // A project that is not admissible gets 0.0 instead of keeping its amount, so nothing computed
  // under an earlier option stays behind.
  prj.SetRemunerationIncitativeMontant(
      prj.GetRemunerationIncitativeAdmissible() ? prj.GetRemunerationIncitative().EnReel() : 0.0);
}

// Reads what UpdateRemunerationIncitative stored and recomputes none of it, so that call must come
// first when the option has changed.
TARNAppuiTotal AppuiTotalDe(const TKVARNProject& prj) {
  TARNAppuiTotal total;
  total.Montant = MontantTexte(prj.GetAppuiTotal());
  // The project compares in currency: a total that reaches the threshold
  // to the cent never falls a binary hair below it.
  total.SeuilAtteint = prj.GetSeuilAppuiAtteint();
  // The text is filled even when it is not to be shown. Admissible with an amount of 0 gives a
  // formatted zero and RemunerationVisible false; not admissible gives the project's own wording,
  // also with RemunerationVisible false.
  const bool admissible = prj.GetRemunerationIncitativeAdmissible();
  total.RemunerationVisible = admissible && prj.RemunerationIncitativeMontant() > 0;
  total.Remuneration = admissible ? MontantTexte(prj.RemunerationIncitativeMontant())
                                  : prj.GetRemunerationIncitativeAdmissibleTXT();
  return total;
}

// The models are made here and the widgets are not, which lets FillLookupTables and Clear run on a
// page that has not been built. The page is the models' parent and frees them.
TARNEtape3Page::TARNEtape3Page(QWidget* parent)
    : TARNStepPage(parent, "tsEtape3", "lcAdministratif", 0),
      m_batiments(new TARNBatimentAdmModel(this)),
      m_respParticipant(new TARNResponsablesModel(this)),
      m_respPartenaire(new TARNResponsablesModel(this)) {}

// The layout comes first: the handlers connect to its widgets and to the selection models that the
// grids get with their models.
void TARNEtape3Page::BuildControls() {
  BuildLayout();
  ConnectHandlers();
  // Covers lookup tables loaded before the widgets existed. In the other order the tables are
  // still empty here and FillLookupTables fills the lists itself.
  if (!m_tblIdentParticipant.isEmpty()) FillIdentificationLookups();
}

TARNEtape3Page::~TARNEtape3Page() = default;

// ---------------------------------------------------------------------------
// Layout

void TARNEtape3Page::BuildLayout() {
  auto* outer = new QVBoxLayout(Layout());
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(Layout());
  scroll->setObjectName(QStringLiteral("scrEtape3"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The content follows the width of the window and scrolls once the window is smaller than the
  // content's least size.
  scroll->setWidgetResizable(true);
  // Keeps the scroll area itself from being a stop on the Tab path between the fields.
  scroll->setFocusPolicy(Qt::NoFocus);
  outer->addWidget(scroll);
  // Made without parent: setWidget, at the end of this method once the layout is complete, hands
  // it to the scroll area, which then owns it.
  auto* content = new QWidget;
  content->setObjectName(QStringLiteral("lcAdministratifContenu"));
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(8, 8, 8, 12);
  column->setSpacing(4);

  // Widgets join the focus chain in the order they are made: the Tab path
  // of the page follows the layout.
  auto* projet = new QGroupBox(QStringLiteral("Informations sur le Projet"), content);
  projet->setObjectName(QStringLiteral("lgInfoProjet"));
  auto* pg = new QGridLayout(projet);
  pg->setHorizontalSpacing(10);
  edProjetTitre = new TKVLimitedEdit(kTitre, projet);
  edProjetTitre->setObjectName(QStringLiteral("edProjetTitre"));
  edProjetTitre->setProperty(kHelpContextProperty, 11000);
  pg->addWidget(Caption(QStringLiteral("&Titre du projet"), edProjetTitre, projet), 0, 0);
  pg->addWidget(edProjetTitre, 0, 1, 1, 3);

  auto* boxes = new QWidget(projet);
  auto* bl = new QVBoxLayout(boxes);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->setSpacing(2);
  chkPrjParParticipant = new QCheckBox(QStringLiteral("Participant &seul"), boxes);
  chkPrjParParticipant->setObjectName(QStringLiteral("chkPrjParParticipant"));
  chkPrjParPartenaire = new QCheckBox(
      QStringLiteral("Participant &assisté d'un Partenaire ou Partenaire au nom du Participant"), boxes);
  chkPrjParPartenaire->setObjectName(QStringLiteral("chkPrjParPartenaire"));
  liInfoProjetPresenteAgregateur = new QWidget(boxes);
  liInfoProjetPresenteAgregateur->setObjectName(QStringLiteral("liInfoProjetPresenteAgregateur"));
  auto* al = new QHBoxLayout(liInfoProjetPresenteAgregateur);
  al->setContentsMargins(0, 0, 0, 0);
  chkPrjParAgregateur = new QCheckBox(QStringLiteral("A&grégateur"), liInfoProjetPresenteAgregateur);
  chkPrjParAgregateur->setObjectName(QStringLiteral("chkPrjParAgregateur"));
  al->addWidget(chkPrjParAgregateur);
  // The casts give the list a single element type; a mix of QCheckBox and QWidget pointers would
  // not compile in this loop.
  for (QWidget* w : {static_cast<QWidget*>(chkPrjParParticipant), static_cast<QWidget*>(chkPrjParPartenaire),
                     liInfoProjetPresenteAgregateur})
    bl->addWidget(w);
  lblProjetSoumisPar = Caption(QStringLiteral("Projet soumis &par"), chkPrjParParticipant, projet);
  // The buddy is the first box whatever the option. The filter catches the caption's shortcut and
  // sends the focus to the ticked box instead; the buddy serves when no ticked box can take it.
  lblProjetSoumisPar->installEventFilter(this);
  pg->addWidget(lblProjetSoumisPar, 1, 0, Qt::AlignTop);
  pg->addWidget(boxes, 1, 1, 1, 3);

  deProjetDebutTravaux = new TKVDateEdit(projet);
  deProjetDebutTravaux->setObjectName(QStringLiteral("deProjetDebutTravaux"));
  deProjetFinTravaux = new TKVDateEdit(projet);
  deProjetFinTravaux->setObjectName(QStringLiteral("deProjetFinTravaux"));
  for (TKVDateEdit* d : {deProjetDebutTravaux, deProjetFinTravaux}) {
    d->SetRange(kPremiereDate, QDate::currentDate());
    d->setMaximumWidth(130);
  }
  pg->addWidget(Caption(QStringLiteral("Date de &début des travaux"), deProjetDebutTravaux, projet), 2, 0);
  pg->addWidget(deProjetDebutTravaux, 2, 1);
  pg->addWidget(Caption(QStringLiteral("Date de fin des tra&vaux"), deProjetFinTravaux, projet), 2, 2);
  pg->addWidget(deProjetFinTravaux, 2, 3);
  pg->setColumnStretch(1, 1);
  pg->setColumnStretch(3, 1);
  column->addWidget(projet);

  auto* sides = new QHBoxLayout;
  sides->setSpacing(4);
  lgrpInfoParticipant = BuildSide(C::Participant, content);
  lgrpInfoPartenaire = BuildSide(C::Partenaire, content);
  sides->addWidget(lgrpInfoParticipant, 1);
  sides->addWidget(lgrpInfoPartenaire, 1);
  column->addLayout(sides);

  lgEtape3InfoComplementaire = new QGroupBox(QStringLiteral("Informations complémentaires sur le Projet"), content);
  lgEtape3InfoComplementaire->setObjectName(QStringLiteral("lgEtape3InfoComplementaire"));
  auto* cl = new QVBoxLayout(lgEtape3InfoComplementaire);
  chkProjetSoumisAnalyseEnergetique = new QCheckBox(
      QStringLiteral("Projet &comprend un bâtiment soumis dans le cadre du volet Analyse énergétique"),
      lgEtape3InfoComplementaire);
  chkProjetSoumisAnalyseEnergetique->setObjectName(QStringLiteral("chkProjetSoumisAnalyseEnergetique"));
  cl->addWidget(chkProjetSoumisAnalyseEnergetique);
  btnedNumeroReference = new QLineEdit(lgEtape3InfoComplementaire);
  btnedNumeroReference->setObjectName(QStringLiteral("btnedNumeroReference"));
  // Refuses keystrokes that cannot lead to the format, in either case of letters, but lets an
  // unfinished text such as WOQ-123 stand. The warning icon made below reports that one.
  btnedNumeroReference->setValidator(new QRegularExpressionValidator(
      QRegularExpression(kMasqueReference, QRegularExpression::CaseInsensitiveOption), btnedNumeroReference));
  btnedNumeroReference->setPlaceholderText(QStringLiteral("WOQ-1234567"));
  btnedNumeroReference->setMaximumWidth(420);
  m_numeroReferenceButton = btnedNumeroReference->addAction(
      style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::TrailingPosition);
  m_numeroReferenceButton->setObjectName(QStringLiteral("btnedNumeroReferenceBouton"));
  m_numeroReferenceButton->setToolTip(QStringLiteral("Le numéro de référence doit respecter le format WOQ-1234567"));
  cl->addWidget(btnedNumeroReference);
  column->addWidget(lgEtape3InfoComplementaire);

  auto* batiments = new QGroupBox(QStringLiteral("Informations sur les &bâtiments"), content);
  batiments->setObjectName(QStringLiteral("lgInfoBatiments"));
  auto* gl = new QVBoxLayout(batiments);
  tvBatimentInfoAdm = new TKVGridView(batiments);
  tvBatimentInfoAdm->setObjectName(QStringLiteral("tvBatimentInfoAdm"));
  // setModel creates the selection model that ConnectHandlers listens to. Giving the grid another
  // model later would leave those connections on the old selection model.
  tvBatimentInfoAdm->setModel(m_batiments);
  // One pair per column, in the order of TColumn; the last, of width 0, is the column that stands
  // for the row's building. A column added to the enum needs its pair at the same place.
  tvBatimentInfoAdm->SetColumnWidths({{150, false}, {329, false}, {100, true}, {150, false}, {90, true}, {140, true}, {0, false}});
  // Hidden until a building has a supplier that calls for an address; FillBatimentAdmGrid and
  // BatimentCellEdited decide that.
  tvBatimentInfoAdm->SetColumnShown(BA::tvcBatInfoAdmAdresse, false);
  tvBatimentInfoAdm->setMinimumHeight(150);
  gl->addWidget(tvBatimentInfoAdm);
  column->addWidget(batiments);
  column->addStretch(1);
  // The page follows the focus, whatever brought it (ARNFocusCues.h).
  scroll->setWidget(content);
}

// Builds the box of one side; both sides share this layout and differ in titles, object names and
// people model. It fills the side's entry in m_side, which the handlers and the accessors read
// afterwards, so both sides must be built before ConnectHandlers runs.
QGroupBox* TARNEtape3Page::BuildSide(C cote, QWidget* parent) {
  const bool participant = cote == C::Participant;
  const auto name = [participant](const char* forParticipant, const char* forPartner) {
    return QString::fromLatin1(participant ? forParticipant : forPartner);
  };
  auto* group = new QGroupBox(participant ? QStringLiteral("Informations sur le Participant ou de l’Agrégateur")
                                          : QStringLiteral("Informations sur le Partenaire"),
                              parent);
  group->setObjectName(name("lgrpInfoParticipant", "lgrpInfoPartenaire"));
  auto* g = new QGridLayout(group);
  g->setHorizontalSpacing(6);
  // The box's own padding frames the fields: the two sides fit side by side
  // at the window's least width, the kind chosen whole, and at the width
  // the window opens at each grid of people shows its columns whole.
  g->setContentsMargins(0, 2, 0, 2);
  TSide& s = m_side[Idx(cote)];
  s.NomEntreprise = new TKVLimitedEdit(kNomEntreprise, group);
  s.NomEntreprise->setObjectName(name("edParticipantNomEntreprise", "edPartenaireNomEntreprise"));
  s.NomEntreprise->setProperty(kHelpContextProperty, 11293);
  s.Identification = new TKVComboBox(group);
  s.Identification->setObjectName(name("lcboIdentificationParticipant", "lcboIdentificationPartenaire"));
  s.Identification->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // At least as wide as the kind chosen: it shows whole (the list opened
  // shows every kind whole).
  connect(s.Identification, &QComboBox::currentTextChanged, s.Identification, [combo = s.Identification] {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    const QSize text = combo->fontMetrics().size(Qt::TextSingleLine, combo->currentText());
    combo->setMinimumWidth(combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, combo).width());
  });
  // It has no pattern yet: SetIdentificationMask gives it the one of the kind chosen and decides
  // whether it is enabled.
  s.NoIdentification = new QLineEdit(group);
  s.NoIdentification->setObjectName(name("edParticipantNoIdentification", "edPartenaireNoIdentification"));
  s.NoIdentification->setProperty(kHelpContextProperty, 11294);
  s.ExemptImpot = new QCheckBox(QStringLiteral("Organisme &exempt d'impôt"), group);
  s.ExemptImpot->setObjectName(name("chkOrganismeExemptImpot", "chkPartenaireOrganismeExemptImpot"));
  s.Responsables = new TKVGridView(group);
  s.Responsables->setObjectName(name("tvProjetResponsable", "tvProjetPartenaireResponsable"));
  s.Responsables->setModel(participant ? m_respParticipant : m_respPartenaire);
  s.Responsables->SetColumnWidths({{200, false}, {70, true}, {110, false}, {170, false}, {0, false}});
  // Least and greatest height are equal, so a long list scrolls inside its grid and the two sides
  // keep the same height.
  s.Responsables->setMinimumHeight(122);
  s.Responsables->setMaximumHeight(122);

  // The row advances with the last widget placed on it, so a caption and its editor share a row
  // and a field can be inserted without renumbering the others.
  int row = 0;
  g->addWidget(Caption(QStringLiteral("No&m de l’entreprise"), s.NomEntreprise, group), row, 0);
  g->addWidget(s.NomEntreprise, row++, 1);
  g->addWidget(Caption(QStringLiteral("&Identifiant numérique"), s.Identification, group), row, 0);
  g->addWidget(s.Identification, row++, 1);
  g->addWidget(Caption(QStringLiteral("&N°"), s.NoIdentification, group), row, 0);
  g->addWidget(s.NoIdentification, row++, 1);
  g->addWidget(s.ExemptImpot, row++, 1);
  g->addWidget(Caption(QStringLiteral("&Responsables au Projet"), s.Responsables, group), row++, 0, 1, 2);
  g->addWidget(s.Responsables, row++, 0, 1, 2);
  g->setColumnStretch(1, 1);
  return group;
}

// ---------------------------------------------------------------------------
// Handlers

void TARNEtape3Page::ConnectHandlers() {
  // For handlers that need none of the signal's arguments. The work is captured by copy because it
  // runs long after this method has returned; handlers that use an argument call GuardedCall
  // themselves.
  const auto guarded = [](auto work) { return [work] { GuardedCall(work); }; };
  edProjetTitre->installEventFilter(this);
  // textEdited fires for typing and not for setText, so showing a project does not pass through
  // here. The title goes into the project before the signals, and a listener that reads it back
  // gets the new one.
  connect(edProjetTitre, &QLineEdit::textEdited, this, guarded([this] {
            if (!m_project || AppARN()->DisplayingData()) return;
            m_project->SetTitre(edProjetTitre->text());
            MarkDataChanged();
            emit TitleChanged();
          }));
  // toggled fires for setChecked from code as well as for a click; OptionBoxChanged tells them
  // apart by the display flag.
  for (QCheckBox* box : {chkPrjParParticipant, chkPrjParPartenaire, chkPrjParAgregateur})
    connect(box, &QCheckBox::toggled, this, [this, box] { GuardedCall([&] { OptionBoxChanged(box); }); });
  // Each editor through a member of its own: g++ 12 at -O0 loses `this` in
  // a handler that calls a captured member-function pointer (AddressSanitizer
  // caught it).
  connect(deProjetDebutTravaux, &TKVDateEdit::DateChanged, this,
          [this](const QDate& d) { GuardedCall([&] { DateTravauxChanged(d, true); }); });
  connect(deProjetFinTravaux, &TKVDateEdit::DateChanged, this,
          [this](const QDate& d) { GuardedCall([&] { DateTravauxChanged(d, false); }); });
  deProjetDebutTravaux->SetRefusal([] {
    Kvarn::Framework::VeskAppDialogs()->ShowDialogError(QStringLiteral("La date doit être comprise entre le 1er janvier 2018 et la date du jour"));
  });

  // The handlers capture the side by value, since the loop variable and the references s and model
  // end with each pass.
  for (const C cote : {C::Participant, C::Partenaire}) {
    const TSide& s = m_side[Idx(cote)];
    connect(s.NomEntreprise, &QLineEdit::textEdited, this, [this, cote](const QString& text) {
      GuardedCall([&] {
        if (!m_project || AppARN()->DisplayingData()) return;
        if (cote == C::Participant)
          m_project->SetParticipantNomEntreprise(text);
        else
          m_project->SetPartenaireNomEntreprise(text);
        MarkDataChanged();
      });
    });
    // Clearing or filling the list changes the index too, so IdentificationKindChosen has to
    // discard the changes that are not a user's choice.
    connect(s.Identification, &QComboBox::currentIndexChanged, this,
            [this, cote] { GuardedCall([&] { IdentificationKindChosen(cote); }); });
    connect(s.NoIdentification, &QLineEdit::textEdited, this,
            [this, cote] { GuardedCall([&] { NoIdentificationEdited(cote); }); });
    new TKVLeaveCheck(s.NoIdentification, [this, cote] { return NoIdentificationCheck(cote); });
    connect(s.ExemptImpot, &QCheckBox::toggled, this, [this, cote](bool ticked) {
      GuardedCall([&] {
        if (!m_project || AppARN()->DisplayingData()) return;
        if (cote == C::Participant)
          m_project->SetOrganismeExemptImpot(ticked);
        else
          m_project->SetPartenaireOrganismeExemptImpot(ticked);
        MarkDataChanged();
      });
    });
    TKVGridView* grid = s.Responsables;
    TARNResponsablesModel& model = ResponsablesModel(cote);
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, cote](const QModelIndex& current, const QModelIndex& previous) {
              GuardedCall([&] { ResponsableCurrentChanged(cote, current, previous); });
            });
    // Going to another application area keeps the current cell, so currentChanged stays silent;
    // the row the user was in is stored from here.
    connect(grid, &TKVGridView::Left, this, [this, cote] { GuardedCall([&] { StoreFocusedResponsable(cote); }); });
    // The column is dropped because a row is stored whole, whichever cell changed.
    connect(&model, &TARNResponsablesModel::CellEdited, this,
            [this, cote](int row) { GuardedCall([&] { ResponsableCellEdited(cote, row); }); });
    // Apart from the text cells: the model passes on the value asked, and PrincipalEdited decides
    // whether the project takes it.
    connect(&model, &TARNResponsablesModel::PrincipalEdited, this, [this, cote](int row, const QVariant& value) {
      GuardedCall([&] { PrincipalEdited(cote, row, value); });
    });
  }

  connect(chkProjetSoumisAnalyseEnergetique, &QCheckBox::toggled, this,
          guarded([this] { AnalyseEnergetiqueChanged(); }));
  // textChanged also fires for setText, so the icon follows numbers shown from the project. The
  // handler after it uses textEdited because it writes into the project what the user types and
  // nothing else.
  connect(btnedNumeroReference, &QLineEdit::textChanged, this, [this] { ValidateNumeroReference(); });
  connect(btnedNumeroReference, &QLineEdit::textEdited, this, [this](const QString& text) {
    GuardedCall([&] {
      if (!m_project || AppARN()->DisplayingData()) return;
      m_project->SetNoProjetsAnalyseEnergetique(text);
      MarkDataChanged();
    });
  });
  btnedNumeroReference->installEventFilter(this);
  connect(m_numeroReferenceButton, &QAction::triggered, this, guarded([this] { NumeroReferenceButtonClick(); }));

  connect(tvBatimentInfoAdm->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current, const QModelIndex& previous) {
            GuardedCall([&] { BatimentCurrentChanged(current, previous); });
          });
  connect(tvBatimentInfoAdm, &TKVGridView::Left, this,
          guarded([this] { m_batiments->StoreBatimentAdmRow(tvBatimentInfoAdm->FocusedRow()); }));
  connect(m_batiments, &TARNBatimentAdmModel::CellEdited, this,
          [this](int row, int column) { GuardedCall([&] { BatimentCellEdited(row, column); }); });
  // Applies to the supplier cell alone. Going through setData makes the model tell CellEdited, so
  // the row is stored and the cells that depend on the supplier are refreshed just as after
  // typing.
  connect(tvBatimentInfoAdm, &TKVGridView::ClearRequested, this, [this](const QModelIndex& index) {
    GuardedCall([&] {
      if (index.column() == BA::tvcBatInfoAdmFournisseurElectricite) m_batiments->setData(index, QString(), Qt::EditRole);
    });
  });
}

// Silent while the page is being filled. A handler that raises the display flag for a correction
// must therefore lower it before calling this, and must have written its value into the project by
// then.
void TARNEtape3Page::MarkDataChanged() {
  if (m_project && !AppARN()->DisplayingData()) emit DataChanged();
}

// Returns true in one case, when the caption's shortcut has moved the focus: the label then does
// not handle the shortcut and send the focus to its buddy. Every other event goes on to the base
// class.
bool TARNEtape3Page::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edProjetTitre && event->type() == QEvent::FocusIn) {
    m_champ = TChampEtape3::TitreProjet;
  } else if (watched == btnedNumeroReference && event->type() == QEvent::FocusOut) {
    GuardedCall([this] { NumeroReferenceLeft(); });
  } else if (watched == lblProjetSoumisPar && event->type() == QEvent::Shortcut) {
    // The mnemonic goes to the box ticked, where Space would change nothing.
    for (QCheckBox* box : {chkPrjParParticipant, chkPrjParPartenaire, chkPrjParAgregateur}) {
      // A ticked box that is hidden or disabled cannot take the focus, so it is passed over and
      // the label handles the shortcut itself.
      if (box->isChecked() && box->isVisible() && box->isEnabled()) {
        box->setFocus(Qt::ShortcutFocusReason);
        return true;
      }
    }
  }
  return TARNStepPage::eventFilter(watched, event);
}

// Uses the same ids as OptionBoxChanged when it picks the project's option: 1, 2 and 3. Null for
// another id.
QCheckBox* TARNEtape3Page::OptionBox(int optionId) const {
  EnsureBuilt();
  switch (optionId) {
    case 1:
      return chkPrjParParticipant;
    case 2:
      return chkPrjParPartenaire;
    case 3:
      return chkPrjParAgregateur;
    default:
      return nullptr;
  }
}

// Like the accessors that follow, it builds the page when needed, since m_side has no widgets
// before that.
QLineEdit* TARNEtape3Page::NomEntrepriseEdit(C cote) const {
  EnsureBuilt();
  return m_side[Idx(cote)].NomEntreprise;
}
QComboBox* TARNEtape3Page::IdentificationLookup(C cote) const {
  EnsureBuilt();
  return m_side[Idx(cote)].Identification;
}
QLineEdit* TARNEtape3Page::NoIdentificationEdit(C cote) const {
  EnsureBuilt();
  return m_side[Idx(cote)].NoIdentification;
}
QCheckBox* TARNEtape3Page::ExemptImpotBox(C cote) const {
  EnsureBuilt();
  return m_side[Idx(cote)].ExemptImpot;
}
TKVGridView* TARNEtape3Page::ResponsablesGrid(C cote) const {
  EnsureBuilt();
  return m_side[Idx(cote)].Responsables;
}
// No build needed: the models exist from the constructor on.
TARNResponsablesModel& TARNEtape3Page::ResponsablesModel(C cote) const {
  return cote == C::Participant ? *m_respParticipant : *m_respPartenaire;
}

// The side's own table, which for the partner may hold fewer kinds than its lookup lists, because
// both lookups list the participant's table.
QList<const TKVARNIdentificationParticipant*> TARNEtape3Page::IdentificationRows(C cote) const {
  return cote == C::Participant ? m_tblIdentParticipant : m_tblIdentPartenaire;
}

// ---------------------------------------------------------------------------
// Lookups and showing the project

void TARNEtape3Page::FillLookupTables() {
  const TKVAppARN& app = *AppARN();
  QStringList noms;
  const TKVARNFournisseurElectriciteDict& fournisseurs = app.ListeFourniseurElectricite();
  for (const TKVARNFournisseurElectricite* f : fournisseurs.GetEnumerator()) noms << f->Nom();
  // The model keeps the address and makes no copy, so the dictionary has to live as long as the
  // model uses it.
  m_batiments->SetFournisseurs(&fournisseurs);
  m_batiments->SetListeFournisseurs(noms);
  m_tblOptions.clear();
  for (const TKVARNOptionParticipation* o : app.ListeOptionParticipation().GetEnumerator())
    m_tblOptions.append({o->DBID(), o->Description()});
  // Emptied first, so that a second call does not list the kinds twice.
  m_tblIdentParticipant.clear();
  m_tblIdentPartenaire.clear();
  for (const TKVARNIdentificationParticipant* kind : app.ListeIdentificationParticipant().GetEnumerator()) {
    m_tblIdentParticipant << kind;
    // The partner starts with the kind of id 1 alone. FillIdentificationList replaces both tables
    // once there is a project whose program can be tested.
    if (kind->DBID() == 1) m_tblIdentPartenaire << kind;
  }
  // On a page not built yet, BuildControls does this from the tables just filled.
  if (IsBuilt()) FillIdentificationLookups();
}

void TARNEtape3Page::FillIdentificationLookups() {
  // Adding the first item to an empty combo selects it. Without the flag that would count as a
  // user's choice, give the project the first kind and erase its identification number.
  const TDisplayingData displaying;
  for (const C cote : {C::Participant, C::Partenaire}) {
    QComboBox* lookup = m_side[Idx(cote)].Identification;
    lookup->clear();
    // Both lookups list the participant's table; the partner's table only
    // decides whether its lookup may change.
    for (const TKVARNIdentificationParticipant* kind : m_tblIdentParticipant)
      lookup->addItem(kind->Description(), kind->DBID());
    // Undoes the selection that adding the first item made; the project's kind is selected later.
    lookup->setCurrentIndex(-1);
  }
}

void TARNEtape3Page::FillIdentificationParticipantList() { FillIdentificationList(C::Participant); }
void TARNEtape3Page::FillIdentificationPartenaireList() { FillIdentificationList(C::Partenaire); }

// Rebuilds the side's table for the project's program, then the lookup, then the selection. The
// participant's side must be done first, because the partner's lookup lists the participant's
// table as it stands at that moment.
void TARNEtape3Page::FillIdentificationList(C cote) {
  if (!m_project) return;
  EnsureBuilt();
  const TDisplayingData displaying;
  QList<const TKVARNIdentificationParticipant*>& table =
      cote == C::Participant ? m_tblIdentParticipant : m_tblIdentPartenaire;
  table.clear();
  const TKVARNProgrammeAppui programme = m_project->ProgrammeAppuiKV();
  for (const TKVARNIdentificationParticipant* kind : AppARN()->ListeIdentificationParticipant().GetEnumerator()) {
    // A kind is kept when it is valid for the project's program. A program other than these two
    // leaves the table empty.
    if ((programme == TKVARNProgrammeAppui::Agricole && kind->EstValideAgricole()) ||
        (programme == TKVARNProgrammeAppui::OffreSimplifie && kind->EstValideARN()))
      table << kind;
  }
  QComboBox* lookup = IdentificationLookup(cote);
  lookup->clear();
  for (const TKVARNIdentificationParticipant* kind : m_tblIdentParticipant)
    lookup->addItem(kind->Description(), kind->DBID());
  const bool single = table.size() == 1;
  if (single) {
    // The only kind offered is the project's: its mask and check must be
    // those of the kind the user sees.
    const TKVARNIdentificationParticipant* only = table.first();
    const bool participant = cote == C::Participant;
    const TKVARNIdentificationParticipant* current =
        participant ? m_project->IdentificationParticipant() : m_project->IdentificationPartenaire();
    // The test keeps a mere visit to the page from marking the project as changed.
    if (current != only) {
      if (participant)
        m_project->SetIdentificationParticipant(only);
      else
        m_project->SetIdentificationPartenaire(only);
      // Told to the project directly: MarkDataChanged would do nothing here, as the display flag
      // is up.
      m_project->DataChanged();
    }
  }
  // Read again because the step above may have replaced it.
  const TKVARNIdentificationParticipant* kind =
      cote == C::Participant ? m_project->IdentificationParticipant() : m_project->IdentificationPartenaire();
  // findData gives -1 for a kind the list does not hold, so the lookup then shows no selection
  // while the project keeps its kind.
  lookup->setCurrentIndex(kind ? lookup->findData(kind->DBID()) : -1);
  // With a single kind in the side's own table there is nothing to choose, even if the partner's
  // lookup lists more.
  lookup->setEnabled(!single);
}

void TARNEtape3Page::SetIdentificationParticipantMask() { SetIdentificationMask(C::Participant); }
void TARNEtape3Page::SetIdentificationPartenaireMask() { SetIdentificationMask(C::Partenaire); }

// Fits the number's editor to the kind held by the project, not to the one shown in the lookup, so
// the project must have its new kind before the call. The text already in the editor is left
// alone.
void TARNEtape3Page::SetIdentificationMask(C cote) {
  EnsureBuilt();
  QLineEdit* edit = NoIdentificationEdit(cote);
  const TKVARNIdentificationParticipant* kind = !m_project ? nullptr
                                                : cote == C::Participant ? m_project->IdentificationParticipant()
                                                                         : m_project->IdentificationPartenaire();
  // Done before anything else, so a kind without pattern, or no kind at all, does not inherit the
  // pattern of the previous one.
  ClearMask(edit);
  if (!kind) {
    edit->setEnabled(false);
    return;
  }
  edit->setEnabled(kind->RequireNoIdentification());
  const QString mask = kind->GetMaskEdit();
  if (!mask.isEmpty()) edit->setValidator(new QRegularExpressionValidator(QRegularExpression(mask), edit));
}

// Reads the box and not the project, so it must run after the boxes have been set. The partner's
// data stays in place while its side is disabled.
void TARNEtape3Page::UpdateParticipationOptionControls() {
  EnsureBuilt();
  const bool partner = chkPrjParPartenaire->isChecked();
  lgrpInfoPartenaire->setEnabled(partner);
  m_respPartenaire->SetDisabledLook(!partner);
}

void TARNEtape3Page::EnableReferenceNumberEditor() {
  EnsureBuilt();
  btnedNumeroReference->setEnabled(m_project && m_project->SoumisAnalyseEnergetique());
}

// The people models get the project even when it is null, so they do not keep the previous one for
// their "Principal" rule. A null project leaves the widgets as they are; Clear is what empties the
// grids.
void TARNEtape3Page::DisplayAdministrativeData(TKVARNProject* prj) {
  m_project = prj;
  m_respParticipant->SetProject(prj);
  m_respPartenaire->SetProject(prj);
  if (!prj) return;
  EnsureBuilt();
  // Must be up before the first widget is set: boxes and lookups signal changes made from code
  // too, and their handlers would write half-shown data into the project.
  const TDisplayingData displaying;
  const TUpdatesLock lock(this);
  // Keeps the number set below from being measured against the kind of the previous project; the
  // pattern of the new kind comes back near the end.
  ClearMask(NoIdentificationEdit(C::Participant));
  UpdateAppuiTotal();

  edProjetTitre->setText(prj->Titre());
  const TSide& p = m_side[Idx(C::Participant)];
  p.NomEntreprise->setText(prj->ParticipantNomEntreprise());
  p.NoIdentification->setText(prj->ParticipantNoIdentification());
  const TKVARNIdentificationParticipant* kind = prj->IdentificationParticipant();
  p.Identification->setCurrentIndex(kind ? p.Identification->findData(kind->DBID()) : -1);
  const TKVARNOptionParticipation* option = prj->OptionParticipation();
  // A project without option leaves the three boxes unticked. Once the user has ticked one,
  // OptionBoxChanged keeps exactly one ticked.
  chkPrjParParticipant->setChecked(option && option->EstClientSeul());
  chkPrjParAgregateur->setChecked(option && option->EstAgregateur());
  chkPrjParPartenaire->setChecked(option && option->EstClientAvecPartenaire());
  // An invalid date and one up to the limit both come out null, so the editors get a single form
  // of "no date".
  const auto shown = [](const QDate& d) { return d.isValid() && d > kDerniereDateVide ? d : QDate(); };
  deProjetDebutTravaux->SetDate(shown(prj->GetDateDebutTravaux()));
  deProjetFinTravaux->SetDate(shown(prj->GetDateFinTravaux()));
  p.ExemptImpot->setChecked(prj->OrganismeExemptImpot());
  const TSide& q = m_side[Idx(C::Partenaire)];
  q.ExemptImpot->setChecked(prj->PartenaireOrganismeExemptImpot());
  q.NomEntreprise->setText(prj->PartenaireNomEntreprise());
  q.NoIdentification->setText(prj->PartenaireNoIdentification());
  const TKVARNIdentificationParticipant* partnerKind = prj->IdentificationPartenaire();
  q.Identification->setCurrentIndex(partnerKind ? q.Identification->findData(partnerKind->DBID()) : -1);
  chkProjetSoumisAnalyseEnergetique->setChecked(prj->SoumisAnalyseEnergetique());
  btnedNumeroReference->setText(prj->NoProjetsAnalyseEnergetique());
  // Called outright because textChanged stays silent when the new text equals the old one, for
  // instance empty over empty, and the icon would then not be set.
  ValidateNumeroReference();

  EnableReferenceNumberEditor();
  FillBatimentAdmGrid();
  // After the boxes have been set above, since it reads them.
  UpdateParticipationOptionControls();
  FillResponsablesGrids();
  SetIdentificationParticipantMask();
  SetIdentificationPartenaireMask();
  UpdateAppuiTotal();
}

// The participant's list comes before the partner's, which copies its rows. The masks come last
// because filling a list may replace the project's kind.
void TARNEtape3Page::PrepareShow() {
  FillIdentificationParticipantList();
  FillIdentificationPartenaireList();
  SetIdentificationParticipantMask();
  SetIdentificationPartenaireMask();
}

// Call it while the project still exists. It touches no widget, so it also works on a page not
// built yet; afterwards the edit handlers return at their test for a null project.
void TARNEtape3Page::Clear() {
  m_batiments->Clear();
  m_respParticipant->Clear();
  m_respPartenaire->Clear();
  m_respParticipant->SetProject(nullptr);
  m_respPartenaire->SetProject(nullptr);
  m_project = nullptr;
}

void TARNEtape3Page::UpdateAppuiTotal() {
  if (m_project) emit AppuiTotalChanged(AppuiTotalDe(*m_project));
}

// ---------------------------------------------------------------------------
// Participation option, identification, reference numbers

void TARNEtape3Page::OptionBoxChanged(QCheckBox* changed) {
  // Makes three independent check boxes behave as one choice, then carries the option to what
  // depends on it. The corrections made below fire toggled again, and this test ends those nested
  // calls.
  if (!m_project || AppARN()->DisplayingData()) return;
  QCheckBox* const boxes[] = {chkPrjParParticipant, chkPrjParPartenaire, chkPrjParAgregateur};
  if (!changed->isChecked()) {
    // One box is always ticked.
    const TDisplayingData displaying;
    changed->setChecked(true);
    return;
  }
  int ticked = 0;
  // Two ticked is the usual case: with the participant ticked, a click on the aggregator counts 2
  // and the loop unticks the participant. From a project without option the count is 1 and nothing
  // needs correcting.
  for (QCheckBox* box : boxes) ticked += box->isChecked() ? 1 : 0;
  if (ticked > 1) {
    // The flag falls at the end of this block, before MarkDataChanged below, which would otherwise
    // stay silent.
    const TDisplayingData displaying;
    for (QCheckBox* box : boxes) box->setChecked(box == changed);
  }
  // At this point one box is ticked, so 2 follows when it is neither the first nor the
  // aggregator's.
  const int id = chkPrjParParticipant->isChecked() ? 1 : chkPrjParAgregateur->isChecked() ? 3 : 2;
  m_project->SetOptionParticipation(&AppARN()->ListeOptionParticipation().Items(id));
  // Before the grids are refilled, so they show the people as this call leaves them.
  m_project->Responsables().ForcerInterneSiAucunRole();
  FillResponsablesGrids();
  UpdateParticipationOptionControls();
  // Before the total is sent, as the total reads the amount stored here.
  UpdateRemunerationIncitative(*m_project);
  UpdateAppuiTotal();
  MarkDataChanged();
}

void TARNEtape3Page::IdentificationKindChosen(C cote) {
  QComboBox* lookup = IdentificationLookup(cote);
  // An index below 0 means no kind is selected and there is nothing to look up.
  if (!m_project || AppARN()->DisplayingData() || lookup->currentIndex() < 0) return;
  const TKVARNIdentificationParticipant* kind =
      &AppARN()->ListeIdentificationParticipant().Items(lookup->currentData().toInt());
  if (cote == C::Participant) {
    m_project->SetIdentificationParticipant(kind);
    // The number was typed for the former kind, so it is emptied in the project here and in the
    // editor below.
    m_project->SetParticipantNoIdentification({});
  } else {
    m_project->SetIdentificationPartenaire(kind);
    m_project->SetPartenaireNoIdentification({});
  }
  {
    // Confined to its own block so that the flag is down again when MarkDataChanged is reached.
    const TDisplayingData displaying;
    NoIdentificationEdit(cote)->clear();
  }
  SetIdentificationMask(cote);
  MarkDataChanged();
}

// Stores the number at each keystroke, complete or not; NoIdentificationCheck judges it when the
// user leaves the editor.
void TARNEtape3Page::NoIdentificationEdited(C cote) {
  if (!m_project || AppARN()->DisplayingData()) return;
  const QString text = NoIdentificationEdit(cote)->text();
  if (cote == C::Participant)
    m_project->SetParticipantNoIdentification(text);
  else
    m_project->SetPartenaireNoIdentification(text);
  MarkDataChanged();
}

// Checks in two stages, each with its own message: the format, through the editor's validator,
// then the kind's own test. An empty number, no kind or no project passes, so the user can leave
// the field blank. A kind without pattern has no validator, which makes any text pass the first
// stage and leaves the decision to the second.
bool TARNEtape3Page::NoIdentificationCheck(C cote) {
  if (!m_project) return true;
  const TKVARNIdentificationParticipant* kind =
      cote == C::Participant ? m_project->IdentificationParticipant() : m_project->IdentificationPartenaire();
  QLineEdit* edit = NoIdentificationEdit(cote);
  const QString text = edit->text();
  if (!kind || text.isEmpty()) return true;
  if (!edit->hasAcceptableInput()) {
    Kvarn::Framework::VeskAppDialogs()->ShowDialogError(kind->GetErrorFormatMessage());
    return false;
  }
  if (!kind->IsValid(text)) {
    Kvarn::Framework::VeskAppDialogs()->ShowDialogError(kind->GetErrorValidationMessage());
    return false;
  }
  return true;
}

void TARNEtape3Page::AnalyseEnergetiqueChanged() {
  if (!m_project || AppARN()->DisplayingData()) return;
  const bool ticked = chkProjetSoumisAnalyseEnergetique->isChecked();
  m_project->SetSoumisAnalyseEnergetique(ticked);
  if (!ticked) {
    // clear fires textChanged but not textEdited, so the icon is updated while the project is not;
    // the next line empties the numbers there.
    btnedNumeroReference->clear();
    m_project->SetNoProjetsAnalyseEnergetique({});
  }
  MarkDataChanged();
  // After the project has its new value, which this call reads.
  EnableReferenceNumberEditor();
}

// Brings blanks and commas to semicolons for the project: "WOQ-1234567 WOQ-9876543" is stored as
// "WOQ-1234567;WOQ-9876543". Other separators that the pattern accepts, such as the colon, are
// stored as typed. The editor keeps the user's text until the project is shown again.
void TARNEtape3Page::NumeroReferenceLeft() {
  if (!m_project || AppARN()->DisplayingData()) return;
  QString numbers = btnedNumeroReference->text();
  numbers.replace(QLatin1Char(' '), QLatin1Char(';')).replace(QLatin1Char(','), QLatin1Char(';'));
  const TDisplayingData displaying;
  m_project->SetNoProjetsAnalyseEnergetique(numbers);
}

void TARNEtape3Page::ValidateNumeroReference() {
  // Static, so the pattern is built once. Anchored, so text around a correct number makes the
  // match fail.
  static const QRegularExpression mask(QRegularExpression::anchoredPattern(kMasqueReference),
                                       QRegularExpression::CaseInsensitiveOption);
  // An empty text does not match either, so the icon shows as long as no number has been entered.
  m_numeroReferenceButton->setVisible(!mask.match(btnedNumeroReference->text()).hasMatch());
}

bool TARNEtape3Page::NumeroReferenceButtonShown() const {
  EnsureBuilt();
  // This is the action's own setting, so the answer does not depend on the page being on screen.
  return m_numeroReferenceButton->isVisible();
}

void TARNEtape3Page::NumeroReferenceButtonClick() {
  Kvarn::Framework::VeskAppDialogs()->ShowDialogError(
      QStringLiteral("Le numéro de référence doit respecter le format WOQ-1234567\n\nPour saisir plus qu’un numéro de "
                     "référence, vous devez les séparer par un point-virgule (p. ex :  WOQ-1234567;WOQ-9876543)"));
}

void TARNEtape3Page::OuvrirNumerosReference() {
  TfrmNoReferenceAnayslyseEnergetique dialog;
  // Passing the flags again keeps the dialog a window: setParent with the parent alone resets them
  // and would embed the dialog in the page's window.
  dialog.setParent(window(), dialog.windowFlags());
  dialog.Afficher(m_project);
}

void TARNEtape3Page::ConfirmationUtilisateurChanged() {
  if (!m_project) return;
  // Records a confirmation, never its withdrawal; the total is sent afresh afterwards.
  m_project->SetIsConfirmedByUser(true);
  UpdateAppuiTotal();
}

void TARNEtape3Page::ParticipantAdresseChanged(const QString& text) {
  if (!m_project) return;
  m_project->SetParticipantAdresseEntreprise(text);
  MarkDataChanged();
}

void TARNEtape3Page::NumeroReferenceMasqueChanged(const QString& text) {
  if (!m_project || AppARN()->DisplayingData()) return;
  m_project->SetNoProjetsAnalyseEnergetique(text);
  MarkDataChanged();
}

// Handled like a cell edit in the participant's focused row: the row is stored and the change
// reported. Storing does nothing when no row is focused.
void TARNEtape3Page::RoleResponsableChanged() {
  EnsureBuilt();
  const TKVGridView* grid = ResponsablesGrid(C::Participant);
  ResponsableCellEdited(C::Participant, grid->FocusedRow());
}

// ---------------------------------------------------------------------------
// Buildings grid

const TKVARNBatiment* TARNEtape3Page::FocusedBatiment() const {
  // A grid not made yet has no focused row.
  if (!IsBuilt()) return nullptr;
  return m_batiments->GetRowBatiment(tvBatimentInfoAdm->FocusedRow());
}

void TARNEtape3Page::DateTravauxChanged(const QDate& date, bool debut) {
  if (!m_project || AppARN()->DisplayingData()) return;
  if (debut)
    m_project->SetDateDebutTravaux(date);
  else
    m_project->SetDateFinTravaux(date);
  MarkDataChanged();
}

// With no project the grid ends up empty and without address column. Here the project decides on
// that column, as the rows have just been made from it; after an edit the cells decide.
void TARNEtape3Page::FillBatimentAdmGrid() {
  EnsureBuilt();
  const TUpdatesLock lock(tvBatimentInfoAdm);
  m_batiments->Fill(m_project);
  tvBatimentInfoAdm->SetColumnShown(BA::tvcBatInfoAdmAdresse, m_project && m_project->UnFournisseurAutreQueKV());
}

void TARNEtape3Page::RemoveBuildingRows(const TKVARNBatiment& site) {
  Q_UNUSED(site);
  // No row may point at the building once freed: the grid is refilled
  // after the removal.
  m_batiments->Clear();
}

void TARNEtape3Page::BatimentCurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
  // A change of row stores the row being left, whatever the column.
  if (previous.isValid() && previous.row() != current.row()) m_batiments->StoreBatimentAdmRow(previous.row());
  // The rest is for a change of column or the first cell entered. Going from the account of row 2
  // to the account of row 3 stores row 2 and stops here; going on to the contract of row 3
  // continues.
  if (!current.isValid() || (previous.isValid() && previous.column() == current.column())) return;
  // Storing must precede showing: the other way round, the building's old values would overwrite
  // what the user has just typed.
  m_batiments->StoreBatimentAdmRow(current.row());
  m_batiments->ShowBatimentAdmRow(current.row());
  // Remembers the field last entered. Columns not named here, such as the building's name, leave
  // the earlier value in place.
  switch (current.column()) {
    case BA::tvcBatInfoAdmFournisseurElectricite:
      m_champ = TChampEtape3::BatNoFourn;
      break;
    case BA::tvcBatInfoAdmNoCompteFournElec:
      m_champ = TChampEtape3::BatNoCompte;
      break;
    case BA::tvcBatInfoAdmKVNoContrat:
      m_champ = TChampEtape3::BatNoContrat;
      break;
    case BA::tvcBatInfoAdmKVNoCompteur:
      m_champ = TChampEtape3::BatNoCompteur;
      break;
    case BA::tvcBatInfoAdmAdresse:
      m_champ = TChampEtape3::BatAdresse;
      break;
    default:
      break;
  }
}

// The row is stored first, since the steps that follow show the building's values again.
void TARNEtape3Page::BatimentCellEdited(int row, int column) {
  if (!m_project || AppARN()->DisplayingData()) return;
  m_batiments->StoreBatimentAdmRow(row);
  if (column == BA::tvcBatInfoAdmFournisseurElectricite) {
    // The numbers that no longer apply show empty at once.
    m_batiments->ShowBatimentAdmRow(row);
    // Asked of the cells, so the column appears with the first supplier that needs an address and
    // goes away when the last one is replaced. The other columns have no say in it, hence the test
    // above.
    tvBatimentInfoAdm->SetColumnShown(BA::tvcBatInfoAdmAdresse, m_batiments->AnyRowNeedsAddress());
  }
  MarkDataChanged();
}

// ---------------------------------------------------------------------------
// Responsibles grids

void TARNEtape3Page::FillResponsablesGrids() {
  // Rebuilds both grids from the project's people, in project order. Text that has not been stored
  // would be lost, so callers see to that first.
  EnsureBuilt();
  QList<TKVARNResponsable*> participants, partenaires;
  if (m_project) {
    for (const auto& person : m_project->Responsables()) {
      // Whoever is not a participant goes to the partner's side, so each person has a row in one
      // grid.
      if (person->EstParticipant())
        participants << person.get();
      else
        partenaires << person.get();
    }
  }
  for (const C cote : {C::Participant, C::Partenaire}) {
    TKVGridView* grid = ResponsablesGrid(cote);
    // Read before Fill, which replaces the rows and with them the current cell.
    const int row = grid->FocusedRow(), column = grid->currentIndex().column();
    const TUpdatesLock lock(grid);
    TARNResponsablesModel& model = ResponsablesModel(cote);
    model.Fill(cote == C::Participant ? participants : partenaires);
    // The rows are new: the focus stays where it was, without storing.
    if (row >= 0 && model.rowCount() > 0) {
      // Keeps ResponsableCurrentChanged from running for a move the user did not make.
      const QSignalBlocker blocker(grid->selectionModel());
      // With the focus on row 3 and three rows left, the focus goes to row 2; a column of -1
      // becomes 0.
      grid->setCurrentIndex(model.index(std::min(row, model.rowCount() - 1), std::max(column, 0)));
    }
  }
}

void TARNEtape3Page::StoreFocusedResponsable(C cote) {
  ResponsablesModel(cote).StoreResponsableRow(ResponsablesGrid(cote)->FocusedRow());
}

// Stores on the same moves as the buildings grid, but writes nothing back into the cells: what the
// user typed stays as it is.
void TARNEtape3Page::ResponsableCurrentChanged(C cote, const QModelIndex& current, const QModelIndex& previous) {
  TARNResponsablesModel& model = ResponsablesModel(cote);
  if (previous.isValid() && previous.row() != current.row()) model.StoreResponsableRow(previous.row());
  if (current.isValid() && (!previous.isValid() || previous.column() != current.column())) {
    model.StoreResponsableRow(current.row());
    m_champ = TChampEtape3::RespAll;
  }
}

void TARNEtape3Page::ResponsableCellEdited(C cote, int row) {
  if (!m_project || AppARN()->DisplayingData()) return;
  ResponsablesModel(cote).StoreResponsableRow(row);
  MarkDataChanged();
}

// The box can be given but not taken away: ticking a person who is not principal makes that person
// principal, while unticking changes nobody and the refresh ticks the box again.
void TARNEtape3Page::PrincipalEdited(C cote, int row, const QVariant& value) {
  if (!m_project || AppARN()->DisplayingData()) return;
  TARNResponsablesModel& model = ResponsablesModel(cote);
  TKVARNResponsable* person = model.GetRowResponsable(row);
  if (!person) return;
  if (!value.isValid())
    Kvarn::Framework::DevLog::Info(QStringLiteral("AA"));
  else if (value.toInt() == Qt::Checked && !person->EstPrincipal())
    m_project->Responsables().SetResponsablePrincipale(*person);
  // Any other change leaves the person as it was: the cell shows it again.
  RefreshPrincipalCells();
  MarkDataChanged();
}

// Both grids, because the choice is made on the project's whole list and may concern a person
// shown on the other side.
void TARNEtape3Page::RefreshPrincipalCells() {
  m_respParticipant->RefreshPrincipalCells();
  m_respPartenaire->RefreshPrincipalCells();
}

TKVARNResponsable* TARNEtape3Page::FocusedParticipant() const {
  if (!IsBuilt()) return nullptr;
  return m_respParticipant->GetRowResponsable(ResponsablesGrid(C::Participant)->FocusedRow());
}

TKVARNResponsable* TARNEtape3Page::FocusedPartner() const {
  // Null while the partner's option is not ticked, even if the partner's grid has a focused row.
  if (!IsBuilt() || !PartnerOptionTicked()) return nullptr;
  return m_respPartenaire->GetRowResponsable(ResponsablesGrid(C::Partenaire)->FocusedRow());
}

bool TARNEtape3Page::PartnerOptionTicked() const {
  // Tested before the build, so that asking without a project does not create the widgets.
  if (!m_project) return false;
  EnsureBuilt();
  return chkPrjParPartenaire->isChecked();
}

void TARNEtape3Page::AjouterResponsable(C cote) {
  if (!m_project) return;
  // The focus leaves the grids: an open cell is posted and its row stored.
  for (const C side : {C::Participant, C::Partenaire})
    if (ResponsablesGrid(side)->HasFocusWithin()) QApplication::focusWidget()->clearFocus();
  // From here on the refill below can replace the rows without losing typed text.
  const TKVARNRoleResponsableDict& roles = AppARN()->ListeRoleResponsable();
  TKVARNResponsable& person = m_project->Responsables().Ajouter();
  // Set before the grids are refilled, since the refill sorts the people by side.
  person.SetRole(cote == C::Participant ? &roles.ResponsableInterne() : &roles.ResponsableExterne());
  MarkDataChanged();
  FillResponsablesGrids();
  TARNResponsablesModel& model = ResponsablesModel(cote);
  // The new row takes the keyboard on its first cell, ready to type.
  const int row = model.RowOf(&person);
  // The person is not on the side asked for, so there is no row to focus.
  if (row < 0) return;
  TKVGridView* grid = ResponsablesGrid(cote);
  grid->setCurrentIndex(model.index(row, RM::colNomPrenom));
  grid->setFocus(Qt::OtherFocusReason);
}

void TARNEtape3Page::SupprimerResponsable(C cote) {
  if (!m_project) return;
  TKVGridView* grid = ResponsablesGrid(cote);
  TKVARNResponsable* person = ResponsablesModel(cote).GetRowResponsable(grid->FocusedRow());
  if (!person) return;
  // Before the question, so that it quotes the name as typed and not the one stored earlier.
  StoreFocusedResponsable(cote);
  if (!AppARN()->AskUserConfirmation(QStringLiteral("Supprimer le responsable « ") + person->NomPrenom() +
                                     QStringLiteral(" » ?")))
    return;
  TKVARNResponsableList& list = m_project->Responsables();
  int index = -1;
  // Compared by address, since two people may bear the same name; the list deletes by position.
  for (int i = 0; i < list.Count(); ++i)
    if (&list.Items(i) == person) index = i;
  if (index < 0) return;
  // No row may point at the person once freed.
  m_respParticipant->Clear();
  m_respPartenaire->Clear();
  // The pointer to the person must not be used after this line.
  list.Delete(index);
  MarkDataChanged();
  // Gives both grids their rows back, as both were emptied whichever side the person was on.
  FillResponsablesGrids();
}

}  // namespace Kvarn::Ui
