#pragma once

#include "ListenerList.h"
#include "VeskLocalisation.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace Kvarn::inline Framework {

class TsdStream;

/// A translatable text: a static object whose address is the key of every
/// look-up, and which yields its built-in French text.
class TVelorCaption {
public:
  constexpr explicit TVelorCaption(const char16_t* builtIn) : m_builtIn(builtIn) {}
  TVelorCaption(const TVelorCaption&) = delete;
  TVelorCaption& operator=(const TVelorCaption&) = delete;

  QString BuiltIn() const { return QString::fromUtf16(m_builtIn); }

private:
  const char16_t* m_builtIn;
};

enum class TKVMeasuringUnitsMode : int { kmumMetric = 0, kmumImperial = 1 };

/// The kinds of quantity whose unit the localiser names.
enum class TKVMeasuringUnitsType : int {
  kmutChaleurparOccupant,
  kmutConductiviteThermique,
  kmutConductiviteThermiquePerimetrique,
  kmutConsommation,
  kmutConsommationSpecifique,
  kmutCoutauVolume,
  kmutCoutauVolumeGazNaturel,
  kmutCoutauVolumeMazout,
  kmutCoutauVolumePropane,
  kmutDebitdAir,
  kmutDebitdInfiltration,
  kmutDebitparOccupant,
  kmutDebitSpecifique,
  kmutDensitedeChargeElectrique,
  kmutDensitedeChargeThermique,
  kmutDensitedOccupation,
  kmutDistance,
  kmutPression,
  kmutPuissanceElectrique,
  kmutPuissanceElectriqueLineaire,
  kmutPuissanceThermique,
  kmutRendement,
  kmutRendementEnergetique,
  kmutResitanceThermique,
  kmutSuperficie,
  kmutTemperature,
  kmutVolume,
  kmutVolumeGazNaturel,
  kmutVolumeMazout,
  kmutVolumePropane,
};
inline constexpr int kMeasuringUnitsTypeCount = 30;

/// Told when the language or the units mode changes.
class IKVLocalizerListener {
public:
  virtual ~IKVLocalizerListener() = default;
  virtual void LocalizerChanged() = 0;
};

/// The translatable texts of the program, one name-to-text table per
/// language, looked up by caption. Every registered caption has its name in
/// each of the three tables; a table may hold names of no caption. User-
/// interface thread only.
class TVelorLocalizer {
public:
  /// The language of the attached application object.
  using LanguageSource = std::function<TVeskLangue()>;

  TVelorLocalizer() = default;
  TVelorLocalizer(const TVelorLocalizer&) = delete;
  TVelorLocalizer& operator=(const TVelorLocalizer&) = delete;

  /// Attaches the application object whose language is current; an empty
  /// function detaches it. Not owned.
  void SetApplication(LanguageSource application) { m_application = std::move(application); }
  bool HasApplication() const { return bool(m_application); }

  /// The application's language when attached, else FR.
  TVeskLangue GetCurrentLangueID() const;

  void RegisterLocalizerListener(IKVLocalizerListener* Listener) { m_listeners.Add(Listener); }
  void UnRegisterLocalizerListener(IKVLocalizerListener* Listener) { m_listeners.Remove(Listener); }
  /// Tells every listener, in registration order, that the texts changed.
  void NotifyListener();

  /// In FR "1er mars 2019", "22 mars 2019"; in EN the month caption of that
  /// table, " 1st", " 2nd", " 3rd" or " <day>th", ", " and the year. Throws
  /// "Langue inconnu" in SYSTEM.
  QString GetLongDate(const QDate& dt) const;

  /// The unit of `mut` in `UnitMode`, in the table of `Lng`. Throws
  /// "UnitsMode non prévue" for a mode other than the two.
  QString GetMeasuringUnitString(TKVMeasuringUnitsType mut, TKVMeasuringUnitsMode UnitMode, TVeskLangue Lng) const;
  QString GetMeasuringUnitString(TKVMeasuringUnitsType mut, TKVMeasuringUnitsMode UnitMode) const;
  QString GetMeasuringUnitString(TKVMeasuringUnitsType mut) const;

  /// The text of `ID` in the table of `Lng`. Throws "Item not found" when the
  /// caption was never registered or the table has no text for its name.
  QString GetRessString(const TVelorCaption& ID, TVeskLangue Lng) const;
  QString GetRessString(const TVelorCaption& ID) const;
  QString GetRessStringWithEllipsis(const TVelorCaption& ID) const;
  QString GetRessStringWithEllipsis(const TVelorCaption& ID, TVeskLangue Lng) const;
  /// "text\n[unit]" when `AddLF`, "text [unit]" otherwise.
  QString GetRessWithUnit(const TVelorCaption& RessId, const TVelorCaption& UnitId, bool AddLF) const;
  /// The text in proper case: in FR only its first letter is capitalised,
  /// unless `SecondAndOnUpperOK`; in other languages every word is. "Mc" and
  /// "Mac" at the start of the text capitalise the letter after them.
  QString GetRessStringProper(const TVelorCaption& ID, bool SecondAndOnUpperOK) const;

  /// Registers `RessAddr` under `RessName` (replacing an earlier name of that
  /// caption) and puts its built-in text under that name in every table.
  void AddRessString(const QString& RessName, const TVelorCaption* RessAddr);
  void SetRessString(TVeskLangue Lng, const QString& RessName, const QString& Value);
  /// Throws "Item not found" when the caption was never registered.
  void SetRessString(TVeskLangue Lng, const TVelorCaption& RessAddr, const QString& Value);

  /// Both throw "Fonction non implantée !".
  [[noreturn]] QString GetLongMonthNames(int Month) const;
  [[noreturn]] QString GetLongMonthNames(int Month, TVeskLangue Lng) const;
  /// "jan" ... "déc" in the current language. Throws "Le month (integer) est
  /// invalide !" outside 1 to 12.
  QString GetShortMonthName(int Month) const;

  /// Adds, under the root "VeskLocalization" and its child "CaptionsRes" of
  /// the file (created when missing, its content kept), one "String" element
  /// per name of the SYSTEM table, sorted by name, with the children "Nom",
  /// "Fr" and "En". Throws EVeskException when the file cannot be read,
  /// parsed or written.
  void SaveToXMLFile(const QString& sFilename) const;
  /// Reads the whole file and loads it as `LoadFromXMLStream` does. Throws
  /// EVeskException when the file cannot be read.
  void LoadFromXMLFile(const QString& sFilename);
  /// Stores the texts of a caption file (as `SaveToXMLFile` writes it): for
  /// each element of the root's "CaptionsRes", the texts of its "Fr" and
  /// "En" under the name its "Nom" holds, in the FR and EN tables. SYSTEM and
  /// the captions' names are not touched. Throws EVeskException, in French,
  /// when the text is no well-formed XML (nothing stored then), when there is
  /// no "CaptionsRes", or at the first caption that lacks one of its three
  /// children (the captions before it stay stored).
  void LoadFromXMLStream(TsdStream& ms);
  /// Throws "Pas réimplanté"; the list is not touched.
  [[noreturn]] void SaveToStringList(QStringList& sl) const;

  TKVMeasuringUnitsMode UnitsMode() const { return m_unitsMode; }
  /// A real change notifies the listeners.
  void SetUnitsMode(TKVMeasuringUnitsMode mode);

private:
  QString TextOf(const TVelorCaption& id, TVeskLangue lng) const;
  const QHash<QString, QString>& Table(TVeskLangue lng) const;
  QHash<QString, QString>& Table(TVeskLangue lng);

  LanguageSource m_application;
  TKVMeasuringUnitsMode m_unitsMode = TKVMeasuringUnitsMode::kmumImperial;
  TVeskListenerList<IKVLocalizerListener> m_listeners;
  QHash<const TVelorCaption*, QString> m_names;
  std::array<QHash<QString, QString>, 3> m_tables;
};

/// The process-wide localiser, created on first use. The caption table
/// registers its captions with it while the program starts.
TVelorLocalizer& KVLoc();

}  // namespace Kvarn::Framework
