/*
 * Turns typed text into numbers, closes the file descriptors a list has been given, and supplies
 * the measure codes from a fixed table. The parser reduces a locale's spelling to a plain form
 * before converting it, and answers 0 instead of reporting an error. The code table is copied into
 * whatever vector the caller passes. The two accessors at the end own nothing: each asks the
 * control registry for its object on every call and throws if there is none, so the registry must
 * have them ready first.
 */
#include "KVGavLib.h"

#include "KVCtrlRegistry.h"
#include "VeskDebug.h"
#include "VeskException.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include <unistd.h>

VESK_REGISTER_UNIT(Gavlib, "KV.PX.gavlib", "KV.PX.gavlib")

namespace Kvarn::inline Ui {

double ParseLocaleFloat(const QString& text, const QLocale& locale) {
  QString s = text.trimmed();
  if (s.isEmpty()) return 0;
  const QString group = locale.groupSeparator();
  // Separators go wherever they stand, with no check for groups of three: where the group is "."
  // and the decimal ",", "1.234,5" becomes "1234,5", but "1.5" becomes "15".
  if (!group.isEmpty()) s.remove(group);
  s.remove(u' ');
  s.remove(QChar(0x00A0));
  s.remove(QChar(0x202F));
  const QString decimal = locale.decimalPoint();
  const qsizetype first = s.startsWith(u'-') ? 1 : 0;
  // The pattern below wants a digit before the separator, so ",5" becomes "0,5" and "-,5", with
  // the insertion after its sign, "-0,5".
  if (QStringView(s).mid(first).startsWith(decimal)) s.insert(first, u'0');
  // What the conversion reads: a sign, digits with one decimal separator, an
  // exponent; never "nan" or "inf".
  static const QRegularExpression number(QStringLiteral(R"(^[+-]?\d+(?:\x{1}\d*)?(?:[eE][+-]?\d+)?$)"));
  QString plain = s;
  // The marker keeps the locale's separator apart from a dot the user typed. With a decimal comma,
  // "2,5" passes the pattern and later becomes "2.5"; a dot that is neither group nor decimal
  // separator stays a dot, fails the pattern and gives 0.
  plain.replace(decimal, QStringLiteral("\x01"));
  if (!number.match(plain).hasMatch()) return 0;
  plain.replace(u'\x01', u'.');
  bool ok = false;
  // The C locale reads the dot whatever `locale` is. A well-formed number can still be too large:
  // "1e999" passes the pattern and ends as 0 here.
  const double value = QLocale::c().toDouble(plain, &ok);
  return ok && std::isfinite(value) ? value : 0;
}

TKVLockedFiles::~TKVLockedFiles() {
  for (TLine& line : m_lines) {
    // Set_Handle replaces a descriptor without closing the old one. Code that closes a descriptor
    // itself must set the line to -1, or this would close the same number again, perhaps by then
    // another file's.
    if (line.handle >= 0) ::close(line.handle);
    line.handle = -1;
  }
}

int TKVLockedFiles::Add(const QString& name, int handle) {
  m_lines.push_back({name, handle});
  // Lines are never removed, so an index stays good for the list's life. A reference from Name()
  // does not: the next Add may move the lines.
  return int(m_lines.size()) - 1;
}

namespace {

// The programme's measure codes; the program has a name for a few of them.
const char16_t* const kMeasureCodes[] = {
    u"BEA0001=", u"BEA0002=", u"BEA0003=Eau chaude solaire", u"BEA0004=", u"BEA0005=", u"BEA0006=", u"BEA0007=",
    u"CAN0001=Canon à neige efficace", u"CAN0002=", u"CVC1101=", u"CVC1102=", u"CVC1103=",
    u"CVC1105=Géothermie", u"CVC1106=", u"CVC1107=", u"CVC1110=", u"CVC1112=", u"CVC1113=", u"CVC1199=",
    u"CVC1201=", u"CVC1202=", u"CVC1203=", u"CVC1204=", u"CVC1205=", u"CVC1206=", u"CVC1299=", u"PAX0001=",
    u"PAX0099=", u"PBR0002=", u"PBR0003=", u"PBR0099=", u"PCH0001=", u"PCH0002=", u"PCH0003=", u"PCH0004=",
    u"PCH0005=", u"PCH0009=", u"PCH0010=", u"PCH0011=", u"PCH0099=", u"PDE0002=", u"PDE0003=", u"PDE0099=",
    u"PFI0002=", u"PFI0099=", u"PFU0001=", u"PFU0005=", u"PFU0007=", u"PFU0099=", u"PMF0001=", u"PMF0003=",
    u"PMF0004=", u"PMF0099=", u"PMM0001=", u"PMM0003=", u"PMM0099=", u"PNE0001=", u"PNE0099=", u"PPR0001=",
    u"PPR0002=", u"PPR0099=", u"PRE0001=", u"PRE0002=", u"PRE0003=", u"PRE0004=", u"PRE0005=", u"PRE0006=",
    u"PRE0007=", u"PRE0008=", u"PRE0009=", u"PRE0010=", u"PRE0011=", u"PRE0012=", u"PRE0013=", u"PRE0014=",
    u"PRE0015=", u"PRE0016=", u"PRE0017=", u"PRE0018=", u"PRE0019=", u"PRE0020=", u"PRE0021=", u"PRE0022=",
    u"PRE0023=", u"PRE0030=Formulaire Refroidisseur remplacement", u"PRE0031=", u"PRE0099=", u"PST0001=",
    u"PST0099=", u"PTS0002=", u"PTS0099=", u"PUS0001=", u"PUS0005=", u"PUS0099=", u"RAU1101=", u"RAU1199=",
    u"RAU1201=", u"RFM0001=Moteur à haut rendement (Premium)", u"RFM0002=", u"SAX0001=", u"SAX0002=",
    u"SCO0001=", u"SCO0002=", u"SCO0003=", u"SCO0004=", u"SCO0006=", u"SCO0008=", u"SCO0010=", u"SCO0011=",
    u"SCO0014=", u"SCO0015=", u"SCO0016=", u"SCO0099=", u"SEC0001=Remplacer T12 par T8", u"SEC0002=",
    u"SEC0003=", u"SEC0004=", u"SEC0005=", u"SEC0006=", u"SEC0007=", u"SEC0008=", u"SEC0009=", u"SEC0010=",
    u"SEC0011=", u"SEC0012=", u"SEC0013=", u"SEC0014=", u"SEC0015=", u"SEC0016=", u"SEC0017=", u"SEC0018=",
    u"SEC0019=", u"SEC0020=", u"SEC0021=", u"SEC0022=", u"SEC0023=", u"SEC0024=", u"SEC0025=", u"SEC0026=",
    u"SEC0027=", u"SEC0028=", u"SEC0099=", u"SMA0001=", u"SMA0002=", u"SMA0003=", u"SMA0099=", u"SME0001=",
    u"SME0002=", u"SME0099=", u"SPO0001=Entraînement à fréquence variable (EFV)", u"SPO0003=", u"SPO0004=",
    u"SPO0006=", u"SPO0007=", u"SPO0011=", u"SPO0012=", u"SPO0013=", u"SPO0030=", u"SPO0031=", u"SPO0099=",
    u"SRE0001=", u"SRE0002=", u"SRE0003=", u"SRE0004=", u"SRE0005=", u"SRE0007=", u"SRE0008=", u"SRE0009=",
    u"SRE0010=", u"SRE0011=", u"SRE0012=", u"SRE0013=", u"SRE0014=", u"SRE0015=", u"SRE0016=", u"SRE0017=",
    u"SRE0018=", u"SRE0019=", u"SRE0020=", u"SRE0021=", u"SRE0022=", u"SRE0023=", u"SRE0024=", u"SRE0025=",
    u"SRE0026=", u"SRE0027=", u"SRE0028=", u"SRE0029=", u"SRE0030=", u"SRE0031=", u"SRE0032=", u"SRE0099=",
    u"SVE0001=", u"SVE0002=", u"SVE0004=", u"SVE0005=", u"SVE0006=", u"SVE0007=", u"SVE0010=", u"SVE0011=",
    u"SVE0030=", u"SVE0031=", u"SVE0099=", u"TEU1101=", u"TEU1102=", u"TEU1103=", u"TEU1104=", u"TEU1105=",
    u"TEU1199=", u"TEU1201=", u"TEU1202=", u"TEU1203=", u"TEU1204=", u"TEU1205=", u"TEU1206=", u"TEU1207=",
    u"TEU1208=", u"TEU1299=",
};

}  // namespace

void LoadMeasureCodes(std::vector<TKVMeasureCode>& codes) {
  // Emptied first, so that filling the same vector twice does not double the codes.
  codes.clear();
  codes.reserve(std::size(kMeasureCodes));
  // Each line is kept whole and split on demand: "CVC1105=Géothermie" gives the code "CVC1105" and
  // the name "Géothermie", while "BEA0001=" gives an empty name.
  for (const char16_t* line : kMeasureCodes) codes.push_back({QString::fromUtf16(line), 1});
}

const std::vector<TKVMeasureCode>& MeasureCodes() {
  // The reference returned is to the registry's own table, so it must not be kept beyond that
  // table's life.
  const std::vector<TKVMeasureCode>* codes = TKVControlRegistry::MeasureCodeList();
  if (!codes) throw Kvarn::Framework::EVeskException(QStringLiteral("Table des codes de mesure non disponible"));
  return *codes;
}

TKVLockedFiles& LockedFiles() {
  TKVLockedFiles* files = TKVControlRegistry::LockedFileList();
  // Throwing here lets callers use the result without a null test.
  if (!files) throw Kvarn::Framework::EVeskException(QStringLiteral("Liste des fichiers verrouillés non disponible"));
  return *files;
}

}  // namespace Kvarn::Ui
