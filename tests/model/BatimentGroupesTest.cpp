// The buildings of a project grouped by their four characteristics.
#include "BatimentGroupes.h"

#include "Batiment.h"
#include "Projet.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {

using MD = TKVARNMarcheDetaille;
using ND = TKVARNNatureDetaillee;
using S = TKVARNSourceEnergie;

// Checks how buildings are grouped by market, source, nature and tariff: first the key and
// description that a group derives from these four values, then the groups that GrouperBatiments
// forms over a small project.
TEST(BatimentGroupInfo, KeyAndDescriptionNameTheDefinedCharacteristics) {
  // Taken from the same text functions as the labels in the key, so the test fixes the layout and
  // not the wording.
  const QString m = MarcheDetailleTXT(MD::Commercial), s = SourceEnergieTXT(S::Electrique),
                n = NatureDetailleeTXT(ND::BatimentExistant), t = TarifDetailleTXT(11);
  struct Case {
    MD marche;
    S source;
    ND nature;
    TKVARNTarifDetaille tarif;
    QString key;
  };
  // Each defined value adds a bar and its text, in the order market, source, nature, tariff. An
  // undefined one, 0 for the tariff, adds nothing, not even the bar, so source and tariff alone
  // give two segments.
  const Case cases[] = {
      {MD::NonDefini, S::NonDefini, ND::NonDefini, 0, QString()},
      {MD::Commercial, S::NonDefini, ND::NonDefini, 0, u'|' + m},
      {MD::NonDefini, S::Electrique, ND::NonDefini, 11, u'|' + s + u'|' + t},
      {MD::Commercial, S::Electrique, ND::BatimentExistant, 11, u'|' + m + u'|' + s + u'|' + n + u'|' + t},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key.toStdString());
    EXPECT_EQ(TBatimentGroupInfo::GetKey(c.marche, c.source, c.nature, c.tarif), c.key);
    const TBatimentGroupInfo group(c.marche, c.source, c.nature, c.tarif);
    EXPECT_EQ(group.Fkey, c.key);
    EXPECT_EQ(group.GetDesc(), QString(c.key).replace(u'|', QStringLiteral(", ")));
  }
}

// Buildings 1 and 3 alike, 2 on its own, 4 and 5 with nothing defined: three
// groups in the order of their first building, each in project order.
TEST(BatimentGroupes, GroupsFollowTheFirstBuildingOfEachAndTheProjectOrder) {
  TKVARNRoleResponsableDict roles;
  TKVARNOptionParticipationDict options;
  ScriptedDialogs dialogs;
  TKVARNProject projet({roles, options, dialogs.service, {}, false, {}});
  // Returns the building stored in the project, whose address the checks below compare.
  const auto add = [&projet](MD marche, S source) -> TKVARNBatiment& {
    TKVARNBatiment& site = projet.Sites().Add(std::make_unique<TKVARNBatiment>(&projet));
    site.SetMarcheDetaille(marche);
    site.SetSource(source);
    return site;
  };
  TKVARNBatiment& b1 = add(MD::Commercial, S::Electrique);
  TKVARNBatiment& b2 = add(MD::Commercial, S::Combustible);
  TKVARNBatiment& b3 = add(MD::Commercial, S::Electrique);
  TKVARNBatiment& b4 = add(MD::NonDefini, S::NonDefini);
  TKVARNBatiment& b5 = add(MD::NonDefini, S::NonDefini);

  const auto groups = GrouperBatiments(projet);
  ASSERT_EQ(groups.size(), 3u);
  // b3 joins the group opened by b1 although b2 stands between them.
  EXPECT_EQ(groups[0]->FLstSite, (std::vector<TKVARNBatiment*>{&b1, &b3}));
  EXPECT_EQ(groups[1]->FLstSite, (std::vector<TKVARNBatiment*>{&b2}));
  EXPECT_EQ(groups[2]->FLstSite, (std::vector<TKVARNBatiment*>{&b4, &b5}));
  // Buildings with nothing defined are not dropped: they share the group whose key is empty.
  EXPECT_EQ(groups[2]->Fkey, QString());
  EXPECT_EQ(groups[0]->Fkey, TBatimentGroupInfo::GetKey(MD::Commercial, S::Electrique, ND::NonDefini, 0));
}

}  // namespace
