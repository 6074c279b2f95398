// The submission mail composed in the user's mail program: the addresses it
// takes, the program the mailto handler's desktop file starts, its compose
// command line, the copies of the attachments where the program reads them,
// and the real xdg-utils on the generic, gio and KDE roads, for a snap and a
// flatpak, with handler programs of the test's own.
#include "KVDesktop.h"
#include "KVMail.h"
#include "VeskException.h"
#include "XdgHandlers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace Kvarn::Platform;
using Kvarn::Testing::TXdgHandlers;

namespace {

// A stat that fails is reported without stopping the test, and the zeroed struct then yields 0,
// which matches neither 0600 nor 0700. EXPECT is needed here because an ASSERT cannot be used in a
// function that returns a value.
mode_t Mode(const QString& path) {
  struct stat info {};
  EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
  // The mask keeps the set-id and sticky bits beside the nine permission bits, so a comparison
  // with 0700 also proves that none of those is set.
  return info.st_mode & 07777;
}

// Holds what tends to get lost on the way to a mail program: a named and a numeric entity, a
// non-breaking space, an attribute in double quotes, a curly apostrophe, and the straight one of
// d'Anjou, the same character that quotes Thunderbird's fields.
const QString kBody = QStringLiteral(
    "<p>Bonjour,</p><p>Au nom de l’entreprise « Fermes &amp; Usines d'Anjou », je vous présente le projet.</p>"
    "<p><font color=\"#0000FF\"><b>Note</b> : Vous devez joindre&nbsp;&#233;tout.</font></p>");

// BodyFormat is left at its default, and the tests that expect format=html from Thunderbird rest
// on that default being HTML. The attachments are only named here; a caller that composes for real
// must have written the files first.
TKVMailDraft Draft(const QStringList& attachments = {}) {
  TKVMailDraft draft;
  draft.To = QStringLiteral("soumissions@tremvalis.example");
  // The empty entry in the middle must vanish without leaving a stray comma or an empty --cc. The
  // expected command lines show the two other copies alone.
  draft.Cc = {QStringLiteral("a@exemple.ca"), QString(), QStringLiteral("o'brien@exemple.qc")};
  draft.Subject = QStringLiteral("L'usine - Confirmation de réalisation du projet");
  draft.Body = kBody;
  draft.Attachments = attachments;
  return draft;
}

}  // namespace

TEST(MailBody, HtmlParagraphsBecomeTheSameParagraphsAsText) {
  // The end of a paragraph becomes one empty line between texts and adds nothing after the last.
  // The font and b tags go while their text stays, and &nbsp; becomes U+00A0, not a plain space.
  EXPECT_EQ(PlainTextOfHtml(kBody),
            QStringLiteral("Bonjour,\n\nAu nom de l’entreprise « Fermes & Usines d'Anjou », je vous présente le "
                           "projet.\n\nNote : Vous devez joindre\u00A0étout."));
  // Entities are decoded once only. "&amp;lt;" gives the text "&lt;"; a second pass would turn it
  // into "<" and change what the writer typed.
  EXPECT_EQ(PlainTextOfHtml(QStringLiteral("<p>&amp;lt; reste &lt;</p>")), QStringLiteral("&lt; reste <"));
}

// Every address that RFC 5322 writes, and nothing else: an address never
// carries a second field, an option or a line of its own.
TEST(MailAddress, IsOneAddressAsRfc5322WritesIt) {
  struct Case {
    const char* text;
    const char* address;  // "" when it is none
  };
  const Case cases[] = {
      {"a@exemple.ca", "a@exemple.ca"},
      {"  a@exemple.ca ", "a@exemple.ca"},
      {"o'brien@exemple.qc", "o'brien@exemple.qc"},
      {"prénom.nom+tag@exemple.qc", ""},
      {"jean.luc+projets@sous.exemple.qc", "jean.luc+projets@sous.exemple.qc"},
      {"-tiret@exemple.qc", "-tiret@exemple.qc"},
      {"!#$%&'*+-/=?^_`{|}~@exemple.qc", "!#$%&'*+-/=?^_`{|}~@exemple.qc"},
      {"\"Jean Luc\"@exemple.qc", "\"Jean Luc\"@exemple.qc"},
      {"\"a@b\\\"c\"@exemple.qc", "\"a@b\\\"c\"@exemple.qc"},
      {"\"a',b\"@exemple.qc", "\"a',b\"@exemple.qc"},
      {"x@[192.0.2.1]", "x@[192.0.2.1]"},
      {"Pas une adresse", ""},
      {"a b@exemple.qc", ""},
      {"a@exemple.qc,b@exemple.qc", ""},
      {"a@exemple.qc?cc=b@exemple.qc", ""},
      {"a..b@exemple.qc", ""},
      {".a@exemple.qc", ""},
      {"a@", ""},
      {"@exemple.qc", ""},
      {"a@exemple..qc", ""},
      {"a@b@exemple.qc", ""},
      {"\"ouvert@exemple.qc", ""},
      {"a@exemple.qc\r\nBcc: c@exemple.qc", ""},
      {"Jean <a@exemple.qc>", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(PlainMailAddress(QString::fromUtf8(c.text)), QString::fromUtf8(c.address));
  }
}

// Each program's own compose after the handler's own command line: the
// HTML body where it takes one, the same paragraphs as text elsewhere; both
// attachments; copies that are not one address left out.
TEST(MailCompose, EachProgramGetsItsOwnCommandLine) {
  // The names carry spaces, accents, a comma and an apostrophe on purpose. Thunderbird's
  // attachment list is split at commas and quoted with apostrophes, so "Usine, l'A.kvarn" has to
  // reach it as "Usine%2C%20l%27A.kvarn".
  const QStringList files{QStringLiteral("/t/Courriel-1/Confirmation de la réalisation du projet.pdf"),
                          QStringLiteral("/t/Courriel-1/Usine, l'A.kvarn")};
  const QString text = PlainTextOfHtml(kBody);
  // The address shared by Claws Mail and Evolution. Subject and body are percent-encoded, a space
  // as %20, while "@", the apostrophe and the comma between two copies stay as they are.
  // Percent-encoding leaves only ASCII, so fromLatin1 loses nothing.
  const QString mailto =
      QStringLiteral("mailto:soumissions@tremvalis.example?cc=a@exemple.ca,o'brien@exemple.qc&subject=") +
      QString::fromLatin1(QUrl::toPercentEncoding(Draft().Subject)) + QStringLiteral("&body=") +
      QString::fromLatin1(QUrl::toPercentEncoding(text));
  // In an HTML body a straight apostrophe can be written as an entity, so that it cannot close
  // body='...': d'Anjou is expected as d&#39;Anjou. The subject is no HTML, and L'usine keeps its
  // apostrophe.
  QString htmlBody = kBody;
  htmlBody.replace(u'\'', QLatin1String("&#39;"));
  struct Case {
    TKVMailProgramKind kind;
    QStringList command;  // the handler's
    QString program;
    QStringList arguments;
  };
  const QStringList envThunderbird{QStringLiteral("env"), QStringLiteral("MOZ_X=1"), QStringLiteral("/usr/bin/thunderbird"),
                                   QStringLiteral("--profile"), QStringLiteral("x")};
  // The first word of the handler's command becomes the program and its other words lead the
  // arguments, so with env the assignment, the path and --profile x all come before -compose.
  // KMail is the exception: its own command is replaced by xdg-email. Evolution's arguments are
  // empty here because the loop checks them apart.
  const Case cases[] = {
      {TKVMailProgramKind::Thunderbird, envThunderbird, QStringLiteral("env"),
       envThunderbird.mid(1) +
           QStringList{QStringLiteral("-compose"),
                       QStringLiteral("to='soumissions@tremvalis.example',cc='a@exemple.ca,o'brien@exemple.qc',"
                                      "subject='L'usine - Confirmation de réalisation du projet',body='") +
                           htmlBody +
                           QStringLiteral("',format=html,attachment='file:///t/Courriel-1/"
                                          "Confirmation%20de%20la%20r%C3%A9alisation%20du%20projet.pdf,"
                                          "file:///t/Courriel-1/Usine%2C%20l%27A.kvarn'")}},
      {TKVMailProgramKind::Evolution, {QStringLiteral("/usr/bin/evolution")}, QStringLiteral("/usr/bin/evolution"), {}},
      {TKVMailProgramKind::ClawsMail, {QStringLiteral("/usr/bin/claws-mail")}, QStringLiteral("/usr/bin/claws-mail"),
       {QStringLiteral("--compose"), mailto, QStringLiteral("--attach"), files[0], files[1]}},
      {TKVMailProgramKind::KMail, {QStringLiteral("/usr/bin/kmail")}, QStringLiteral("xdg-email"),
       {QStringLiteral("--utf8"), QStringLiteral("--cc"), QStringLiteral("a@exemple.ca"), QStringLiteral("--cc"),
        QStringLiteral("o'brien@exemple.qc"), QStringLiteral("--subject"), Draft().Subject, QStringLiteral("--body"),
        text, QStringLiteral("--attach"), files[0], QStringLiteral("--attach"), files[1],
        QStringLiteral("mailto:soumissions@tremvalis.example")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.toStdString());
    TKVMailProgram program;
    program.DesktopId = QStringLiteral("x.desktop");
    program.Executable = c.command.last();
    program.Command = c.command;
    program.Kind = c.kind;
    const std::optional<TKVCommandLine> command = ComposeCommand(program, Draft(), files);
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->Program, c.program);
    if (c.kind == TKVMailProgramKind::Evolution) {
      // The attachment's file address, itself encoded as a field value.
      ASSERT_EQ(command->Arguments.size(), 1);
      const QString argument = command->Arguments[0];
      EXPECT_TRUE(argument.startsWith(mailto + QStringLiteral("&attach="))) << argument.toStdString();
      // The +1 steps over the "&" after the shared address, so the split yields one "attach=..."
      // word for each file. An "&" inside a value would be encoded and cannot split it.
      const QStringList attach = argument.mid(mailto.size() + 1).split(u'&');
      ASSERT_EQ(attach.size(), 2);
      // mid(7) drops "attach=". The value is encoded twice: fromPercentEncoding undoes the field's
      // encoding and leaves a file address in which the comma is still %2C, then QUrl undoes that
      // one and toLocalFile gives the path back.
      for (int i = 0; i < 2; ++i)
        EXPECT_EQ(QUrl(QUrl::fromPercentEncoding(attach[i].mid(7).toLatin1())).toLocalFile(), files[i]);
      continue;
    }
    EXPECT_EQ(command->Arguments, c.arguments);
  }
  // A default-built program names no known compose, so the result is no command at all and not an
  // empty one that a caller might try to start.
  EXPECT_FALSE(ComposeCommand({}, Draft(), files).has_value());
}

// What an address may hold stays inside its own field: a comma of a quoted
// local part does not end Thunderbird's list, nor a mailto: address; an
// address that begins as an option is no option to xdg-email.
TEST(MailCompose, AnAddressStaysInItsField) {
  TKVMailDraft draft = Draft();
  draft.To = QStringLiteral("-tiret@exemple.qc");
  // ComposeCommand leaves out a copy that is no address without a word, which is why the expected
  // cc fields hold one address. TKVComposeMail::Compose is stricter and raises on the same text.
  draft.Cc = {QStringLiteral("\"a',b\"@exemple.qc"), QStringLiteral("Pas une adresse")};
  const auto command = [&](TKVMailProgramKind kind) {
    const TKVMailProgram program{QStringLiteral("x.desktop"), QStringLiteral("/usr/bin/x"), {QStringLiteral("/usr/bin/x")},
                                 kind};
    return ComposeCommand(program, draft, {})->Arguments;
  };
  // The handler's command is one word, so Arguments[0] is the compose option and [1] carries the
  // fields. The comma inside the quoted local part is written "\," and the apostrophe before it
  // stays as it is.
  EXPECT_TRUE(command(TKVMailProgramKind::Thunderbird)[1].startsWith(
      QStringLiteral("to='-tiret@exemple.qc',cc='\"a'\\,b\"@exemple.qc',subject=")))
      << command(TKVMailProgramKind::Thunderbird)[1].toStdString();
  // Here the quotes and the comma of the local part become %22 and %2C, since a bare comma would
  // separate two addresses. The "@" that ends the local part stays readable.
  EXPECT_TRUE(command(TKVMailProgramKind::ClawsMail)[1].startsWith(
      QStringLiteral("mailto:-tiret@exemple.qc?cc=%22a'%2Cb%22@exemple.qc&subject=")))
      << command(TKVMailProgramKind::ClawsMail)[1].toStdString();
  const QStringList xdgEmail = command(TKVMailProgramKind::KMail);
  // The recipient goes last and behind "mailto:", so the word that xdg-email reads begins with "m"
  // and not with the hyphen of the address.
  EXPECT_EQ(xdgEmail.last(), QStringLiteral("mailto:-tiret@exemple.qc"));
  EXPECT_EQ(xdgEmail.mid(0, 3), (QStringList{QStringLiteral("--utf8"), QStringLiteral("--cc"),
                                            QStringLiteral("\"a',b\"@exemple.qc")}));
}

TEST(MailCompose, APlainBodyGoesToThunderbirdAsText) {
  TKVMailDraft draft = Draft();
  draft.BodyFormat = TKVMailDraft::Format::Plain;
  draft.Body = QStringLiteral("Ceci est l'essai ',' d'un corps.");
  // The handler's command is empty, so the program falls back to the executable.
  const auto command = ComposeCommand(
      {QStringLiteral("t.desktop"), QStringLiteral("/usr/bin/icedove"), {}, TKVMailProgramKind::Thunderbird}, draft, {});
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->Program, QStringLiteral("/usr/bin/icedove"));
  // Plain text has no entity for an apostrophe, so only one that stands right before a comma is
  // replaced, by the curly one. Of the four in the body, the first of "','" becomes ’ and its
  // second stays, as do those of l'essai and d'un.
  EXPECT_TRUE(command->Arguments[1].endsWith(QStringLiteral(",body='Ceci est l'essai ’,' d'un corps.',format=text")))
      << command->Arguments[1].toStdString();
}

// The mailto handler's desktop file names the program and its command line:
// "env" and its assignments and the program's own options kept, the field
// codes dropped. Only those whose compose takes attachments count, and a
// flatpak never does.
TEST(MailProgram, IsTheOneTheDesktopFileStarts) {
  const TXdgHandlers xdg;
  const QString bin = xdg.Path(QStringLiteral("bin"));
  // These scripts stand in for the programs, because a desktop file whose program cannot be found
  // yields no executable. No "absent" is written, which is what gone.desktop relies on.
  for (const char* name : {"thunderbird", "claws-mail", "evolution", "kmail", "geary", "flatpak", "snap"}) {
    QFile script(bin + u'/' + QLatin1String(name));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  }
  // A snap's command, as snapd installs it: a link to snap.
  QDir().mkpath(xdg.Path(QStringLiteral("snap/bin")));
  const QString snapThunderbird = xdg.Path(QStringLiteral("snap/bin/thunderbird"));
  QFile::link(bin + QStringLiteral("/snap"), snapThunderbird);
  // Writes a desktop file with an action group ahead of the main one. A reader that took the first
  // Exec line of the file, whatever its group, would come back with /bin/false. The parent folder
  // is made for an id in a subfolder, such as vendor/claws.desktop.
  const auto entry = [&](const QString& id, const QByteArray& exec) {
    const QString file = xdg.Path(QStringLiteral("data/applications/") + id);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Action Compose]\nExec=/bin/false\n[Desktop Entry]\nName=x\nExec=" + exec + "\n");
  };
  const QByteArray b = QFile::encodeName(bin);
  entry(QStringLiteral("tb.desktop"), "\"" + b + "/thunderbird\" --profile x %u");
  entry(QStringLiteral("vendor/claws.desktop"), "env GTK_THEME=x " + b + "/claws-mail --compose %u");
  // The file holds "\s", the desktop file's escape for a space. It has to be undone before the
  // line is cut into words, or the program would be looked for under a name ending in "\s%U".
  entry(QStringLiteral("evo.desktop"), b + "/evolution\\s%U %i");
  entry(QStringLiteral("km.desktop"), b + "/kmail -qwindowtitle %c %u");
  entry(QStringLiteral("geary.desktop"), b + "/geary %u");
  entry(QStringLiteral("gone.desktop"), b + "/absent %u");
  entry(QStringLiteral("snap.desktop"), "env BAMF_DESKTOP_FILE_HINT=x " + QFile::encodeName(snapThunderbird) + " %u");
  entry(QStringLiteral("flat.desktop"), b + "/flatpak run --branch=stable org.x.Thunderbird %u");
  struct Case {
    const char* id;
    bool kde;
    TKVMailProgramKind kind;
    // Empty when no executable is expected; the snap case leaves it empty too, as the loop checks
    // that one by its link.
    const char* program;
    QStringList command;  // after the program: the words of Exec
    TKVMailSandbox sandbox = TKVMailSandbox::None;
  };
  const QStringList none;
  // An entry in a subfolder goes by an id with a hyphen for the slash, so vendor/claws.desktop is
  // asked for as vendor-claws.desktop. km.desktop comes twice because KMail counts only on KDE. An
  // unusable program such as geary or flatpak still reports its executable and command; only its
  // Kind says None.
  for (const Case& c :
       {Case{"tb.desktop", false, TKVMailProgramKind::Thunderbird, "thunderbird", {"--profile", "x"}},
        Case{"vendor-claws.desktop", false, TKVMailProgramKind::ClawsMail, "claws-mail", {"--compose"}},
        Case{"evo.desktop", false, TKVMailProgramKind::Evolution, "evolution", none},
        Case{"km.desktop", true, TKVMailProgramKind::KMail, "kmail", {"-qwindowtitle"}},
        Case{"km.desktop", false, TKVMailProgramKind::None, "kmail", {"-qwindowtitle"}},
        Case{"geary.desktop", false, TKVMailProgramKind::None, "geary", none},
        Case{"snap.desktop", false, TKVMailProgramKind::Thunderbird, "", none, TKVMailSandbox::Snap},
        Case{"flat.desktop", false, TKVMailProgramKind::None, "flatpak", {"run", "--branch=stable", "org.x.Thunderbird"},
             TKVMailSandbox::Flatpak},
        Case{"gone.desktop", false, TKVMailProgramKind::None, "", none},
        Case{"missing.desktop", false, TKVMailProgramKind::None, "", none},
        Case{"../tb.desktop", false, TKVMailProgramKind::None, "", none}}) {
    SCOPED_TRACE(c.id);
    const TKVMailProgram program = MailProgramOf(QLatin1String(c.id), c.kde);
    EXPECT_EQ(program.Kind, c.kind);
    EXPECT_EQ(program.Sandbox, c.sandbox);
    if (c.sandbox == TKVMailSandbox::Snap) {
      // The link itself must be kept. Resolved, it would name snap, which tells by the name it was
      // called under which application to run.
      EXPECT_EQ(program.Executable, snapThunderbird);
      EXPECT_EQ(program.Command,
                (QStringList{QStringLiteral("env"), QStringLiteral("BAMF_DESKTOP_FILE_HINT=x"), snapThunderbird}));
      continue;
    }
    const QString executable = *c.program ? bin + u'/' + QLatin1String(c.program) : QString();
    EXPECT_EQ(program.Executable, executable);
    if (!executable.isEmpty()) {
      // Only the vendor entry starts through env, so its expected command is env, GTK_THEME=x and
      // the executable, followed by the --compose that the entry already had. The field codes %u,
      // %U, %i and %c are gone from every expected command.
      const QStringList head = QLatin1String(c.id).startsWith(QLatin1String("vendor"))
                                   ? QStringList{QStringLiteral("env"), QStringLiteral("GTK_THEME=x"), executable}
                                   : QStringList{executable};
      EXPECT_EQ(program.Command, head + c.command);
    }
  }
}

// A snap reads the home folder outside its hidden folders and ~/snap, links
// resolved.
TEST(MailSnap, ReadsTheVisibleFilesOfTheHomeFolder) {
  const TXdgHandlers xdg;
  const QString home = xdg.Path(QStringLiteral("home"));
  QDir().mkpath(home + QStringLiteral("/Documents"));
  // The two links go opposite ways: donnees looks as if it were in the home folder but leads out
  // of it, and vers-documents lies outside but leads in. Judging by the written path alone would
  // get both wrong.
  QFile::link(xdg.Path(QStringLiteral("data")), home + QStringLiteral("/donnees"));
  QFile::link(home + QStringLiteral("/Documents"), xdg.Path(QStringLiteral("vers-documents")));
  struct Case {
    QString path;
    bool readable;
  };
  // The folders after Documents are not made by this test, so the answer must not depend on the
  // whole path being there. The rule on hidden folders holds at any depth, as Documents/.cache
  // shows, and the home folder itself does not count as readable.
  for (const Case& c : {Case{home + QStringLiteral("/Documents/Velor-Maudin/ARN/Courriels"), true},
                        Case{home + QStringLiteral("/Documents"), true},
                        Case{xdg.Path(QStringLiteral("vers-documents")) + QStringLiteral("/ARN"), true},
                        Case{home + QStringLiteral("/.local/share/Velor-Maudin"), false},
                        Case{home + QStringLiteral("/Documents/.cache/x"), false},
                        Case{home + QStringLiteral("/snap/thunderbird/common"), false},
                        Case{home + QStringLiteral("/donnees/Velor-Maudin"), false},
                        Case{home, false},
                        Case{xdg.Path(QStringLiteral("data")), false},
                        Case{QStringLiteral("/tmp"), false}}) {
    SCOPED_TRACE(c.path.toStdString());
    EXPECT_EQ(SnapCanRead(c.path), c.readable);
  }
}

namespace {

// Runs TKVComposeMail against real files but a recorded desktop: nothing is started, and the tests
// read the calls the recorder kept. The desktop is shared by the whole process, so the one in
// place before is held in m_previous.
class ComposeMail : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(m_files.isValid());
    m_previous = SetDesktop(m_desktop);
    m_attachments = {m_files.filePath(QStringLiteral("Confirmation de la réalisation du projet.pdf")),
                     m_files.filePath(QStringLiteral("Usine A.kvarn"))};
    // Each file's content is made from its suffix, "pdf content" and "kvarn content", so two
    // copies exchanged by mistake would show.
    for (const QString& path : m_attachments) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QFileInfo(path).suffix().toLatin1() + " content");
    }
  }
  // Without this the recorder would stay in place for the tests that follow.
  void TearDown() override { SetDesktop(m_previous); }

  QString Folder() const { return m_xdg.Path(QStringLiteral("data/Velor-Maudin/ARN/Courriels")); }
  // A handler of the test's own for mailto, which the recorder names.
  void Handler(const QString& program) {
    // Two halves are needed: the desktop entry says which program the handler starts, and the
    // recorder's default says which entry answers for mailto. With only one of them, Program()
    // would have nothing to follow to its end.
    m_xdg.AddHandler(QStringLiteral("courrielleur"), program, QStringLiteral("%u"),
                     {QStringLiteral("x-scheme-handler/mailto")});
    m_desktop->SetDefaultHandler(QStringLiteral("x-scheme-handler/mailto"), QStringLiteral("courrielleur.desktop"));
  }
  // Also true when the folder was never made, since a missing folder lists nothing. Tests that
  // must prove that it was not made ask QFileInfo::exists instead.
  bool NoCopyLeft() const { return QDir(Folder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty(); }

  TXdgHandlers m_xdg;
  QTemporaryDir m_files;
  QStringList m_attachments;
  std::shared_ptr<TKVDesktopRecorder> m_desktop = std::make_shared<TKVDesktopRecorder>();
  std::shared_ptr<IKVDesktop> m_previous;
};

}  // namespace

TEST_F(ComposeMail, CopiesTheAttachmentsPrivatelyThenRunsTheCompose) {
  Handler(QStringLiteral("claws-mail"));
  TKVComposeMail mail;
  EXPECT_EQ(mail.Folder(), Folder());
  const TKVMailProgram program = mail.Program();
  ASSERT_EQ(program.Kind, TKVMailProgramKind::ClawsMail);
  // Asking for the program costs one query of the default handler and starts nothing; the run is
  // the second call, checked further down.
  ASSERT_EQ(m_desktop->Calls().size(), 1u);
  EXPECT_EQ(m_desktop->Calls()[0].kind, TKVDesktopRecorder::Call::Kind::DefaultHandler);
  EXPECT_EQ(m_desktop->Calls()[0].mimeType, QStringLiteral("x-scheme-handler/mailto"));
  const QString copies = mail.Compose(program, Draft(m_attachments));

  EXPECT_EQ(QFileInfo(copies).absolutePath(), Folder());
  // Each compose gets a folder of its own: eight digits, six digits and six more characters, which
  // keep apart two composes that share the same digits.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^Courriel-\\d{8}-\\d{6}-.{6}$")).match(QFileInfo(copies).fileName()).hasMatch())
      << copies.toStdString();
  // The shared folder, the folder of this compose and the copies below are all closed to other
  // users, whatever the modes of the caller's files.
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
  ASSERT_EQ(m_desktop->Calls().size(), 2u);
  const auto& call = m_desktop->Calls()[1];
  EXPECT_EQ(call.kind, TKVDesktopRecorder::Call::Kind::Run);
  EXPECT_EQ(call.program, m_xdg.Path(QStringLiteral("bin/claws-mail")));
  // mid(2) skips --compose and the mailto address. What is left is one --attach followed by the
  // copies in the draft's order, never the paths of the caller's files.
  EXPECT_EQ(call.arguments.mid(2), QStringList{QStringLiteral("--attach")} + expected);

  // The caller's files may go: the copies stay for the mail program.
  for (const QString& path : m_attachments) QFile::remove(path);
  // A symbolic link to the caller's file would fail here, as exists() follows links to their
  // target.
  EXPECT_TRUE(QFileInfo::exists(expected[1]));
}

// The compose is prepared only when its program says so: xdg-email must end
// with status 0, a mail program must not fail at once; a failure leaves no
// copy.
TEST_F(ComposeMail, ACompositionIsPreparedOnlyWhenItsProgramSucceeds) {
  struct Case {
    const char* program;
    const char* desktop;  // XDG_CURRENT_DESKTOP
    TKVRunOutcome outcome;
    bool prepared;
  };
  // Running splits the two kinds. A mail program that stays open is at work, so the compose
  // counts; xdg-email only hands the mail on, so until it ends nothing tells whether it did.
  for (const Case& c : {Case{"thunderbird", "", TKVRunOutcome::Succeeded, true},
                        Case{"thunderbird", "", TKVRunOutcome::Running, true},
                        Case{"thunderbird", "", TKVRunOutcome::Failed, false},
                        Case{"thunderbird", "", TKVRunOutcome::NotStarted, false},
                        Case{"kmail", "KDE", TKVRunOutcome::Succeeded, true},
                        Case{"kmail", "KDE", TKVRunOutcome::Running, false},
                        Case{"kmail", "KDE", TKVRunOutcome::Failed, false}}) {
    SCOPED_TRACE(testing::Message() << c.program << " " << int(c.outcome));
    Handler(QLatin1String(c.program));
    // Must be set before Program(): KMail is accepted only on KDE, and the kmail cases would
    // otherwise find no usable program.
    m_xdg.Set("XDG_CURRENT_DESKTOP", QLatin1String(c.desktop));
    m_desktop->SetRunOutcome(c.outcome);
    // Drops the calls of the case before, so that back() below belongs to this one.
    m_desktop->Clear();
    TKVComposeMail mail;
    const TKVMailProgram program = mail.Program();
    ASSERT_NE(program.Kind, TKVMailProgramKind::None);
    if (c.prepared) {
      EXPECT_FALSE(mail.Compose(program, Draft(m_attachments)).isEmpty());
      // A prepared compose keeps its copies, so they are cleared here; left behind, they would
      // make NoCopyLeft() fail in a later case that must leave none.
      QDir(Folder()).removeRecursively();
    } else {
      EXPECT_THROW(mail.Compose(program, Draft(m_attachments)), Kvarn::Framework::EVeskException);
      EXPECT_TRUE(NoCopyLeft());
    }
    // Holds for the failed cases too: the copies were made and the program was tried before the
    // exception, so the copies had to be taken away again.
    EXPECT_EQ(m_desktop->Calls().back().program,
              c.desktop[0] ? QStringLiteral("xdg-email") : m_xdg.Path(QStringLiteral("bin/thunderbird")));
  }
}

TEST_F(ComposeMail, AnAttachmentThatCannotBeCopiedRaisesBeforeAnythingStarts) {
  Handler(QStringLiteral("thunderbird"));
  TKVComposeMail mail;
  const TKVMailProgram program = mail.Program();
  try {
    // The missing file comes last, after two that can be copied. The folder must then be empty, so
    // whatever was copied before the failure is removed as well.
    mail.Compose(program, Draft(m_attachments + QStringList{m_files.filePath(QStringLiteral("absent.kvarn"))}));
    ADD_FAILURE() << "no exception";
  } catch (const Kvarn::Framework::EVeskException& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("absent.kvarn"))) << e.what();
  }
  EXPECT_EQ(m_desktop->Calls().size(), 1u) << "the handler query alone";
  EXPECT_TRUE(NoCopyLeft());
}

// An address that is none is told, not left out: the compose is refused.
TEST_F(ComposeMail, AnAddressThatIsNoneIsRefused) {
  Handler(QStringLiteral("thunderbird"));
  TKVComposeMail mail;
  const TKVMailProgram program = mail.Program();
  // One wrong text in the copies and one as recipient: both fields are checked, with the same
  // message.
  for (const auto& [to, copy] : {std::pair{"soumissions@tremvalis.example", "Pas une adresse"},
                                 std::pair{"Pas une adresse", "a@exemple.ca"}}) {
    TKVMailDraft draft = Draft(m_attachments);
    draft.To = QString::fromUtf8(to);
    // Added behind the draft's own copies, whose empty entry is passed over: the message names the
    // wrong text, not an empty one.
    draft.Cc << QString::fromUtf8(copy);
    try {
      mail.Compose(program, draft);
      ADD_FAILURE() << "no exception";
    } catch (const Kvarn::Framework::EVeskException& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("« Pas une adresse » n’est pas une adresse de courriel."));
    }
  }
  EXPECT_EQ(m_desktop->Calls().size(), 1u);
  // Not even the shared folder is there, so the addresses are checked before any copying begins.
  EXPECT_FALSE(QFileInfo::exists(Folder()));
}

// None set, or one that only takes an address: no mail can carry the
// attachments, so none is available and none is composed.
TEST_F(ComposeMail, WithoutAProgramThatTakesAttachmentsNoneIsAvailable) {
  // The order matters: the first pass runs with no handler set, and the handler added in the
  // second would still be there if the passes were exchanged.
  for (bool addressOnly : {false, true}) {
    SCOPED_TRACE(addressOnly);
    if (addressOnly) Handler(QStringLiteral("geary"));
    TKVComposeMail mail;
    const TKVMailProgram program = mail.Program();
    EXPECT_EQ(program.Kind, TKVMailProgramKind::None);
    EXPECT_THROW(mail.Compose(program, Draft(m_attachments)), Kvarn::Framework::EVeskException);
    EXPECT_FALSE(QFileInfo::exists(Folder()));
  }
}

TEST(MailDouble, TheProcessUsesTheRealMailUntilATestInstallsAnother) {
  const auto recorder = std::make_shared<TKVMailRecorder>();
  // SetMail hands back what was in place, which shows that the real mail was there before any test
  // asked for another.
  const std::shared_ptr<IKVMail> previous = SetMail(recorder);
  EXPECT_NE(dynamic_cast<TKVComposeMail*>(previous.get()), nullptr);
  Mail().Compose(Mail().Program(), Draft());
  recorder->SetRefuses(true);
  EXPECT_THROW(Mail().Compose(Mail().Program(), Draft()), Kvarn::Framework::EVeskException);
  recorder->SetAvailable(false);
  EXPECT_EQ(Mail().Program().Kind, TKVMailProgramKind::None);
  // Both composes count, the refused one too: the recorder keeps a draft before it raises.
  EXPECT_EQ(recorder->Drafts().size(), 2u);
  // A null mail puts the real one back, so a test need not keep the previous pointer to undo its
  // change.
  SetMail(nullptr);
  EXPECT_NE(dynamic_cast<TKVComposeMail*>(&Mail()), nullptr);
}

namespace {

// The attachments that a Thunderbird compose names.
QStringList ThunderbirdAttachments(const QString& compose) {
  QStringList paths;
  const QString list = QRegularExpression(QStringLiteral("attachment='([^']*)'")).match(compose).captured(1);
  for (const QString& url : list.split(u',', Qt::SkipEmptyParts)) paths << QUrl(url).toLocalFile();
  return paths;
}

// Writes the test's two attachments into `folder`.
QStringList Attachments(const QString& folder) {
  const QStringList attachments{QDir(folder).filePath(QStringLiteral("Confirmation de la réalisation du projet.pdf")),
                                QDir(folder).filePath(QStringLiteral("Usine A.kvarn"))};
  for (const QString& path : attachments) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QFileInfo(path).suffix().toLatin1() + " content");
  }
  return attachments;
}

// The real desktop of the process, for one test.
class TSystemDesktop {
public:
  TSystemDesktop() : m_previous(SetDesktop(std::make_shared<TKVSystemDesktop>())) {}
  ~TSystemDesktop() { SetDesktop(m_previous); }

private:
  std::shared_ptr<IKVDesktop> m_previous;
};

}  // namespace

// The real xdg-utils and desktop, handlers of the test's own: the mail
// program gets the compose with both attachments, the editor nothing.
class RealDesktop : public ::testing::TestWithParam<TXdgHandlers::Road> {};

TEST_P(RealDesktop, TheMailProgramGetsTheCompose) {
  TXdgHandlers xdg(GetParam());
  const TSystemDesktop system;
  EXPECT_EQ(TKVComposeMail().Folder(), xdg.Path(QStringLiteral("data/Velor-Maudin/ARN/Courriels")));
  xdg.AddHandler(QStringLiteral("courrielleur"), QStringLiteral("thunderbird"), QStringLiteral("%u"),
                 {QStringLiteral("x-scheme-handler/mailto")});
  // The editor claims plain text, mail messages and unknown files, so it would be started if the
  // mail were opened as a file instead of being handed to the mail program.
  xdg.AddHandler(QStringLiteral("editeur"), QStringLiteral("editeur"), QStringLiteral("%f"),
                 {QStringLiteral("text/plain"), QStringLiteral("message/rfc822"), QStringLiteral("application/octet-stream")});

  QTemporaryDir files;
  const QStringList attachments = Attachments(files.path());
  TKVComposeMail mail;
  const QString copies = mail.Compose(mail.Program(), Draft(attachments));
  const std::optional<QStringList> compose = xdg.Received(QStringLiteral("thunderbird"));
  ASSERT_TRUE(compose.has_value());
  ASSERT_EQ(compose->size(), 2);
  EXPECT_EQ(compose->at(0), QStringLiteral("-compose"));
  const QStringList paths = ThunderbirdAttachments(compose->at(1));
  ASSERT_EQ(paths.size(), 2) << compose->at(1).toStdString();
  for (int i = 0; i < 2; ++i) {
    // The program must be given the copies and not the caller's files, whose folder is gone when
    // the test ends.
    EXPECT_EQ(paths[i], QDir(copies).filePath(QFileInfo(attachments[i]).fileName()));
    EXPECT_TRUE(QFileInfo(paths[i]).isFile());
  }
  EXPECT_TRUE(compose->at(1).startsWith(
      QStringLiteral("to='soumissions@tremvalis.example',cc='a@exemple.ca,o'brien@exemple.qc'")));
  EXPECT_FALSE(xdg.Received(QStringLiteral("editeur"), 0).has_value()) << "the editor opened something";
}

INSTANTIATE_TEST_SUITE_P(Roads, RealDesktop, ::testing::Values(TXdgHandlers::Road::Generic, TXdgHandlers::Road::Gnome),
                         [](const auto& info) {
                           return std::string(info.param == TXdgHandlers::Road::Generic ? "Generic" : "Gio");
                         });

// KMail on KDE through the real xdg-email, which hands a mailto: address to
// kde-open5 (KDE 5 and later) or kmailservice: both attachments, the copies,
// the whole subject under a locale that is not UTF-8.
class KdeDesktop : public ::testing::TestWithParam<TXdgHandlers::Road> {};

TEST_P(KdeDesktop, XdgEmailHandsTheWholeComposeOn) {
  TXdgHandlers xdg(GetParam());
  const TSystemDesktop system;
  const QString opener = GetParam() == TXdgHandlers::Road::Kde ? QStringLiteral("kde-open5") : QStringLiteral("kmailservice");
  xdg.AddHandler(QStringLiteral("org.kde.kmail2"), QStringLiteral("kmail"), QStringLiteral("-qwindowtitle %c %u"),
                 {QStringLiteral("x-scheme-handler/mailto")});
  xdg.AddProgram(opener);
  // Set before the compose because xdg-email inherits it. The accents of "réalisation" must then
  // come through on the strength of --utf8 and not of the locale.
  xdg.Set("LC_ALL", QStringLiteral("C"));

  QTemporaryDir files;
  const QStringList attachments = Attachments(files.path());
  TKVComposeMail mail;
  const TKVMailProgram program = mail.Program();
  ASSERT_EQ(program.Kind, TKVMailProgramKind::KMail);
  const QString copies = mail.Compose(program, Draft(attachments));

  const std::optional<QStringList> received = xdg.Received(opener, 0);
  ASSERT_TRUE(received.has_value()) << "xdg-email ended before it handed the mail on";
  ASSERT_EQ(received->size(), 1);
  const QUrl mailto(received->at(0));
  EXPECT_EQ(mailto.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(mailto.path(), QStringLiteral("soumissions@tremvalis.example"));
  const QUrlQuery query(mailto);
  // Each copy travels in a cc field of its own, as it was given in a --cc of its own, so all the
  // values are read and not just the first.
  EXPECT_EQ(query.allQueryItemValues(QStringLiteral("cc"), QUrl::FullyDecoded),
            (QStringList{QStringLiteral("a@exemple.ca"), QStringLiteral("o'brien@exemple.qc")}));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), Draft().Subject);
  // A mailto address writes its line breaks as CR LF, while PlainTextOfHtml uses LF alone; they
  // are brought to one form before the comparison.
  EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).replace(QLatin1String("\r\n"), QLatin1String("\n")),
            PlainTextOfHtml(kBody));
  QStringList attached;
  for (const QString& path : query.allQueryItemValues(QStringLiteral("attach"), QUrl::FullyDecoded)) attached << path;
  ASSERT_EQ(attached.size(), 2) << received->at(0).toStdString();
  // Compared in canonical form because the path that arrives has its links resolved, and the
  // test's folder may lie behind one.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(attached[i], QFileInfo(QDir(copies).filePath(QFileInfo(attachments[i]).fileName())).canonicalFilePath());
  // KMail's own desktop entry must not be started directly beside the opener, or the user would
  // get a second window.
  EXPECT_FALSE(xdg.Received(QStringLiteral("kmail"), 0).has_value());
}

INSTANTIATE_TEST_SUITE_P(Roads, KdeDesktop, ::testing::Values(TXdgHandlers::Road::Kde, TXdgHandlers::Road::Kde3),
                         [](const auto& info) {
                           return std::string(info.param == TXdgHandlers::Road::Kde ? "KdeOpen5" : "KMailService");
                         });

// A snap reads the home folder outside its hidden folders: its compose
// attaches copies under the documents folder, which it reads; where the
// documents folder is hidden, it is given no compose.
TEST(SandboxedMail, ASnapReadsItsAttachmentsUnderTheDocumentsFolder) {
  TXdgHandlers xdg;
  const TSystemDesktop system;
  xdg.AddSnapHandler(QStringLiteral("thunderbird_thunderbird"), QStringLiteral("thunderbird"),
                     {QStringLiteral("x-scheme-handler/mailto")});
  QTemporaryDir files;
  const QStringList attachments = Attachments(files.path());
  TKVComposeMail mail;
  // A folder apart from Folder(), which lies in the data folder. Compose() uses this one when the
  // program's Sandbox is Snap.
  EXPECT_EQ(mail.SnapFolder(), xdg.Path(QStringLiteral("home/Documents/Velor-Maudin/ARN/Courriels")));
  const TKVMailProgram program = mail.Program();
  ASSERT_EQ(program.Kind, TKVMailProgramKind::Thunderbird);
  ASSERT_EQ(program.Sandbox, TKVMailSandbox::Snap);
  const QString copies = mail.Compose(program, Draft(attachments));
  EXPECT_EQ(QFileInfo(copies).absolutePath(), mail.SnapFolder());

  const QStringList recorded = xdg.Recorded(QStringLiteral("thunderbird"));
  ASSERT_FALSE(recorded.isEmpty()) << "the snap was not run";
  EXPECT_EQ(recorded[0], QStringLiteral("-compose"));
  const QStringList paths = ThunderbirdAttachments(recorded[1]);
  ASSERT_EQ(paths.size(), 2);
  // The record holds the program's arguments, then "--", then a line for each file it opened.
  // Without that mark indexOf gives -1 and the comparison below is made with the whole record, so
  // it fails.
  const qsizetype end = recorded.indexOf(QStringLiteral("--"));
  // The snap itself must have read the files: a line is "lu", the resolved path and the content,
  // such as "kvarn content" for the second. That the paths were handed over would not prove that
  // they can be opened.
  QStringList read;
  for (const QString& path : paths)
    read << QStringLiteral("lu ") + QFileInfo(path).canonicalFilePath() + u' ' + QFileInfo(path).suffix() +
                QStringLiteral(" content");
  EXPECT_EQ(recorded.mid(end + 1), read);

  // Documents under a hidden folder: no compose, no copy.
  QFile dirs(xdg.Path(QStringLiteral("config/user-dirs.dirs")));
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/.documents\"\n");
  // Closing writes the buffered line to disk, which has to happen before the next TKVComposeMail
  // looks for the documents folder.
  dirs.close();
  // Removes the record of the first compose, so that the last check of the test speaks of the
  // refused one alone.
  QFile::remove(xdg.Records(QStringLiteral("thunderbird")));
  TKVComposeMail hidden;
  EXPECT_EQ(hidden.SnapFolder(), xdg.Path(QStringLiteral("home/.documents/Velor-Maudin/ARN/Courriels")));
  EXPECT_THROW(hidden.Compose(hidden.Program(), Draft(attachments)), Kvarn::Framework::EVeskException);
  // The refusal comes before any folder is made, so nothing is left in a place that the snap could
  // not read.
  EXPECT_FALSE(QFileInfo::exists(hidden.SnapFolder()));
  EXPECT_FALSE(xdg.Received(QStringLiteral("thunderbird"), 0).has_value());
}

// A flatpak may read none of our files: it is given no compose.
TEST(SandboxedMail, AFlatpakIsGivenNoCompose) {
  TXdgHandlers xdg;
  const TSystemDesktop system;
  xdg.AddProgram(QStringLiteral("flatpak"));
  xdg.AddEntry(QStringLiteral("org.x.Thunderbird"), "flatpak run org.x.Thunderbird %u",
               {QStringLiteral("x-scheme-handler/mailto")});
  TKVComposeMail mail;
  const TKVMailProgram program = mail.Program();
  EXPECT_EQ(program.Sandbox, TKVMailSandbox::Flatpak);
  // The handler is recognised as a flatpak and still has no usable kind, although its id names
  // Thunderbird: the sandbox decides, not the name.
  EXPECT_EQ(program.Kind, TKVMailProgramKind::None);
  QTemporaryDir files;
  EXPECT_THROW(mail.Compose(program, Draft(Attachments(files.path()))), Kvarn::Framework::EVeskException);
  // Shows that the refusal comes before the start and not from a flatpak that was run and failed.
  EXPECT_FALSE(xdg.Received(QStringLiteral("flatpak"), 0).has_value());
}
