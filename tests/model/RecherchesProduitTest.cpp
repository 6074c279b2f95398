// What a new measure takes from a product lookup, over the shipped
// reference data: the light output into X by its input type, the heat
// pump's capacities and answer.
#include "ARNApp.h"
#include "ARNModeleWiz.h"
#include "Batiment.h"
#include "MesureCatalogue.h"
#include "MesureImplantee.h"
#include "ModeleWizDoubles.h"
#include "VeskScriptedDialogs.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Kvarn;

namespace {

class RecherchesProduit : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    // Set before the application exists, so that a box opened during its creation or Initialize is
    // given to the scripted display.
    Kvarn::Framework::SetDialogDisplayFactory(
        [] { return std::make_unique<Kvarn::Framework::TVeskScriptedDialogDisplay>(QString()); });
    // A failed assertion returns from this function at once, so AppARN() is not dereferenced when
    // no application was created.
    ASSERT_TRUE(Kvarn::Framework::CreateApplication<TKVAppARN>()) << Kvarn::Framework::CreateApplicationError().toStdString();
    AppARN()->Initialize();
  }
  static void TearDownTestSuite() {
    // The reverse of the set-up order: the factory stays in place until the application has been
    // freed.
    Kvarn::Framework::FreeApplication();
    Kvarn::Framework::SetDialogDisplayFactory({});
  }
};

Testing::FakeDLCModeleWiz Eclairage(double flux, bool down, bool acceptee = true) {
  Testing::FakeDLCModeleWiz d;
  d.productID = QStringLiteral("PAB12");
  d.flux = flux;
  // The suggested measure is 25 whenever the service answers, even in the cases that apply the
  // lookup to measure 30. X is therefore expected to be filled there although the two numbers
  // differ.
  d.mesureID = down ? 0 : 25;
  d.fabricant = QStringLiteral("Lumenord");
  d.dlcDown = down;
  d.acceptee = acceptee;
  return d;
}

TEST_F(RecherchesProduit, TheNewMeasureTakesWhatTheLookupFound) {
  TKVARNBatiment site(nullptr);
  // The X25 case depends on this nature: the class expected for 30 000 lm, choice 105, is the one
  // for an existing building.
  site.SetNatureDetaillee(TKVARNNatureDetaillee::BatimentExistant);
  Testing::FakeESModeleWiz pac;
  pac.uniqueID = QStringLiteral("1234567");
  pac.heating = 35000;
  pac.cooling = 34000;
  pac.marque = QStringLiteral("Frimatic");
  pac.modele = QStringLiteral("OU-36");
  pac.reponseFrom = QStringLiteral("Mini-Split");
  pac.json = QStringLiteral("[{}]");
  pac.coldClimate = true;
  struct Case {
    const char* name;
    int id;
    Testing::FakeDLCModeleWiz dlc;
    bool withDlc;
    std::function<void(const TKVARNMesureImplantee&)> expect;
  };
  const Case cases[] = {
      {"X6 takes the flux", 30, Eclairage(12500, false), true,
       [](const TKVARNMesureImplantee& m) {
         EXPECT_DOUBLE_EQ(m.ValeurX(), 12500);
         EXPECT_EQ(m.WizUsed(), TKVARNWizard::DLC_SolidState);
         EXPECT_EQ(m.WizDLCRepFabricant(), QStringLiteral("Lumenord"));
         EXPECT_TRUE(m.DLCEstValide());
       }},
      // 30 000 lm: from 20 000 to 49 999 for an existing building.
      {"X25 takes the class of the flux", 25, Eclairage(30000, false), true,
       [](const TKVARNMesureImplantee& m) { EXPECT_EQ(m.ValeurXID(), 105); }},
      {"a measure refused fills no X", 30, Eclairage(12500, false, false), true,
       [](const TKVARNMesureImplantee& m) {
         // The flux is the same 12500 as in the first case and only the acceptance differs, so the
         // zero comes from the refusal.
         EXPECT_DOUBLE_EQ(m.ValeurX(), 0);
         EXPECT_FALSE(m.WizDLCMesureSuggereeAcceptee());
       }},
      {"the service down keeps only the code", 25, Eclairage(30000, true), true,
       [](const TKVARNMesureImplantee& m) {
         EXPECT_TRUE(m.WizDLCIsDown());
         EXPECT_EQ(m.DLCModele(), QStringLiteral("PAB12"));
         EXPECT_FALSE(m.DLCEstVerifie());
         // The double does carry "Lumenord" here, so an empty maker shows that the copy drops the
         // answer when the service is down, rather than that there was nothing to copy.
         EXPECT_EQ(m.WizDLCRepFabricant(), QString());
       }},
      {"a heat pump", 314, {}, false,
       [](const TKVARNMesureImplantee& m) {
         // Heating is 35000 and cooling 34000, so taking the wrong capacity for X would show.
         EXPECT_DOUBLE_EQ(m.ValeurX(), 35000);
         EXPECT_EQ(m.WizUsed(), TKVARNWizard::EnerygyStar);
         EXPECT_EQ(m.EnergyStarUniqueID(), QStringLiteral("1234567"));
         EXPECT_EQ(m.WizESUniqueID(), QStringLiteral("1234567"));
         EXPECT_EQ(m.WizESReponseFrom(), QStringLiteral("Mini-Split"));
         EXPECT_EQ(m.WizESReponseJSON(), QStringLiteral("[{}]"));
         EXPECT_EQ(m.WizESRepMarque(), QStringLiteral("Frimatic"));
         EXPECT_EQ(m.WizESRepModele(), QStringLiteral("OU-36"));
         EXPECT_TRUE(m.WizESRepColdClimat());
         EXPECT_DOUBLE_EQ(m.WizESRepCoolingCapacity(), 34000);
         EXPECT_DOUBLE_EQ(m.WizESRepHeatingCapacity(), 35000);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TKVARNMesureInfo* info = AppARN()->ListeFamilleMesure().FindMesureByID(c.id);
    ASSERT_NE(info, nullptr);
    TKVARNMesureImplantee m(-1);
    m.SetMesureInfo(info);
    // Exactly one lookup is passed and the other pointer is null. The catalogue entry must be set
    // on the measure first, since the input type of X decides between the raw flux and a class. A
    // fresh measure for each case keeps one result from leaking into the next.
    CopierRecherches(m, c.withDlc ? &c.dlc : nullptr, c.withDlc ? nullptr : &pac, &site, AppARN()->ListeListeChoix());
    c.expect(m);
  }
}

}  // namespace
