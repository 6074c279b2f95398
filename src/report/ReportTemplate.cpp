/*
 * Turns the JSON text of a report template into the tree of pages, groups, bands and objects that
 * the layout works from. FromFile gets the bytes, from a resource or a regular file, and hands
 * them to FromJson, which checks the syntax and walks the tree with a TReader. Styles are read
 * before pages, because objects are checked against the style names. The reader passes a place
 * such as "pages[0].body[1].bands[0]" down with the values, so that the exception for the first
 * fault names the source and the member. The result is a whole template or an exception, not a
 * partial one.
 */
#include "ReportTemplate.h"

#include "FailureCauses.h"
#include "JsonFaults.h"
#include "VeskException.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kvarn::inline Report {

namespace {

// Holds only the name of the source, so its methods are const and get the JSON value, its place
// and the styles as arguments. They take a member, accept its absence where it is optional, and
// call Fail on a wrong type or value. JSON null does not count as absence: it is a value of the
// wrong type and is refused.
class TReader {
public:
  explicit TReader(QString source) : m_source(std::move(source)) {}

  // Being [[noreturn]], it can end a branch of a function that returns a value, as in Alignment
  // and Page, and the code after a check may rely on what was checked.
  [[noreturn]] void Fail(const QString& place, const QString& what) const {
    throw Kvarn::Framework::EVeskException(
        QStringLiteral("Modèle de rapport « %1 », %2 : %3").arg(m_source, place, what));
  }

  QJsonObject Object(const QJsonValue& value, const QString& place) const {
    if (!value.isObject()) Fail(place, QStringLiteral("un objet est attendu"));
    return value.toObject();
  }

  // An absent list reads as an empty one, so a page without a header or a group without a footer
  // needs no member for it.
  QJsonArray Array(const QJsonObject& parent, const QString& key, const QString& place) const {
    const QJsonValue value = parent.value(key);
    if (value.isUndefined()) return {};
    if (!value.isArray()) Fail(place + '.' + key, QStringLiteral("une liste est attendue"));
    return value.toArray();
  }

  double Number(const QJsonObject& parent, const QString& key, const QString& place, double fallback,
                bool required = false) const {
    const QJsonValue value = parent.value(key);
    if (value.isUndefined() && !required) return fallback;
    // A required member that is absent is undefined, so isDouble is false and it is reported here
    // like a wrong type. Zero passes; only numbers below it are refused.
    if (!value.isDouble() || value.toDouble() < 0) {
      Fail(place + '.' + key, QStringLiteral("un nombre positif est attendu"));
    }
    return value.toDouble();
  }

  QString Text(const QJsonObject& parent, const QString& key, const QString& place, bool required = false) const {
    const QJsonValue value = parent.value(key);
    if (value.isUndefined() && !required) return {};
    // Presence and type are all that is checked: an empty text passes even when `required` is set.
    if (!value.isString()) Fail(place + '.' + key, QStringLiteral("un texte est attendu"));
    return value.toString();
  }

  bool Flag(const QJsonObject& parent, const QString& key, const QString& place) const {
    const QJsonValue value = parent.value(key);
    if (value.isUndefined()) return false;
    if (!value.isBool()) Fail(place + '.' + key, QStringLiteral("true ou false est attendu"));
    return value.toBool();
  }

  // Refuses a misspelt member, which would otherwise be ignored without a word: a band with
  // "object" in place of "objects" would simply print empty.
  void Known(const QJsonObject& object, std::initializer_list<const char*> keys, const QString& place) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
      bool found = false;
      for (const char* key : keys) found = found || it.key() == QLatin1String(key);
      if (!found) Fail(place + '.' + it.key(), QStringLiteral("membre inconnu"));
    }
  }

  // An empty word means left, which lets Styles pass an absent "align" straight through.
  // ReportObject calls this only when the member is there, since left would otherwise override the
  // alignment of the style.
  Qt::Alignment Alignment(const QString& align, const QString& place) const {
    if (align.isEmpty() || align == QLatin1String("left")) return Qt::AlignLeft;
    if (align == QLatin1String("center")) return Qt::AlignHCenter;
    if (align == QLatin1String("right")) return Qt::AlignRight;
    Fail(place, QStringLiteral("left, center ou right est attendu"));
  }

  // Takes the data set and field as mere names: whether they exist only shows once the report is
  // laid out over its data, and `Place` is kept for the message given then.
  std::optional<TReportCondition> Condition(const QJsonObject& parent, const QString& parentPlace) const {
    const QJsonValue value = parent.value(QStringLiteral("condition"));
    if (value.isUndefined()) return std::nullopt;
    const QString place = parentPlace + QStringLiteral(".condition");
    const QJsonObject object = Object(value, place);
    Known(object, {"dataset", "field", "equals"}, place);
    TReportCondition condition;
    condition.DataSet = Text(object, QStringLiteral("dataset"), place, true);
    condition.Field = Text(object, QStringLiteral("field"), place, true);
    // Without "equals" the optional stays empty, which asks for a True Boolean field. An explicit
    // 0 is different: it tests for the integer zero.
    if (object.contains(QStringLiteral("equals"))) {
      const QJsonValue equals = object.value(QStringLiteral("equals"));
      // toInteger gives 0 for a number that is not a whole qint64, so comparing back tells the two
      // apart: 2.5 gives 0 and is refused, 3.0 gives 3 and passes.
      if (!equals.isDouble() || equals.toDouble() != static_cast<double>(equals.toInteger())) {
        Fail(place + QStringLiteral(".equals"), QStringLiteral("un entier est attendu"));
      }
      condition.Equals = equals.toInteger();
    }
    condition.Place = place;
    return condition;
  }

  // Reads an object as one of three kinds, tried in the order rule, picture, text; the members
  // that belong to another kind are refused rather than ignored.
  TReportObject ReportObject(const QJsonValue& value, const QString& place,
                             const QHash<QString, TReportStyle>& styles) const {
    const QJsonObject object = Object(value, place);
    Known(object, {"x", "y", "width", "height", "text", "picture", "rule", "style", "format", "align", "rich", "grow", "shrink",
                  "condition"}, place);
    TReportObject result;
    // The position defaults to the corner 0, 0, but the size must be given, even if it is 0.
    result.Rect = QRectF(Number(object, QStringLiteral("x"), place, 0), Number(object, QStringLiteral("y"), place, 0),
                         Number(object, QStringLiteral("width"), place, 0, true),
                         Number(object, QStringLiteral("height"), place, 0, true));
    result.Picture = Text(object, QStringLiteral("picture"), place);
    result.Rule = Flag(object, QStringLiteral("rule"), place);
    if (result.Rule) {
      // The test on "text" is for presence, so a rule with an empty text is refused too, while an
      // empty "picture" counts as none.
      if (object.contains(QStringLiteral("text")) || !result.Picture.isEmpty()) {
        Fail(place + QStringLiteral(".rule"), QStringLiteral("un trait n’a ni texte ni image"));
      }
    } else if (!result.Picture.isEmpty()) {
      // Only the program's own pictures: a template file never makes the
      // report read a file of the disk.
      if (!result.Picture.startsWith(QLatin1String(":/"))) {
        Fail(place + QStringLiteral(".picture"), QStringLiteral("seules les images des ressources (« :/ ») sont admises"));
      }
      // Looked up while reading, so that a wrong picture name is reported with its place before a
      // page is laid out.
      if (!QFile::exists(result.Picture)) {
        Fail(place + QStringLiteral(".picture"), QStringLiteral("image inconnue « %1 »").arg(result.Picture));
      }
      if (object.contains(QStringLiteral("text"))) {
        Fail(place + QStringLiteral(".text"), QStringLiteral("une image n’a pas de texte"));
      }
    } else {
      result.Text = Text(object, QStringLiteral("text"), place, true);
    }
    result.Style = Text(object, QStringLiteral("style"), place);
    // An object may go without a style, but a style it names must already be in the table.
    if (!result.Style.isEmpty() && !styles.contains(result.Style)) {
      Fail(place + QStringLiteral(".style"), QStringLiteral("style inconnu « %1 »").arg(result.Style));
    }
    result.Format = Text(object, QStringLiteral("format"), place);
    if (object.contains(QStringLiteral("align"))) {
      result.Alignment = Alignment(Text(object, QStringLiteral("align"), place), place + QStringLiteral(".align"));
    }
    result.Rich = Flag(object, QStringLiteral("rich"), place);
    result.Grow = Flag(object, QStringLiteral("grow"), place);
    result.Shrink = Flag(object, QStringLiteral("shrink"), place);
    if (result.Grow && result.Shrink) {
      Fail(place + QStringLiteral(".shrink"), QStringLiteral("grow et shrink s’excluent"));
    }
    result.Condition = Condition(object, place);
    result.Place = place;
    return result;
  }

  // Serves headers, footers and the bands of groups alike. With parentPlace "pages[0]" and key
  // "header", the second band has the place "pages[0].header[1]" and its third object
  // "pages[0].header[1].objects[2]": indexes count from 0. The order of the list is kept.
  std::vector<TReportBand> Bands(const QJsonObject& parent, const QString& key, const QString& parentPlace,
                                 const QHash<QString, TReportStyle>& styles) const {
    std::vector<TReportBand> bands;
    const QJsonArray array = Array(parent, key, parentPlace);
    for (qsizetype i = 0; i < array.size(); ++i) {
      const QString place = QStringLiteral("%1.%2[%3]").arg(parentPlace, key).arg(i);
      const QJsonObject object = Object(array[i], place);
      Known(object, {"height", "objects", "condition"}, place);
      TReportBand band;
      band.Height = Number(object, QStringLiteral("height"), place, 0, true);
      const QJsonArray objects = Array(object, QStringLiteral("objects"), place);
      for (qsizetype j = 0; j < objects.size(); ++j) {
        band.Objects.push_back(ReportObject(objects[j], QStringLiteral("%1.objects[%2]").arg(place).arg(j), styles));
      }
      band.Condition = Condition(object, place);
      bands.push_back(std::move(band));
    }
    return bands;
  }

  // `depth`: how many details hold this group, 0 for a page's group.
  TReportGroup Group(const QJsonValue& value, const QString& place, const QHash<QString, TReportStyle>& styles,
                     int depth) const {
    const bool isDetail = depth > 0;
    const QJsonObject object = Object(value, place);
    Known(object, {"dataset", "link", "newPage", "keepTogether", "bands", "detail", "footer"}, place);
    TReportGroup group;
    // A detail must name its data set and the field that links its rows to the master row. A
    // page's group may leave the data set out, and its bands are then printed once.
    group.DataSet = Text(object, QStringLiteral("dataset"), place, isDetail);
    group.Link = Text(object, QStringLiteral("link"), place, isDetail);
    if (!isDetail && !group.Link.isEmpty()) {
      Fail(place + QStringLiteral(".link"), QStringLiteral("seul un détail a un champ de lien"));
    }
    group.NewPage = Flag(object, QStringLiteral("newPage"), place);
    group.KeepTogether = Flag(object, QStringLiteral("keepTogether"), place);
    group.Bands = Bands(object, QStringLiteral("bands"), place, styles);
    if (object.contains(QStringLiteral("detail"))) {
      // A detail prints the rows linked to a row of its master, so a group that iterates over
      // nothing cannot hold one.
      if (group.DataSet.isEmpty()) {
        Fail(place + QStringLiteral(".detail"), QStringLiteral("un détail demande un jeu de données maître"));
      }
      // Each detail level multiplies the rows printed by the rows it links.
      if (depth == kMaxDetailDepth) {
        Fail(place + QStringLiteral(".detail"),
             QStringLiteral("plus de %1 détails imbriqués les uns dans les autres").arg(kMaxDetailDepth));
      }
      // A page's group has depth 0 and its nested details depths 1 to 4, with kMaxDetailDepth at
      // 4. The group at depth 4 was refused a further detail above, before this call, so the
      // recursion is bounded however deep the file nests.
      group.Detail = std::make_unique<TReportGroup>(
          Group(object.value(QStringLiteral("detail")), place + QStringLiteral(".detail"), styles, depth + 1));
    }
    group.Footer = Bands(object, QStringLiteral("footer"), place, styles);
    group.Place = place;
    return group;
  }

  // An absent "styles" gives an empty table, with which objects can only go unstyled. A style must
  // name its font; size falls back to 10, bold and italic to false, alignment to left.
  QHash<QString, TReportStyle> Styles(const QJsonObject& root) const {
    QHash<QString, TReportStyle> styles;
    const QJsonValue value = root.value(QStringLiteral("styles"));
    if (value.isUndefined()) return styles;
    const QJsonObject all = Object(value, QStringLiteral("styles"));
    for (auto it = all.begin(); it != all.end(); ++it) {
      const QString place = QStringLiteral("styles.") + it.key();
      const QJsonObject object = Object(it.value(), place);
      Known(object, {"font", "size", "bold", "italic", "align"}, place);
      TReportStyle style;
      style.Font = QFont(Text(object, QStringLiteral("font"), place, true));
      style.Font.setPointSizeF(Number(object, QStringLiteral("size"), place, 10));
      style.Font.setBold(Flag(object, QStringLiteral("bold"), place));
      style.Font.setItalic(Flag(object, QStringLiteral("italic"), place));
      // No ligatures: a PDF reader copies and finds "fi" and "ti" as the two
      // letters they are.
      style.Font.setStyleStrategy(QFont::PreferNoShaping);
      style.Alignment = Alignment(Text(object, QStringLiteral("align"), place), place + QStringLiteral(".align"));
      styles.insert(it.key(), style);
    }
    return styles;
  }

  TReportPageTemplate Page(const QJsonValue& value, const QString& place,
                           const QHash<QString, TReportStyle>& styles) const {
    const QJsonObject object = Object(value, place);
    Known(object, {"size", "margins", "condition", "header", "footer", "body"}, place);
    TReportPageTemplate page;
    const QString size = Text(object, QStringLiteral("size"), place);
    // Leaving the size out means the same as "Letter".
    if (size.isEmpty() || size == QLatin1String("Letter")) {
      page.Size = QPageSize::Letter;
    } else if (size == QLatin1String("Legal")) {
      page.Size = QPageSize::Legal;
    } else {
      Fail(place + QStringLiteral(".size"), QStringLiteral("Letter ou Legal est attendu"));
    }
    // Defaults apply at two levels. Without "margins" the 10 mm sides of TReportPageTemplate stay;
    // with it, a side left out is 10 as well, so {"left": 20} changes the left side alone.
    if (object.contains(QStringLiteral("margins"))) {
      const QString marginsPlace = place + QStringLiteral(".margins");
      const QJsonObject margins = Object(object.value(QStringLiteral("margins")), marginsPlace);
      Known(margins, {"left", "top", "right", "bottom"}, marginsPlace);
      page.Margins = QMarginsF(Number(margins, QStringLiteral("left"), marginsPlace, 10),
                               Number(margins, QStringLiteral("top"), marginsPlace, 10),
                               Number(margins, QStringLiteral("right"), marginsPlace, 10),
                               Number(margins, QStringLiteral("bottom"), marginsPlace, 10));
    }
    page.Condition = Condition(object, place);
    page.Header = Bands(object, QStringLiteral("header"), place, styles);
    page.Footer = Bands(object, QStringLiteral("footer"), place, styles);
    const QJsonArray body = Array(object, QStringLiteral("body"), place);
    for (qsizetype i = 0; i < body.size(); ++i) {
      // Depth 0 marks a page's own group, for which a link is refused and the data set is
      // optional.
      page.Body.push_back(Group(body[i], QStringLiteral("%1.body[%2]").arg(place).arg(i), styles, 0));
    }
    return page;
  }

private:
  QString m_source;
};

}  // namespace

TReportTemplate TReportTemplate::FromJson(const QByteArray& json, const QString& source) {
  const TReader reader(source);
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError) {
    const Kvarn::Framework::TJsonFault fault = Kvarn::Framework::DescribeJsonFault(json, error);
    reader.Fail(fault.Place(), fault.What);
  }
  // A list at the top is valid JSON, so the parser lets it through and it has to be refused here.
  if (!document.isObject()) reader.Fail(QStringLiteral("ligne 1"), QStringLiteral("un objet est attendu"));
  const QJsonObject root = document.object();
  reader.Known(root, {"styles", "pages"}, QStringLiteral("racine"));
  TReportTemplate result;
  result.Source = source;
  // Must precede the pages: ReportObject looks the style names up in this table.
  result.Styles = reader.Styles(root);
  const QJsonArray pages = reader.Array(root, QStringLiteral("pages"), QStringLiteral("racine"));
  // A template without pages passes with an empty list; ExportReportPdf refuses a report that ends
  // up with no page.
  for (qsizetype i = 0; i < pages.size(); ++i) {
    result.Pages.push_back(reader.Page(pages[i], QStringLiteral("pages[%1]").arg(i), result.Styles));
  }
  return result;
}

namespace {

// For a file whose bytes cannot be had: there is no place in the JSON to name yet, unlike in
// TReader::Fail.
[[noreturn]] void ThrowUnreadable(const QString& path, const QString& cause) {
  throw Kvarn::Framework::EVeskException(QStringLiteral("Modèle de rapport « %1 » illisible : %2").arg(path, cause));
}

// The bytes of the regular file `path`. Opened without waiting, so that a
// pipe, whose opening would wait for a writer, or a device is refused on
// what it is, as a folder is, before anything is read.
QByteArray ReadRegularFile(const QString& path) {
  // O_NONBLOCK makes no difference to reading a regular file, so it can stay set for readAll.
  // O_CLOEXEC keeps the descriptor from being inherited by a program started in the meantime.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowUnreadable(path, Kvarn::Framework::SystemErrorText(errno));
  struct stat status {};
  // Asks the open descriptor, not the path, so that the file examined is the one read even if the
  // name is given to another meanwhile. errno is kept at once, because the close below may change
  // it.
  const int error = ::fstat(fd, &status) == 0 ? 0 : errno;
  if (error != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    // A folder gets this far because opening one read-only succeeds; it is told by its own cause,
    // other kinds by a general one.
    if (error != 0) ThrowUnreadable(path, Kvarn::Framework::SystemErrorText(error));
    ThrowUnreadable(path, S_ISDIR(status.st_mode)
                              ? Kvarn::Framework::CauseText(Kvarn::Framework::TFailureCause::IsAFolder)
                              : QStringLiteral("ce n’est pas un fichier ordinaire"));
  }
  QFile file;
  // With AutoCloseHandle the QFile closes the descriptor when it goes out of scope, also when the
  // read below throws.
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    ThrowUnreadable(path, file.errorString());
  }
  const QByteArray bytes = file.readAll();
  // readAll returns what it got before an error, so a cut file can only be told from a whole one
  // here; otherwise it would be reported as a JSON fault.
  if (file.error() != QFileDevice::NoError) ThrowUnreadable(path, file.errorString());
  return bytes;
}

}  // namespace

// Passes the path on as the source name, so faults in the content name the file as well.
TReportTemplate TReportTemplate::FromFile(const QString& path) {
  // The program's own templates are resources, which only QFile reads.
  if (path.startsWith(u':')) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) ThrowUnreadable(path, file.errorString());
    return FromJson(file.readAll(), path);
  }
  return FromJson(ReadRegularFile(path), path);
}

}  // namespace Kvarn::Report
