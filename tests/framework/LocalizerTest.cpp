/*
 * Checks the localiser from plain caption look-ups through dates, units and letter case to
 * listeners and the XML caption file. Tests that only read use the shared KVLoc() with its
 * built-in captions; those that store texts, change the units mode or register listeners build a
 * TVelorLocalizer of their own, so the shared tables stay as they were for the next test. The
 * current language comes from a callable given to SetApplication; without one it is French.
 * Failures are compared through ThrownMessage.
 */
#include "VelorCaptions.h"
#include "VelorLocalizer.h"
#include "VeskException.h"
#include "TestSupport.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Framework::Captions;
using U = TKVMeasuringUnitsType;
using M = TKVMeasuringUnitsMode;

namespace {

using Testing::Text;

// Runs fn and gives back the text of the EVeskException it throws. Exceptions of unrelated types
// are not caught here and fail the test through GoogleTest.
template <typename Fn>
std::string ThrownMessage(Fn&& fn) {
  try {
    fn();
  } catch (const EVeskException& e) {
    return Text(e.Message());
  }
  // A marker instead of an empty text, so that a check for "some exception" can compare against it
  // with EXPECT_NE.
  return "<no exception>";
}

// Attaches an application of the given language to the process-wide
// localiser for one test.
class AppLanguage {
public:
  // The language is captured by value, because the callable stays in the localiser after the
  // constructor has returned.
  explicit AppLanguage(TVeskLangue lng) { KVLoc().SetApplication([lng] { return lng; }); }
  // Without this the next test would inherit the language, and checks that count on French as the
  // current language would depend on the order of the tests.
  ~AppLanguage() { KVLoc().SetApplication({}); }
};

// Captions that no table registers.
const TVelorCaption kNeverRegistered{u"jamais"};
// Registered by single tests on their own localisers, under names they choose, but not on KVLoc().
const TVelorCaption kTestCaption{u"texte d’essai"};

// Counts the notifications it gets. The count goes up before onChange runs, so a listener that
// unregisters itself in onChange has still counted that call.
struct Listener final : IKVLocalizerListener {
  int calls = 0;
  std::function<void()> onChange;
  void LocalizerChanged() override {
    ++calls;
    if (onChange) onChange();
  }
};

}  // namespace

TEST(Localizer, EveryRegisteredCaptionGivesItsFrenchTextInEveryLanguage) {
  struct Case {
    // A reference, so the look-up is given the global caption object itself and not a copy of it.
    const TVelorCaption& caption;
    const char* text;
  };
  const Case cases[] = {
      {STRMsgConf_ReinitialiserValeurDefaut, "Réinitialiser à la valeur par défaut ?"},
      {STRBeta, "bêta 2"},
      {zSTRMoisAou, "août"},
      {zSTRMoisFevShort, "fév"},
      {zStrUnit_CoutauVolume_SI, "$/m3"},
      {zStrUnit_CoutauVolumeGazNaturel_SI, "$/m³"},
      {zSTRFmtDuStrAuStr, "du %s au %s"},
      {zSTREdition, "Édition"},
      {String11, "à"},
      {String18, "N.D."},
  };
  for (const Case& c : cases) {
    // Registration puts the built-in French text in all three tables, so even EN answers in French
    // until an English text is set.
    for (TVeskLangue lng : {TVeskLangue::SYSTEM, TVeskLangue::FR, TVeskLangue::EN}) {
      EXPECT_EQ(Text(KVLoc().GetRessString(c.caption, lng)), c.text) << int(lng);
    }
  }
  // No AppLanguage is alive here, so the look-up without a language uses the French default.
  EXPECT_EQ(Text(KVLoc().GetRessString(zSTRMoisDec)), "décembre");  // current language: FR
  EXPECT_EQ(KVLoc().GetCurrentLangueID(), TVeskLangue::FR);
}

TEST(Localizer, UnregisteredCaptionsAndMissingNamesAreItemNotFound) {
  EXPECT_EQ(ThrownMessage([] { KVLoc().GetRessString(kNeverRegistered); }), "Item not found");
  EXPECT_EQ(ThrownMessage([] { KVLoc().GetRessStringWithEllipsis(kNeverRegistered, TVeskLangue::EN); }),
            "Item not found");
  // Setting a text does not register the caption on the way: the call throws instead of making an
  // entry.
  EXPECT_EQ(ThrownMessage([] { KVLoc().SetRessString(TVeskLangue::FR, kNeverRegistered, QStringLiteral("x")); }),
            "Item not found");

  // A name given a text by name only belongs to no caption; the look-up of
  // a caption never falls back to another language.
  TVelorLocalizer loc;
  loc.SetRessString(TVeskLangue::FR, QStringLiteral("Orphelin"), QStringLiteral("seul"));
  EXPECT_EQ(ThrownMessage([&] { loc.GetRessString(kTestCaption); }), "Item not found");
  loc.AddRessString(QStringLiteral("Essai"), &kTestCaption);
  // Goes into the English table alone; the next check shows that the French text is untouched.
  loc.SetRessString(TVeskLangue::EN, kTestCaption, QStringLiteral("test text"));
  EXPECT_EQ(Text(loc.GetRessString(kTestCaption)), "texte d’essai");
  EXPECT_EQ(Text(loc.GetRessString(kTestCaption, TVeskLangue::EN)), "test text");
  EXPECT_EQ(Text(loc.GetRessStringWithEllipsis(kTestCaption)), "texte d’essai...");

  // Registering the caption again, under another name, puts the built-in
  // text back under that name.
  loc.AddRessString(QStringLiteral("Essai2"), &kTestCaption);
  EXPECT_EQ(Text(loc.GetRessString(kTestCaption, TVeskLangue::EN)), "texte d’essai");
}

TEST(Localizer, LongDatesOfTheFirstAndOtherDays) {
  struct Case {
    TVeskLangue lng;
    QDate date;
    const char* expected;
  };
  // The month names are French under EN too, since the shared tables have no English text for
  // them: 1 March 2019 becomes "mars 1st, 2019". In French the first day is "1er" and the other
  // days are plain numbers.
  const Case cases[] = {
      {TVeskLangue::FR, QDate(2019, 3, 1), "1er mars 2019"},
      {TVeskLangue::FR, QDate(2019, 3, 22), "22 mars 2019"},
      {TVeskLangue::FR, QDate(2024, 8, 2), "2 août 2024"},
      {TVeskLangue::FR, QDate(2020, 2, 1), "1er février 2020"},
      {TVeskLangue::EN, QDate(2019, 3, 1), "mars 1st, 2019"},
      {TVeskLangue::EN, QDate(2019, 3, 2), "mars 2nd, 2019"},
      {TVeskLangue::EN, QDate(2019, 3, 3), "mars 3rd, 2019"},
      {TVeskLangue::EN, QDate(2019, 3, 21), "mars 21th, 2019"},
      {TVeskLangue::EN, QDate(2019, 3, 22), "mars 22th, 2019"},
      {TVeskLangue::EN, QDate(2019, 12, 31), "décembre 31th, 2019"},
  };
  for (const Case& c : cases) {
    // GetLongDate takes no language, so the one to test must be made current first. The object
    // ends with each pass, before the next row attaches its own.
    AppLanguage app(c.lng);
    EXPECT_EQ(Text(KVLoc().GetLongDate(c.date)), c.expected);
  }
  // SYSTEM is good enough for a caption look-up but has no date format, so the call throws.
  AppLanguage system(TVeskLangue::SYSTEM);
  EXPECT_EQ(ThrownMessage([] { KVLoc().GetLongDate(QDate(2019, 3, 1)); }), "Langue inconnu");
}

TEST(Localizer, LongDatesPutTheFrenchMonthInLowerCase) {
  TVelorLocalizer loc;
  // March is the one month registered, which is enough because both dates below fall in it.
  loc.AddRessString(QStringLiteral("zSTRMoisMar"), &zSTRMoisMar);
  // Stored in capitals so that the lower-casing shows: French gives "mars", while the English text
  // keeps its capital M.
  loc.SetRessString(TVeskLangue::FR, zSTRMoisMar, QStringLiteral("MARS"));
  loc.SetRessString(TVeskLangue::EN, zSTRMoisMar, QStringLiteral("March"));
  EXPECT_EQ(Text(loc.GetLongDate(QDate(2019, 3, 1))), "1er mars 2019");
  loc.SetApplication([] { return TVeskLangue::EN; });
  EXPECT_EQ(Text(loc.GetLongDate(QDate(2019, 3, 1))), "March 1st, 2019");
}

TEST(Localizer, MonthNames) {
  const char* const shortNames[] = {"jan", "fév", "mars", "avr", "mai", "juin",
                                    "jui", "août", "sep", "oct", "nov", "déc"};
  // Months count from 1 and the array from 0: month 2 is compared with shortNames[1], "fév".
  for (int month = 1; month <= 12; ++month) {
    EXPECT_EQ(Text(KVLoc().GetShortMonthName(month)), shortNames[month - 1]);
  }
  // The values just outside 1 to 12, and a negative one, throw instead of reading beyond the
  // names.
  for (int month : {0, 13, -1}) {
    EXPECT_EQ(ThrownMessage([=] { KVLoc().GetShortMonthName(month); }), "Le month (integer) est invalide !");
  }
  // Both overloads throw, even for a valid month such as 3.
  EXPECT_EQ(ThrownMessage([] { KVLoc().GetLongMonthNames(3); }), "Fonction non implantée !");
  EXPECT_EQ(ThrownMessage([] { KVLoc().GetLongMonthNames(3, TVeskLangue::FR); }), "Fonction non implantée !");
}

TEST(Localizer, MeasuringUnitsInBothModes) {
  struct Case {
    U kind;
    const char* metric;
    const char* imperial;
  };
  // Natural gas cost and propane volume have the same unit in both modes; the other kinds change
  // with the mode.
  const Case cases[] = {
      {U::kmutChaleurparOccupant, "W / occupant", "BTU/h / occupant"},
      {U::kmutConductiviteThermique, "W/m²-°C", "BTU/h-pi²-°F"},
      {U::kmutCoutauVolume, "$/m3", "$/pi3"},
      {U::kmutCoutauVolumeGazNaturel, "$/m³", "$/m³"},
      {U::kmutDebitdAir, "l/s", "PCM"},
      {U::kmutDebitdInfiltration, "l/s /m² de mur extérieur", "PCM/pi² de mur extérieur"},
      {U::kmutDistance, "m", "pi"},
      {U::kmutPression, "kPa", "pouces d'eau"},
      {U::kmutResitanceThermique, "RSI", "R"},
      {U::kmutTemperature, "°C", "°F"},
      {U::kmutVolume, "m3", "pi3"},
      {U::kmutVolumePropane, "l", "l"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(KVLoc().GetMeasuringUnitString(c.kind, M::kmumMetric)), c.metric) << int(c.kind);
    // Asking for English gives the same texts, as the shared tables hold no English units.
    EXPECT_EQ(Text(KVLoc().GetMeasuringUnitString(c.kind, M::kmumImperial, TVeskLangue::EN)), c.imperial)
        << int(c.kind);
  }
  // Without a mode, the localiser's own, imperial until changed.
  TVelorLocalizer loc;
  // The mode decides which of the two captions is looked up, so both are registered.
  loc.AddRessString(QStringLiteral("zStrUnit_Distance_SI"), &zStrUnit_Distance_SI);
  loc.AddRessString(QStringLiteral("zStrUnit_Distance_IP"), &zStrUnit_Distance_IP);
  // Set by name, yet found through the caption, because the caption was registered under this same
  // name.
  loc.SetRessString(TVeskLangue::EN, QStringLiteral("zStrUnit_Distance_IP"), QStringLiteral("ft"));
  EXPECT_EQ(Text(loc.GetMeasuringUnitString(U::kmutDistance)), "pi");
  EXPECT_EQ(Text(loc.GetMeasuringUnitString(U::kmutDistance, M::kmumImperial, TVeskLangue::EN)), "ft");
  loc.SetUnitsMode(M::kmumMetric);
  EXPECT_EQ(Text(loc.GetMeasuringUnitString(U::kmutDistance)), "m");
  // The cast makes a mode that is neither metric nor imperial; it throws instead of falling back
  // to one of them.
  EXPECT_EQ(ThrownMessage([&] { loc.GetMeasuringUnitString(U::kmutDistance, static_cast<M>(2)); }),
            "UnitsMode non prévue");
}

TEST(Localizer, TextWithUnit) {
  // The flag chooses what stands between the text and the bracketed unit: a line break when true,
  // a space when false.
  EXPECT_EQ(Text(KVLoc().GetRessWithUnit(zSTRMois, zStrUnit_Superficie_SI, true)), "Mois\n[m²]");
  EXPECT_EQ(Text(KVLoc().GetRessWithUnit(zSTRMois, zStrUnit_Superficie_SI, false)), "Mois [m²]");
}

TEST(Localizer, ProperCase) {
  struct Case {
    TVeskLangue lng;
    bool everyWord;
    const char* text;
    const char* expected;
  };
  // The text is put in lower case first, then the first letter is raised; with everyWord, or in
  // English whatever the flag, the first letter of each word is. A leading "mc" or "mac" also
  // raises the letter after it, which is why "MACHINE" gives "MacHine". In "été CHAUD" the
  // accented letters break the word, so the t counts as a first letter.
  const Case cases[] = {
      {TVeskLangue::FR, false, "LE CHAT NOIR", "Le chat noir"},
      {TVeskLangue::FR, true, "le chat noir", "Le Chat Noir"},
      {TVeskLangue::EN, false, "le chat noir", "Le Chat Noir"},
      {TVeskLangue::FR, false, "mcdonald", "McDonald"},
      {TVeskLangue::FR, false, "MACHINE", "MacHine"},
      {TVeskLangue::EN, false, "mcdonald mcdonald", "McDonald Mcdonald"},  // only at the start of the text
      {TVeskLangue::FR, false, "m", "M"},
      {TVeskLangue::FR, false, "", ""},
      // Accented letters are no letters: they stay and break words.
      {TVeskLangue::FR, true, "été CHAUD", "éTé Chaud"},
      {TVeskLangue::FR, false, "  deux-mots", "  Deux-mots"},
      {TVeskLangue::EN, false, "deux-mots", "Deux-Mots"},
  };
  for (const Case& c : cases) {
    // A new localiser for each row, so no text or language is left over from the row before.
    TVelorLocalizer loc;
    loc.AddRessString(QStringLiteral("Essai"), &kTestCaption);
    // Stored in the table of the row's language, which the next line makes current;
    // GetRessStringProper then reads that very text.
    loc.SetRessString(c.lng, kTestCaption, QString::fromUtf8(c.text));
    loc.SetApplication([lng = c.lng] { return lng; });
    EXPECT_EQ(Text(loc.GetRessStringProper(kTestCaption, c.everyWord)), c.expected) << c.text;
  }
}

TEST(Localizer, ListenersAreToldOfRealChangesOnce) {
  TVelorLocalizer loc;
  Listener first, second, absent;
  loc.RegisterLocalizerListener(&first);
  // Registering twice must not lead to two calls: first.calls is 1 after the change of mode below.
  loc.RegisterLocalizerListener(&first);
  loc.RegisterLocalizerListener(&second);
  // Unregistering a listener that was not registered does nothing.
  loc.UnRegisterLocalizerListener(&absent);

  loc.SetUnitsMode(M::kmumImperial);  // already the mode
  EXPECT_EQ(first.calls + second.calls, 0);
  loc.SetUnitsMode(M::kmumMetric);
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 1);
  EXPECT_EQ(loc.UnitsMode(), M::kmumMetric);

  // A listener that leaves while it is told, taking the next one with it.
  first.onChange = [&] {
    loc.UnRegisterLocalizerListener(&first);
    loc.UnRegisterLocalizerListener(&second);
  };
  loc.NotifyListener();
  EXPECT_EQ(first.calls, 2);
  EXPECT_EQ(second.calls, 1);
  loc.NotifyListener();
  EXPECT_EQ(first.calls, 2);
}

TEST(Localizer, SavingToAStringListIsNotAvailable) {
  // One entry is there beforehand, to show that the refused call neither clears the list nor adds
  // to it.
  QStringList list{QStringLiteral("gardé")};
  EXPECT_EQ(ThrownMessage([&] { KVLoc().SaveToStringList(list); }), "Pas réimplanté");
  EXPECT_EQ(list, QStringList{QStringLiteral("gardé")});
}

namespace {
// Uses EXPECT and not ASSERT, because GoogleTest allows ASSERT only in functions that return void.
// After a failure the checks in the caller go on with whatever was read.
QDomDocument ReadXml(const QString& path) {
  QFile f(path);
  QDomDocument doc;
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(doc.setContent(&f));
  return doc;
}
}  // namespace

TEST(Localizer, CaptionFileListsEveryNameWithItsTextsAndKeepsWhatTheFileHeld) {
  TVelorLocalizer loc;
  loc.AddRessString(QStringLiteral("zSTRMoisAou"), &zSTRMoisAou);
  loc.AddRessString(QStringLiteral("Essai"), &kTestCaption);
  loc.SetRessString(TVeskLangue::EN, kTestCaption, QStringLiteral("test & <text>"));
  // Has a French text but no caption, and is left out of the file: the entries end after the two
  // registered names.
  loc.SetRessString(TVeskLangue::FR, QStringLiteral("FrOnly"), QStringLiteral("pas dans SYSTEM"));

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("captions.xml"));
  loc.SaveToXMLFile(path);
  QDomElement captions = ReadXml(path).documentElement().firstChildElement(QStringLiteral("CaptionsRes"));
  EXPECT_EQ(Text(ReadXml(path).documentElement().tagName()), "VeskLocalization");
  QDomElement entry = captions.firstChildElement(QStringLiteral("String"));
  EXPECT_EQ(Text(entry.firstChildElement(QStringLiteral("Nom")).text()), "Essai");  // sorted by name
  EXPECT_EQ(Text(entry.firstChildElement(QStringLiteral("Fr")).text()), "texte d’essai");
  // The ampersand and the angle brackets come back unchanged, so the writer must have escaped
  // them.
  EXPECT_EQ(Text(entry.firstChildElement(QStringLiteral("En")).text()), "test & <text>");
  entry = entry.nextSiblingElement(QStringLiteral("String"));
  EXPECT_EQ(Text(entry.firstChildElement(QStringLiteral("Nom")).text()), "zSTRMoisAou");
  // No English text was set for this caption, so its built-in French one is written in En.
  EXPECT_EQ(Text(entry.firstChildElement(QStringLiteral("En")).text()), "août");
  EXPECT_TRUE(entry.nextSiblingElement().isNull());

  // Saving again appends after what the file holds.
  loc.SaveToXMLFile(path);
  // Two entries from each save, 2 + 2 = 4, inside the one CaptionsRes element that the first save
  // made.
  EXPECT_EQ(ReadXml(path).elementsByTagName(QStringLiteral("String")).size(), 4);
  EXPECT_EQ(ReadXml(path).elementsByTagName(QStringLiteral("CaptionsRes")).size(), 1);

  const auto write = [](const QString& file, const char* content) {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
  };
  const QString other = dir.filePath(QStringLiteral("other.xml"));
  // The right root, but no CaptionsRes: saving adds that element and leaves the Note beside it
  // alone.
  write(other, "<VeskLocalization><Note>gardée</Note></VeskLocalization>");
  loc.SaveToXMLFile(other);
  EXPECT_EQ(Text(ReadXml(other).documentElement().firstChildElement(QStringLiteral("Note")).text()), "gardée");
  EXPECT_EQ(ReadXml(other).elementsByTagName(QStringLiteral("String")).size(), 2);

  const QString foreign = dir.filePath(QStringLiteral("foreign.xml"));
  // A file with another root element is refused, and so is one that is not well-formed. These
  // checks ask for an exception but leave its wording open.
  write(foreign, "<Autre/>");
  EXPECT_NE(ThrownMessage([&] { loc.SaveToXMLFile(foreign); }), "<no exception>");
  const QString broken = dir.filePath(QStringLiteral("broken.xml"));
  write(broken, "<VeskLocalization><CaptionsRes>");
  EXPECT_NE(ThrownMessage([&] { loc.SaveToXMLFile(broken); }), "<no exception>");
  // Missing folders are not created by the save; it throws.
  EXPECT_NE(ThrownMessage([&] { loc.SaveToXMLFile(dir.filePath(QStringLiteral("no/such/folder.xml"))); }),
            "<no exception>");
}

namespace {
// The file is closed when f goes out of scope, so the content is complete on disk before a
// localiser opens it. A failed ASSERT leaves this helper but not the calling test.
void WriteFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}
}  // namespace

TEST(Localizer, ASavedCaptionFileLoadsBackIntoTheFrenchAndEnglishTables) {
  // Declared before both localisers, which are given its address, so it is destroyed after them.
  // The line break checks that white space inside a text survives the file.
  const TVelorCaption multiLine{u"deux\nlignes"};
  TVelorLocalizer saver;
  saver.AddRessString(QStringLiteral("Essai"), &kTestCaption);
  saver.AddRessString(QStringLiteral("Lignes"), &multiLine);
  saver.SetRessString(TVeskLangue::EN, kTestCaption, QStringLiteral("test & <text> “quoted”"));
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("captions.xml"));
  saver.SaveToXMLFile(path);

  TVelorLocalizer loader;
  loader.AddRessString(QStringLiteral("Essai"), &kTestCaption);
  loader.AddRessString(QStringLiteral("Lignes"), &multiLine);
  // Differs from the text in the file, so the check after loading shows that the French entry was
  // really overwritten.
  loader.SetRessString(TVeskLangue::FR, kTestCaption, QStringLiteral("autre"));
  loader.LoadFromXMLFile(path);
  EXPECT_EQ(Text(loader.GetRessString(kTestCaption, TVeskLangue::FR)), "texte d’essai");
  EXPECT_EQ(Text(loader.GetRessString(kTestCaption, TVeskLangue::EN)), "test & <text> “quoted”");
  EXPECT_EQ(Text(loader.GetRessString(multiLine, TVeskLangue::EN)), "deux\nlignes");
  EXPECT_EQ(Text(loader.GetRessString(kTestCaption, TVeskLangue::SYSTEM)), "texte d’essai");

  // A name no caption has goes into the tables without changing a look-up.
  const QString other = dir.filePath(QStringLiteral("other.xml"));
  // The XML comment and the line breaks between the elements must be skipped when the entries are
  // read.
  WriteFile(other,
            "<VeskLocalization><CaptionsRes><!-- note -->\n"
            "  <String><Nom>Inconnu</Nom><Fr>fr</Fr><En>en</En></String>\n"
            "</CaptionsRes></VeskLocalization>");
  // Loading adds to the tables and does not empty them: "Essai" is not in this file and keeps the
  // texts from the first one.
  loader.LoadFromXMLFile(other);
  EXPECT_EQ(Text(loader.GetRessString(kTestCaption, TVeskLangue::FR)), "texte d’essai");
  EXPECT_EQ(Text(loader.GetRessString(kTestCaption, TVeskLangue::EN)), "test & <text> “quoted”");
}

TEST(Localizer, ACaptionFileThatCannotBeReadSaysWhy) {
  QTemporaryDir dir;
  struct Case {
    const char* name;
    QByteArray content;
    std::string message;
  };
  // The root may have any name when loading, as the rows with V get past it. Entries are numbered
  // from 1, so the second one, without En, is "n° 2". The positions in the XML messages count
  // characters: the cut text is 48 long, and the question mark of the entity is the 25th.
  const Case cases[] = {
      {"no CaptionsRes", "<VeskLocalization><Autre/></VeskLocalization>",
       "Le fichier de textes traduisibles n’a pas d’élément « CaptionsRes »"},
      {"no root", "<!-- vide -->", "Le fichier de textes traduisibles n’a pas d’élément « CaptionsRes »"},
      {"missing En",
       "<V><CaptionsRes><String><Nom>Essai</Nom><Fr>premier</Fr><En>first</En></String>"
       "<String><Nom>Essai</Nom><Fr>second</Fr></String></CaptionsRes></V>",
       "Le texte traduisible n° 2 du fichier n’a pas d’élément « En »"},
      {"cut", "<V><CaptionsRes><String><Nom>Essai</Nom><Fr>coup",
       "Le fichier de textes traduisibles n’est pas un XML valide : stream terminated prematurely at pos 48"},
      {"entity without quotes", "<!DOCTYPE d [<!ENTITY e ?>]><V><CaptionsRes/></V>",
       "Le fichier de textes traduisibles n’est pas un XML valide : quote char expected at pos 25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TVelorLocalizer loc;
    loc.AddRessString(QStringLiteral("Essai"), &kTestCaption);
    const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xml"));
    WriteFile(path, c.content);
    EXPECT_EQ(ThrownMessage([&] { loc.LoadFromXMLFile(path); }), c.message);
    // Captions read before the fault stay stored; a cut file stores nothing.
    EXPECT_EQ(Text(loc.GetRessString(kTestCaption, TVeskLangue::FR)),
              std::string(c.name) == "missing En" ? "premier" : "texte d’essai");
  }
  TVelorLocalizer loc;
  // The message for a file that cannot be opened contains its full path, so the expected text is
  // built from the temporary folder.
  EXPECT_EQ(ThrownMessage([&] { loc.LoadFromXMLFile(dir.filePath(QStringLiteral("absent.xml"))); }),
            "Impossible de lire le fichier « " + Text(dir.filePath(QStringLiteral("absent.xml"))) + " »");
}
