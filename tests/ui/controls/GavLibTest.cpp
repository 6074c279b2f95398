/*
 * Checks the controls' helper library in three areas: reading a number as a locale writes it, the
 * measure codes with their pictures, and the list of locked files that closes descriptors. The
 * measure tests run on the shared controls fixture; the others are plain tests with no setup.
 */
#include "ControlsTestSupport.h"
#include "KVCtrlMeasureImage.h"
#include "KVGavLib.h"

#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace Kvarn;
using namespace Kvarn::Testing;

TEST(ParseLocaleFloat, FrenchLocales) {
  for (const QLocale& locale : {QLocale(QLocale::French, QLocale::Canada), QLocale(QLocale::French, QLocale::France)}) {
    const QString d = locale.decimalPoint();
    struct Case {
      QString text;
      double expected;
    };
    // Spaces around and between digits are dropped, whether plain, no-break, narrow no-break or
    // the locale's own group separator, and digits may be missing on one side of the decimal
    // separator. Whatever is not one finite number gives 0: the words nan and inf, the overflowing
    // 1e999, a second separator or a second sign.
    const Case cases[] = {
        {QStringLiteral(" -") + d + QStringLiteral("5 "), -0.5},
        {QStringLiteral("1 234") + d + QStringLiteral("5"), 1234.5},
        {QStringLiteral("1\u00A0234") + d + QStringLiteral("5"), 1234.5},
        {QStringLiteral("1\u202F234") + d + QStringLiteral("5"), 1234.5},
        {QStringLiteral("1") + locale.groupSeparator() + QStringLiteral("234") + d + QStringLiteral("5"), 1234.5},
        {d + QStringLiteral("25"), 0.25},
        {QStringLiteral("12"), 12},
        {QStringLiteral("-7") + d, -7},
        {QString(), 0},
        {QStringLiteral("   "), 0},
        {QStringLiteral("abc"), 0},
        {QStringLiteral("nan"), 0},
        {QStringLiteral("inf"), 0},
        {QStringLiteral("-INF"), 0},
        {QStringLiteral("1e999"), 0},
        {QStringLiteral("1") + d + QStringLiteral("2") + d + QStringLiteral("3"), 0},
        {QStringLiteral("--1"), 0},
        {QStringLiteral("1.5"), 0},  // a point is not the French decimal separator
    };
    // Exact equality is enough here, since the expected fractions (.5 and .25) have exact binary
    // forms; a NaN result would also fail, as it equals nothing.
    for (const Case& c : cases) EXPECT_EQ(ParseLocaleFloat(c.text, locale), c.expected) << c.text.toStdString();
  }
  EXPECT_EQ(ParseLocaleFloat(QStringLiteral("1,234.5"), QLocale::c()), 1234.5);
}

class GavLibTest : public ControlsTest {};

TEST_F(GavLibTest, MeasureCodeTable) {
  const std::vector<TKVMeasureCode>& codes = MeasureCodes();
  ASSERT_EQ(codes.size(), 218u);
  // The comparison passes equal neighbours, so sorting alone does not rule out duplicates; the set
  // of codes seen does that below.
  EXPECT_TRUE(std::is_sorted(codes.begin(), codes.end(),
                             [](const TKVMeasureCode& a, const TKVMeasureCode& b) { return a.line < b.line; }));
  std::map<QString, int> families;
  QSet<QString> seen;
  int named = 0;
  for (const TKVMeasureCode& c : codes) {
    EXPECT_EQ(c.object, 1);
    const QString code = c.Code();
    EXPECT_EQ(code.size(), 7) << code.toStdString();
    EXPECT_FALSE(seen.contains(code)) << code.toStdString();
    seen.insert(code);
    // The first three letters are the family: BEA0003 counts under BEA. The expected counts add up
    // to the 218 codes, so a code added to the table changes both checks.
    ++families[code.left(3)];
    if (!c.Name().isEmpty()) ++named;
  }
  const std::map<QString, int> expected = {
      {"BEA", 7}, {"CAN", 2}, {"CVC", 17}, {"PAX", 2}, {"PBR", 3}, {"PCH", 9}, {"PDE", 3},  {"PFI", 2},
      {"PFU", 4}, {"PMF", 4}, {"PMM", 3},  {"PNE", 2}, {"PPR", 3}, {"PRE", 26}, {"PST", 2}, {"PTS", 2},
      {"PUS", 3}, {"RAU", 3}, {"RFM", 2},  {"SAX", 2}, {"SCO", 12}, {"SEC", 29}, {"SMA", 4}, {"SME", 3},
      {"SPO", 11}, {"SRE", 32}, {"SVE", 11}, {"TEU", 15}};
  EXPECT_EQ(families, expected);
  EXPECT_EQ(named, 7);
  for (const char16_t* line : {u"BEA0003=Eau chaude solaire", u"CAN0001=Canon à neige efficace", u"CVC1105=Géothermie",
                               u"PRE0030=Formulaire Refroidisseur remplacement",
                               u"RFM0001=Moteur à haut rendement (Premium)", u"SEC0001=Remplacer T12 par T8",
                               u"SPO0001=Entraînement à fréquence variable (EFV)"}) {
    const QString l = QString::fromUtf16(line);
    EXPECT_TRUE(std::any_of(codes.begin(), codes.end(), [&](const TKVMeasureCode& c) { return c.line == l; }))
        << l.toStdString();
  }
  for (const char* absent : {"SRE0006", "SVE0003", "CVC1104", "PCH0006"})
    EXPECT_FALSE(seen.contains(QString::fromLatin1(absent))) << absent;
}

TEST_F(GavLibTest, MeasurePicturesAreLoaded) {
  const TKVMeasureImages& images = MeasureImages();
  for (const QPixmap* p : {&images.Generated, &images.Possible, &images.Disabled}) {
    ASSERT_FALSE(p->isNull());
    EXPECT_EQ(p->size(), QSize(16, 16));
  }
  // Guards against one picture being loaded under two names, which the size check would not
  // notice.
  EXPECT_NE(images.Generated.toImage(), images.Possible.toImage());
  EXPECT_NE(images.Possible.toImage(), images.Disabled.toImage());
}

namespace {

// errno is read only after fcntl has failed, and only EBADF means closed; a failure for another
// reason still counts as open.
bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

TEST(LockedFiles, ClosesTheDescriptorsItHolds) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Noted beforehand because the tests may be started with standard input already closed; the last
  // check compares with this state.
  const bool stdinOpen = IsOpen(0);
  {
    // The inner scope ends the list's life before the descriptors are looked at, so it is the
    // destructor that is tested.
    TKVLockedFiles files;
    const int held = files.Add(QStringLiteral("projet.kvarn"), fds[0]);
    const int none = files.Add(QStringLiteral("autre.kvarn"));
    EXPECT_EQ(files.Count(), 2);
    EXPECT_EQ(files.Get_Handle(held), fds[0]);
    EXPECT_EQ(files.Get_Handle(none), -1);
    files.Set_Handle(none, -1);
  }
  EXPECT_FALSE(IsOpen(fds[0]));
  // The write end was never given to the list, so it must stay open, and the test closes it
  // itself.
  EXPECT_TRUE(IsOpen(fds[1]));
  EXPECT_EQ(IsOpen(0), stdinOpen);  // standard input is never closed unless held
  ::close(fds[1]);
}
