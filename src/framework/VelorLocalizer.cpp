/*
 * Finds a caption's text in two steps: its address gives its name, and the name gives the text in
 * the table of the language. AddRessString fills both and seeds every table with the built-in
 * text, so a caption has to be registered before it is asked for; SetRessString and the XML loader
 * then replace texts by name. Dates, units and decorated texts are all composed from
 * GetRessString. A lookup that fails raises instead of giving an empty text. Neither setting nor
 * loading texts tells the listeners: whoever does it calls NotifyListener when displayed texts
 * must follow.
 */
#include "VelorLocalizer.h"

#include "VelorCaptions.h"
#include "VeskDebug.h"
#include "VeskException.h"
#include "VeskFormat.h"
#include "VeskXmlDoc.h"
#include "VeskXmlErrors.h"
#include "VeskXmlStreams.h"

#include <QDomDocument>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace Kvarn::inline Framework {
namespace {

VESK_REGISTER_LINE(Localization, VESK_HEADER_LINE("KV.Localization"))

using namespace Captions;

// January first, as MonthCaption takes entry month - 1: month 12 gives entry 11, zSTRMoisDec. The
// entries are pointers because a copy of a caption would have another address and would not be
// found.
const TVelorCaption* const kLongMonths[12] = {&zSTRMoisJan, &zSTRMoisFev, &zSTRMoisMar, &zSTRMoisAvr,
                                              &zSTRMoisMai, &zSTRMoisJui, &zSTRMoisJul, &zSTRMoisAou,
                                              &zSTRMoisSep, &zSTRMoisOct, &zSTRMoisNov, &zSTRMoisDec};
// Separate captions rather than shortened long names, since the cut is not regular: "janvier"
// becomes "jan", but "mars", "juin" and "août" stay whole.
const TVelorCaption* const kShortMonths[12] = {
    &zSTRMoisJanShort, &zSTRMoisFevShort, &zSTRMoisMarShort, &zSTRMoisAvrShort,
    &zSTRMoisMaiShort, &zSTRMoisJuiShort, &zSTRMoisJulShort, &zSTRMoisAouShort,
    &zSTRMoisSepShort, &zSTRMoisOctShort, &zSTRMoisNovShort, &zSTRMoisDecShort};

struct TUnitCaptions {
  const TVelorCaption* metric;
  const TVelorCaption* imperial;
};
#define VELOR_UNIT_PAIR(kind, metric, imperial) {&zStrUnit_##kind##_SI, &zStrUnit_##kind##_IP},
// Entry i belongs to the enumerator of value i. The assertion below stops a missing or surplus
// line, but not two lines that have changed places.
const TUnitCaptions kUnits[] = {VELOR_UNIT_CAPTIONS(VELOR_UNIT_PAIR)};
static_assert(std::size(kUnits) == kMeasuringUnitsTypeCount);

[[noreturn]] void ItemNotFound() { throw EVeskException(QStringLiteral("Item not found")); }

const TVelorCaption& MonthCaption(const TVelorCaption* const (&table)[12], int month) {
  // A date that is not valid ends here too: QDate gives it month 0.
  if (month < 1 || month > 12) throw EVeskException(QStringLiteral("Le month (integer) est invalide !"));
  return *table[month - 1];
}

// Accented letters do not count, so GetRessStringProper leaves them as they are.
bool IsAsciiLetter(QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

TVeskLangue TVelorLocalizer::GetCurrentLangueID() const {
  // French serves as the language as long as no source of the application's language is set.
  return m_application ? m_application() : TVeskLangue::FR;
}

void TVelorLocalizer::NotifyListener() {
  m_listeners.Notify([](IKVLocalizerListener& listener) { listener.LocalizerChanged(); });
}

const QHash<QString, QString>& TVelorLocalizer::Table(TVeskLangue lng) const {
  // Checked as a signed number, before the conversion to size_t would turn a negative value into a
  // huge index.
  const int index = int(lng);
  if (index < 0 || index >= int(m_tables.size())) ItemNotFound();
  return m_tables[std::size_t(index)];
}

QHash<QString, QString>& TVelorLocalizer::Table(TVeskLangue lng) {
  // Shares the range check of the const overload. Casting const away is legitimate because this
  // object is not const here.
  return const_cast<QHash<QString, QString>&>(std::as_const(*this).Table(lng));
}

QString TVelorLocalizer::TextOf(const TVelorCaption& id, TVeskLangue lng) const {
  // The key is the address, not the content: only the registered object itself is found.
  const auto name = m_names.constFind(&id);
  if (name == m_names.cend()) ItemNotFound();
  const QHash<QString, QString>& table = Table(lng);
  const auto text = table.constFind(*name);
  if (text == table.cend()) ItemNotFound();
  return *text;
}

QString TVelorLocalizer::GetRessString(const TVelorCaption& ID, TVeskLangue Lng) const { return TextOf(ID, Lng); }

QString TVelorLocalizer::GetRessString(const TVelorCaption& ID) const { return TextOf(ID, GetCurrentLangueID()); }

QString TVelorLocalizer::GetRessStringWithEllipsis(const TVelorCaption& ID) const {
  return GetRessString(ID) + QStringLiteral("...");
}

QString TVelorLocalizer::GetRessStringWithEllipsis(const TVelorCaption& ID, TVeskLangue Lng) const {
  return GetRessString(ID, Lng) + QStringLiteral("...");
}

QString TVelorLocalizer::GetRessWithUnit(const TVelorCaption& RessId, const TVelorCaption& UnitId,
                                         bool AddLF) const {
  // With the built-in texts, zSTRScheduleTypeTolvaEclairage and zSTRUnitPercent give "Éclairage
  // [%]"; AddLF puts a line break in place of the space.
  return GetRessString(RessId) + (AddLF ? QStringLiteral("\n[") : QStringLiteral(" [")) + GetRessString(UnitId) +
         u']';
}

QString TVelorLocalizer::GetRessStringProper(const TVelorCaption& ID, bool SecondAndOnUpperOK) const {
  static const QString kPrefixes[] = {QStringLiteral("mc"), QStringLiteral("mac")};
  // In French only the first word gets a capital unless the caller asks for more; the other
  // languages capitalise each word. "Point de consigne" stays as it is in French and becomes
  // "Point De Consigne" otherwise.
  const bool everyWord = GetCurrentLangueID() != TVeskLangue::FR || SecondAndOnUpperOK;
  QString text = GetRessString(ID);
  bool wordStart = true;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (!IsAsciiLetter(c)) {
      if (everyWord) wordStart = true;
      continue;
    }
    if (wordStart) {
      // Upper and lower case lie 32 apart in ASCII: "a" is 97 and "A" is 65.
      if (c >= u'a' && c <= u'z') text[i] = QChar(c.unicode() - 32);
      wordStart = false;
      continue;
    }
    if (c >= u'A' && c <= u'Z') text[i] = QChar(c.unicode() + 32);
    // "Mc" and "Mac" count only as the first letters of the text: the letter
    // after them starts a word.
    const qsizetype position = i + 1;
    // For "mcdonald", the "c" is at position 2, the length of "mc", so the "d" after it gets a
    // capital: "McDonald". This applies in French as well.
    for (const QString& prefix : kPrefixes) {
      if (prefix.size() != position) continue;
      bool same = true;
      for (qsizetype k = 0; k < prefix.size() && same; ++k) {
        // Setting bit 0x20 folds the case, which is needed because the first letter has already
        // become a capital: 0x4D for "M" turns into 0x6D for "m".
        same = (text[k].unicode() | 0x20) == (prefix[k].unicode() | 0x20);
      }
      if (same) {
        wordStart = true;
        break;
      }
    }
  }
  return text;
}

void TVelorLocalizer::AddRessString(const QString& RessName, const TVelorCaption* RessAddr) {
  // Only the pointer is kept, so the caption must not be null and has to stay alive as long as the
  // localiser. Registering it again puts the built-in text back in every language, discarding any
  // translation.
  m_names.insert(RessAddr, RessName);
  for (QHash<QString, QString>& table : m_tables) table.insert(RessName, RessAddr->BuiltIn());
}

void TVelorLocalizer::SetRessString(TVeskLangue Lng, const QString& RessName, const QString& Value) {
  // Accepts a name that no caption has. Such a text is stored, but lookups by caption do not reach
  // it.
  Table(Lng).insert(RessName, Value);
}

void TVelorLocalizer::SetRessString(TVeskLangue Lng, const TVelorCaption& RessAddr, const QString& Value) {
  const auto name = m_names.constFind(&RessAddr);
  if (name == m_names.cend()) ItemNotFound();
  SetRessString(Lng, *name, Value);
}

QString TVelorLocalizer::GetLongDate(const QDate& dt) const {
  // Read once, so that the month's text and the layout of the date belong to the same language.
  const TVeskLangue lng = GetCurrentLangueID();
  const int day = dt.day();
  const QString month = GetRessString(MonthCaption(kLongMonths, dt.month()), lng);
  const QString year = QString::number(dt.year());
  switch (lng) {
    case TVeskLangue::FR:
      // French writes the first day as an ordinal and the others as plain numbers: "1er janvier
      // 2024", but "2 janvier 2024". The month is lowered in case its text was given a capital.
      return (day == 1 ? QStringLiteral("1er") : QString::number(day)) + u' ' + month.toLower() + u' ' + year;
    case TVeskLangue::EN: {
      QString ordinal;
      switch (day) {
        case 1: ordinal = QStringLiteral(" 1st"); break;
        case 2: ordinal = QStringLiteral(" 2nd"); break;
        case 3: ordinal = QStringLiteral(" 3rd"); break;
        default: ordinal = u' ' + QString::number(day) + QStringLiteral("th"); break;
      }
      return month + ordinal + QStringLiteral(", ") + year;
    }
    case TVeskLangue::SYSTEM: break;
  }
  throw EVeskException(QStringLiteral("Langue inconnu"));
}

QString TVelorLocalizer::GetMeasuringUnitString(TKVMeasuringUnitsType mut, TKVMeasuringUnitsMode UnitMode,
                                                TVeskLangue Lng) const {
  const int kind = int(mut);
  // The kind indexes kUnits directly, so a value outside the enumeration has to be stopped here.
  if (kind < 0 || kind >= kMeasuringUnitsTypeCount) ItemNotFound();
  switch (UnitMode) {
    case TKVMeasuringUnitsMode::kmumMetric: return GetRessString(*kUnits[kind].metric, Lng);
    case TKVMeasuringUnitsMode::kmumImperial: return GetRessString(*kUnits[kind].imperial, Lng);
  }
  // Reached only with a value that is neither of the two modes.
  throw EVeskException(QStringLiteral("UnitsMode non prévue"));
}

QString TVelorLocalizer::GetMeasuringUnitString(TKVMeasuringUnitsType mut, TKVMeasuringUnitsMode UnitMode) const {
  return GetMeasuringUnitString(mut, UnitMode, GetCurrentLangueID());
}

QString TVelorLocalizer::GetMeasuringUnitString(TKVMeasuringUnitsType mut) const {
  return GetMeasuringUnitString(mut, m_unitsMode, GetCurrentLangueID());
}

QString TVelorLocalizer::GetLongMonthNames(int) const {
  throw EVeskException(QStringLiteral("Fonction non implantée !"));
}

QString TVelorLocalizer::GetLongMonthNames(int, TVeskLangue) const {
  throw EVeskException(QStringLiteral("Fonction non implantée !"));
}

QString TVelorLocalizer::GetShortMonthName(int Month) const {
  return GetRessString(MonthCaption(kShortMonths, Month));
}

void TVelorLocalizer::SetUnitsMode(TKVMeasuringUnitsMode mode) {
  // No notice without a change, so a listener that sets the same mode again does not start another
  // round.
  if (mode == m_unitsMode) return;
  m_unitsMode = mode;
  NotifyListener();
}

void TVelorLocalizer::SaveToStringList(QStringList&) const {
  throw EVeskException(QStringLiteral("Pas réimplanté"));
}

void TVelorLocalizer::SaveToXMLFile(const QString& sFilename) const {
  QDomDocument doc;
  // An existing file is read first and completed, so whatever else it has under its root is kept.
  if (QFile::exists(sFilename)) {
    QFile in(sFilename);
    if (!in.open(QIODevice::ReadOnly)) {
      throw EVeskException(VeskFormat(u"Impossible de lire le fichier « %s »", {sFilename}));
    }
    QString error;
    int line = 0;
    if (!doc.setContent(&in, &error, &line)) {
      throw EVeskException(
          VeskFormat(u"Le fichier « %s » n’est pas un XML valide (ligne %d) : %s", {sFilename, line, error}));
    }
  } else {
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  }

  const QString rootName = QStringLiteral("VeskLocalization");
  // Null for a new document, which has only its XML declaration so far.
  QDomElement root = doc.documentElement();
  if (root.isNull()) {
    root = doc.createElement(rootName);
    doc.appendChild(root);
  } else if (root.tagName() != rootName) {
    // A document has one root element: there is no place for ours beside it.
    throw EVeskException(VeskFormat(u"Le fichier « %s » n’est pas un fichier de textes traduisibles", {sFilename}));
  }
  QDomElement captions = root.firstChildElement(QStringLiteral("CaptionsRes"));
  // appendChild returns a handle on the node now in the document, so entries added through it land
  // in the tree.
  if (captions.isNull()) captions = root.appendChild(doc.createElement(QStringLiteral("CaptionsRes"))).toElement();

  const QHash<QString, QString>& system = Table(TVeskLangue::SYSTEM);
  QStringList names = system.keys();
  // QHash gives its keys in no fixed order; sorting makes the file come out in the same order each
  // time.
  std::sort(names.begin(), names.end());
  const auto addChild = [&doc](QDomElement& parent, const QString& tag, const QString& text) {
    QDomElement child = doc.createElement(tag);
    child.appendChild(doc.createTextNode(text));
    parent.appendChild(child);
  };
  for (const QString& name : names) {
    QDomElement entry = doc.createElement(QStringLiteral("String"));
    addChild(entry, QStringLiteral("Nom"), name);
    addChild(entry, QStringLiteral("Fr"), Table(TVeskLangue::FR).value(name));
    addChild(entry, QStringLiteral("En"), Table(TVeskLangue::EN).value(name));
    captions.appendChild(entry);
  }

  // QSaveFile writes beside the target and replaces it only at commit, so a failure at any of
  // these steps leaves the previous file as it was.
  QSaveFile out(sFilename);
  if (!out.open(QIODevice::WriteOnly) || out.write(doc.toByteArray(2)) < 0 || !out.commit()) {
    throw EVeskException(VeskFormat(u"Impossible d’écrire le fichier « %s »", {sFilename}));
  }
}

void TVelorLocalizer::LoadFromXMLFile(const QString& sFilename) {
  TsdFastMemStream ms;
  // Only reading the file is covered: the XML library's exception becomes the application's own,
  // while errors in the content leave LoadFromXMLStream with their own messages.
  try {
    ms.LoadFromFile(sFilename);
  } catch (const EsdXmlError&) {
    throw EVeskException(VeskFormat(u"Impossible de lire le fichier « %s »", {sFilename}));
  }
  ms.Seek(0, TsdStream::SeekOrigin::Beginning);
  LoadFromXMLStream(ms);
}

void TVelorLocalizer::LoadFromXMLStream(TsdStream& ms) {
  TVeskXMLDoc doc;
  // The texts come back with the line breaks they were saved with.
  doc.SetEolStyle(TsdEolStyle::LF);
  QByteArray firstError;
  doc.SetOnDebugOut([&firstError](TsdObject*, TsdWarnStyle style, const QByteArray& message) {
    // A file without declaration is read as UTF-8, which is what it should be.
    const bool counts = style == TsdWarnStyle::Fail || (style == TsdWarnStyle::Warn && message != "unknown encoding");
    // Only the first message is kept, as later ones are often consequences of it. It is raised
    // after the parser has returned, not from inside its callback.
    if (counts && firstError.isEmpty()) firstError = message;
  });
  ms.Seek(0, TsdStream::SeekOrigin::Beginning);
  doc.LoadFromStream(ms);
  if (!firstError.isEmpty()) {
    throw EVeskException(
        VeskFormat(u"Le fichier de textes traduisibles n’est pas un XML valide : %s", {QString::fromUtf8(firstError)}));
  }
  const TVeskXMLNode* root = doc.Root();
  // The root's own name is not checked here; only its CaptionsRes child matters.
  const TVeskXMLNode* captions = root ? root->NodeByName("CaptionsRes") : nullptr;
  if (!captions) {
    throw EVeskException(QStringLiteral("Le fichier de textes traduisibles n’a pas d’élément « CaptionsRes »"));
  }
  // Element by element: the file is indented, so a caption's next sibling
  // node is the whitespace before the next caption. Each step goes on from
  // the last caption, so the whole file is read in one pass.
  const int count = captions->ElementCount();
  TVeskXMLNode* caption = captions->Elements(0);
  for (int i = 0; i < count && caption; ++i) {
    // Captures the loop's caption by reference, so it reads from whichever caption the loop has
    // reached.
    const auto childText = [&](QByteArrayView name) {
      const TVeskXMLNode* child = caption->NodeByName(name);
      if (!child) {
        throw EVeskException(VeskFormat(u"Le texte traduisible n° %d du fichier n’a pas d’élément « %s »",
                                        {i + 1, QString::fromLatin1(name)}));
      }
      return child->ValueUnicode();
    };
    // All three texts are read before either language is set, so an incomplete caption changes
    // nothing. The captions before it stay applied when it raises.
    const QString name = childText("Nom");
    const QString fr = childText("Fr");
    const QString en = childText("En");
    SetRessString(TVeskLangue::FR, name, fr);
    SetRessString(TVeskLangue::EN, name, en);
    do {
      caption = captions->NextSibling(caption);
    } while (caption && caption->ElementType() != TsdElementType::Element);
  }
}

TVelorLocalizer& KVLoc() {
  // Constructed at the first call, because VelorCaptions.cpp registers its captions during static
  // initialisation, when a plain global in this file might not exist yet.
  static TVelorLocalizer localizer;
  return localizer;
}

}  // namespace Kvarn::Framework
