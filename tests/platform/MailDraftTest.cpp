// The mail drafts: written privately and whole, opened through the desktop,
// and the failures that reach the caller. What a draft holds is read back
// by Python's parser (check_mail_drafts.py).
#include "FileFaults.h"
#include "KVDesktop.h"
#include "KVMail.h"
#include "VeskException.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Kvarn::Platform;

namespace {

// The mask keeps the setuid, setgid and sticky bits beside the nine permission bits, so a folder
// at 02700 does not pass for 0700. A failed stat marks the test as failed and the function still
// returns, with 0, as the structure starts zeroed.
mode_t Mode(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info.st_mode & 07777;
}

// Each test has its own temporary root and a recording desktop installed for the whole process, so
// no real mail program opens and the calls can be counted from zero.
class MailDraft : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_root.isValid());
    // The replaced desktop is kept because the installed one is shared by the process: without
    // TearDown putting it back, later tests would talk to this recorder.
    m_previous = SetDesktop(m_desktop);
    // The accents and spaces make the tests pass a name beyond plain ASCII through the reading of
    // attachments.
    m_attachment = m_root.filePath(QStringLiteral("Confirmation de la réalisation du projet.pdf"));
    QFile pdf(m_attachment);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.7\n%%EOF\n");
  }
  void TearDown() override { SetDesktop(m_previous); }

  TKVMailDraft Draft() const {
    TKVMailDraft draft;
    draft.To = QStringLiteral("soumissions@tremvalis.example");
    draft.Cc = {QStringLiteral("a@exemple.ca")};
    draft.Subject = QStringLiteral("Projet - Confirmation de réalisation du projet");
    draft.Body = QStringLiteral("<p>Bonjour,</p>");
    draft.Attachments = {m_attachment};
    return draft;
  }
  // Hidden files are listed too, so a leftover under a name that begins with a dot also counts as
  // a draft left behind. A folder that does not exist gives an empty list.
  QStringList Drafts() const { return QDir(Folder()).entryList(QDir::Files | QDir::Hidden); }
  // No level below the root exists after SetUp: OpenDraft has to make the whole chain of folders.
  QString Folder() const { return m_root.filePath(QStringLiteral("share/ARN/Courriels")); }

  QTemporaryDir m_root;
  QString m_attachment;
  std::shared_ptr<TKVDesktopRecorder> m_desktop = std::make_shared<TKVDesktopRecorder>();
  std::shared_ptr<IKVDesktop> m_previous;
};

}  // namespace

TEST_F(MailDraft, IsWrittenIntoAPrivateFolderThenOpened) {
  TKVDraftMail mail(Folder());
  const QString path = mail.OpenDraft(Draft());

  EXPECT_EQ(QFileInfo(path).absolutePath(), Folder());
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith(QLatin1String("Courriel-")));
  EXPECT_TRUE(path.endsWith(QLatin1String(".eml")));
  EXPECT_EQ(Mode(Folder()), mode_t(0700));
  EXPECT_EQ(Mode(path), mode_t(0600));
  // This must stop the test when it fails, since the next lines index the first call.
  ASSERT_EQ(m_desktop->Calls().size(), 1u);
  EXPECT_EQ(m_desktop->Calls()[0].kind, TKVDesktopRecorder::Call::Kind::OpenUrl);
  EXPECT_EQ(m_desktop->Calls()[0].url, QUrl::fromLocalFile(path));
  QFile draft(path);
  ASSERT_TRUE(draft.open(QIODevice::ReadOnly));
  // The recipients come first, To then Cc, and header lines end in CRLF even though the file is
  // written on a platform whose lines end in LF.
  EXPECT_TRUE(draft.readAll().startsWith("To: soumissions@tremvalis.example\r\nCc: a@exemple.ca\r\n"));

  // A second draft has a name of its own; the first stays for the mail program.
  const QString second = mail.OpenDraft(Draft());
  EXPECT_NE(second, path);
  EXPECT_EQ(Drafts().size(), 2);
}

TEST_F(MailDraft, AFolderMadeByOthersBecomesPrivate) {
  ASSERT_TRUE(QDir().mkpath(Folder()));
  // The mode is set explicitly because the one mkpath gives depends on the umask. With 0755 in
  // place, the 0700 expected below can only come from OpenDraft tightening a folder that already
  // existed.
  ASSERT_EQ(::chmod(QFile::encodeName(Folder()).constData(), 0755), 0);
  TKVDraftMail(Folder()).OpenDraft(Draft());
  EXPECT_EQ(Mode(Folder()), mode_t(0700));
}

TEST_F(MailDraft, ARefusalRaisesAndLeavesNoDraft) {
  m_desktop->SetAnswer(false);
  TKVDraftMail mail(Folder());
  EXPECT_THROW(mail.OpenDraft(Draft()), Kvarn::Framework::EVeskException);
  // The one call shows that the draft had been written and handed to the desktop before the
  // refusal, so the empty folder below means it was removed afterwards.
  EXPECT_EQ(m_desktop->Calls().size(), 1u);
  EXPECT_TRUE(Drafts().isEmpty()) << Drafts().join(u' ').toStdString();
}

TEST_F(MailDraft, AFullDiskRaisesWithItsCauseAndLeavesNoDraft) {
  TKVDraftMail mail(Folder());
  QString message;
  {
    // The limit object lives in this inner block alone, so the expectations run after it is gone.
    // If OpenDraft raised nothing, the message would stay empty and the comparison below would
    // fail.
    Kvarn::Testing::DisqueLimite disque(64);
    try {
      mail.OpenDraft(Draft());
    } catch (const Kvarn::Framework::EVeskException& e) {
      message = e.Message();
    }
  }
  // The text names the folder rather than the draft's file, and gives the cause after the colon.
  EXPECT_EQ(message, QStringLiteral("Le courriel n’a pu être écrit dans « %1 » : le fichier dépasse la taille permise")
                         .arg(QDir::toNativeSeparators(Folder())));
  EXPECT_TRUE(m_desktop->Calls().empty());
  EXPECT_TRUE(Drafts().isEmpty()) << Drafts().join(u' ').toStdString();
}

TEST_F(MailDraft, AnAttachmentThatCannotBeReadRaisesBeforeAnythingIsOpened) {
  TKVMailDraft draft = Draft();
  // The missing file comes second, after a readable one, so the failure arises when part of the
  // attachments could already have been taken in.
  draft.Attachments << m_root.filePath(QStringLiteral("absent.kvarn"));
  try {
    TKVDraftMail(Folder()).OpenDraft(draft);
    // Reached only when OpenDraft returns normally; the expectation in the handler would otherwise
    // be skipped without a word.
    ADD_FAILURE() << "no exception";
  } catch (const Kvarn::Framework::EVeskException& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("absent.kvarn"))) << e.what();
  }
  EXPECT_TRUE(m_desktop->Calls().empty());
  EXPECT_TRUE(Drafts().isEmpty());
}

TEST_F(MailDraft, APlaceWhereNoFolderCanBeMadeRaises) {
  // The parent of the folder is a regular file, so creating it fails whatever the user's rights,
  // root included.
  TKVDraftMail mail(m_attachment + QStringLiteral("/Courriels"));
  EXPECT_THROW(mail.OpenDraft(Draft()), Kvarn::Framework::EVeskException);
  EXPECT_TRUE(m_desktop->Calls().empty());
}

TEST_F(MailDraft, IsAvailableWhenTheDesktopHasAMailHandler) {
  TKVDraftMail mail(Folder());
  for (bool handler : {true, false}) {
    m_desktop->SetHandlerAnswer(handler);
    EXPECT_EQ(mail.IsAvailable(), handler);
    // Calls pile up over both passes of the loop, hence the look at the last one rather than the
    // first.
    EXPECT_EQ(m_desktop->Calls().back().kind, TKVDesktopRecorder::Call::Kind::HasHandlerFor);
    EXPECT_EQ(m_desktop->Calls().back().mimeType, QStringLiteral("message/rfc822"));
  }
}

TEST_F(MailDraft, TheProcessUsesTheRealMailUntilATestInstallsAnother) {
  const auto recorder = std::make_shared<TKVMailRecorder>();
  const std::shared_ptr<IKVMail> previous = SetMail(recorder);
  // The cast of a null pointer is null as well, so this also proves that SetMail hands back a real
  // object on the first replacement.
  EXPECT_NE(dynamic_cast<TKVDraftMail*>(previous.get()), nullptr);
  Mail().OpenDraft(Draft());
  recorder->SetRefuses(true);
  EXPECT_THROW(Mail().OpenDraft(Draft()), Kvarn::Framework::EVeskException);
  recorder->SetAvailable(false);
  EXPECT_FALSE(Mail().IsAvailable());
  // The refused draft is recorded before the exception, which makes two: one accepted, one
  // refused.
  ASSERT_EQ(recorder->Drafts().size(), 2u);
  EXPECT_EQ(recorder->Drafts()[0].Attachments, QStringList{m_attachment});
  // Null brings the real mail back, which also keeps the recorder out of the tests that follow.
  SetMail(nullptr);
  EXPECT_NE(dynamic_cast<TKVDraftMail*>(&Mail()), nullptr);
  EXPECT_TRUE(m_desktop->Calls().empty());
}

TEST(MailMessage, DatesAndIdentifiesTheMessageAsTheStampSays) {
  // A fixed stamp makes the output predictable. The offset of -5 * 3600 seconds is written -0500,
  // the day 5 takes no leading zero, and the time 9:7:3 becomes 09:07:03.
  const TKVMailStamp stamp{QDateTime(QDate(2026, 3, 5), QTime(9, 7, 3), QTimeZone(-5 * 3600)),
                           QStringLiteral("4f2a@arn.localhost"), QStringLiteral("=_ARN_b")};
  const QByteArray message = ComposeMailMessage({}, stamp);
  EXPECT_TRUE(message.contains("\r\nDate: Thu, 5 Mar 2026 09:07:03 -0500\r\n")) << message.constData();
  EXPECT_TRUE(message.contains("\r\nMessage-ID: <4f2a@arn.localhost>\r\n"));
  EXPECT_TRUE(message.contains("Content-Type: multipart/mixed;\r\n boundary=\"=_ARN_b\"\r\n"));
  // The closing delimiter is the boundary between two pairs of hyphens, so "=_ARN_b" ends the
  // message as "--=_ARN_b--".
  EXPECT_TRUE(message.endsWith("\r\n--=_ARN_b--\r\n"));
  // A draft without recipients leaves the header out instead of writing it empty.
  EXPECT_FALSE(message.contains("To:"));
}
