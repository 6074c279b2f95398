// The submission mail composed in the user's mail program: the program the
// mailto handler's desktop file starts, its compose command line, the
// private copies of the attachments, and the real xdg-utils on the generic
// and the gio road with handler programs of the test's own.
#include "KVDesktop.h"
#include "KVHelpFolder.h"
#include "KVMail.h"
#include "VeskException.h"
#include "XdgHandlers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Kvarn::Platform;
using Kvarn::Testing::TXdgHandlers;

namespace {

mode_t Mode(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  return info.st_mode & 07777;
}

const QString kBody = QStringLiteral(
    "<p>Bonjour,</p><p>Au nom de l’entreprise « Fermes &amp; Usines d'Anjou », je vous présente le projet.</p>"
    "<p><font color=\"#0000FF\"><b>Note</b> : Vous devez joindre&nbsp;&#233;tout.</font></p>");

TKVMailDraft Draft(const QStringList& attachments = {}) {
  TKVMailDraft draft;
  draft.To = QStringLiteral("soumissions@tremvalis.example");
  draft.Cc = {QStringLiteral("a@exemple.ca"), QString(), QStringLiteral("Pas une adresse"), QStringLiteral("b@exemple.ca")};
  draft.Subject = QStringLiteral("L'usine - Confirmation de réalisation du projet");
  draft.Body = kBody;
  draft.Attachments = attachments;
  return draft;
}

}  // namespace

TEST(MailBody, HtmlParagraphsBecomeTheSameParagraphsAsText) {
  EXPECT_EQ(PlainTextOfHtml(kBody),
            QStringLiteral("Bonjour,\n\nAu nom de l’entreprise « Fermes & Usines d'Anjou », je vous présente le "
                           "projet.\n\nNote : Vous devez joindre\u00A0étout."));
  EXPECT_EQ(PlainTextOfHtml(QStringLiteral("<p>&amp;lt; reste &lt;</p>")), QStringLiteral("&lt; reste <"));
}

// Each program's own compose: the HTML body where it takes one, the same
// paragraphs as text elsewhere; both attachments; copies that are not one
// plain address left out.
TEST(MailCompose, EachProgramGetsItsOwnCommandLine) {
  const QStringList files{QStringLiteral("/t/Courriel-1/Confirmation de la réalisation du projet.pdf"),
                          QStringLiteral("/t/Courriel-1/Usine, l'A.kvarn")};
  const QString text = PlainTextOfHtml(kBody);
  const QString mailto =
      QStringLiteral("mailto:soumissions@tremvalis.example?cc=a@exemple.ca,b@exemple.ca&subject=") +
      QString::fromLatin1(QUrl::toPercentEncoding(Draft().Subject)) + QStringLiteral("&body=") +
      QString::fromLatin1(QUrl::toPercentEncoding(text));
  QString htmlBody = kBody;
  htmlBody.replace(u'\'', QLatin1String("&#39;"));
  struct Case {
    TKVMailProgramKind kind;
    QString program;
    QStringList arguments;
  };
  const Case cases[] = {
      {TKVMailProgramKind::Thunderbird, QStringLiteral("/usr/bin/thunderbird"),
       {QStringLiteral("-compose"),
        QStringLiteral("to='soumissions@tremvalis.example',cc='a@exemple.ca,b@exemple.ca',"
                       "subject='L'usine - Confirmation de réalisation du projet',body='") +
            htmlBody +
            QStringLiteral("',format=html,attachment='file:///t/Courriel-1/"
                           "Confirmation%20de%20la%20r%C3%A9alisation%20du%20projet.pdf,"
                           "file:///t/Courriel-1/Usine%2C%20l%27A.kvarn'")}},
      {TKVMailProgramKind::Evolution, QStringLiteral("/usr/bin/evolution"), {}},
      {TKVMailProgramKind::ClawsMail, QStringLiteral("/usr/bin/claws-mail"),
       {QStringLiteral("--compose"), mailto, QStringLiteral("--attach"), files[0], files[1]}},
      {TKVMailProgramKind::KMail, QStringLiteral("xdg-email"),
       {QStringLiteral("--cc"), QStringLiteral("a@exemple.ca"), QStringLiteral("--cc"), QStringLiteral("b@exemple.ca"),
        QStringLiteral("--subject"), Draft().Subject, QStringLiteral("--body"), text, QStringLiteral("--attach"), files[0],
        QStringLiteral("--attach"), files[1], QStringLiteral("--"), QStringLiteral("soumissions@tremvalis.example")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.toStdString());
    const TKVMailProgram program{QStringLiteral("x.desktop"), QStringLiteral("/usr/bin/") + QFileInfo(c.program).fileName(),
                                 c.kind};
    const std::optional<TKVCommandLine> command = ComposeCommand(program, Draft(), files);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->Program, c.kind == TKVMailProgramKind::KMail ? QStringLiteral("xdg-email") : c.program);
    if (c.kind == TKVMailProgramKind::Evolution) {
      // The attachment's file address, itself encoded as a field value.
      ASSERT_EQ(command->Arguments.size(), 1);
      const QString argument = command->Arguments[0];
      EXPECT_TRUE(argument.startsWith(mailto + QStringLiteral("&attach="))) << argument.toStdString();
      const QStringList attach = argument.mid(mailto.size() + 1).split(u'&');
      ASSERT_EQ(attach.size(), 2);
      for (int i = 0; i < 2; ++i)
        EXPECT_EQ(QUrl(QUrl::fromPercentEncoding(attach[i].mid(7).toLatin1())).toLocalFile(), files[i]);
      continue;
    }
    EXPECT_EQ(command->Arguments, c.arguments);
  }
  EXPECT_FALSE(ComposeCommand({}, Draft(), files).has_value());
}

TEST(MailCompose, APlainBodyGoesToThunderbirdAsText) {
  TKVMailDraft draft = Draft();
  draft.BodyFormat = TKVMailDraft::Format::Plain;
  draft.Body = QStringLiteral("Ceci est l'essai ',' d'un corps.");
  const auto command =
      ComposeCommand({QStringLiteral("t.desktop"), QStringLiteral("/usr/bin/icedove"), TKVMailProgramKind::Thunderbird},
                     draft, {});
  ASSERT_TRUE(command.has_value());
  EXPECT_TRUE(command->Arguments[1].endsWith(QStringLiteral(",body='Ceci est l'essai ’,' d'un corps.',format=text")))
      << command->Arguments[1].toStdString();
}

// The mailto handler's desktop file names the program; only those whose
// compose takes attachments count.
TEST(MailProgram, IsTheOneTheDesktopFileStarts) {
  const TXdgHandlers xdg;
  const QString bin = xdg.Path(QStringLiteral("bin"));
  for (const char* name : {"thunderbird", "claws-mail", "evolution", "kmail", "geary"}) {
    QFile script(bin + u'/' + QLatin1String(name));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  }
  const auto entry = [&](const QString& id, const QByteArray& exec) {
    const QString file = xdg.Path(QStringLiteral("data/applications/") + id);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Action Compose]\nExec=/bin/false\n[Desktop Entry]\nName=x\nExec=" + exec + "\n");
  };
  const QByteArray b = QFile::encodeName(bin);
  entry(QStringLiteral("tb.desktop"), "\"" + b + "/thunderbird\" %u");
  entry(QStringLiteral("vendor/claws.desktop"), "env GTK_THEME=x " + b + "/claws-mail --compose %u");
  entry(QStringLiteral("evo.desktop"), b + "/evolution\\s%U");
  entry(QStringLiteral("km.desktop"), b + "/kmail %u");
  entry(QStringLiteral("geary.desktop"), b + "/geary %u");
  entry(QStringLiteral("gone.desktop"), b + "/absent %u");
  struct Case {
    const char* id;
    bool kde;
    TKVMailProgramKind kind;
    const char* program;
  };
  for (const Case& c : {Case{"tb.desktop", false, TKVMailProgramKind::Thunderbird, "thunderbird"},
                        Case{"vendor-claws.desktop", false, TKVMailProgramKind::ClawsMail, "claws-mail"},
                        Case{"evo.desktop", false, TKVMailProgramKind::Evolution, "evolution"},
                        Case{"km.desktop", true, TKVMailProgramKind::KMail, "kmail"},
                        Case{"km.desktop", false, TKVMailProgramKind::None, "kmail"},
                        Case{"geary.desktop", false, TKVMailProgramKind::None, "geary"},
                        Case{"gone.desktop", false, TKVMailProgramKind::None, ""},
                        Case{"missing.desktop", false, TKVMailProgramKind::None, ""},
                        Case{"../tb.desktop", false, TKVMailProgramKind::None, ""}}) {
    SCOPED_TRACE(c.id);
    const TKVMailProgram program = MailProgramOf(QLatin1String(c.id), c.kde);
    EXPECT_EQ(program.Kind, c.kind);
    EXPECT_EQ(program.Executable, *c.program ? bin + u'/' + QLatin1String(c.program) : QString());
  }
}

namespace {

class ComposeMail : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_files.isValid());
    m_previous = SetDesktop(m_desktop);
    m_attachments = {m_files.filePath(QStringLiteral("Confirmation de la réalisation du projet.pdf")),
                     m_files.filePath(QStringLiteral("Usine A.kvarn"))};
    for (const QString& path : m_attachments) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QFileInfo(path).suffix().toLatin1() + " content");
    }
  }
  void TearDown() override { SetDesktop(m_previous); }

  QString Folder() const { return m_xdg.Path(QStringLiteral("data/Velor-Maudin/ARN/Courriels")); }

  TXdgHandlers m_xdg;
  QTemporaryDir m_files;
  QStringList m_attachments;
  std::shared_ptr<TKVDesktopRecorder> m_desktop = std::make_shared<TKVDesktopRecorder>();
  std::shared_ptr<IKVDesktop> m_previous;
};

}  // namespace

TEST_F(ComposeMail, CopiesTheAttachmentsPrivatelyThenStartsTheCompose) {
  m_xdg.AddHandler(QStringLiteral("courrielleur"), QStringLiteral("claws-mail"), QStringLiteral("%u"),
                   {QStringLiteral("x-scheme-handler/mailto")});
  TKVComposeMail mail;
  EXPECT_EQ(mail.Folder(), Folder());
  ASSERT_TRUE(mail.IsAvailable());
  const QString copies = mail.Compose(Draft(m_attachments));

  EXPECT_EQ(QFileInfo(copies).absolutePath(), Folder());
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Courriel-\\d{8}-\\d{6}-.{6}$")).match(QFileInfo(copies).fileName()).hasMatch())
      << copies.toStdString();
  EXPECT_EQ(Mode(Folder()), mode_t(0700));
  EXPECT_EQ(Mode(copies), mode_t(0700));
  QStringList expected;
  for (const QString& path : m_attachments) {
    const QString copy = QDir(copies).filePath(QFileInfo(path).fileName());
    EXPECT_EQ(Mode(copy), mode_t(0600));
    QFile file(copy);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QFileInfo(path).suffix().toLatin1() + " content");
    expected << copy;
  }
  ASSERT_EQ(m_desktop->Calls().size(), 1u);
  const auto& call = m_desktop->Calls()[0];
  EXPECT_EQ(call.kind, TKVDesktopRecorder::Call::Kind::StartDetached);
  EXPECT_EQ(call.program, m_xdg.Path(QStringLiteral("bin/claws-mail")));
  EXPECT_EQ(call.arguments.mid(2), QStringList{QStringLiteral("--attach")} + expected);

  // The caller's files may go: the copies stay for the mail program.
  for (const QString& path : m_attachments) QFile::remove(path);
  EXPECT_TRUE(QFileInfo::exists(expected[1]));
}

TEST_F(ComposeMail, AProgramThatDoesNotStartRaisesAndLeavesNoCopy) {
  m_xdg.AddHandler(QStringLiteral("tb"), QStringLiteral("thunderbird"), QStringLiteral("%u"),
                   {QStringLiteral("x-scheme-handler/mailto")});
  m_desktop->SetAnswer(false);
  EXPECT_THROW(TKVComposeMail().Compose(Draft(m_attachments)), Kvarn::Framework::EVeskException);
  EXPECT_EQ(m_desktop->Calls().size(), 1u);
  EXPECT_TRUE(QDir(Folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST_F(ComposeMail, AnAttachmentThatCannotBeCopiedRaisesBeforeAnythingStarts) {
  m_xdg.AddHandler(QStringLiteral("tb"), QStringLiteral("thunderbird"), QStringLiteral("%u"),
                   {QStringLiteral("x-scheme-handler/mailto")});
  try {
    TKVComposeMail().Compose(Draft(m_attachments + QStringList{m_files.filePath(QStringLiteral("absent.kvarn"))}));
    ADD_FAILURE() << "no exception";
  } catch (const Kvarn::Framework::EVeskException& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("absent.kvarn"))) << e.what();
  }
  EXPECT_TRUE(m_desktop->Calls().empty());
  EXPECT_TRUE(QDir(Folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// None set, or one that only takes an address: no mail can carry the
// attachments, so none is available and none is composed.
TEST_F(ComposeMail, WithoutAProgramThatTakesAttachmentsNoneIsAvailable) {
  for (bool addressOnly : {false, true}) {
    SCOPED_TRACE(addressOnly);
    if (addressOnly)
      m_xdg.AddHandler(QStringLiteral("adresses"), QStringLiteral("geary"), QStringLiteral("%u"),
                       {QStringLiteral("x-scheme-handler/mailto")});
    TKVComposeMail mail;
    EXPECT_FALSE(mail.IsAvailable());
    EXPECT_THROW(mail.Compose(Draft(m_attachments)), Kvarn::Framework::EVeskException);
    EXPECT_TRUE(m_desktop->Calls().empty());
    EXPECT_FALSE(QFileInfo::exists(Folder()));
  }
}

TEST(MailDouble, TheProcessUsesTheRealMailUntilATestInstallsAnother) {
  const auto recorder = std::make_shared<TKVMailRecorder>();
  const std::shared_ptr<IKVMail> previous = SetMail(recorder);
  EXPECT_NE(dynamic_cast<TKVComposeMail*>(previous.get()), nullptr);
  Mail().Compose(Draft());
  recorder->SetRefuses(true);
  EXPECT_THROW(Mail().Compose(Draft()), Kvarn::Framework::EVeskException);
  recorder->SetAvailable(false);
  EXPECT_FALSE(Mail().IsAvailable());
  EXPECT_EQ(recorder->Drafts().size(), 2u);
  SetMail(nullptr);
  EXPECT_NE(dynamic_cast<TKVComposeMail*>(&Mail()), nullptr);
}

// The real xdg-utils and desktop, handlers of the test's own: the mail
// program gets the compose with both attachments, the editor nothing, and
// the browser a page that leads to the help topic's anchor.
class RealDesktop : public ::testing::TestWithParam<TXdgHandlers::Road> {};

TEST_P(RealDesktop, MailAndHelpReachTheirPrograms) {
  TXdgHandlers xdg(GetParam());
  const auto previous = SetDesktop(std::make_shared<TKVSystemDesktop>());
  EXPECT_EQ(TKVComposeMail().Folder(), xdg.Path(QStringLiteral("data/Velor-Maudin/ARN/Courriels")));
  xdg.AddHandler(QStringLiteral("courrielleur"), QStringLiteral("thunderbird"), QStringLiteral("%u"),
                 {QStringLiteral("x-scheme-handler/mailto")});
  xdg.AddHandler(QStringLiteral("editeur"), QStringLiteral("editeur"), QStringLiteral("%f"),
                 {QStringLiteral("text/plain"), QStringLiteral("message/rfc822"), QStringLiteral("application/octet-stream")});
  xdg.AddHandler(QStringLiteral("navigateur"), QStringLiteral("navigateur"), QStringLiteral("%u"),
                 {QStringLiteral("text/html"), QStringLiteral("x-scheme-handler/file")});

  QTemporaryDir files;
  const QStringList attachments{files.filePath(QStringLiteral("Confirmation de la réalisation du projet.pdf")),
                                files.filePath(QStringLiteral("Usine A.kvarn"))};
  for (const QString& path : attachments) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  const QString copies = TKVComposeMail().Compose(Draft(attachments));
  const std::optional<QStringList> compose = xdg.Received(QStringLiteral("thunderbird"));
  ASSERT_TRUE(compose.has_value());
  ASSERT_EQ(compose->size(), 2);
  EXPECT_EQ(compose->at(0), QStringLiteral("-compose"));
  const QRegularExpression attachment(QStringLiteral("attachment='([^']*)'"));
  const QStringList urls = attachment.match(compose->at(1)).captured(1).split(u',');
  ASSERT_EQ(urls.size(), 2) << compose->at(1).toStdString();
  for (int i = 0; i < 2; ++i) {
    const QString copy = QUrl(urls[i]).toLocalFile();
    EXPECT_EQ(copy, QDir(copies).filePath(QFileInfo(attachments[i]).fileName()));
    EXPECT_TRUE(QFileInfo(copy).isFile());
  }
  EXPECT_TRUE(compose->at(1).startsWith(QStringLiteral("to='soumissions@tremvalis.example',cc='a@exemple.ca,b@exemple.ca'")));

  // F1 at a field: its topic's page with the anchor.
  const QString help = files.filePath(TKVHelpFolder::kFolderName);
  QDir().mkpath(help);
  for (const char* name : {"index.html", "etape3.html"}) {
    QFile page(QDir(help).filePath(QLatin1String(name)));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<!DOCTYPE html>\n<html><head><title>x</title></head><body><p id=\"champ\">x</p></body></html>\n");
  }
  QFile map(QDir(help).filePath(TKVHelpFolder::kMapName));
  ASSERT_TRUE(map.open(QIODevice::WriteOnly));
  map.write(R"({"contextes": {"30110": "etape3.html#champ"}})");
  map.close();
  ASSERT_TRUE(TKVHelpFolder(help).ShowContext(30110));
  const std::optional<QStringList> browsed = xdg.Received(QStringLiteral("navigateur"));
  ASSERT_TRUE(browsed.has_value());
  ASSERT_EQ(browsed->size(), 1);
  const QString forwarding = browsed->at(0).startsWith(QLatin1String("file:")) ? QUrl(browsed->at(0)).toLocalFile() : browsed->at(0);
  QFile page(forwarding);
  ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << forwarding.toStdString();
  const QString target = QRegularExpression(QStringLiteral("url=([^\"]*)\"")).match(QString::fromUtf8(page.readAll())).captured(1);
  const QUrl reached(target);
  EXPECT_EQ(reached.fragment(), QStringLiteral("champ"));
  EXPECT_EQ(reached.toLocalFile(), QFileInfo(QDir(help).filePath(QStringLiteral("etape3.html"))).canonicalFilePath());

  EXPECT_FALSE(xdg.Received(QStringLiteral("editeur"), 0).has_value()) << "the editor opened something";
  SetDesktop(previous);
}

INSTANTIATE_TEST_SUITE_P(Roads, RealDesktop, ::testing::Values(TXdgHandlers::Road::Generic, TXdgHandlers::Road::Gnome),
                         [](const auto& info) {
                           return std::string(info.param == TXdgHandlers::Road::Generic ? "Generic" : "Gio");
                         });
