/*
 * Checks the catalogues of input types, which tie an integer code to a short text such as "X7" and
 * to a French label. CheckCatalogue takes one expected table per catalogue and runs each row from
 * number to code, to both texts, and from the short text back to the number. The remaining tests
 * cover what the tables cannot show: refused texts, codes that no table holds, and the one X code
 * entered without a curve. The catalogues are used through static calls, so the tests need no
 * set-up and no order.
 */
#include "ARNTypes.h"
#include "ModelTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

// One expected catalogue row. The label cannot identify a code, since several rows may share one:
// X9, X10 and X11 are all "Puissance".
struct TypeRow {
  int code;
  const char16_t* txt;
  const char16_t* libelle;
};


// Every row of a catalogue: the ordinal round-trips, the short text and the
// label are those of the table, and the short text converts back (but code 0
// "Aucun", which is never recognised from its text).
template <typename Catalogue>
void CheckCatalogue(const std::vector<TypeRow>& rows) {
  for (const TypeRow& row : rows) {
    SCOPED_TRACE(row.code);
    // The result is held as auto because its type differs: the X catalogue gives a value that
    // compares with a plain integer, the others an enumerator of their own TKVType.
    const auto code = Catalogue::GetTypeSaisi(row.code);
    EXPECT_EQ(Catalogue::GetCode(code), row.code);
    EXPECT_EQ(Catalogue::GetTXT(code), Q(row.txt));
    EXPECT_EQ(Catalogue::GetLibelle(code), Q(row.libelle));
    if (row.code != 0) {
      // The text goes back to the code and then to the number, so "X12" must end at 12. A text
      // that is not recognised raises an exception and fails the test as well.
      EXPECT_EQ(Catalogue::GetCode(Catalogue::GetTypeSaisi(Q(row.txt))), row.code);
    }
  }
}

}  // namespace

TEST(InputTypesTest, XCatalogueGivesEveryCodeItsTextAndLabel) {
  // The codes run from 0 to 36 and then jump to 100, so the table cannot be replaced by a loop
  // over a range. The labels are compared character for character, including the typographic
  // apostrophe in "Débit d’alimentation".
  CheckCatalogue<TKVARNTypeSaisiX>({
      {0, u"Aucun", u""},
      {1, u"X1", u"Capacité de refroidissement"},
      {2, u"X2", u"Capacité de chauffage"},
      {3, u"X3", u"COP du système"},
      {4, u"X4", u"Débit d’alimentation"},
      {5, u"X5", u"Débit d’évacuation"},
      {6, u"X6", u"Flux lumineux"},
      {7, u"X7", u"Quantité"},
      {8, u"X8", u"Longueur de la hotte"},
      {9, u"X9", u"Puissance"},
      {10, u"X10", u"Puissance"},
      {11, u"X11", u"Puissance"},
      {12, u"X12", u"Superficie de l’élément visé"},
      {13, u"X13", u"Superficie du plan d’eau"},
      {14, u"X14", u"Température minimale de condensation"},
      {15, u"X15", u"Puissance de l’équipement de récupération"},
      {16, u"X16", u"Puissance du ventilateur de la tour de refroidissement"},
      {17, u"X17", u"Superficie du bâtiment"},
      {18, u"X18", u"Capacité de réfrigération"},
      {19, u"X19", u"Efficacité"},
      {20, u"X20", u"Capacité de stockage"},
      {21, u"X21", u"Volume d’eau"},
      {22, u"X22", u"Capacité de réfrigération"},
      {23, u"X23", u"Nombre de glace"},
      {24, u"X24", u"Nombre de piste"},
      {25, u"X25", u"Flux lumineux"},
      {26, u"X26", u"Flux de photon photosynthétique"},
      {27, u"X27", u"Volume intérieur"},
      {28, u"X28", u"Capacité volumétrique"},
      {29, u"X29", u"Diamètre des palmes"},
      {30, u"X30", u"Capacité de chauffage"},
      {31, u"X31", u"Capacité de chauffage"},
      {32, u"X32", u"Puissance réelle facturée"},
      {33, u"X33", u"Contrat facturée en puissance"},
      {34, u"X34", u"Nombre de luminaires totaux contrôlés"},
      {35, u"X35", u"Heures d’opération (par semaine)"},
      {36, u"X36", u"Capacité de récupération"},
      {100, u"X100", u""},
  });
}

TEST(InputTypesTest, OtherCataloguesGiveEveryCodeItsTextAndLabel) {
  CheckCatalogue<TKVARNTypeSaisiY>({{0, u"Aucun", u""},
                                    {1, u"Y1", u"Quantité"},
                                    {2, u"Y2", u"Quantité de glace"},
                                    {3, u"Y3", u"Précisez le tarif ou l’option tarifaire"}});
  // Code 0 has the label "Aucun" here, while in the other catalogues its label is empty. The
  // leading "? " of Z11 and Z12 belongs to the expected label.
  CheckCatalogue<TKVARNTypeSaisiZ>({{0, u"Aucun", u"Aucun"},
                                    {1, u"Z1", u"Option de mesurage en continu"},
                                    {2, u"Z2", u"Type de régulation ajoutée"},
                                    {3, u"Z3", u"Vocation"},
                                    {4, u"Z4", u"Type de chauffe-eau"},
                                    {5, u"Z5", u"Présence d’un EFV"},
                                    {6, u"Z6", u"Capacité de réfrigération"},
                                    {7, u"Z7", u"Rapport"},
                                    {8, u"Z8", u"Différence de température"},
                                    {9, u"Z9", u"Condenseurs situés dans un microclimat"},
                                    {10, u"Z10", u"Fournisseur d’électricité"},
                                    {11, u"Z11", u"? Heure d’opération (par semaine)"},
                                    {12, u"Z12", u"? Type de compresseur"},
                                    {13, u"Z13", u"Option de chauffage"}});
  CheckCatalogue<TKVARNTypeSaisiS>({{0, u"Aucun", u""},
                                    {1, u"S1", u"Source d’énergie"},
                                    {2, u"S2", u"Utilisation de l’énergie récupérée"},
                                    {3, u"S3", u"Type de chauffe-eau"}});
  CheckCatalogue<TKVARNTypeSaisiK>({{0, u"Aucun", u""},
                                    {1, u"K1", u"Options"},
                                    {2, u"K2", u"Type d’accumulateur"},
                                    {3, u"K3", u"Type d’équipement pour l’injection de chaleur"},
                                    {4, u"K4", u"Type de puits"},
                                    {5, u"K5", u"Condenseurs situés dans un microclimat"},
                                    {6, u"K6", u"Heures d’opération (par semaine)"},
                                    {7, u"K7", u"Type de capteur solaire"},
                                    {8, u"K8", u"Type de récupération"}});
  CheckCatalogue<TKVARNTypeSaisiP>({{0, u"Aucun", u""},
                                    {1, u"P1", u"Option de chauffage"},
                                    {2, u"P2", u"Type de compresseur"},
                                    {3, u"P3", u"Heures d’opération (par semaine)"}});
  CheckCatalogue<TKVARNTypeSaisiN>({{0, u"Aucun", u""}, {1, u"N1", u"Type de compresseur"}});
}

TEST(InputTypesTest, NamedCodesKeepTheirOrdinals) {
  // The three enumerators are the last codes of their tables. If the enumerators are numbered by
  // position, one inserted or removed before them would shift these values.
  EXPECT_EQ(TKVARNTypeSaisiZ::GetCode(TKVARNTypeSaisiZ::TKVType::tsZ_z13), 13);
  EXPECT_EQ(TKVARNTypeSaisiK::GetCode(TKVARNTypeSaisiK::TKVType::tsk_K8), 8);
  EXPECT_EQ(TKVARNTypeSaisiN::GetCode(TKVARNTypeSaisiN::TKVType::tsn_N1), 1);
}

TEST(InputTypesTest, TextConversionIgnoresCaseAndRefusesAucunAndUnknownTexts) {
  // Lower case is accepted for the letter, and a two-digit number such as "z11" must not stop at
  // Z1.
  EXPECT_EQ(TKVARNTypeSaisiX::GetTypeSaisi(QStringLiteral("x7")), 7);
  EXPECT_EQ(TKVARNTypeSaisiZ::GetTypeSaisi(QStringLiteral("z11")), TKVARNTypeSaisiZ::TKVType::tsZ_z11);

  // The conversion is wrapped in a function so that it runs inside MessageOf, which turns the
  // exception into its text for the comparison.
  struct Refus {
    std::function<void()> convert;
    const char16_t* message;
  };
  // Each catalogue names its own letter in the message and repeats the text as it was typed:
  // "aucun" stays in lower case. A text of another catalogue is refused ("X1" for Y), and so is
  // one with a space inside ("Z 1").
  const std::vector<Refus> refus = {
      {[] { TKVARNTypeSaisiX::GetTypeSaisi(QStringLiteral("Aucun")); }, u"Valeur Type X non reconnu : Aucun"},
      {[] { TKVARNTypeSaisiX::GetTypeSaisi(QStringLiteral("X37")); }, u"Valeur Type X non reconnu : X37"},
      {[] { TKVARNTypeSaisiY::GetTypeSaisi(QStringLiteral("X1")); }, u"Valeur Type Y non reconnu : X1"},
      {[] { TKVARNTypeSaisiZ::GetTypeSaisi(QStringLiteral("Z 1")); }, u"Valeur Type Z non reconnu : Z 1"},
      {[] { TKVARNTypeSaisiS::GetTypeSaisi(QStringLiteral("aucun")); }, u"Valeur Type S non reconnu : aucun"},
      {[] { TKVARNTypeSaisiK::GetTypeSaisi(QStringLiteral("")); }, u"Valeur Type K non reconnu : "},
      {[] { TKVARNTypeSaisiP::GetTypeSaisi(QStringLiteral("P4")); }, u"Valeur Type P non reconnu : P4"},
      {[] { TKVARNTypeSaisiN::GetTypeSaisi(QStringLiteral("N2")); }, u"Valeur Type N non reconnu : N2"},
  };
  for (const Refus& r : refus) EXPECT_EQ(MessageOf(r.convert), QString::fromUtf16(r.message));
}

TEST(InputTypesTest, CodesOutsideTheCatalogues) {
  // 37 is the first number after X36. The X catalogue raises an error for the short text of an
  // unknown code, whereas its label for such a code is just empty.
  EXPECT_EQ(MessageOf([] { TKVARNTypeSaisiX::GetTXT(37); }),
            QStringLiteral("CAS NON PREVU : TKVARNTypeSaisiX.GetTXT"));
  EXPECT_EQ(TKVARNTypeSaisiX::GetLibelle(99), QString());
  // The integer conversion takes any value; the other catalogues then have
  // no text and no label.
  const auto y9 = TKVARNTypeSaisiY::GetTypeSaisi(9);
  EXPECT_EQ(TKVARNTypeSaisiY::GetCode(y9), 9);
  EXPECT_EQ(TKVARNTypeSaisiY::GetTXT(y9), QString());
  EXPECT_EQ(TKVARNTypeSaisiY::GetLibelle(y9), QString());
  // 14 is one past the last Z code, so this also pins the upper end of that table.
  EXPECT_EQ(TKVARNTypeSaisiZ::GetTXT(TKVARNTypeSaisiZ::GetTypeSaisi(14)), QString());
}

TEST(InputTypesTest, OnlyX100IsEnteredWithoutACurve) {
  EXPECT_FALSE(TKVARNTypeSaisiX::UtiliseCourbe(100));
  // 99 and 101 are not codes of the catalogue, yet they get true like 0 and 36: the answer is
  // false for 100 and does not tell whether a code exists.
  for (int code : {0, 1, 36, 99, 101}) EXPECT_TRUE(TKVARNTypeSaisiX::UtiliseCourbe(std::uint8_t(code))) << code;
}
