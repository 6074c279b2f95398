// A window with a label and a numeric edit in each option, as the measure
// wizard's pages show them, under the program's skin. With
// KVARN_UI_SNAPSHOT_DIR set, its picture is saved there as controls.png.
#include "ARNSkins.h"
#include "ControlsTestSupport.h"
#include "KVCtrlEdit.h"
#include "KVCtrlLabels.h"

#include <QApplication>
#include <QDir>
#include <QFormLayout>
#include <QTest>

using namespace Kvarn;
using namespace Kvarn::Testing;
using enum TKVControlOption;

namespace {

// Takes the locale and the control units from ControlsTest and adds only a suite name.
class ControlsWindowTest : public ControlsTest {};

}  // namespace

TEST_F(ControlsWindowTest, EachOptionSkinned) {
  QWidget form;
  form.setWindowTitle(QStringLiteral("Contrôles"));
  auto* layout = new QFormLayout(&form);
  struct Row {
    const char* caption;
    std::function<void(TKVdxEditNumber&)> setup;
  };
  // The checks further down address these rows by position, so a row added or moved here shifts
  // the indexes of edits.
  const Row rows[] = {
      {"Normal", [](TKVdxEditNumber& e) { e.SetIPValue(1234.5); }},
      {"Requis et vide",
       [](TKVdxEditNumber& e) {
         e.SetRequired(true);
         e.setText(QString());
       }},
      {"Figé", [](TKVdxEditNumber& e) {
         e.SetIPValue(12.25);
         e.SetControlOptionFreezed(true);
       }},
      {"Non utilisé", [](TKVdxEditNumber& e) { e.SetControlOptionNotUsed(true); }},
      {"Prescrit", [](TKVdxEditNumber& e) {
         e.SetIPValue(3.5);
         e.SetControlOptionPrescribed(true);
       }},
      {"Défaut modifié",
       [](TKVdxEditNumber& e) {
         e.SetShowModified(true);
         e.SetDefModifiedValue(100);
         e.setFocus();
         // Selecting first makes the typed 250 replace the default 100. It has to come through key
         // events, since setting the default alone leaves DefModified() false, as the last row
         // shows.
         e.selectAll();
         QTest::keyClicks(&e, QStringLiteral("250"));
       }},
      {"Défaut non modifié",
       [](TKVdxEditNumber& e) {
         e.SetShowModified(true);
         e.SetDefModifiedValue(100);
       }},
  };
  std::vector<TKVdxEditNumber*> edits;
  for (const Row& r : rows) {
    auto* label = new TKVdxLabel(&form);
    label->setText(QString::fromUtf8(r.caption) + QStringLiteral(" :"));
    auto* edit = new TKVdxEditNumber(&form);
    edit->setAlignment(Qt::AlignRight);
    edit->SetDecimals(2);
    edit->SetPositiveOnly(true);
    edit->SetMaxValue(999999);
    edit->SetAssociate(label);
    layout->addRow(label, edit);
    // Loaded() comes after the association and the number properties, and before the row's own
    // setup.
    label->Loaded();
    edit->Loaded();
    r.setup(*edit);
    edits.push_back(edit);
  }
  ASSERT_TRUE(TKVSkinController::ApplyTo(&form, QStringLiteral("VA2018Deda")));
  // The height is asked for after the skin is applied, so that the hint takes the skinned controls
  // into account.
  form.resize(360, form.sizeHint().height());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  // The flag was set on the edit only; it reaches the label through the association.
  EXPECT_TRUE(edits[1]->Associate()->Required());
  EXPECT_TRUE(edits[2]->isReadOnly());
  EXPECT_FALSE(edits[3]->isEnabled());
  // An edit that is not used shows dashes in place of its number.
  EXPECT_EQ(edits[3]->text(), u"--");
  EXPECT_TRUE(edits[4]->isReadOnly());
  EXPECT_TRUE(edits[5]->DefModified());
  EXPECT_FALSE(edits[6]->DefModified());

  const QString dir = qEnvironmentVariable("KVARN_UI_SNAPSHOT_DIR");
  if (!dir.isEmpty()) form.grab().save(QDir(dir).filePath(QStringLiteral("controls.png")));
}
