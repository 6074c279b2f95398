/*
 * Describes the input types of the catalogue measures: seven fixed tables, one per letter, tie a
 * numeric code to a short text and a French label. A lookup first picks the table by its letter,
 * then scans it for the code or for the text. The class template in the header passes its own
 * letter to these functions and casts between its enumeration and the plain code, so the tables
 * and the enumerators have to agree. The tables are constant and nothing here keeps state between
 * calls.
 */
#include "ARNTypes.h"

#include "ARNErrors.h"
#include "AsciiCase.h"

#include <span>

namespace Kvarn::inline Model {
namespace {

// Both texts point to literals that live as long as the program and neither is null, so a row can
// be returned by address and converted without a check.
struct TEntree {
  int Code;
  const char16_t* Txt;
  const char16_t* Libelle;
};

// The last row breaks the sequence: code 100 sits at index 37. Rows are therefore found by
// comparing `Code`, not by indexing. Labels repeat (codes 9, 10 and 11 are all "Puissance"), so a
// label cannot be turned back into a code.
const TEntree kX[] = {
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
};

// From this table on, each code equals the ordinal of an enumerator in the header, because the
// template converts with a plain cast. A new row needs its enumerator at the same rank: `tsy_Y3`
// is 3 and must stay the row "Y3".
const TEntree kY[] = {
    {0, u"Aucun", u""},
    {1, u"Y1", u"Quantité"},
    {2, u"Y2", u"Quantité de glace"},
    {3, u"Y3", u"Précisez le tarif ou l’option tarifaire"},
};

// Z is the only catalogue whose code 0 has a label.
const TEntree kZ[] = {
    {0, u"Aucun", u"Aucun"},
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
    {13, u"Z13", u"Option de chauffage"},
};

// Labels are shared across letters too: S3 and Z4 both read "Type de chauffe-eau". A stored code
// has a meaning only together with its letter.
const TEntree kS[] = {
    {0, u"Aucun", u""},
    {1, u"S1", u"Source d’énergie"},
    {2, u"S2", u"Utilisation de l’énergie récupérée"},
    {3, u"S3", u"Type de chauffe-eau"},
};

const TEntree kK[] = {
    {0, u"Aucun", u""},
    {1, u"K1", u"Options"},
    {2, u"K2", u"Type d’accumulateur"},
    {3, u"K3", u"Type d’équipement pour l’injection de chaleur"},
    {4, u"K4", u"Type de puits"},
    {5, u"K5", u"Condenseurs situés dans un microclimat"},
    {6, u"K6", u"Heures d’opération (par semaine)"},
    {7, u"K7", u"Type de capteur solaire"},
    {8, u"K8", u"Type de récupération"},
};

const TEntree kP[] = {
    {0, u"Aucun", u""},
    {1, u"P1", u"Option de chauffage"},
    {2, u"P2", u"Type de compresseur"},
    {3, u"P3", u"Heures d’opération (par semaine)"},
};

const TEntree kN[] = {
    {0, u"Aucun", u""},
    {1, u"N1", u"Type de compresseur"},
};

// A letter without a table gives an empty span, so the callers' loops find nothing and take their
// ordinary not-found path. The spans view static arrays and stay valid after the return.
std::span<const TEntree> Table(char16_t lettre) {
  switch (lettre) {
    case u'X': return kX;
    case u'Y': return kY;
    case u'Z': return kZ;
    case u'S': return kS;
    case u'K': return kK;
    case u'P': return kP;
    case u'N': return kN;
    default: return {};
  }
}

// Returns the address of the row inside its table, or null. For letter X, code 100 gives the last
// row while code 37 gives null.
const TEntree* Trouver(char16_t lettre, int code) {
  for (const TEntree& entree : Table(lettre))
    if (entree.Code == code) return &entree;
  return nullptr;
}

}  // namespace

namespace detail {

// With letter Y, "y2" gives 2, while "Z2" matches no row of that table and raises. An empty text
// raises as well, since no row has an empty short text. A caller that may hold "Aucun" has to
// treat it before calling.
int TypeSaisiCodeDeTexte(char16_t lettre, const QString& texte) {
  // Code 0 ("Aucun") is never recognised from its text.
  for (const TEntree& entree : Table(lettre))
    if (entree.Code != 0 && Kvarn::Framework::SameTextAscii(texte, QStringView(entree.Txt))) return entree.Code;
  throw Kvarn::Framework::EVeskException(QStringLiteral("Valeur Type ") + QChar(lettre) +
                               QStringLiteral(" non reconnu : ") + texte);
}

bool TypeSaisiConnu(char16_t lettre, int code) { return Trouver(lettre, code) != nullptr; }

// Code 0 does give "Aucun" here, although the reverse conversion refuses that text, so a round
// trip through the text works only for the other codes.
QString TypeSaisiTXT(char16_t lettre, int code) {
  const TEntree* entree = Trouver(lettre, code);
  return entree ? QString::fromUtf16(entree->Txt) : QString();
}

// An empty result does not prove that the code is unknown: X codes 0 and 100 are in the table with
// an empty label. `TypeSaisiConnu` tells the two cases apart.
QString TypeSaisiLibelle(char16_t lettre, int code) {
  const TEntree* entree = Trouver(lettre, code);
  return entree ? QString::fromUtf16(entree->Libelle) : QString();
}

}  // namespace detail

// Hides the template's static method of the same name, which would return an empty text for an
// unknown code. The test comes first because `TypeSaisiTXT` does not report a missing row: 37
// raises here, 36 gives "X36".
QString TKVARNTypeSaisiX::GetTXT(TKVType code) {
  if (!detail::TypeSaisiConnu(u'X', code))
    throw Kvarn::Framework::EVeskException(QStringLiteral("CAS NON PREVU : TKVARNTypeSaisiX.GetTXT"));
  return detail::TypeSaisiTXT(u'X', code);
}

}  // namespace Kvarn::Model
