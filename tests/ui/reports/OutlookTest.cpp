// The submission's mail over a mail layer that records its drafts.
#include "ARNOfficeLib.h"
#include "KVMail.h"
#include "VeskException.h"

#include <gtest/gtest.h>

using namespace Kvarn;
using Kvarn::Platform::TKVMailDraft;
using Kvarn::Platform::TKVMailRecorder;

namespace {

class Outlook : public ::testing::Test {
protected:
  void SetUp() override { m_previous = Kvarn::Platform::SetMail(m_mail); }
  void TearDown() override { Kvarn::Platform::SetMail(m_previous); }

  std::shared_ptr<TKVMailRecorder> m_mail = std::make_shared<TKVMailRecorder>();
  std::shared_ptr<Kvarn::Platform::IKVMail> m_previous;
};

}  // namespace

TEST_F(Outlook, IsAvailableWhenTheMailIs) {
  EXPECT_TRUE(TVOutlookApplication::IsAvailable());
  m_mail->SetAvailable(false);
  EXPECT_FALSE(TVOutlookApplication::IsAvailable());
}

// Reaching the mail program is finding one that takes the compose.
TEST_F(Outlook, IsReachedWhenTheDesktopHasAMailProgram) {
  m_mail->SetAvailable(false);
  TVOutlookApplication outlook;
  EXPECT_FALSE(outlook.OutlookCreate(false));
  EXPECT_FALSE(outlook.IsInitialized());
  EXPECT_THROW(outlook.CreerNouveauCourrielHTML({}, {}, {}, {}, {}), Kvarn::Framework::EVeskException);
  EXPECT_TRUE(m_mail->Drafts().empty());
  m_mail->SetAvailable(true);
  EXPECT_TRUE(outlook.OutlookCreate(false));
  EXPECT_TRUE(outlook.IsInitialized());
}

TEST_F(Outlook, OpensTheGeneratedMailAlone) {
  TVOutlookApplication outlook;
  EXPECT_FALSE(outlook.IsInitialized());
  EXPECT_THROW(outlook.CreerNouveauCourrielHTML({}, {}, {}, {}, {}), Kvarn::Framework::EVeskException);
  EXPECT_TRUE(m_mail->Drafts().empty());

  EXPECT_TRUE(outlook.OutlookCreate(false));
  EXPECT_TRUE(outlook.IsInitialized());
  const QStringList copies{QStringLiteral("a@exemple.ca"), QStringLiteral("b@exemple.ca")};
  const QStringList files{QStringLiteral("/tmp/Confirmation de la réalisation du projet.pdf"),
                          QStringLiteral("/tmp/Projet.kvarn")};
  EXPECT_TRUE(outlook.CreerNouveauCourrielHTML(QStringLiteral("soumissions@tremvalis.example"), copies,
                                               QStringLiteral("Projet - Confirmation de réalisation du projet"),
                                               QStringLiteral("<p>Bonjour,</p>"), files));
  EXPECT_TRUE(outlook.CreerNouveauCourrielHTML(QStringLiteral("soumissions@tremvalis.example"), {},
                                               QStringLiteral("Sans copie"), QStringLiteral("<p>Bonjour,</p>"), {}));
  ASSERT_EQ(m_mail->Drafts().size(), 2u);
  const TKVMailDraft& draft = m_mail->Drafts()[0];
  EXPECT_EQ(draft.To, QStringLiteral("soumissions@tremvalis.example"));
  EXPECT_EQ(draft.Cc, copies);
  EXPECT_EQ(draft.Subject, QStringLiteral("Projet - Confirmation de réalisation du projet"));
  EXPECT_EQ(draft.Body, QStringLiteral("<p>Bonjour,</p>"));
  EXPECT_EQ(draft.BodyFormat, TKVMailDraft::Format::Html);
  EXPECT_EQ(draft.Attachments, files);
  EXPECT_TRUE(m_mail->Drafts()[1].Cc.isEmpty());

  m_mail->SetRefuses(true);
  EXPECT_THROW(outlook.CreerNouveauCourrielHTML({}, {}, {}, {}, {}), Kvarn::Framework::EVeskException);
}

TEST_F(Outlook, TheRichTextMailIsNotBuilt) {
  TVOutlookApplication outlook;
  outlook.OutlookCreate(true);
  try {
    outlook.CreerNouveauCourrielRTF({}, {}, {}, {}, {});
    ADD_FAILURE() << "no exception";
  } catch (const Kvarn::Framework::EVeskException& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Fonctionne Pas "));
  }
  EXPECT_TRUE(m_mail->Drafts().empty());
}

TEST_F(Outlook, TheDevelopersCheckIsAPlainMailToAPlaceholder) {
  TVOutlookApplication outlook;
  outlook.OutlookCreate(true);
  EXPECT_TRUE(outlook.TESTsend());
  ASSERT_EQ(m_mail->Drafts().size(), 1u);
  EXPECT_EQ(m_mail->Drafts()[0].BodyFormat, TKVMailDraft::Format::Plain);
  EXPECT_TRUE(m_mail->Drafts()[0].To.endsWith(QLatin1String(".invalid")));
  EXPECT_FALSE(m_mail->Drafts()[0].Body.isEmpty());
}
