/*
 * Checks the form of account, contract, meter and enterprise numbers and computes the screen's
 * font scale. The supplier's numbers lose their blanks first, then are searched for a run of
 * digits or measured; the enterprise number is checked as typed. The scale reads a source that the
 * user interface installs beforehand.
 */
#include "ARNUtils.h"

#include "AsciiCase.h"

namespace Kvarn::inline Model {
namespace {

bool EstChiffre(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Whether `texte` holds, anywhere, `prefixe` (empty or one character)
// followed by `nbChiffres` digits.
bool ContientSuite(QStringView texte, QStringView prefixe, int nbChiffres) {
  const qsizetype longueur = prefixe.size() + nbChiffres;
  // The bound keeps `sliced` and `texte[i]` inside the text; a text shorter than the run skips the
  // loop and fails. A longer run passes, since 13 digits contain 12.
  for (qsizetype debut = 0; debut + longueur <= texte.size(); ++debut) {
    if (!texte.sliced(debut).startsWith(prefixe)) continue;
    bool ok = true;
    for (qsizetype i = debut + prefixe.size(); ok && i < debut + longueur; ++i) ok = EstChiffre(texte[i]);
    if (ok) return true;
  }
  return false;
}

std::function<int()>& ScreenSource() {
  static std::function<int()> source;
  return source;
}

}  // namespace

bool TKVARNUtils::KVNoCompteValide(QStringView noCompte, bool& grosClient) {
  // Set even when the number turns out to be invalid.
  grosClient = !Kvarn::Framework::SameTextAscii(noCompte.left(3), u"299");
  return ContientSuite(SansEspaces(noCompte), {}, 12);
}

bool TKVARNUtils::KVNoContratValide(QStringView noContrat) {
  return ContientSuite(SansEspaces(noContrat), u"3", 8);
}

bool TKVARNUtils::KVNoCompteurValide(QStringView noCompteur) { return SansEspaces(noCompteur).size() == 11; }

bool TKVARNUtils::NumeroNEQValide(QStringView numero) {
  if (numero.size() != 10) return false;
  if (numero == u"9999999999" || numero == u"0000000000") return true;
  for (QChar c : numero)
    if (!EstChiffre(c)) return false;
  auto chiffre = [&](int position) { return numero[position - 1].unicode() - u'0'; };
  int somme = 0;
  // Odd positions count double, reduced to their digit sum. In "1140000002" only position 3 adds
  // something: 4 doubled is 8, and (1000 - 8) % 10 gives the final 2.
  for (int position = 3; position <= 9; ++position)
    somme += (position % 2 == 1) ? SommeChiffres(2 * chiffre(position)) : chiffre(position);
  return (1000 - somme) % 10 == chiffre(10);
}

int TKVARNUtils::ScreenFontScale() {
  const auto& source = ScreenSource();
  return ScreenFontScaleFor(source ? source() : 96);
}

// Multiplying first keeps the fraction: 120 / 96 alone would truncate to 1.
int TKVARNUtils::ScreenFontScaleFor(int pixelsPerInch) { return pixelsPerInch * 100 / 96; }

void TKVARNUtils::SetScreenPixelsPerInchSource(std::function<int()> source) {
  ScreenSource() = std::move(source);
}

QString TKVARNUtils::SansEspaces(QStringView texte) {
  QString resultat;
  resultat.reserve(texte.size());
  for (QChar c : texte)
    if (c != u' ') resultat.append(c);
  return resultat;
}

int TKVARNUtils::SommeChiffres(int n) {
  int somme = 0;
  for (; n > 0; n /= 10) somme += n % 10;
  return somme;
}

}  // namespace Kvarn::Model
