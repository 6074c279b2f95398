/*
 * Checks the display texts of the model's enumerations and tariff codes, and the conversions from
 * detailed values to the coarser ones. The text tests feed plain integers through a small adapter
 * per function into one shared checker, which lets them include values outside the enumerations.
 * Such values give an empty text, whereas the conversion of a detailed nature raises an error for
 * one. Expected values are written out as tables of literals, so a change of wording, order or
 * code must be repeated here.
 */
#include "ARNEnums.h"
#include "ARNErrors.h"
#include "ModelTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

// Also used for tariffs, where the number is a code with gaps rather than a position in an
// enumeration.
struct TexteCase {
  int ordinal;
  const char16_t* texte;
};

// Each text function over its ordinals, one past the last included.
void CheckTextes(const std::function<QString(int)>& txt, const std::vector<TexteCase>& cases) {
  // An empty expected text also accepts a null QString, since Qt compares the two as equal. A
  // mismatch prints the number and the remaining cases still run.
  for (const TexteCase& c : cases) EXPECT_EQ(txt(c.ordinal), QString::fromUtf16(c.texte)) << c.ordinal;
}

}  // namespace

// Zero gives a "not defined" text that varies in gender with the noun, except for the support
// programme, where it gives nothing. The detailed market is checked at 0 and from 3 up, so its
// texts 1 and 2 are not covered here.
TEST(EnumTextsTest, TextsByOrdinal) {
  CheckTextes([](int o) { return SourceEnergieTXT(DeOrd<TKVARNSourceEnergie>(o)); },
              {{0, u"Non définie"}, {1, u"Électricité"}, {2, u"Combustible"}, {3, u"Multisource"}, {4, u""}});
  CheckTextes([](int o) { return NatureTXT(DeOrd<TKVARNNature>(o)); },
              {{0, u"Non définie"}, {1, u"Nouveau bâtiment"}, {2, u"Bâtiment existant"}, {3, u""}});
  CheckTextes([](int o) { return MarcheTXT(DeOrd<TKVARNMarche>(o)); },
              {{0, u"Non défini"},
               {1, u"Commercial"},
               {2, u"Industriel"},
               {3, u"Institutionnel"},
               {4, u"Agricole"},
               {5, u""}});
  CheckTextes([](int o) { return MarcheDetailleTXT(DeOrd<TKVARNMarcheDetaille>(o)); },
              {{0, u"Non défini"}, {3, u"Institutionnel"}, {4, u"Agricole"}, {5, u"Institutionnel privé"}, {6, u""}});
  CheckTextes([](int o) { return NatureDetailleeTXT(DeOrd<TKVARNNatureDetaillee>(o)); },
              {{0, u"Non défini"},
               {1, u"Nouveau bâtiment"},
               {2, u"Bâtiment existant"},
               {3, u"Agrandissement"},
               {4, u"Rénovation majeure du bâtiment"},
               {5, u"Modernisation des équipements"},
               {6, u"Modernisation du bâtiment"},
               {7, u"Ajout d’équipements industriels"},
               {8, u"Nouvelle usine"},
               {9, u""}});
  CheckTextes([](int o) { return EtatMesureTXT(DeOrd<TKVARNEtatMesure>(o)); },
              {{0, u"Non défini"}, {1, u"Valide"}, {2, u"Non valide"}, {3, u"En attente"}, {4, u""}, {7, u""}});
  CheckTextes([](int o) { return ProgrammeAppuiVoletTXT(DeOrd<TKVARNProgrammeAppui>(o)); },
              {{0, u""}, {1, u"programme Tremvalis"}, {2, u"volet Agricole"}, {3, u""}});
}

// The two code sets agree from 11 to 14 but differ below: code 2 is "Autres" as a tariff and "M, L
// ou LG" as a detailed tariff, where "Autres" is 3. A detailed code must therefore be converted
// before it is used as a tariff.
TEST(EnumTextsTest, TariffTextsByCode) {
  CheckTextes([](int c) { return TarifTXT(TKVARNTarif(c)); },
              {{0, u"Non défini"},
               {1, u"G ou Flex G"},
               {2, u"Autres"},
               {3, u""},
               {11, u"G ou Flex G"},
               {12, u"G9, M, L, LG et Autres"},
               {13, u"DP & DM"},
               {14, u"D, DM, DP, DT, Flex D"},
               {15, u""}});
  CheckTextes([](int c) { return TarifDetailleTXT(TKVARNTarifDetaille(c)); },
              {{0, u"Non défini"},
               {1, u"G ou Flex G"},
               {2, u"M, L ou LG"},
               {3, u"Autres"},
               {11, u"G ou Flex G"},
               {12, u"G9, M, L, LG et Autres"},
               {13, u"DP & DM"},
               {14, u"D, DM, DP, DT, Flex D"},
               {4, u""}});
}

TEST(EnumTextsTest, Mappings) {
  using D = TKVARNNatureDetaillee;
  // Nine detailed natures reduce to three. Extensions, major renovations, added industrial
  // equipment and new plants count as new buildings; the two modernisations count as existing
  // ones.
  const std::pair<D, TKVARNNature> natures[] = {
      {D::NonDefini, TKVARNNature::NonDefini},
      {D::NouveauBatiment, TKVARNNature::NouveauBatiment},
      {D::BatimentExistant, TKVARNNature::BatimentExistant},
      {D::Agrandissement, TKVARNNature::NouveauBatiment},
      {D::RenovationMajeureBatiment, TKVARNNature::NouveauBatiment},
      {D::ModernisationEquipements, TKVARNNature::BatimentExistant},
      {D::ModernisationBatiment, TKVARNNature::BatimentExistant},
      {D::AjoutEquipementsIndustriels, TKVARNNature::NouveauBatiment},
      {D::NouvelleUsine, TKVARNNature::NouveauBatiment},
  };
  for (auto [detaillee, nature] : natures) EXPECT_EQ(NatureDeNatureDetaillee(detaillee), nature) << Ord(detaillee);
  // Ordinal 9 is one past the last detailed nature. The text function answers it with an empty
  // string, but here a wrong value would pick the wrong curves, so it raises.
  EXPECT_EQ(MessageOf<EKVARNAssertionFailed>([] { NatureDeNatureDetaillee(DeOrd<D>(9)); }),
            QStringLiteral("Nature non définie"));

  // Tariff 14 shares the curves of 13; the other codes listed are looked up as themselves.
  const std::pair<int, int> courbes[] = {{0, 0}, {1, 1}, {2, 2}, {11, 11}, {12, 12}, {13, 13}, {14, 13}};
  for (auto [code, courbe] : courbes) EXPECT_EQ(TarifIDCourbe(TKVARNTarif(code)), courbe) << code;
  // Detailed codes 2 and 3 both become 2, so "M, L ou LG" and "Autres" can no longer be told apart
  // after the conversion. The other codes listed keep their number.
  const std::pair<int, int> tarifs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {11, 11}, {14, 14}};
  for (auto [detaille, tarif] : tarifs) EXPECT_EQ(TarifDeTarifDetaille(TKVARNTarifDetaille(detaille)), tarif) << detaille;

  // The private institutional market, detailed value 5, has no market of its own, as the markets
  // end at 4, and joins the institutional one.
  EXPECT_EQ(MarcheDeMarcheDetaille(TKVARNMarcheDetaille::InstitutionnelPrive), TKVARNMarche::Institutionnel);
  EXPECT_EQ(MarcheDeMarcheDetaille(TKVARNMarcheDetaille::Agricole), TKVARNMarche::Agricole);
  EXPECT_EQ(MarcheDeMarcheDetaille(TKVARNMarcheDetaille::NonDefini), TKVARNMarche::NonDefini);
}
