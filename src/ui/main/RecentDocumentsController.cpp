/*
 * Keeps the recent files and folders inside the list widgets themselves: the items are the working
 * store, and saving reads the rows back in order. A path reaches a gallery either through Add,
 * which puts it first, or through a load, which filters the stored entries and appends them in
 * order. Both build items with NewItem, which checks the disk, and a delegate paints them. Mouse
 * and key events arrive through an event filter, which toggles pins or emits the activation
 * signals. The current folder is rebuilt from the file name given and is not saved.
 */
#include "RecentDocumentsController.h"

#include "UserSettings.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include <algorithm>
#include <memory>
#include <utility>

namespace Kvarn::inline Ui {
namespace {

using Controller = TdxRibbonRecentDocumentsController;

const QString kDocumentsSection = QStringLiteral("RecentDocuments");
const QString kPathsSection = QStringLiteral("RecentPaths");
const QString kCountKey = QStringLiteral("Count");
const QString kPinnedSuffix = QStringLiteral("Pinned");
const char* const kTagProperty = "Tag";

QString PinnedKey(int entry) { return QString::number(entry) + kPinnedSuffix; }

// The last component of `path`, trailing separators aside; the root is its
// own name.
QString Caption(const QString& path) {
  // "/home/a/" is trimmed to "/home/a" and gives "a". The size test keeps a lone "/", whose last
  // component is empty, so the trimmed path itself is returned. Without any "/", lastIndexOf gives
  // -1 and the whole string is the name.
  QString trimmed = path;
  while (trimmed.size() > 1 && trimmed.endsWith(u'/')) trimmed.chop(1);
  const QString name = trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
  return name.isEmpty() ? trimmed : name;
}

// An unknown tag gives a null icon, so the entry is then shown without a picture.
QIcon Picture(int tag) {
  switch (tag) {
    case Controller::kRecentDocumentsTag:
      return QIcon::fromTheme(QStringLiteral("text-x-generic"));
    case Controller::kCurrentFolderTag:
      return QIcon::fromTheme(QStringLiteral("folder-open"));
    case Controller::kRecentPathsTag:
      return QIcon::fromTheme(QStringLiteral("folder"));
    default:
      return {};
  }
}

// The kind must match too: a folder is refused where a file is wanted, and the reverse. The empty
// path is what FolderOf returns for a bare file name, so such a name adds no folder entry.
bool Exists(const QString& path, bool folder) {
  if (path.isEmpty()) return false;
  const QFileInfo info(path);
  return folder ? info.isDir() : info.isFile();
}

// A pin on a 16-unit grid centred in `box`: upright and filled when pinned,
// lying and hollow when not.
void DrawPin(QPainter* painter, const QRectF& box, bool pinned, const QColor& color) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  // From here on coordinates are grid units around the centre of the box: in a box of 20 pixels
  // one unit is 1.25 pixels, and the pen width of 1.4 scales with it.
  painter->translate(box.center());
  const qreal unit = std::min(box.width(), box.height()) / 16.0;
  painter->scale(unit, unit);
  // The turn is clockwise on screen, so the needle, drawn downwards below, ends up pointing left.
  if (!pinned) painter->rotate(90);
  QPen pen(color, 1.4);
  pen.setJoinStyle(Qt::RoundJoin);
  painter->setPen(pen);
  painter->setBrush(pinned ? QBrush(color) : QBrush(Qt::NoBrush));
  QPainterPath head;
  head.addRoundedRect(QRectF(-3.5, -7, 7, 6), 1, 1);
  painter->drawPath(head);
  painter->drawLine(QPointF(-6, -1), QPointF(6, -1));
  painter->drawLine(QPointF(0, -1), QPointF(0, 7));
  painter->restore();
}

// Draws an entry as the backstage galleries show it: picture, caption in
// bold, the description below it, and the pin at the right.
class TRecentItemDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The icon is taken before the option is emptied. With no text and no icon left, the style
    // draws only the item's background and state, and the rest is painted by hand over it.
    const QIcon icon = opt.icon;
    opt.text.clear();
    opt.icon = QIcon();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    // The same function gives the area tested for clicks in MouseEvent, so the pin drawn and the
    // pin clicked stay in one place.
    const QRect pin = Controller::PinRect(option.rect);
    const QSize iconSize = opt.decorationSize;
    const QRect iconRect(option.rect.left() + 4, option.rect.center().y() - iconSize.height() / 2, iconSize.width(),
                         iconSize.height());
    icon.paint(painter, iconRect);

    const bool selected = opt.state.testFlag(QStyle::State_Selected);
    const QColor textColor = opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    // The text starts 8 pixels past the icon's right edge, and the 12 taken off the width leave a
    // 4-pixel gap before the pin.
    const QRect text(iconRect.right() + 8, option.rect.top() + 2, pin.left() - iconRect.right() - 12,
                     option.rect.height() - 4);
    QFont bold = opt.font;
    bold.setBold(true);
    QFont small = opt.font;
    small.setPointSizeF(small.pointSizeF() * 0.9);
    const QFontMetrics boldMetrics(bold);
    const QFontMetrics smallMetrics(small);
    // Centres the two lines as one block: with heights of 16 and 14 around y 30, the caption
    // starts at 15 and the description at 31.
    const int top = text.center().y() - (boldMetrics.height() + smallMetrics.height()) / 2;
    painter->save();
    painter->setPen(textColor);
    painter->setFont(bold);
    painter->drawText(QRect(text.left(), top, text.width(), boldMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, text.width()));
    painter->setFont(small);
    QColor descriptionColor = textColor;
    descriptionColor.setAlphaF(0.7f);
    painter->setPen(descriptionColor);
    // Eliding in the middle keeps both the start and the end of a long path readable, while a long
    // caption loses its end.
    painter->drawText(QRect(text.left(), top + boldMetrics.height(), text.width(), smallMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      smallMetrics.elidedText(index.data(Controller::kDescriptionRole).toString(), Qt::ElideMiddle,
                                              text.width()));
    painter->restore();

    DrawPin(painter, pin, index.data(Controller::kPinnedRole).toBool(), textColor);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Room for two text lines plus margins: a font height of 17 needs 42 pixels, a 32-pixel icon
    // needs 40, so the row gets 42 unless the base hint is larger.
    const int lines = option.fontMetrics.height() * 2 + 8;
    size.setHeight(std::max({size.height(), option.decorationSize.height() + 8, lines}));
    return size;
  }
};

}  // namespace

void TRecentDocumentsController::LoadFromIni(const Kvarn::Platform::IUserSettings&) {}
void TRecentDocumentsController::SaveToIni(Kvarn::Platform::IUserSettings&) {}
void TRecentDocumentsController::Add(const QString&) {}
void TRecentDocumentsController::SetCurrentFileName(const QString&) {}

// Not virtual itself, but it calls the virtual LoadFromIni, so the derived controller's lists are
// loaded even through a base pointer.
void TRecentDocumentsController::LoadFromIniFile() { LoadFromIni(Kvarn::Platform::UserSettings()); }

void TRecentDocumentsController::SaveToIniFile() {
  try {
    SaveToIni(Kvarn::Platform::UserSettings());
  } catch (const std::exception&) {
    // The lists are the user's convenience: losing them never stops a close.
  }
}

// A null gallery is allowed and skipped here; the other methods test for it before using that
// list.
TdxRibbonRecentDocumentsController::TdxRibbonRecentDocumentsController(QListWidget* recentDocuments,
                                                                       QListWidget* currentFolder,
                                                                       QListWidget* recentPaths)
    : m_recentDocuments(recentDocuments), m_currentFolder(currentFolder), m_recentPaths(recentPaths) {
  const struct {
    QListWidget* gallery;
    int tag;
  } galleries[] = {{recentDocuments, kRecentDocumentsTag},
                   {currentFolder, kCurrentFolderTag},
                   {recentPaths, kRecentPathsTag}};
  for (const auto& [gallery, tag] : galleries) {
    if (!gallery) continue;
    // NewItem reads this property to choose the picture, so it must be set before the first item
    // is made.
    gallery->setProperty(kTagProperty, tag);
    // The view does not take ownership of a delegate; the gallery as parent is what deletes it.
    gallery->setItemDelegate(new TRecentItemDelegate(gallery));
    gallery->setMouseTracking(true);
    // Both objects are watched because key presses go to the list and mouse events to its
    // viewport; eventFilter tells them apart.
    gallery->installEventFilter(this);
    gallery->viewport()->installEventFilter(this);
  }
}

QRect TdxRibbonRecentDocumentsController::PinRect(const QRect& itemRect) {
  // An item 400 wide and 44 high at the origin gives a 20-pixel square at x 373, y 11. Rows lower
  // than 24 pixels shrink the pin: a height of 18 gives 14.
  const int side = std::min(20, itemRect.height() - 4);
  return QRect(itemRect.right() - side - 6, itemRect.center().y() - side / 2, side, side);
}

QString TdxRibbonRecentDocumentsController::FolderOf(const QString& fileName) {
  const qsizetype slash = fileName.lastIndexOf(u'/');
  if (slash < 0) return {};
  QString folder = fileName.left(slash);
  while (folder.endsWith(u'/')) folder.chop(1);
  // Nothing left after trimming means that only separators stood before the name, as in "/x", so
  // the folder is the root.
  return folder.isEmpty() ? QStringLiteral("/") : folder;
}

// The tool tip holds the full path and serves as the entry's key, so changing it for display would
// break lookup, saving and activation.
QListWidgetItem* TdxRibbonRecentDocumentsController::FindItem(QListWidget* gallery, const QString& path) const {
  for (int row = 0; row < gallery->count(); ++row) {
    QListWidgetItem* item = gallery->item(row);
    if (item->toolTip() == path) return item;
  }
  return nullptr;
}

// The item returned belongs to no list yet: the caller must insert it, or it is never deleted.
// Null means that the path is not on disk as the kind asked for.
QListWidgetItem* TdxRibbonRecentDocumentsController::NewItem(QListWidget* gallery, const QString& path,
                                                             bool folder) const {
  if (!Exists(path, folder)) return nullptr;
  const int tag = gallery->property(kTagProperty).toInt();
  auto* item = new QListWidgetItem(Picture(tag), Caption(path));
  item->setToolTip(path);
  // The replacement works in place, hence the copy: the tool tip must keep the real path.
  // "/home/a" is described as " » home » a".
  item->setData(kDescriptionRole, QString(path).replace(u'/', QStringLiteral(" » ")));
  item->setData(kPictureRole, tag);
  item->setData(kPinnedRole, false);
  return item;
}

QListWidgetItem* TdxRibbonRecentDocumentsController::AddItem(QListWidget* gallery, const QString& path, bool folder) {
  QListWidgetItem* item = FindItem(gallery, path);
  if (item) {
    // Taking the item out and putting it back keeps its data, so an entry that moves to the front
    // keeps its pin. The disk is not checked again on this path.
    gallery->insertItem(0, gallery->takeItem(gallery->row(item)));
  } else {
    item = NewItem(gallery, path, folder);
    if (!item) return nullptr;
    gallery->insertItem(0, item);
  }
  while (gallery->count() > kMaxEntries) {
    // takeItem hands over ownership, and the unique_ptr deletes the entry. Entries go from the
    // end, whatever their pin, so the one just placed at row 0 is still valid when returned.
    const std::unique_ptr<QListWidgetItem> dropped(gallery->takeItem(gallery->count() - 1));
  }
  return item;
}

void TdxRibbonRecentDocumentsController::Add(const QString& fileName) {
  if (m_recentDocuments) AddItem(m_recentDocuments, fileName, false);
  if (m_recentPaths) AddItem(m_recentPaths, FolderOf(fileName), true);
}

void TdxRibbonRecentDocumentsController::SetCurrentFileName(const QString& fileName) {
  if (!m_currentFolder) return;
  m_currentFolder->clear();
  const QString folder = FolderOf(fileName);
  // The flag depends on the name alone: a folder that is not on disk still counts as a group,
  // though AddItem then leaves the gallery empty.
  m_currentFolderGroup = !folder.isEmpty();
  if (m_currentFolderGroup) AddItem(m_currentFolder, folder, true);
}

QList<TdxRibbonRecentDocumentsController::TEntry> TdxRibbonRecentDocumentsController::ReadSection(
    const Kvarn::Platform::IUserSettings& settings, const QString& section, bool folders) {
  QList<TEntry> entries;
  // An absent count reads as 0 and gives an empty list. Skipped entries do not use up a place:
  // with seven stored and entry 1 gone from disk, entries 0, 2, 3, 4 and 5 are taken and 6 is not
  // read.
  const int count = settings.ReadInteger(section, kCountKey, 0);
  // Entries are taken in their stored order, so "0" stays the most recent;
  // a stored duplicate keeps its first place.
  for (int entry = 0; entry < count && entries.size() < kMaxEntries; ++entry) {
    const QString path = settings.ReadString(section, QString::number(entry));
    const auto same = [&path](const TEntry& e) { return e.path == path; };
    if (std::any_of(entries.begin(), entries.end(), same) || !Exists(path, folders)) continue;
    entries.append({path, settings.ReadBool(section, PinnedKey(entry), false)});
  }
  return entries;
}

void TdxRibbonRecentDocumentsController::LoadSection(QListWidget* gallery,
                                                     const Kvarn::Platform::IUserSettings& settings,
                                                     const QString& section, bool folders) {
  gallery->setUpdatesEnabled(false);
  gallery->clear();
  for (const TEntry& entry : ReadSection(settings, section, folders)) {
    QListWidgetItem* item = NewItem(gallery, entry.path, folders);
    // NewItem looks at the disk again, so a path that vanished since ReadSection is passed over.
    if (!item) continue;
    item->setData(kPinnedRole, entry.pinned);
    gallery->addItem(item);
  }
  gallery->setUpdatesEnabled(true);
}

std::unique_ptr<Kvarn::Platform::IUserSettings> TdxRibbonRecentDocumentsController::ReadLists(
    const Kvarn::Platform::IUserSettings& settings) {
  // The entries are renumbered without gaps, as the loop of ReadSection expects: if only stored
  // entries 0 and 2 survive, they become 0 and 1 with a count of 2. No gallery is touched.
  auto lists = std::make_unique<Kvarn::Platform::TMemoryUserSettings>();
  for (const auto& [section, folders] : {std::pair{kDocumentsSection, false}, std::pair{kPathsSection, true}}) {
    const QList<TEntry> entries = ReadSection(settings, section, folders);
    lists->WriteInteger(section, kCountKey, int(entries.size()));
    for (int entry = 0; entry < entries.size(); ++entry) {
      lists->WriteValue(section, QString::number(entry), entries[entry].path);
      lists->WriteBool(section, PinnedKey(entry), entries[entry].pinned);
    }
  }
  return lists;
}

void TdxRibbonRecentDocumentsController::LoadFromIni(const Kvarn::Platform::IUserSettings& settings) {
  if (m_recentDocuments) LoadSection(m_recentDocuments, settings, kDocumentsSection, false);
  if (m_recentPaths) LoadSection(m_recentPaths, settings, kPathsSection, true);
}

bool TdxRibbonRecentDocumentsController::SaveSection(const QListWidget* gallery,
                                                     Kvarn::Platform::IUserSettings& settings,
                                                     const QString& section) const {
  // Erasing first removes keys of a longer earlier list: going from five entries to three would
  // otherwise leave those of entries 3 and 4 behind.
  if (!settings.EraseSection(section) || !settings.WriteInteger(section, kCountKey, gallery->count())) return false;
  for (int entry = 0; entry < gallery->count(); ++entry) {
    const QListWidgetItem* item = gallery->item(entry);
    if (!settings.WriteValue(section, QString::number(entry), item->toolTip()) ||
        !settings.WriteBool(section, PinnedKey(entry), item->data(kPinnedRole).toBool()))
      return false;
  }
  return true;
}

void TdxRibbonRecentDocumentsController::SaveToIni(Kvarn::Platform::IUserSettings& settings) {
  // When the documents are refused, the folders section is not touched at all.
  if (m_recentDocuments && !SaveSection(m_recentDocuments, settings, kDocumentsSection)) return;
  if (m_recentPaths) SaveSection(m_recentPaths, settings, kPathsSection);
}

QListWidget* TdxRibbonRecentDocumentsController::GalleryOf(QObject* watched) const {
  // The pointers become null when a gallery is destroyed, so a gallery that is gone matches
  // nothing.
  for (QListWidget* gallery : {m_recentDocuments.data(), m_currentFolder.data(), m_recentPaths.data()}) {
    if (gallery && (watched == gallery || watched == gallery->viewport())) return gallery;
  }
  return nullptr;
}

void TdxRibbonRecentDocumentsController::Activate(const QListWidget* gallery, const QListWidgetItem* item) {
  // The path is held in a local copy, so a slot that reorders or clears the gallery cannot change
  // it during the signal. Neither this method nor its callers use the item afterwards.
  const QString path = item->toolTip();
  if (gallery == m_recentDocuments)
    emit DocumentActivated(path);
  else
    emit FolderActivated(path);
}

// Returning true keeps the event from the list, so it does no selection of its own on an entry.
// Other buttons and clicks beside the entries pass through.
bool TdxRibbonRecentDocumentsController::MouseEvent(QListWidget* gallery, QEvent* event) {
  const auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return false;
  const QPoint pos = mouse->position().toPoint();
  QListWidgetItem* item = gallery->itemAt(pos);
  const bool onPin = item && PinRect(gallery->visualItemRect(item)).contains(pos);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // A row number is kept rather than the item, so nothing dangles if the list changes before
      // the release. A press on empty space clears the record.
      m_press = item ? TPress{gallery, gallery->row(item), onPin} : TPress{};
      return item != nullptr;
    case QEvent::MouseButtonDblClick:
      // The second press of a double click: a pin toggles again, an entry
      // already acted on the first click.
      m_press = item && onPin ? TPress{gallery, gallery->row(item), true} : TPress{};
      return item != nullptr;
    case QEvent::MouseButtonRelease: {
      // The press is used up whatever follows, so one press can cause at most one action. After a
      // double click on an entry's text the record is empty, and the second release fails the
      // comparison below.
      const TPress press = std::exchange(m_press, TPress{});
      if (!item) return false;
      // Pressing on the pin of row 2 and releasing on its text differs in onPin, so the release is
      // consumed without any effect.
      if (press.gallery != gallery || press.row != gallery->row(item) || press.onPin != onPin) return true;
      // The list never saw the press, so the current entry is set here; Space and Return then act
      // on the entry last clicked.
      gallery->setCurrentItem(item);
      if (onPin)
        item->setData(kPinnedRole, !item->data(kPinnedRole).toBool());
      else
        Activate(gallery, item);
      return true;
    }
    default:
      return false;
  }
}

bool TdxRibbonRecentDocumentsController::KeyEvent(QListWidget* gallery, QEvent* event) {
  const auto* key = static_cast<QKeyEvent*>(event);
  QListWidgetItem* item = gallery->currentItem();
  // The keypad flag is masked out because Enter on the numeric keypad carries it; with Shift, Ctrl
  // or Alt held, the key is left to the list.
  if (!item || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      Activate(gallery, item);
      return true;
    case Qt::Key_Space:
      item->setData(kPinnedRole, !item->data(kPinnedRole).toBool());
      return true;
    default:
      return false;
  }
}

bool TdxRibbonRecentDocumentsController::eventFilter(QObject* watched, QEvent* event) {
  QListWidget* gallery = GalleryOf(watched);
  if (!gallery) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
      // Positions are compared with item rectangles in viewport coordinates, so mouse events count
      // only when they come from the viewport.
      return watched == gallery->viewport() && MouseEvent(gallery, event);
    case QEvent::KeyPress:
      return watched == gallery && KeyEvent(gallery, event);
    default:
      return false;
  }
}

}  // namespace Kvarn::Ui
