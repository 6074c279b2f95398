// The controls' link to an XML node and the writer of a value into a node,
// over a node held in memory.
#include "ControlsTestSupport.h"
#include "FakeXmlNode.h"
#include "KVCtrlEdit.h"
#include "KVXmlNodeLink.h"
#include "VeskXmlDoc.h"
#include "VeskException.h"

#include <QTest>

using namespace Kvarn;
using namespace Kvarn::Testing;

namespace {


class XmlLinkTest : public ControlsTest {};

}  // namespace

TEST_F(XmlLinkTest, WriterRefusals) {
  FakeXmlNode shell(FakeXmlNode::Shell);
  FakeXmlNode text(FakeXmlNode::TextElement);
  FakeXmlNode other(FakeXmlNode::OtherNode);
  FakeXmlNode companion(FakeXmlNode::Shell);
  struct Case {
    std::function<void()> call;
    const char16_t* message;
  };
  // The calls are only stored here and run in table order below. Kind 7, outside the known
  // building kinds, is set by the last one, so the four before it never see it. The third is
  // refused because a text element has a single content, which cannot hold a number and a text at
  // once.
  const Case cases[] = {
      {[&] { SaveValueToXMLNode(2, 2, shell, false, 1, {}, svNumber, nullptr); },
       u"Erreur : Type de sauvegarde inconnu"},
      {[&] { SaveValueToXMLNode(0, 2, other, false, 1, {}, svNumber, nullptr); },
       u"Erreur : Node n'est pas un Texte Element !!!"},
      {[&] { SaveValueToXMLNode(0, 2, text, false, 1, QStringLiteral("x"), svNumber | svText, nullptr); },
       u"Erreur : impossible de sauvegarde les 2 valeurs dans le meme XML node qui n'est pas un ElementCoquille"},
      {[&] { SaveValueToXMLNode(0, 1, text, false, 1, {}, svNumber, &companion); },
       u"Erreur : impossible d'avoir des liens qui ne sont pas \"Total\" pour un node qui n'est pas un ElementCoquille"},
      {[&] {
         Params().FBuildingKind = TKVBuildingKind(7);
         SaveValueToXMLNode(0, 0, shell, false, 1, {}, svNumber, &companion);
       },
       u"Type de batiment inconnu ?!?"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.call), QString::fromUtf16(c.message));
}

TEST_F(XmlLinkTest, WriterTargets) {
  TKVGAVControlParameters& p = Params();
  p.FProjectKind = TKVProjectKind::pkExistingBuilding;
  p.FBuildingKind = TKVBuildingKind::bkProposed;
  {
    FakeXmlNode shell;
    // A shell keeps its number and its text apart, so both flags may be given together, which a
    // text element refuses.
    EXPECT_TRUE(SaveValueToXMLNode(0, 2, shell, false, 2.5, QStringLiteral("t"), svNumber | svText, nullptr));
    EXPECT_EQ(shell.value, 2.5);
    EXPECT_EQ(shell.text, u"t");
    EXPECT_TRUE(shell.modified);  // the proposed building
    FakeXmlNode alternate;
    // Save type 1 goes to the alternate value and leaves the main one at 0. The building is still
    // the proposed one, so only the loading flag explains why the node is not marked modified.
    SaveValueToXMLNode(1, 2, alternate, true, 3, {}, svNumber, nullptr);
    EXPECT_EQ(alternate.alternateValue, 3);
    EXPECT_EQ(alternate.value, 0);
    EXPECT_FALSE(alternate.modified);  // loading
  }
  p.FBuildingKind = TKVBuildingKind::bkReference;
  {
    FakeXmlNode shell;
    SaveValueToXMLNode(0, 2, shell, false, 1, {}, svNumber, nullptr);
    EXPECT_FALSE(shell.modified);  // an existing building's reference
    // Only the project kind changes between the two saves on the same shell, so it alone accounts
    // for the mark: a reference building is marked in new construction but not in an existing
    // building.
    p.FProjectKind = TKVProjectKind::pkNewConstruction;
    SaveValueToXMLNode(0, 2, shell, false, 1, {}, svNumber, nullptr);
    EXPECT_TRUE(shell.modified);
  }
  {
    FakeXmlNode text(FakeXmlNode::TextElement);
    FakeXmlNode companion(FakeXmlNode::TextElement);
    // The number is put down with a point and no group separator. A text element with a companion
    // allows link kinds 2 and 0 only, as kind 1 is refused, so these two are tried.
    SaveValueToXMLNode(0, 2, text, false, 1234.5, {}, svNumber, &companion);
    EXPECT_EQ(text.nodeValue, u"1234.5");
    EXPECT_EQ(companion.writes, 0);  // link kind 2 never writes the companion
    // Link kind 0 copies the text to the companion as well. With svText alone, the 0 passed as
    // number is not written.
    SaveValueToXMLNode(0, 0, text, false, 0, QStringLiteral("abc"), svText, &companion);
    EXPECT_EQ(text.nodeValue, u"abc");
    EXPECT_EQ(companion.nodeValue, u"abc");
  }
  // The reference building writes a companion shell that is not linked, or
  // any with link kind 0; the proposed one never does.
  struct Case {
    TKVBuildingKind building;
    bool linked;
    int linkKind;
    bool written;
  };
  const Case cases[] = {
      {TKVBuildingKind::bkReference, false, 1, true}, {TKVBuildingKind::bkReference, true, 1, false},
      {TKVBuildingKind::bkReference, true, 0, true},  {TKVBuildingKind::bkProposed, false, 0, false},
  };
  for (const Case& c : cases) {
    p.FBuildingKind = c.building;
    // New nodes for each case, so a companion still at 0 was not written in this one. For the
    // reference building with a linked companion, kind 1 leaves 0 and kind 0 gives 8, while the
    // main shell gets 8 every time.
    FakeXmlNode shell;
    FakeXmlNode companion;
    companion.linked = c.linked;
    EXPECT_TRUE(SaveValueToXMLNode(0, c.linkKind, shell, false, 8, {}, svNumber, &companion));
    EXPECT_EQ(shell.value, 8);
    EXPECT_EQ(companion.value, c.written ? 8 : 0) << int(c.building) << c.linked << c.linkKind;
  }
}

TEST_F(XmlLinkTest, TextEditLoadsAndSavesAPlainNode) {
  QWidget form;
  auto* edit = new TKVdxEdit(&form);
  auto node = std::make_shared<FakeXmlNode>(FakeXmlNode::TextElement);
  node->nodeValue = QStringLiteral("Montréal");
  int changes = 0;
  // Connected before the node is set, so that the changes caused by the load itself are counted.
  QObject::connect(edit, &TKVdxEdit::Changed, [&] { ++changes; });
  edit->SetXMLNode(node);
  EXPECT_EQ(edit->text(), u"Montréal");
  EXPECT_EQ(changes, 2);  // the text shown, then the load
  EXPECT_EQ(node->writes, 0);  // loading writes nothing back
  // Saving is automatic unless turned off, so typing reaches the node with no call to XMLSave;
  // once it is off, the node keeps its old text until XMLSave.
  QTest::keyClicks(edit, QStringLiteral("-Nord"));
  EXPECT_EQ(node->nodeValue, u"Montréal-Nord");
  edit->SetAutoSave(false);
  QTest::keyClicks(edit, QStringLiteral("!"));
  EXPECT_EQ(node->nodeValue, u"Montréal-Nord");
  EXPECT_TRUE(edit->XMLSave());
  EXPECT_EQ(node->nodeValue, u"Montréal-Nord!");
}

TEST_F(XmlLinkTest, NumericEditFollowsItsShell) {
  QWidget form;
  auto* edit = new TKVdxEditNumber(&form);
  edit->SetDecimals(1);
  auto shell = std::make_shared<FakeXmlNode>();
  shell->value = 42.5;
  shell->minimum = 10;
  shell->maximum = 50;
  shell->defModifiedValue = 40;
  shell->defModified = true;
  edit->SetXMLNode(shell);
  EXPECT_EQ(edit->MinValue(), 10);
  EXPECT_EQ(edit->MaxValue(), 50);
  EXPECT_EQ(edit->IPValue(), 42.5);
  EXPECT_EQ(edit->text(), QStringLiteral("42") + QLocale().decimalPoint() + u'5');
  EXPECT_TRUE(edit->DefModified());
  EXPECT_EQ(edit->DefModifiedValue(), 40);
  // Outside the PEBC mode the edit takes the main callback only and leaves the alternate one
  // empty.
  ASSERT_TRUE(shell->onChange);
  EXPECT_FALSE(shell->onAlternate);

  // The user's value reaches the shell, bounded.
  edit->SetIPValue(99);
  EXPECT_EQ(shell->value, 50);
  // The data behind the shell changed elsewhere: the edit follows, even
  // beyond its bounds.
  shell->ChangeFromOutside(60);
  EXPECT_EQ(edit->IPValue(), 60);
  // The edit must not write its own bound back: the shell keeps 60 although its maximum is 50.
  EXPECT_EQ(shell->value, 60);

  // Another node: the first one forgets the edit.
  auto plain = std::make_shared<FakeXmlNode>(FakeXmlNode::TextElement);
  plain->nodeValue = QStringLiteral("17.5");  // as the writer puts a number
  edit->SetXMLNode(plain);
  EXPECT_FALSE(shell->onChange);
  EXPECT_EQ(edit->IPValue(), 17.5);
  plain->nodeValue = QStringLiteral("7");
  // Changing the field of the plain node calls nothing, so the edit has to be told to read it
  // again. The 7 it finds is below the minimum of 10 and is raised to it.
  edit->XMLResync();
  EXPECT_EQ(edit->IPValue(), 10);  // within the bounds the shell gave

  // A shell still linked when the edit goes calls nothing.
  edit->SetXMLNode(shell);
  // Deleting a child widget also takes it out of its parent, so the form does not delete it a
  // second time.
  delete edit;
  EXPECT_FALSE(shell->onChange);
  // With the callback cleared this only stores the value; one left behind would run into the
  // deleted edit.
  shell->ChangeFromOutside(1);
}

TEST_F(XmlLinkTest, NumericEditAlternateTextAndEmptyNodes) {
  QWidget form;
  {
    auto* edit = new TKVdxEditNumber(&form);
    // Set before the node is linked: the mode decides which value is read, 2 rather than 1, and
    // which callback is taken.
    edit->SetModePEBC(true);
    auto shell = std::make_shared<FakeXmlNode>();
    shell->value = 1;
    shell->alternateValue = 2;
    edit->SetXMLNode(shell);
    EXPECT_EQ(edit->IPValue(), 2);
    EXPECT_TRUE(shell->onAlternate);
    EXPECT_FALSE(shell->onChange);
  }
  {
    auto* edit = new TKVdxEditNumber(&form);
    edit->SetSaveAsText(true);
    edit->SetDecimals(2);
    auto shell = std::make_shared<FakeXmlNode>();
    // The number is read from the text, group space included, while the shell's value stays 0. It
    // goes back as text too, filled out to the two decimals: 3 becomes 3, the separator and 00.
    shell->text = QStringLiteral("1 234") + QLocale().decimalPoint() + QStringLiteral("5");
    edit->SetXMLNode(shell);
    EXPECT_EQ(edit->IPValue(), 1234.5);
    edit->SetIPValue(3);
    EXPECT_EQ(shell->text, QStringLiteral("3") + QLocale().decimalPoint() + QStringLiteral("00"));
  }
  {
    // An empty node takes the edit's value first.
    auto* edit = new TKVdxEditNumber(&form);
    edit->SetIPValue(12);
    auto shell = std::make_shared<FakeXmlNode>();
    shell->xml = QStringLiteral("<Valeur/>");
    // A value that must not show up: the node counts as empty by its XML, so the edit's 12
    // replaces the 99 instead of loading it.
    shell->value = 99;
    edit->SetXMLNode(shell);
    EXPECT_EQ(shell->value, 12);
    EXPECT_EQ(edit->IPValue(), 12);
  }
  {
    // The changed-from-default mark goes with the value.
    auto* edit = new TKVdxEditNumber(&form);
    edit->SetShowModified(true);
    auto shell = std::make_shared<FakeXmlNode>();
    edit->SetXMLNode(shell);
    form.show();
    edit->setFocus();
    // Selecting all makes the typed 4 replace the number shown instead of joining its digits.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("4"));
    edit->XMLSave();
    EXPECT_TRUE(shell->defModified);
    EXPECT_EQ(shell->value, 4);
  }
}

TEST_F(XmlLinkTest, NumericEditReadsAndWritesANodeOfALoadedDocument) {
  // Declared first, so the document is destroyed last, after the form, the edit and the link that
  // work on its node.
  Kvarn::Framework::TVeskXMLDoc doc;
  doc.ReadFromString("<Projet>\r\n  <Surface>17.5</Surface>\r\n</Projet>\r\n");
  Kvarn::Framework::TVeskXMLNode* surface = doc.Root()->NodeByName("Surface");
  ASSERT_NE(surface, nullptr);
  QWidget form;
  auto* edit = new TKVdxEditNumber(&form);
  edit->SetDecimals(1);
  auto link = std::make_shared<TKVXmlNodeLink>(*surface);
  EXPECT_EQ(link->XML(), u"<Surface>17.5</Surface>");
  edit->SetXMLNode(link);
  EXPECT_EQ(edit->IPValue(), 17.5);
  edit->SetIPValue(20.5);
  // The whole document is compared, so the save may change nothing but the number: indents and
  // line ends come back as they were read.
  EXPECT_EQ(doc.WriteToLocalString(), "<Projet>\r\n  <Surface>20.5</Surface>\r\n</Projet>\r\n");
}
