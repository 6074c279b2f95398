#pragma once

// The input page of the measure wizard: one group per input type code of
// X, Y, Z, K, P, N and S, the additional fields A1 to A12, and what the
// product lookups found. The catalogue measure says which inputs show; the
// page loads them from the measure, checks them, and writes them back into
// the measure only when told to (StoreInputs), so that a cancelled edit
// leaves the measure as it was. The one exception is the lighting-code
// check of A1, which writes the measure's verification fields at once.
//
// The captions of the input controls are the page's own; the entry report
// prints the labels of the input-type catalogues (ARNTypes.h) instead.

#include "ARNWebRequest.h"

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QVBoxLayout;

namespace Kvarn::inline Model {
class TKVARNBatiment;
class TKVARNMesureImplantee;
class TKVARNMesureInfo;
}  // namespace Kvarn::Model

namespace Kvarn::inline Ui {

class TKVdxEditNumber;

/// The seven inputs of a catalogue measure.
enum class TKVEntreeSaisie : std::uint8_t { X, Y, Z, K, P, N, S };

/// One input type code: its control and how the page shows it.
struct TKVDefinitionSaisie {
  TKVEntreeSaisie entree;
  int code;
  const char* controle;  ///< the control's object name
  bool numerique;        ///< a numeric edit; otherwise a choice
  int decimales;
  const char* libelle;  ///< the caption, UTF-8
  const char* unite;    ///< UTF-8; empty: no unit
  int aide;             ///< the control's help context; 0: none
};

/// Every input type code that has a control, input by input (X code 100
/// asks for no value and has none).
std::span<const TKVDefinitionSaisie> DefinitionsSaisie();
/// The definition of that code; null when the code has no control.
const TKVDefinitionSaisie* TrouverDefinitionSaisie(TKVEntreeSaisie entree, int code);
/// The letter of an input: "X", "Y"...
QString LettreEntree(TKVEntreeSaisie entree);

/// The additional field `numero` (1 to 12): its control, caption and help.
struct TKVDefinitionChampA {
  int numero;
  const char* controle;
  const char* libelle;
  int aide;
};

/// The pattern of a reference invoice number (A11): four groups of three
/// digits or two groups of four, separated by single blanks.
QString MasqueFactureKVReference();

/// A wizard page's help button, "?", that opens help topic `topic`.
QToolButton* HelpButton(QWidget* parent, const char* name, int topic);
/// Gives `object` help context `context`, which F1 looks up from the
/// focused control up its parents; 0 gives none.
void SetHelpContext(QObject* object, int context);

/// What the page works on; set by the wizard before ConfigureInputs.
struct TARNSaisieContexte {
  TKVARNMesureImplantee* mesure = nullptr;
  /// The catalogue measure that gives the inputs.
  const TKVARNMesureInfo* info = nullptr;
  /// The catalogue entry chosen when it only duplicates `info`; else null.
  const TKVARNMesureInfo* dup = nullptr;
  /// The first chosen building: its nature filters the choices, its energy
  /// source decides S.
  const TKVARNBatiment* site = nullptr;
};

class TARNSaisieMesurePage final : public QWidget {
  Q_OBJECT

public:
  /// Runs one web request for the page, the wizard disabled meanwhile.
  using TWebRunner = std::function<TKVWebRequestRunner::TResult(const std::function<void()>&)>;

  TARNSaisieMesurePage(TWebRunner runWeb, QWidget* parent = nullptr);
  ~TARNSaisieMesurePage() override;

  /// Every numeric control at 0, every choice without a selection, every A
  /// text empty; the A11 pattern compiled again.
  void ResetInputs();
  /// Shows and loads the inputs of `contexte` (see the class comment).
  void ConfigureInputs(const TARNSaisieContexte& contexte);
  /// The page no longer works on a measure.
  void Release();
  /// Every input that shows is filled in, within its bounds.
  bool InputsValid() const;
  /// Writes the inputs into the measure: values, descriptions, the fixed
  /// support, the state, the additional fields.
  void StoreInputs();
  /// Hides both lookup information groups.
  void HideLookupGroups();

  QLabel* MeasureNameLabel() const { return lblNomMesure; }
  /// The group of an input type code, of an additional field ("lgA1") or of
  /// a lookup ("lgDLCInfoComplementaire"), by its name; null when none.
  QWidget* Group(const QString& name) const;
  /// The group of a definition: "lg" and the letter and code ("lgX1").
  static QString GroupName(const TKVDefinitionSaisie& definition);

  // Handlers of the controls, public for the keyboard-free paths of the
  // tests as the controls' own signals call them.
  void AllControleXPropertiesChange(QWidget* sender);
  void AllControleYPropertiesChange(QWidget* sender);
  void AllControleZPropertiesChange(QWidget* sender);
  void AllControleSPropertiesChange(QWidget* sender);
  void AllButtonXClick(TKVdxEditNumber* sender);
  void AllButtonYClick(TKVdxEditNumber* sender);
  void AllButtonZClick(TKVdxEditNumber* sender);
  void edA1DescModeleEnter(QLineEdit* sender);
  void edA1DescModeleExit(QLineEdit* sender);
  void btnVerifierDLCClick();

signals:
  /// An input changed: the wizard's actions may follow.
  void InputChanged();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Controle {
    const TKVDefinitionSaisie* def = nullptr;
    QWidget* groupe = nullptr;
    TKVdxEditNumber* nombre = nullptr;
    QComboBox* choix = nullptr;
  };

  void Build();
  QWidget* BuildInputGroup(const TKVDefinitionSaisie& def, Controle& controle);
  QWidget* BuildChampA(const TKVDefinitionChampA& def);
  QWidget* BuildLookupGroups();

  const Controle* ControleDe(TKVEntreeSaisie entree, int code) const;
  const Controle* ControleDe(const QObject* control) const;
  void ShowInput(TKVEntreeSaisie entree, int code, double maximum, int listeChoixID);
  void LoadChoices(QComboBox& combo, int listeChoixID, int selectedID);
  void ConfigureLookupGroups();
  void HideXGroups(bool keepUnmatchedChoice);
  void PropertiesChange(TKVEntreeSaisie entree, QWidget* sender);
  void ButtonClick(TKVEntreeSaisie entree, TKVdxEditNumber* sender);
  void VerifyDLC();
  void StoreInput(TKVEntreeSaisie entree, int code);
  bool NumberValid(TKVEntreeSaisie entree, int code, double minimum, double maximum) const;
  bool ChoiceValid(TKVEntreeSaisie entree, int code) const;
  /// The catalogue bounds of an input.
  std::pair<double, double> Bornes(TKVEntreeSaisie entree) const;
  bool Building() const { return m_ctx.mesure && m_ctx.info; }

  TWebRunner m_runWeb;
  TARNSaisieContexte m_ctx;
  std::vector<Controle> m_controles;
  QRegularExpression FA11RegEx;
  QString m_A1TextAtEnter;

  QVBoxLayout* m_layout = nullptr;
  QLabel* lblNomMesure = nullptr;
  QWidget* lgA1 = nullptr;
  QLineEdit* edA1DescModele = nullptr;
  QLabel* lblA1ResultatDLC = nullptr;
  QWidget* lgA4 = nullptr;
  QWidget* lgA5 = nullptr;
  QLabel* lblA5 = nullptr;
  QWidget* lgA0 = nullptr;
  std::vector<QWidget*> m_groupesA;  // A1 to A12 by number; null where none
  QLineEdit* edA6DescModele = nullptr;
  QPlainTextEdit* memA7NoteComplementaire = nullptr;
  QLineEdit* edA8DescFabricant = nullptr;
  QLineEdit* edA9DescModele = nullptr;
  QLineEdit* edA10NoAHRI = nullptr;
  QLineEdit* edA11NoFactureKVReference = nullptr;
  QLineEdit* edA12IdentifiantUnique = nullptr;

  QWidget* lgDLCInfoComplementaire = nullptr;
  QWidget* lgESInfoComplementaire = nullptr;
  // The items of the lookup groups by name: the row, and the label of its value.
  struct InfoItem {
    QWidget* row = nullptr;
    QLabel* value = nullptr;
  };
  InfoItem& Info(const char* name) { return m_infos[QString::fromLatin1(name)]; }
  void ShowInfo(const char* name, const QString& value);
  void HideInfo(const char* name);
  QHash<QString, InfoItem> m_infos;
};

}  // namespace Kvarn::Ui
