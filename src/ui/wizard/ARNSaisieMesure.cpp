/*
 * Builds the wizard page that asks for a measure's inputs, from two static tables of control
 * names, captions and help topics. The constructor creates a group for each table row;
 * ConfigureInputs then takes a context of catalogue entry, measure and building, hides all groups
 * and shows those the entry makes active, filled from the measure. While the user types, the
 * change handlers mark numbers out of bounds and emit InputChanged, and InputsValid gives the
 * overall verdict. StoreInputs finally copies the controls into the measure and settles its state,
 * and Release drops the context.
 */
#include "ARNSaisieMesure.h"

#include "ARNApp.h"
#include "ARNDisplayingData.h"
#include "ARNGuard.h"
#include "ARNHttpClient.h"
#include "ARNWebUtils.h"
#include "Batiment.h"
#include "DevLog.h"
#include "KVComboBox.h"
#include "KVCtrlEdit.h"
#include "KVGavLib.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "SystemInformation.h"
#include "VeskDialogs.h"
#include "VeskDisplayFormat.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace Kvarn::inline Ui {

namespace {

using E = TKVEntreeSaisie;

// One table for every input type code that has a control.
constexpr TKVDefinitionSaisie kDefinitions[] = {
    {E::X, 1, "edX1CapaciteRefroidissement", true, 0, "Capacité de refroidissement", "tonnes", 11015},
    {E::X, 2, "edX2CapaciteChauffage", true, 1, "Capacité de chauffage", "kW", 11747},
    {E::X, 3, "edX3COPConception", true, 2, "COP du système", "", 11017},
    {E::X, 4, "edX4DebitAlimentation", true, 0, "Débit d’alimentation", "l/s", 11018},
    {E::X, 5, "edX5DebitEvacuation", true, 0, "Débit d’évacuation", "l/s", 11019},
    {E::X, 6, "edX6FluxLumineux", true, 0, "Flux lumineux", "lumens", 11020},
    {E::X, 7, "edX7Quantite", true, 0, "Quantité", "", 11027},
    {E::X, 8, "edX8LongueurHotte", true, 2, "Longueur de la hotte", "m", 11021},
    {E::X, 9, "cboX9Puissance", false, 0, "Puissance", "", 11024},
    {E::X, 10, "edX10Puissance_kW", true, 0, "Puissance", "kW", 11024},
    {E::X, 11, "edX11Puissance_HP", true, 0, "Puissance", "W", 11024},
    {E::X, 12, "edX12Superficie_Vise", true, 0, "Superficie de l’élément visé", "m²", 11030},
    {E::X, 13, "edX13SuperficiePlanEau", true, 0, "Superficie du plan d'eau", "m²", 11031},
    {E::X, 14, "cboX14TemperatureCondensationMin", false, 0, "Température minimale de condensation", "", 11033},
    {E::X, 15, "edX15PuissanceEquipRecup_KW", true, 0, "Puissance de l’équipement de récupération", "kW", 11025},
    {E::X, 16, "cboX16PuissanceVentTourRefroid", false, 0, "Puissance du ventilateur de la tour de refroidissement", "",
     11026},
    {E::X, 17, "edX17SuperficieBatiment_m2", true, 0, "Superficie du bâtiment", "m²", 11032},
    {E::X, 18, "edX18CapaciteRefrigeration_TR", true, 0, "Capacité de réfrigération", "TR", 11014},
    {E::X, 19, "edX19Efficacite_BHP_TR", true, 2, "Efficacité", "BHP/TR", 11466},
    {E::X, 20, "edX20CapaciteStockage_kWh", true, 0, "Capacité de stockage", "kWh", 11563},
    {E::X, 21, "edX21VolumeEau_L", true, 0, "Volume d’eau", "L", 11561},
    {E::X, 22, "edX22CapaciteRefrigeration_TR", true, 1, "Capacité de réfrigération", "TR", 11014},
    {E::X, 23, "cboX23NombreGlace", false, 0, "Nombre de glace", "", 11028},
    {E::X, 24, "cboX24NombrePiste", false, 0, "Nombre de piste", "", 11626},
    {E::X, 25, "cboX25FluxLumineux", false, 0, "Flux lumineux", "", 11020},
    {E::X, 26, "cboX26FluxPhoton", false, 0, "Flux de photon photosynthétique", "", 11629},
    {E::X, 27, "edX27VolumeInterieur_L", true, 0, "Volume intérieur", "L", 11630},
    {E::X, 28, "edX28CapaciteVolumetrique_scfm", true, 0, "Capacité volumétrique", "scfm", 11625},
    {E::X, 29, "edX29DiametrePales_po", true, 0, "Diamètre des pâles", "pouces", 11630},
    {E::X, 30, "edX30CapaciteChauffage_btuh", true, 0, "Capacité de chauffage", "btu/h", 11016},
    {E::X, 31, "edX31CapaciteChauffage_kW", true, 1, "Capacité de chauffage", "kW", 11016},
    {E::X, 32, "edX32PuissanceReelle_kW", true, 0, "Puissance réelle facturée", "kW", 11790},
    {E::X, 33, "cboX33FactureEnPuissance", false, 0, "Contrat facturé en puissance", "", 11780},
    {E::X, 34, "edX34NbLuminairesTotauxControles", true, 0, "Nombre de luminaires totaux contrôlés", "luminaires", 11790},
    {E::X, 35, "edX35CapaciteEchangeur_kW", true, 1, "Capacité de l’échangeur", "kW", 11871},
    {E::X, 36, "edX36CapaciteRecuperation_tonnes", true, 0, "Capacité de récupération", "tonnes", 11872},
    {E::Y, 1, "edY1Quantite", true, 0, "Quantité", "", 11027},
    {E::Y, 2, "cboY2NombreGlace", false, 0, "Nombre de glace", "", 11028},
    {E::Y, 3, "cboY3TarifOuOptionTarifaire", false, 0, "Précisez le tarif ou l’option tarifaire", "", 11794},
    {E::Z, 1, "cboZ1OptionMesurageContinue", false, 0, "Option de mesurage en continu", "", 11023},
    {E::Z, 2, "cboZ2RegulationAjoutee", false, 0, "Type de régulation ajoutée", "", 11034},
    {E::Z, 3, "cboZ3Vocation", false, 0, "Vocation", "", 11036},
    {E::Z, 4, "cboZ4SourceEnergieECS", false, 0, "Type de chauffe-eau", "", 11029},
    {E::Z, 5, "cboZ5PresenceEFVCompresseur", false, 0, "Présence d’un EFV", "", 11467},
    {E::Z, 6, "edZ6CapaciteRefrigeration_TR", true, 0, "Capacité de réfrigération", "TR", 11014},
    {E::Z, 7, "cboZ7Ratio", false, 0, "Rapport", "", 11468},
    {E::Z, 8, "cboZ8DifferenceTemperature", false, 0, "Différence de température", "", 11564},
    {E::Z, 9, "cboZ9CondenseursMicroClimat", false, 0, "Condenseurs situés dans un microclimat", "", 11726},
    {E::Z, 10, "cboZ10FournisseurElectricite", false, 0, "Fournisseur d’électricité", "", 11781},
    {E::Z, 11, "cboZ11ChaleurInjecte", false, 0, "???", "", 11784},
    {E::Z, 12, "cboZ12HeureOperationParSemaine", false, 0, "???", "", 0},
    {E::Z, 13, "cboZ13OptionChauffage", false, 0, "Option de chauffage", "", 11789},
    {E::K, 1, "cboK1TypePuits", false, 0, "Options", "", 11788},
    {E::K, 2, "cboK2TypeAccumulateur", false, 0, "Type d’accumulateur", "", 11798},
    {E::K, 3, "cboK3Options", false, 0, "Type d’équipement pour l’injection de chaleur", "", 11795},
    {E::K, 4, "cboK4SourceEnergie", false, 0, "Type de puits", "", 11797},
    {E::K, 5, "cboK5Utilisation", false, 0, "Condenseurs situés dans un microclimat", "", 11726},
    {E::K, 6, "cboK6HeureOperationParSemaine", false, 0, "Heures d’opération (par semaine)", "", 11784},
    {E::K, 7, "cboK7TypeCapteurSolaire", false, 0, "Type de capteur solaire", "", 11974},
    {E::K, 8, "cboK8TypeRecuperation", false, 0, "Type de récupération", "", 11973},
    {E::P, 1, "cboP1OptionChauffage", false, 0, "Option de chauffage", "", 11789},
    {E::P, 2, "cboP2TypeCompresseur", false, 0, "Type de compresseur", "", 11796},
    {E::P, 3, "cboP3HeureOperationParSemaine", false, 0, "Heures d’opération (par semaine)", "", 11784},
    {E::N, 1, "cboN1TypeCompresseur", false, 0, "Type de compresseur", "", 11796},
    {E::S, 1, "cboS1SourceEnergie", false, 0, "Source d’énergie", "", 11464},
    {E::S, 2, "cboS2UtilisationEnergieRecuperee", false, 0, "Utilisation de l’énergie récupérée", "", 11465},
    {E::S, 3, "cboS3TypeChauffeEau", false, 0, "Type de chauffe-eau", "", 11029},
};

// The number picks the slot of m_groupesA that BuildChampA fills, so a number above 12 would need
// a larger array in Build. Numbers 0, 4 and 5 are texts without a field, built by hand in Build,
// and have no row here.
constexpr TKVDefinitionChampA kChampsA[] = {
    {1, "edA1DescModele", "Code DLC (Product ID)", 11022},
    {6, "edA6DescModele", "Code DLC (Product ID)", 11022},
    {7, "memA7NoteComplementaire", "Note complémentaire : ", 11627},
    {8, "edA8DescFabricant", "Fabricant", 11022},
    {9, "edA9DescModele", "N° du modèle", 11675},
    {10, "edA10NoAHRI", "N° AHRI", 11725},
    {11, "edA11NoFactureKVReference", "N° de facture Velor-Maudin", 11786},
    {12, "edA12IdentifiantUnique", "Identifiant unique (Unique ID) ENERGY STAR", 11022},
};

// Products whose delisting reaches this day or later are still valid.
const QDateTime kLimiteRetraitDLC = QDate(2018, 11, 19).startOfDay(Qt::UTC);

constexpr int kCaptionWidth = 280;
constexpr int kControlWidth = 180;

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The value of a numeric control as typed; none when it cannot be read.
std::optional<double> Lu(const TKVdxEditNumber& edit) {
  // Blank text yields no value rather than 0, so NumberValid refuses it even when 0 is within the
  // bounds, and PropertiesChange puts the minimum back.
  const QString text = edit.text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  return ParseLocaleFloat(text);
}

// The edit button of a numeric control: the out-of-range marker.
QAction* EditButton(const TKVdxEditNumber& edit) {
  // The marker that BuildInputGroup adds is expected to be the control's first action.
  // ShowEditButton needs one to exist, so pass it only controls built there.
  const QList<QAction*> actions = edit.actions();
  return actions.isEmpty() ? nullptr : actions.first();
}

// Shows or hides the edit button. The edit keeps the button of an action
// that turns invisible, greyed out: it is hidden with its action.
void ShowEditButton(const TKVdxEditNumber& edit, bool visible) {
  QAction* marker = EditButton(edit);
  marker->setVisible(visible);
  for (QToolButton* button : edit.findChildren<QToolButton*>())
    if (button->defaultAction() == marker) button->setVisible(visible);
}

// The choice value an entry of a choice list stands for.
constexpr int kValeurChoixRole = Qt::UserRole;

// With nothing selected, currentData is an invalid QVariant and the conversion gives a null
// pointer, which StoreInput takes as nothing to store. The pointer leads to a value of the
// application's choice lists, not to a copy held by the control.
const TKVARNListeChoixValeur* Selection(const QComboBox& combo) {
  return combo.currentData(kValeurChoixRole).value<const TKVARNListeChoixValeur*>();
}

}  // namespace

std::span<const TKVDefinitionSaisie> DefinitionsSaisie() { return kDefinitions; }

// Matches the kind and the code together, since codes restart at 1 for each kind: X 7 finds
// edX7Quantite, while Z 7 finds cboZ7Ratio. A pair without a row, such as X 100, gives null, and
// InputsValid then accepts the input.
const TKVDefinitionSaisie* TrouverDefinitionSaisie(TKVEntreeSaisie entree, int code) {
  for (const TKVDefinitionSaisie& def : kDefinitions)
    if (def.entree == entree && def.code == code) return &def;
  return nullptr;
}

QString LettreEntree(TKVEntreeSaisie entree) {
  // The letter is picked by the enumerator's numeric value, so this string must keep the order of
  // TKVEntreeSaisie; a kind added or moved there needs the same change here.
  static const char kLettres[] = "XYZKPNS";
  return QString(QLatin1Char(kLettres[static_cast<int>(entree)]));
}

QToolButton* HelpButton(QWidget* parent, const char* name, int topic) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QStringLiteral("?"));
  button->setToolTip(QStringLiteral("Aide"));
  button->setIcon(QIcon::fromTheme(QStringLiteral("help-contents")));
  QObject::connect(button, &QToolButton::clicked, button, [topic] {
    GuardedCall([topic] { AppARN()->ShowHelp(topic); });
  });
  return button;
}

void SetHelpContext(QObject* object, int context) {
  if (context > 0) object->setProperty(kHelpContextProperty, context);
}

// Accepts four groups of three digits or two groups of four, separated by one whitespace
// character: 123 456 789 012 or 1234 5678. The validator of A11 and the check in InputsValid both
// take the pattern from here, so a new number format is added in one place.
QString MasqueFactureKVReference() { return QStringLiteral(R"((\d{3}\s\d{3}\s\d{3}\s\d{3})|(\d{4}\s\d{4}))"); }

// ---------------------------------------------------------------------------

TARNSaisieMesurePage::TARNSaisieMesurePage(TWebRunner runWeb, QWidget* parent)
    : QWidget(parent), m_runWeb(std::move(runWeb)) {
  Build();
  ResetInputs();
}

TARNSaisieMesurePage::~TARNSaisieMesurePage() = default;

QString TARNSaisieMesurePage::GroupName(const TKVDefinitionSaisie& definition) {
  return QStringLiteral("lg") + LettreEntree(definition.entree) + QString::number(definition.code);
}

void TARNSaisieMesurePage::Build() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  lblNomMesure = new QLabel(this);
  lblNomMesure->setObjectName(QStringLiteral("lblNomMesure"));
  lblNomMesure->setWordWrap(true);
  QFont bold = lblNomMesure->font();
  bold.setBold(true);
  lblNomMesure->setFont(bold);
  outer->addWidget(lblNomMesure);

  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("lcSaisie"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // No stop of the Tab path: the fields are, and the area follows them.
  scroll->setFocusPolicy(Qt::NoFocus);
  // The groups wrap to the page's width; only a long list scrolls.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("lcSaisieContenu"));
  // The build methods take m_layout->parentWidget() as the parent of their groups, so the layout
  // must already sit on the content widget before any of them runs.
  m_layout = new QVBoxLayout(content);
  m_layout->setContentsMargins(4, 8, 4, 8);
  m_layout->setSpacing(6);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  lgA4 = new QWidget(content);
  lgA4->setObjectName(QStringLiteral("lgA4"));
  {
    auto* layout = new QVBoxLayout(lgA4);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(
        QStringLiteral("Cette mesure doit-être présentée à l'Offre sur mesure du programme Tremvalis."), lgA4);
    text->setObjectName(QStringLiteral("lblA4"));
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  m_layout->addWidget(lgA4);

  lgA5 = new QWidget(content);
  lgA5->setObjectName(QStringLiteral("lgA5"));
  {
    auto* layout = new QVBoxLayout(lgA5);
    layout->setContentsMargins(0, 0, 0, 0);
    lblA5 = new QLabel(lgA5);
    lblA5->setObjectName(QStringLiteral("lblA5"));
    lblA5->setWordWrap(true);
    layout->addWidget(lblA5);
  }
  m_layout->addWidget(lgA5);

  // Each Controle is filled through a reference into this vector, and ControleDe hands out
  // pointers to its elements. Reserving the full table size keeps them in place, so nothing may be
  // added beyond it.
  m_controles.reserve(std::size(kDefinitions));
  for (const TKVDefinitionSaisie& def : kDefinitions) {
    Controle& controle = m_controles.emplace_back();
    controle.def = &def;
    m_layout->addWidget(BuildInputGroup(def, controle));
  }

  // Indexes 0 to 12 follow the field numbers. Slots without a row in kChampsA, such as 2 or 5,
  // stay null, so a loop over the whole vector must test each entry first.
  m_groupesA.assign(13, nullptr);
  for (const TKVDefinitionChampA& def : kChampsA) m_layout->addWidget(BuildChampA(def));
  lgA1 = m_groupesA[1];

  m_layout->addWidget(BuildLookupGroups());

  lgA0 = new QWidget(content);
  lgA0->setObjectName(QStringLiteral("lgA0"));
  {
    auto* layout = new QVBoxLayout(lgA0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(QStringLiteral("Cette mesure ne comporte aucun paramètres à spécifier. Cliquer sur le "
                                           "bouton Terminer pour ajouter cette mesure."),
                            lgA0);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  m_layout->addWidget(lgA0);
  m_layout->addStretch(1);
}

// Builds caption, control and unit in one row, wires the control to the handlers of its kind, and
// records control and group in `controle`, which the rest of the page works from. Only one of
// nombre and choix is set, and later code tells a number from a list by that.
QWidget* TARNSaisieMesurePage::BuildInputGroup(const TKVDefinitionSaisie& def, Controle& controle) {
  auto* group = new QWidget(m_layout->parentWidget());
  group->setObjectName(GroupName(def));
  auto* row = new QHBoxLayout(group);
  row->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(Utf8(def.libelle), group);
  // Swaps the control's prefix for li: edX7Quantite loses two characters and gives liX7Quantite,
  // cboX9Puissance loses three and gives liX9Puissance. A new control name must therefore keep the
  // prefix of its kind.
  caption->setObjectName(QStringLiteral("li") + QString::fromLatin1(def.controle).mid(def.numerique ? 2 : 3));
  caption->setWordWrap(true);
  caption->setFixedWidth(kCaptionWidth);
  row->addWidget(caption);
  QWidget* control = nullptr;
  if (def.numerique) {
    auto* edit = new TKVdxEditNumber(group);
    edit->SetDecimals(def.decimales);
    edit->SetPositiveOnly(true);
    edit->SetMinValue(0);
    auto* marker = new QAction(style()->standardIcon(QStyle::SP_MessageBoxWarning),
                               QStringLiteral("Valeur hors des limites"), edit);
    marker->setObjectName(QString::fromLatin1(def.controle) + QStringLiteral("Bouton"));
    marker->setVisible(false);
    edit->addAction(marker, QLineEdit::TrailingPosition);
    const TKVEntreeSaisie entree = def.entree;
    connect(edit, &TKVdxEdit::Changed, this, [this, edit, entree] {
      GuardedCall([=, this] {
        // Numeric inputs exist only for X, Y and Z in the table, so the default branch stands for
        // Z. A numeric row of another kind would be checked against the Z bounds unless it got a
        // case here.
        switch (entree) {
          case E::X: AllControleXPropertiesChange(edit); break;
          case E::Y: AllControleYPropertiesChange(edit); break;
          default: AllControleZPropertiesChange(edit); break;
        }
      });
    });
    connect(marker, &QAction::triggered, this, [this, edit, entree] {
      GuardedCall([=, this] {
        switch (entree) {
          case E::X: AllButtonXClick(edit); break;
          case E::Y: AllButtonYClick(edit); break;
          default: AllButtonZClick(edit); break;
        }
      });
    });
    controle.nombre = edit;
    control = edit;
  } else {
    auto* combo = new TKVComboBox(group);
    combo->setEditable(false);
    const TKVEntreeSaisie entree = def.entree;
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, entree] {
      GuardedCall([=, this] {
        switch (entree) {
          case E::X: AllControleXPropertiesChange(combo); break;
          case E::Y: AllControleYPropertiesChange(combo); break;
          case E::Z: AllControleZPropertiesChange(combo); break;
          case E::S: AllControleSPropertiesChange(combo); break;
          // K, N and P lists have no handler of their own and no bounds to check, so they report
          // the change directly, also while a measure is being loaded.
          default: emit InputChanged(); break;
        }
      });
    });
    controle.choix = combo;
    control = combo;
  }
  control->setObjectName(QString::fromLatin1(def.controle));
  control->setFixedWidth(def.numerique ? kControlWidth : kControlWidth + 120);
  SetHelpContext(control, def.aide);
  caption->setBuddy(control);
  row->addWidget(control);
  if (def.numerique) {
    auto* unit = new QLabel(Utf8(def.unite), group);
    unit->setObjectName(QStringLiteral("liUnite") + LettreEntree(def.entree) + QString::number(def.code));
    row->addWidget(unit);
  }
  // The help buttons that the page offers beside some inputs.
  if (def.entree == E::X) {
    // A button's topic is given here apart from the help context of its control, and the two can
    // differ: edX30CapaciteChauffage_btuh carries 11016 while its button opens 11746.
    switch (def.code) {
      case 2: row->addWidget(HelpButton(group, "btnAideX2", 11747)); break;
      case 7: row->addWidget(HelpButton(group, "btnAideQuantite", 11027)); break;
      case 30: row->addWidget(HelpButton(group, "btnAideX30", 11746)); break;
      case 31: row->addWidget(HelpButton(group, "btnAideX31", 11016)); break;
      case 32: row->addWidget(HelpButton(group, "btnAideX32", 11790)); break;
      default: break;
    }
  }
  row->addStretch(1);
  controle.groupe = group;
  return group;
}

// Builds one free-text field with its caption and puts its group in the slot of m_groupesA given
// by its number. Number 7 is a multi-line note and the others are single-line edits, so `edit`
// stays null for 7 and later steps must test it or the number.
QWidget* TARNSaisieMesurePage::BuildChampA(const TKVDefinitionChampA& def) {
  auto* group = new QWidget(m_layout->parentWidget());
  group->setObjectName(QStringLiteral("lgA%1").arg(def.numero));
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  column->addLayout(row);
  auto* caption = new QLabel(Utf8(def.libelle), group);
  caption->setObjectName(QStringLiteral("liA%1").arg(def.numero));
  caption->setFixedWidth(kCaptionWidth);
  caption->setWordWrap(true);
  row->addWidget(caption, 0, def.numero == 7 ? Qt::AlignTop : Qt::Alignment());
  QWidget* control = nullptr;
  QLineEdit* edit = nullptr;
  if (def.numero == 7) {
    memA7NoteComplementaire = new QPlainTextEdit(group);
    // Without this, Tab would insert a tab character into the note, and the keyboard could not
    // move on to the next field with it.
    memA7NoteComplementaire->setTabChangesFocus(true);
    memA7NoteComplementaire->setFixedSize(kControlWidth + 120, 70);
    control = memA7NoteComplementaire;
    row->addWidget(control);
  } else {
    edit = new QLineEdit(group);
    // The invoice number is held by its pattern instead.
    if (def.numero != 11) edit->setMaxLength(def.numero == 1 || def.numero == 6 || def.numero == 12 ? 20 : 100);
    edit->setFixedWidth(def.numero == 11 ? kControlWidth : kControlWidth + 120);
    control = edit;
    row->addWidget(edit);
    // Each single-line field is watched, but the enter and exit handlers act only for
    // edA1DescModele, whose code is checked when the focus leaves it.
    edit->installEventFilter(this);
  }
  control->setObjectName(QString::fromLatin1(def.controle));
  SetHelpContext(control, def.aide);
  caption->setBuddy(control);
  // ResetInputs and the checks use the member pointers set in this switch directly, so a row may
  // not leave kChampsA while its member remains in use.
  switch (def.numero) {
    case 1: {
      edA1DescModele = edit;
      auto* verify = new QToolButton(group);
      verify->setObjectName(QStringLiteral("btnVerifierDLC"));
      verify->setText(QStringLiteral("Vérifier"));
      connect(verify, &QToolButton::clicked, this, [this] { GuardedCall([this] { btnVerifierDLCClick(); }); });
      row->addWidget(verify);
      row->addWidget(HelpButton(group, "btnAideNoModele", 11022));
      auto* result = new QHBoxLayout;
      auto* resultCaption = new QLabel(QStringLiteral("Résultat de la vérification (DLC)     "), group);
      resultCaption->setObjectName(QStringLiteral("liA1ResultatDLC"));
      resultCaption->setFixedWidth(kCaptionWidth);
      lblA1ResultatDLC = new QLabel(group);
      lblA1ResultatDLC->setObjectName(QStringLiteral("lblA1ResultatDLC"));
      result->addWidget(resultCaption);
      result->addWidget(lblA1ResultatDLC, 1);
      column->addLayout(result);
      break;
    }
    case 6: edA6DescModele = edit; break;
    case 8: edA8DescFabricant = edit; break;
    case 9: edA9DescModele = edit; break;
    case 10:
      edA10NoAHRI = edit;
      row->addWidget(HelpButton(group, "btnAideA10", 11725));
      break;
    case 11:
      edA11NoFactureKVReference = edit;
      // Typing is held to what can still become a number of the pattern.
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(MasqueFactureKVReference()), edit));
      edit->setPlaceholderText(QStringLiteral("999 999 999 999"));
      break;
    case 12: edA12IdentifiantUnique = edit; break;
    default: break;
  }
  if (edit) connect(edit, &QLineEdit::textChanged, this, &TARNSaisieMesurePage::InputChanged);
  if (def.numero == 7)
    connect(memA7NoteComplementaire, &QPlainTextEdit::textChanged, this, &TARNSaisieMesurePage::InputChanged);
  row->addStretch(1);
  m_groupesA[static_cast<size_t>(def.numero)] = group;
  return group;
}

QWidget* TARNSaisieMesurePage::BuildLookupGroups() {
  auto* both = new QWidget(m_layout->parentWidget());
  both->setObjectName(QStringLiteral("lgInfoComplementaire"));
  auto* layout = new QVBoxLayout(both);
  layout->setContentsMargins(0, 0, 0, 0);
  struct Item {
    const char* name;
    const char* caption;
  };
  const auto makeGroup = [&](const char* name, std::initializer_list<Item> items) {
    auto* group = new QWidget(both);
    group->setObjectName(QString::fromLatin1(name));
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(0, 6, 0, 0);
    rows->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Informations complémentaires"), group);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    rows->addWidget(title);
    for (const Item& item : items) {
      auto* rowWidget = new QWidget(group);
      rowWidget->setObjectName(QString::fromLatin1(item.name));
      auto* row = new QHBoxLayout(rowWidget);
      row->setContentsMargins(0, 0, 0, 0);
      auto* caption = new QLabel(Utf8(item.caption), rowWidget);
      caption->setFixedWidth(kCaptionWidth);
      caption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      auto* value = new QLabel(rowWidget);
      value->setObjectName(QString::fromLatin1(item.name) + QStringLiteral("Valeur"));
      value->setWordWrap(true);
      value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      row->addWidget(caption);
      row->addWidget(value, 1);
      rows->addWidget(rowWidget);
      Info(item.name) = {rowWidget, value};
    }
    layout->addWidget(group);
    return group;
  };
  lgDLCInfoComplementaire = makeGroup("lgDLCInfoComplementaire",
                                      {{"liDLCProductID", "Code DLC (Product ID) :"},
                                       {"liDLCFabricant", "Fabricant : "},
                                       {"liDLCMarque", "Nom de marque :"},
                                       {"liDLCModele", "N° du modèle :"},
                                       {"liDLCFlux", "Lumen récupéré au DLC :"},
                                       {"liDLCDateDebutTravaux", "Date de début des travaux :"},
                                       {"liDLCMesureAssociee", "Mesure associée :"},
                                       {"liDLCNoteJustificative", "Note justificative :"}});
  lgESInfoComplementaire = makeGroup("lgESInfoComplementaire",
                                     {{"liESUniqueID", "Identifiant unique (Unique ID) ENERGY STAR :"},
                                      {"liESMarque", "Marque (unité extérieure) :"},
                                      {"liESModele", "N° du modèle (unité extérieure) :"},
                                      {"liESCapaciteChauffage", "Capacité de chauffage à 47 °F (btu/h) :"},
                                      {"liESCapaciteRefroidissement", "Capacité de refroidissement (btu/h) :"},
                                      {"liESClimatFroid", "Climat froid :"}});
  return both;
}

QWidget* TARNSaisieMesurePage::Group(const QString& name) const {
  QWidget* w = findChild<QWidget*>(name);
  return w && w->objectName().startsWith(u"lg") ? w : nullptr;
}

void TARNSaisieMesurePage::ShowInfo(const char* name, const QString& value) {
  InfoItem& item = Info(name);
  item.value->setText(value);
  item.row->show();
}

void TARNSaisieMesurePage::HideInfo(const char* name) { Info(name).row->hide(); }

const TARNSaisieMesurePage::Controle* TARNSaisieMesurePage::ControleDe(TKVEntreeSaisie entree, int code) const {
  for (const Controle& c : m_controles)
    if (c.def->entree == entree && c.def->code == code) return &c;
  return nullptr;
}

const TARNSaisieMesurePage::Controle* TARNSaisieMesurePage::ControleDe(const QObject* control) const {
  for (const Controle& c : m_controles)
    if (c.nombre == control || c.choix == control) return &c;
  return nullptr;
}

// ---------------------------------------------------------------------------
// Reset and configuration.

void TARNSaisieMesurePage::ResetInputs() {
  // Puts the controls back to 0, no selection and empty text, so that nothing of an earlier
  // measure shows through in a field that the next one leaves alone.
  FA11RegEx = QRegularExpression(MasqueFactureKVReference());
  // PropertiesChange returns at once while the application is displaying data, so the values set
  // below do not count as typing.
  const TDisplayingData displaying;
  for (const Controle& c : m_controles) {
    if (c.nombre) {
      c.nombre->SetValue(0);
      ShowEditButton(*c.nombre, false);
    } else {
      c.choix->setCurrentIndex(-1);
    }
  }
  for (QLineEdit* edit : {edA1DescModele, edA6DescModele, edA8DescFabricant, edA9DescModele, edA10NoAHRI,
                          edA11NoFactureKVReference, edA12IdentifiantUnique})
    edit->clear();
  memA7NoteComplementaire->clear();
}

// Empties the context, so that the page no longer refers to the catalogue entry, the measure or
// the building. Methods that need them must wait for the next ConfigureInputs.
void TARNSaisieMesurePage::Release() { m_ctx = {}; }

void TARNSaisieMesurePage::HideLookupGroups() {
  lgDLCInfoComplementaire->hide();
  lgESInfoComplementaire->hide();
}

// Gives the catalogue's lowest and highest value for the input, used both to show the marker and
// to replace a refused value. K, N and P fall to the default, since their inputs are lists. The
// context must be set, which the callers ensure by testing Building first.
std::pair<double, double> TARNSaisieMesurePage::Bornes(TKVEntreeSaisie entree) const {
  const TKVARNMesureInfo& info = *m_ctx.info;
  switch (entree) {
    case E::X: return {info.X().ValeurMin, info.X().ValeurMax};
    case E::Y: return {info.Y().ValeurMin, info.Y().ValeurMax};
    case E::Z: return {info.Z().ValeurMin, info.Z().ValeurMax};
    case E::S: return {info.S().ValeurMin, info.S().ValeurMax};
    default: return {0, 0};
  }
}

// Refills the list with the values visible for the building's nature, sorted by
// CompareOrdreEtTexte, and selects the one whose id was stored. An unknown list id leaves the list
// empty, and ChoiceValid then refuses the input.
void TARNSaisieMesurePage::LoadChoices(QComboBox& combo, int listeChoixID, int selectedID) {
  combo.clear();
  const TKVARNListeChoix* liste = AppARN()->ListeListeChoix().Find(listeChoixID);
  if (!liste) return;
  const TKVARNNature nature = m_ctx.site->Nature();
  std::vector<const TKVARNListeChoixValeur*> values;
  for (const TKVARNListeChoixValeur* v : liste->ListeChoix().Values())
    if (v->VisibleNature(nature)) values.push_back(v);
  std::stable_sort(values.begin(), values.end(), [](const TKVARNListeChoixValeur* a, const TKVARNListeChoixValeur* b) {
    return CompareOrdreEtTexte(a->Ordre(), a->Description(), b->Ordre(), b->Description()) < 0;
  });
  int selected = -1;
  for (const TKVARNListeChoixValeur* v : values) {
    if (v->ID() == selectedID) selected = combo.count();
    combo.addItem(v->Description());
    combo.setItemData(combo.count() - 1, QVariant::fromValue(v), kValeurChoixRole);
  }
  // Qt makes the first item added to an empty list current, so the selection has to be set
  // explicitly. It is -1 when no visible value has the stored id, and the user must then choose.
  combo.setCurrentIndex(selected);
}

void TARNSaisieMesurePage::ShowInput(TKVEntreeSaisie entree, int code, double maximum, int listeChoixID) {
  const Controle* c = ControleDe(entree, code);
  if (!c) {
    // X code 100 asks for nothing; any other unknown code is the catalogue's
    // fault, which the developer log hears of once for the measure shown.
    if (entree == E::X && code != 100) Kvarn::Framework::DevLog::Error(QStringLiteral("X Non spécifié"));
    return;
  }
  c->groupe->show();
  const TKVARNMesureImplantee& m = *m_ctx.mesure;
  if (c->nombre) {
    double stored = 0;
    switch (entree) {
      case E::X: stored = m.ValeurX(); break;
      case E::Y: stored = m.ValeurY(); break;
      default: stored = m.ValeurZ(); break;
    }
    c->nombre->SetMinValue(0);
    // The control accepts values far beyond the bounds: the marker, not the
    // control, tells the user.
    c->nombre->SetMaxValue(maximum * 1000);
    // The limits are set before the value so that a smaller maximum left by an earlier measure is
    // no longer in force when the value arrives. With a catalogue maximum of 500 the control takes
    // up to 500000, and a typed 600 is left for the marker and NumberValid to report.
    c->nombre->SetValue(stored);
    ShowEditButton(*c->nombre, false);
    return;
  }
  int selectedID = 0;
  switch (entree) {
    case E::X: selectedID = m.ValeurXID(); break;
    case E::Y: selectedID = m.ValeurYID(); break;
    case E::Z: selectedID = m.ValeurZID(); break;
    case E::K: selectedID = m.ValeurKID(); break;
    case E::N: selectedID = m.ValeurNID(); break;
    case E::P: selectedID = m.ValeurPID(); break;
    case E::S: selectedID = m.ValeurSID(); break;
  }
  LoadChoices(*c->choix, listeChoixID, selectedID);
}

// Turns the page to one measure: stores the context, empties and hides the groups, shows the
// active ones with the measure's values, and lastly lets the lookup rearrange them. It can be
// called again for another measure without building the page anew.
void TARNSaisieMesurePage::ConfigureInputs(const TARNSaisieContexte& contexte) {
  m_ctx = contexte;
  const TKVARNMesureInfo& info = *m_ctx.info;
  const TKVARNMesureImplantee& m = *m_ctx.mesure;
  lblNomMesure->setText(Kvarn::Platform::SystemInformation().DebuggerAttached()
                            ? QString::number(info.ID()) + QStringLiteral(" = ") + info.Nom()
                            : info.Nom());
  {
    const TDisplayingData displaying;
    // Repainting is held back while groups are hidden and shown in turn, so that the page does not
    // flicker. It has to be enabled again below, or the page would stop being redrawn.
    setUpdatesEnabled(false);
    ResetInputs();
    for (const Controle& c : m_controles) c.groupe->hide();
    for (QWidget* group : m_groupesA)
      if (group) group->hide();
    for (QWidget* group : {lgA4, lgA5, lgA0}) group->hide();
    HideLookupGroups();

    const auto show = [this](TKVEntreeSaisie entree, const auto& input) {
      if (input.Actif) ShowInput(entree, static_cast<int>(input.TypeSaisiCODE), input.ValeurMax, input.ListeChoixID);
    };
    show(E::X, info.X());
    show(E::Y, info.Y());
    show(E::Z, info.Z());
    show(E::K, info.K());
    show(E::N, info.N());
    show(E::P, info.P());
    // The S input depends on the building's source as well as on the catalogue entry. InputsValid
    // and StoreInputs apply the same test, and the three must stay in step, or a hidden input
    // would be demanded or stored.
    if (info.EstRequisS(m_ctx.site->Source())) show(E::S, info.S());
    if (info.AActif(1)) {
      // A1 shows only for a measure made through a lookup. For a lighting lookup
      // ConfigureLookupGroups hides it again, because the result group already gives the code.
      lgA1->setVisible(m.WizUsed() != TKVARNWizard::Aucun);
      edA1DescModele->setText(m.DLCModele());
      lblA1ResultatDLC->setText(m.GetResultatDLC());
    }
    lgA4->setVisible(info.AActif(4));
    if (m_ctx.dup) {
      lblA5->setText(QStringLiteral("La mesure sera affichée dans le tableau de l’étape 2 sous la catégorie :") +
                     u'\n' + info.GetFamilleFullDesc());
      lgA5->show();
    }
    setUpdatesEnabled(true);

    // Numbers 6 to 12 all have a group, so these slots need no null test. The texts below are set
    // only for active fields; the others keep the empty text from ResetInputs.
    for (int numero = 6; numero <= 12; ++numero) m_groupesA[static_cast<size_t>(numero)]->setVisible(info.AActif(numero));
    if (info.AActif(6)) edA6DescModele->setText(m.DLCModeleHorticole());
    if (info.AActif(7)) memA7NoteComplementaire->setPlainText(m.NoteComplementaire());
    if (info.AActif(8)) edA8DescFabricant->setText(m.AgricoleFabricant());
    if (info.AActif(9)) edA9DescModele->setText(m.AgricoleNoModele());
    if (info.AActif(10)) edA10NoAHRI->setText(m.NoAHRI());
    if (info.AActif(11)) edA11NoFactureKVReference->setText(m.NoFactureKVRef());
    if (info.AActif(12)) edA12IdentifiantUnique->setText(m.EnergyStarUniqueID());

    // Comes after the inputs are shown, because it hides some of them again and judges by the list
    // selections that ShowInput made.
    ConfigureLookupGroups();
  }
  // Sent after the display guard has ended and all values are in place, so that a listener asking
  // InputsValid sees the finished page.
  emit InputChanged();
}

// Hides the X inputs once a lookup has supplied their value. With keepUnmatchedChoice, the active
// list stays if nothing is selected in it: for X code 25, a stored id absent from the list leaves
// cboX25FluxLumineux on the page.
void TARNSaisieMesurePage::HideXGroups(bool keepUnmatchedChoice) {
  const TKVARNMesureInfo& info = *m_ctx.info;
  for (const Controle& c : m_controles) {
    if (c.def->entree != E::X) continue;
    // A choice that the lookup could not make stays for the user to make.
    const bool unmatched = keepUnmatchedChoice && c.choix && info.X().Actif &&
                           c.def->code == static_cast<int>(info.X().TypeSaisiCODE) && c.choix->currentIndex() < 0;
    if (!unmatched) c.groupe->hide();
  }
}

void TARNSaisieMesurePage::ConfigureLookupGroups() {
  HideLookupGroups();
  const TKVARNMesureImplantee& m = *m_ctx.mesure;
  const QLocale locale;
  if (m.WizUsed() == TKVARNWizard::DLC_SolidState) {
    lgDLCInfoComplementaire->show();
    ShowInfo("liDLCProductID", m.WizDLCProductID());
    // When the service did not answer, only the code is known. The early return also skips
    // HideXGroups, so the user enters the X value by hand.
    if (m.WizDLCIsDown()) {
      for (const char* item : {"liDLCFabricant", "liDLCMarque", "liDLCModele", "liDLCFlux", "liDLCDateDebutTravaux",
                               "liDLCMesureAssociee", "liDLCNoteJustificative"})
        HideInfo(item);
      lgA1->hide();
      return;
    }
    ShowInfo("liDLCFabricant", m.WizDLCRepFabricant());
    ShowInfo("liDLCMarque", m.WizDLCRepMarque());
    ShowInfo("liDLCModele", m.WizDLCRepModele());
    ShowInfo("liDLCFlux", Kvarn::Framework::VeskFormatFloat(u"#,##0", m.WizDLCRepFlux(), locale));
    if (m.WizDLCDateDebutTravauxRequise())
      ShowInfo("liDLCDateDebutTravaux", Kvarn::Framework::VeskFormatDateTime(u"d mmmm yyyy", m.WizDLCDateDebutTravaux(), locale));
    else
      HideInfo("liDLCDateDebutTravaux");
    lgA1->hide();
    // An accepted suggestion hides the X inputs, whose value the lookup supplied. A refused one
    // leaves them open and shows the suggested measure with the justification note.
    if (m.WizDLCMesureSuggereeAcceptee()) {
      HideInfo("liDLCMesureAssociee");
      HideInfo("liDLCNoteJustificative");
      HideXGroups(true);
    } else {
      ShowInfo("liDLCMesureAssociee", m.WizDLCRepMesureSuggeree());
      ShowInfo("liDLCNoteJustificative", m.WizDLCNoteJustificative());
    }
  } else if (m.WizUsed() == TKVARNWizard::EnerygyStar) {
    lgESInfoComplementaire->show();
    // The identifier appears in the result group, so its input row would show it twice. The hidden
    // field keeps its text, which InputsValid and StoreInputs still read.
    m_groupesA[12]->hide();
    ShowInfo("liESUniqueID", m.WizESUniqueID());
    ShowInfo("liESMarque", m.WizESRepMarque());
    ShowInfo("liESModele", m.WizESRepModele());
    ShowInfo("liESCapaciteChauffage", Kvarn::Framework::VeskFormatFloat(u"#,##0", m.WizESRepHeatingCapacity(), locale));
    ShowInfo("liESCapaciteRefroidissement", Kvarn::Framework::VeskFormatFloat(u"#,##0", m.WizESRepCoolingCapacity(), locale));
    ShowInfo("liESClimatFroid", m.WizESRepColdClimat() ? QStringLiteral("Oui") : QStringLiteral("Non"));
    HideXGroups(false);
  }
}

// ---------------------------------------------------------------------------
// Checks.

bool TARNSaisieMesurePage::NumberValid(TKVEntreeSaisie entree, int code, double minimum, double maximum) const {
  // True when there is nothing to check: no control, or a list in place of a number. Otherwise the
  // text must be readable and lie within the bounds, both included; with 1 and 100, 100 passes and
  // 100.5 does not.
  const Controle* c = ControleDe(entree, code);
  if (!c || !c->nombre) return true;
  // A hidden X input holds a value that a lookup supplied, so the bounds for typed values do not
  // apply to it. isHidden reports whether the group itself was hidden, so the answer does not
  // change while the whole page is off screen.
  if (entree == E::X && c->groupe->isHidden()) return true;
  const std::optional<double> v = Lu(*c->nombre);
  return v && *v >= minimum && *v <= maximum;
}

bool TARNSaisieMesurePage::ChoiceValid(TKVEntreeSaisie entree, int code) const {
  const Controle* c = ControleDe(entree, code);
  return !c || !c->choix || c->choix->currentIndex() >= 0;
}

// Gives the verdict on the entire page without changing anything: false without a context, then
// false at the first input or field that is incomplete. A field counts only when the catalogue
// entry makes it active.
bool TARNSaisieMesurePage::InputsValid() const {
  if (!Building()) return false;
  const TKVARNMesureInfo& info = *m_ctx.info;
  const TKVARNMesureImplantee& m = *m_ctx.mesure;
  // A4 marks a measure that must go through another offer, so no input can make it valid here.
  if (info.AActif(4)) return false;
  const auto valid = [this](TKVEntreeSaisie entree, const auto& input) {
    if (!input.Actif) return true;
    const int code = static_cast<int>(input.TypeSaisiCODE);
    const TKVDefinitionSaisie* def = TrouverDefinitionSaisie(entree, code);
    // A code without a control asks for nothing (the page said so when it
    // showed the measure).
    if (!def) return true;
    return def->numerique ? NumberValid(entree, code, input.ValeurMin, input.ValeurMax) : ChoiceValid(entree, code);
  };
  if (!valid(E::X, info.X()) || !valid(E::Y, info.Y()) || !valid(E::Z, info.Z()) || !valid(E::K, info.K()) ||
      !valid(E::N, info.N()) || !valid(E::P, info.P()))
    return false;
  if (info.EstRequisS(m_ctx.site->Source()) && !valid(E::S, info.S())) return false;
  // A1 and A12 are required only for a measure made through a lookup, while fields 6 and 8 to 11
  // are required whenever they are active. The note A7 is optional and is not tested.
  const bool lookup = m.WizUsed() != TKVARNWizard::Aucun;
  if (info.AActif(1) && lookup && edA1DescModele->text().isEmpty()) return false;
  if (info.AActif(6) && edA6DescModele->text().isEmpty()) return false;
  if (info.AActif(8) && edA8DescFabricant->text().isEmpty()) return false;
  if (info.AActif(9) && edA9DescModele->text().isEmpty()) return false;
  if (info.AActif(10) && edA10NoAHRI->text().isEmpty()) return false;
  if (info.AActif(11)) {
    const QString text = edA11NoFactureKVReference->text();
    // Text alone is not enough, because the validator lets through a number that is still being
    // typed, such as 123 4.
    if (text.isEmpty() || !FA11RegEx.match(text).hasMatch()) return false;
  }
  if (info.AActif(12) && lookup && edA12IdentifiantUnique->text().isEmpty()) return false;
  return true;
}

// ---------------------------------------------------------------------------
// Bounds while typing.

void TARNSaisieMesurePage::AllControleXPropertiesChange(QWidget* sender) { PropertiesChange(E::X, sender); }
void TARNSaisieMesurePage::AllControleYPropertiesChange(QWidget* sender) { PropertiesChange(E::Y, sender); }
void TARNSaisieMesurePage::AllControleZPropertiesChange(QWidget* sender) { PropertiesChange(E::Z, sender); }
void TARNSaisieMesurePage::AllControleSPropertiesChange(QWidget* sender) { PropertiesChange(E::S, sender); }

// Handles a change to a control. For a number it compares the text with the bounds and shows or
// hides the marker; for a list the cast gives null, so only the signal is sent.
void TARNSaisieMesurePage::PropertiesChange(TKVEntreeSaisie entree, QWidget* sender) {
  // Values set by the program come through the same signals as typing. Returning here also
  // prevents a loop when this method writes a value itself below.
  if (AppARN()->DisplayingData()) return;
  auto* edit = qobject_cast<TKVdxEditNumber*>(sender);
  if (edit && Building()) {
    const auto [minimum, maximum] = Bornes(entree);
    if (const std::optional<double> v = Lu(*edit)) {
      ShowEditButton(*edit, *v < minimum || *v > maximum);
    } else {
      const TDisplayingData displaying;
      // Text that is blank or unreadable is replaced by the minimum and selected, so that the next
      // digit typed replaces it.
      edit->SetValue(minimum);
      edit->selectAll();
      ShowEditButton(*edit, false);
    }
  }
  emit InputChanged();
}

void TARNSaisieMesurePage::AllButtonXClick(TKVdxEditNumber* sender) { ButtonClick(E::X, sender); }
void TARNSaisieMesurePage::AllButtonYClick(TKVdxEditNumber* sender) { ButtonClick(E::Y, sender); }
void TARNSaisieMesurePage::AllButtonZClick(TKVdxEditNumber* sender) { ButtonClick(E::Z, sender); }

void TARNSaisieMesurePage::ButtonClick(TKVEntreeSaisie entree, TKVdxEditNumber* sender) {
  if (!Building()) return;
  const auto [minimum, maximum] = Bornes(entree);
  QString picture = QStringLiteral("#,##0");
  // Gives the bounds as many decimals as the control has: 2 makes the picture #,##0.00, and 0
  // leaves #,##0.
  if (sender->Decimals() > 0) picture += u'.' + QString(sender->Decimals(), u'0');
  const QLocale locale;
  AppARN()->Dialogs()->ShowDialogError(
      QStringLiteral("La valeur saisie doit être comprise entre %1 et %2. La valeur saisie sera donc remplacée par la "
                     "valeur limite.")
          .arg(Kvarn::Framework::VeskFormatFloat(picture, minimum, locale), Kvarn::Framework::VeskFormatFloat(picture, maximum, locale)));
  const bool refocus = entree == E::X && sender->hasFocus();
  // An X control in use loses the focus before the value is written and gets it back afterwards,
  // so the new value arrives while the control is not being edited.
  if (refocus) sender->clearFocus();
  {
    const TDisplayingData displaying;
    const std::optional<double> v = Lu(*sender);
    // A value above the maximum becomes the maximum, and anything else, unreadable text included,
    // becomes the minimum. With bounds 1 and 100, 250 gives 100 and 0 gives 1.
    sender->SetValue(v && *v > maximum ? maximum : minimum);
  }
  if (refocus) sender->setFocus(Qt::OtherFocusReason);
  ShowEditButton(*sender, false);
  emit InputChanged();
}

// ---------------------------------------------------------------------------
// The lighting code (A1).

bool TARNSaisieMesurePage::eventFilter(QObject* watched, QEvent* event) {
  // Watches the text fields for focus changes, which the check of the lighting code depends on,
  // and passes each event on to the base class so that the fields keep their normal behaviour.
  if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
    // Entering and leaving are moves between the page's controls: another
    // window or a menu taking the keyboard for a while is neither.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    const bool elsewhere = reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason ||
                           reason == Qt::MenuBarFocusReason;
    if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && !elsewhere) {
      const bool enter = event->type() == QEvent::FocusIn;
      GuardedCall([=, this] { enter ? edA1DescModeleEnter(edit) : edA1DescModeleExit(edit); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TARNSaisieMesurePage::edA1DescModeleEnter(QLineEdit* sender) {
  if (sender == edA1DescModele) m_A1TextAtEnter = sender->text();
}

void TARNSaisieMesurePage::edA1DescModeleExit(QLineEdit* sender) {
  if (sender != edA1DescModele || !Building()) return;
  // A code that differs only in case counts as unchanged: leaving with ab12 after entering with
  // AB12 starts no new check.
  if (sender->text().compare(m_A1TextAtEnter, Qt::CaseInsensitive) == 0) return;
  TKVARNMesureImplantee& m = *m_ctx.mesure;
  // The old verdict belongs to the old code, so it is wiped before the new check. If that check is
  // cancelled or fails, the measure does not keep a validity that was found for another code.
  m.SetDLCEstVerifie(false);
  m.SetDLCEstValide(false);
  m.SetDLCDateValidation(QDateTime());
  m.SetDLCResultatValidation(QString());
  lblA1ResultatDLC->setText(QStringLiteral("non-vérifié"));
  lblA1ResultatDLC->setText(QStringLiteral("Vérification en cours..."));
  // Updated before the check starts, so that another loss of focus during the check or its dialog
  // finds the text unchanged and does not start a second one.
  m_A1TextAtEnter = sender->text();
  VerifyDLC();
}

void TARNSaisieMesurePage::btnVerifierDLCClick() {
  // Unlike leaving the field, the button checks the code even if it has not changed, which allows
  // a retry after a failed connection.
  if (Building()) VerifyDLC();
}

// Asks the service about the code through m_runWeb and records the outcome in the measure. Three
// outcomes are kept apart: answered, with the code valid or not; failed, which shows a dialog; and
// cancelled, which stays silent. In the last two the measure is left unverified.
void TARNSaisieMesurePage::VerifyDLC() {
  TKVARNMesureImplantee& m = *m_ctx.mesure;
  m.SetDLCEstValide(false);
  const QString code = edA1DescModele->text();
  bool verifie = false;
  bool valide = false;
  const TKVWebRequestRunner::TResult result = m_runWeb([&] {
    try {
      verifie = TKVARNWebUtils::DLCModeleEstValide(code, valide, kLimiteRetraitDLC);
    } catch (const EKVHTTPCancelled&) {
      // Cancellation must reach the runner, which reports it through its result; caught with the
      // others, it would look like a lost connection and bring up the dialog.
      throw;
    } catch (const std::exception&) {
      verifie = false;
    }
  });
  if (result != TKVWebRequestRunner::TResult::Done) {
    // Cancelled by the user: nothing is known about the code, and nothing failed.
    m.SetDLCEstVerifie(false);
  } else {
    m.SetDLCEstVerifie(verifie);
    if (verifie) {
      m.SetDLCDateValidation(WallClockNow());
      m.SetDLCEstValide(valide);
      m.SetDLCResultatValidation(QString());
    } else {
      AppARN()->Dialogs()->ShowDialogInformationEx(
          QStringLiteral("Information"), QStringLiteral("Validation DLC"),
          QStringLiteral("La vérification automatique du code DLC n’a pas été effectuée en raison d’une absence de "
                         "connexion aux serveurs."),
          QString());
    }
  }
  lblA1ResultatDLC->setText(m.GetResultatDLC());
  emit InputChanged();
}

// ---------------------------------------------------------------------------
// Storing.

void TARNSaisieMesurePage::StoreInput(TKVEntreeSaisie entree, int code) {
  const Controle* c = ControleDe(entree, code);
  if (!c) return;
  TKVARNMesureImplantee& m = *m_ctx.mesure;
  if (c->nombre) {
    const double value = c->nombre->Value();
    {
      // The text as the control shows the value once left, whether it was
      // left or not.
      const TDisplayingData displaying;
      c->nombre->SetValue(value);
    }
    QString desc = c->nombre->text();
    // The unit goes into the description when there is one: 12 in edX1CapaciteRefroidissement
    // gives 12 tonnes, while 5 in edX7Quantite gives just 5.
    if (*c->def->unite) desc += u' ' + Utf8(c->def->unite);
    switch (entree) {
      case E::X:
        // An id of -1 records that the value was typed and not picked from a list.
        m.SetValeurXID(-1);
        m.SetValeurX(value);
        m.SetValeurXDesc(desc);
        break;
      case E::Y:
        m.SetValeurYID(-1);
        m.SetValeurY(value);
        m.SetValeurYDesc(desc);
        break;
      default:
        m.SetValeurZID(-1);
        m.SetValeurZ(value);
        m.SetValeurZDesc(desc);
        break;
    }
    return;
  }
  const TKVARNListeChoixValeur* v = Selection(*c->choix);
  // Without a selection nothing is stored, and the input keeps what ViderTousLesValeurs left at
  // the start of StoreInputs.
  if (!v) return;
  const TKVARNNature nature = m_ctx.site->Nature();
  // X, Y, Z and S keep a value with its id and description, and Y also takes the second value as a
  // factor. K, N and P keep two values, a gain and an amount in dollars. The building's nature
  // decides which figures a choice gives.
  switch (entree) {
    case E::X:
      m.SetValeurXID(v->ID());
      m.SetValeurX(v->Valeur(nature));
      m.SetValeurXDesc(v->Description());
      break;
    case E::Y:
      m.SetValeurYID(v->ID());
      m.SetValeurY(v->Valeur(nature));
      m.SetValeurYDesc(v->Description());
      m.SetValeurYFactRecherche(v->Valeur2(nature));
      break;
    case E::Z:
      m.SetValeurZID(v->ID());
      m.SetValeurZ(v->Valeur(nature));
      m.SetValeurZDesc(v->Description());
      break;
    case E::S:
      m.SetValeurSID(v->ID());
      m.SetValeurS(v->Valeur(nature));
      m.SetValeurSDesc(v->Description());
      break;
    case E::K:
      m.SetValeurKID(v->ID());
      m.SetValeurK_Gain(v->Valeur(nature));
      m.SetValeurK_Dollars(v->Valeur2(nature));
      m.SetValeurKDesc(v->Description());
      break;
    case E::N:
      m.SetValeurNID(v->ID());
      m.SetValeurN_Gain(v->Valeur(nature));
      m.SetValeurN_Dollars(v->Valeur2(nature));
      m.SetValeurNDesc(v->Description());
      break;
    case E::P:
      m.SetValeurPID(v->ID());
      m.SetValeurP_Gain(v->Valeur(nature));
      m.SetValeurP_Dollars(v->Valeur2(nature));
      m.SetValeurPDesc(v->Description());
      break;
  }
}

// Writes the page to the measure: the coded inputs first, then the state, then the remaining text
// fields. It does not check the values itself, so InputsValid should have returned true before.
void TARNSaisieMesurePage::StoreInputs() {
  if (!Building()) return;
  const TKVARNMesureInfo& info = *m_ctx.info;
  TKVARNMesureImplantee& m = *m_ctx.mesure;
  // Must come before any storing, or it would wipe the new values. An input that the entry does
  // not activate, or a list without a selection, is not written again below.
  m.ViderTousLesValeurs();
  // Each input comes from the control of its code, shown or not: a value
  // that a lookup put into a hidden group is the measure's value.
  const auto store = [this](TKVEntreeSaisie entree, const auto& input) {
    if (input.Actif) StoreInput(entree, static_cast<int>(input.TypeSaisiCODE));
  };
  store(E::X, info.X());
  store(E::Y, info.Y());
  store(E::Z, info.Z());
  store(E::K, info.K());
  store(E::N, info.N());
  store(E::P, info.P());
  if (info.EstRequisS(m_ctx.site->Source())) store(E::S, info.S());
  if (info.AActif(1)) m.SetDLCModele(edA1DescModele->text());

  // The catalogue's figure is in ten-thousandths: 12345 becomes 1.2345.
  m.SetEnergieAppuiFixe(static_cast<double>(info.AppuiFixe()) / 10000.0);

  // Required conditions outweigh everything else: the measure waits, whatever state it had.
  // Without them only an undefined state is worked out, so a state decided earlier survives a
  // second storing.
  if (info.ConditionsRequises().Count() > 0) {
    m.SetEtat(TKVARNEtatMesure::EnAttente);
  } else if (m.Etat() == TKVARNEtatMesure::NonDefini) {
    TKVARNEtatMesure etat = TKVARNEtatMesure::Valide;
    // The lighting lookup is tested first because it says how the measure was chosen. A silent
    // service gives the state for an unverified lookup; otherwise the user's acceptance or refusal
    // decides.
    if (m.WizUsed() == TKVARNWizard::DLC_SolidState) {
      if (m.WizDLCIsDown())
        etat = TKVARNEtatMesure::DLCWizNonVerifiee;
      else
        etat = m.WizDLCMesureSuggereeAcceptee() ? TKVARNEtatMesure::DLCWizSuggestionAcceptee
                                                : TKVARNEtatMesure::DLCWizSuggestionRefusee;
    } else if (!m_groupesA[6]->isHidden()) {
      // This branch and the next go by which groups were left shown, so they rely on
      // ConfigureInputs having run for this measure.
      etat = TKVARNEtatMesure::DLCHorticole;
    } else if (!lgA1->isHidden()) {
      // Both flags are needed: a code that was verified and refused, or not verified at all, makes
      // the measure not valid.
      etat = m.DLCEstVerifie() && m.DLCEstValide() ? TKVARNEtatMesure::Valide : TKVARNEtatMesure::NonValide;
    }
    m.SetEtat(etat);
  }

  if (info.AActif(6)) m.SetDLCModeleHorticole(edA6DescModele->text());
  if (info.AActif(7)) m.SetNoteComplementaire(memA7NoteComplementaire->toPlainText());
  if (info.AActif(8)) m.SetAgricoleFabricant(edA8DescFabricant->text());
  if (info.AActif(9)) m.SetAgricoleNoModele(edA9DescModele->text());
  if (info.AActif(10)) m.SetNoAHRI(edA10NoAHRI->text());
  if (info.AActif(11)) m.SetNoFactureKVRef(edA11NoFactureKVReference->text());
  if (info.AActif(12)) m.SetEnergyStarUniqueID(edA12IdentifiantUnique->text());
}

}  // namespace Kvarn::Ui
