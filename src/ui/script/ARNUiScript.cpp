#include "ARNUiScript.h"

#include "ARNClippedTexts.h"

#include "ARNAideEnLigne.h"
#include "ARNAjoutMesure.h"
#include "ARNBatimentPage.h"
#include "ARNCataloguePage.h"
#include "ARNEtape1Page.h"
#include "ARNEtape2Page.h"
#include "ARNMeasureGridView.h"
#include "ARNEtape3Grids.h"
#include "ARNEtape3Page.h"
#include "ARNIdle.h"
#include "KVDateEdit.h"
#include "KVGridView.h"
#include "ARNKeyTips.h"
#include "ARNMain.h"
#include "ARNSkins.h"
#include "ARNRibbon.h"
#include "ARNUiApplication.h"
#include "MesureImplantee.h"
#include "Projet.h"
#include "VeskException.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QPointer>
#include <QRegion>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QToolButton>
#include <QKeyEvent>
#include <QListWidget>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <utility>
#include <cstdio>

namespace Kvarn::inline Ui {

namespace {

// The action of `window` that the command "trigger" names: the one place
// where an action is found by its name.
QAction* ActionNamed(const TfrmARNMain& window, const QString& name) {
  for (const QList<QAction*>& actions : {window.Actions().All(), window.Etape1Page().Actions().All()})
    for (QAction* action : actions)
      if (action->objectName() == name) return action;
  return nullptr;
}

// The widget that a command names: in the modal window open, else in the
// main window.
QWidget* FindWidget(const TfrmARNMain& window, const QString& name) {
  QWidget* found = nullptr;
  if (QWidget* modal = QApplication::activeModalWidget()) found = modal->findChild<QWidget*>(name);
  if (!found) found = window.findChild<QWidget*>(name);
  return found;
}

QWidget* WidgetNamed(const TfrmARNMain& window, const QString& name) {
  QWidget* found = FindWidget(window, name);
  if (!found) throw Kvarn::Framework::EVeskException(QStringLiteral("élément inconnu : ") + name);
  return found;
}

// "<name> <rest>" split at the first blank.
std::pair<QString, QString> NameAndRest(const QString& argument) {
  const qsizetype blank = argument.indexOf(QLatin1Char(' '));
  if (blank < 0) return {argument, {}};
  return {argument.left(blank), argument.mid(blank + 1)};
}

// The condition of "wait-for": its kind and what it tests (a name; for
// "text" a name and a text; nothing for "idle" and "painted"), whether it
// holds now; `painted`, whether the main window has drawn its first frame.
bool ConditionHolds(const TfrmARNMain& window, const QString& kind, const QString& argument, bool painted) {
  const QWidget* modal = QApplication::activeModalWidget();
  if (kind == QLatin1String("idle")) {
    // What the window open put off is done: the modal window's one-shot
    // timers have fired (the wizard builds its catalogue on one), the main
    // window's idle pass (task help, actions) has run.
    if (!modal) return !window.IdlePass().IsArmed();
    const QList<QTimer*> timers = modal->findChildren<QTimer*>();
    return std::none_of(timers.begin(), timers.end(), [](const QTimer* t) { return t->isSingleShot() && t->isActive(); });
  }
  if (kind == QLatin1String("painted")) return painted;
  if (kind == QLatin1String("modal")) return modal && modal->objectName() == argument;
  if (kind == QLatin1String("closed")) {
    // Nor under a modal window it opened.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(),
                        [&](const QWidget* w) { return w->isVisible() && w->objectName() == argument; });
  }
  if (kind == QLatin1String("text")) {
    const auto [name, text] = NameAndRest(argument);
    const QWidget* widget = FindWidget(window, name);
    if (!widget) return false;
    const QVariant shown = widget->property("text");
    if (!shown.isValid()) throw Kvarn::Framework::EVeskException(QStringLiteral("élément sans texte : ") + name);
    return widget->isVisible() && shown.toString() == text;
  }
  const QWidget* widget = FindWidget(window, argument);
  if (kind == QLatin1String("shown")) return widget && widget->isVisible();
  if (kind == QLatin1String("enabled")) return widget && widget->isVisible() && widget->isEnabled();
  if (kind == QLatin1String("focus")) return widget && QApplication::focusWidget() == widget;
  throw Kvarn::Framework::EVeskException(QStringLiteral("condition inconnue : ") + kind);
}

// The key of the keyboard that types `c`.
int KeyOf(QChar c) {
  if (c == QLatin1Char(' ')) return Qt::Key_Space;
  if (c.unicode() < 0x100) return c.toUpper().unicode();
  return Qt::Key_unknown;
}

// The text a key press carries, as the keyboard's: none with Ctrl.
QString KeyText(int key, Qt::KeyboardModifiers modifiers) {
  if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) return {};
  switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return QStringLiteral("\t");
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return QStringLiteral("\r");
    case Qt::Key_Space:
      return QStringLiteral(" ");
    default:
      break;
  }
  if (key >= 0x20 && key < 0x100) {
    const QChar c(key);
    return QString(modifiers & Qt::ShiftModifier ? c.toUpper() : c.toLower());
  }
  return {};
}

// A key pressed and released as the keyboard sends it: to the focused
// widget (else `target`), through the window's shortcuts and mnemonics
// first. The release goes where the focus is after the press.
void SendKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : target;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(to, &press);
  to = QApplication::focusWidget() ? QApplication::focusWidget() : target;
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(to, &release);
}

// Gives `target` the focus as a click on it does. A window that a modal
// one covered is active again on a desktop once the modal one closes, but
// not under the offscreen platform, where no widget would get the focus;
// the activation arrives as an event of the platform, let in at once.
void FocusOn(QWidget* target) {
  if (!target->isActiveWindow()) {
    target->activateWindow();
    QCoreApplication::processEvents();
  }
  target->setFocus(Qt::OtherFocusReason);
}

int RowArgument(const QString& text) {
  bool ok = false;
  const int row = text.trimmed().toInt(&ok);
  if (!ok || row < 0) throw Kvarn::Framework::EVeskException(QStringLiteral("rang invalide : ") + text);
  return row;
}

// The window that a command acts on: the modal window open, else the main
// window.
QWidget* ActiveWindow(TfrmARNMain& window) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return &window;
}

// Runs `act` once the command has returned, so that a modal window it opens
// does not hold the script back: the next commands run inside its loop.
template <typename Act>
void Queued(QObject* target, Act act) {
  QTimer::singleShot(0, target, [target = QPointer<QObject>(target), act] {
    if (target) act();
  });
}

QJsonObject DescribeModal(const QWidget& modal) {
  QJsonObject state{{QStringLiteral("name"), modal.objectName()}, {QStringLiteral("title"), modal.windowTitle()}};
  const auto* wizard = qobject_cast<const TfrmAjoutMesure*>(&modal);
  if (!wizard) return state;
  const auto action = [](const QAction* a) {
    return QJsonObject{{QStringLiteral("enabled"), a->isEnabled()}, {QStringLiteral("shown"), a->isVisible()}};
  };
  QJsonArray catalogue;
  for (const QAbstractButton* b : wizard->CataloguePage()->CatalogueButtons()) catalogue.append(ShownCaption(b->text()));
  QJsonArray groups;
  const QTreeWidget* grid = wizard->BatimentPage()->GroupGrid();
  for (int i = 0; grid && i < grid->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = grid->topLevelItem(i);
    QJsonArray cells;
    for (int c = 1; c < row->columnCount(); ++c) cells.append(row->text(c));
    groups.append(QJsonObject{{QStringLiteral("ticked"), row->checkState(0) == Qt::Checked},
                              {QStringLiteral("cells"), cells}});
  }
  const QWidget* page = wizard->PageWidget(wizard->ActivePage());
  state.insert(QStringLiteral("page"), page ? page->objectName() : QString());
  // The header is a label without a buddy: it shows its text as it is.
  state.insert(QStringLiteral("header"), wizard->HeaderText());
  state.insert(QStringLiteral("previous"), action(wizard->ActMovePrevious()));
  state.insert(QStringLiteral("next"), action(wizard->ActMoveNext()));
  state.insert(QStringLiteral("complete"), action(wizard->ActComplet()));
  state.insert(QStringLiteral("catalogue"), catalogue);
  state.insert(QStringLiteral("groups"), groups);
  return state;
}

QJsonObject DescribeEtape1(const TARNEtape1Page& page) {
  QJsonArray bar;
  const QListWidget* nbSites = page.NavBar();
  for (int i = 0; i < nbSites->count(); ++i) bar.append(nbSites->item(i)->text());
  QJsonObject groups;
  for (const QGroupBox* group : page.CharacteristicGroups())
    groups.insert(group->objectName(), QJsonObject{{QStringLiteral("caption"), ShownCaption(group->title())},
                                                   {QStringLiteral("enabled"), group->isEnabled()}});
  QJsonObject buttons;
  for (const QToolButton* b : page.CharacteristicButtons())
    buttons.insert(b->objectName(),
                   QJsonObject{{QStringLiteral("caption"), ShownCaption(b->text())},
                               {QStringLiteral("action"), b->defaultAction() ? b->defaultAction()->objectName() : QString()},
                               {QStringLiteral("checked"), b->isChecked()},
                               {QStringLiteral("enabled"), b->isEnabled()},
                               {QStringLiteral("shown"), b->isVisibleTo(&page)},
                               {QStringLiteral("skin"), TKVSkinController::SkinOf(b)}});
  return QJsonObject{{QStringLiteral("bar"), bar},
                     {QStringLiteral("selected"), nbSites->currentRow()},
                     {QStringLiteral("name"), page.SiteTitleEdit()->text()},
                     {QStringLiteral("groups"), groups},
                     {QStringLiteral("buttons"), buttons}};
}

QJsonObject DescribeEtape2(const TARNEtape2Page& page) {
  const TARNMeasureGridModel& model = page.Model();
  const TKVMeasureGridView& grid = *page.Grid();
  QJsonArray columns;
  for (int c = 0; c < kNbMesureColonnes; ++c)
    if (page.IsColumnShown(static_cast<TMesureColonne>(c))) columns.append(QString::fromLatin1(ColonneInfo(c).Name));
  QJsonArray bands;
  if (page.Bands()->isVisibleTo(&page))
    for (const auto& [band, rect] : page.Bands()->BandRects()) bands.append(BandeCaption(band));
  // The rows as they show, groups open or closed.
  QJsonArray rows;
  for (QModelIndex i = model.index(0, 0); i.isValid(); i = grid.indexBelow(i)) {
    const int row = model.RowOf(i);
    if (row < 0) {
      rows.append(QJsonObject{{QStringLiteral("group"), i.data().toString()},
                              {QStringLiteral("depth"), model.Depth(i)},
                              {QStringLiteral("expanded"), grid.isExpanded(i)}});
      continue;
    }
    QJsonObject cells;
    for (const QJsonValue& name : columns) {
      for (int c = 0; c < kNbMesureColonnes; ++c)
        if (name.toString() == QLatin1String(ColonneInfo(c).Name)) {
          const TARNMeasureGridModel::TCell& cell = model.Cell(row, static_cast<TMesureColonne>(c));
          const TFormatCellule format = ColonneInfo(c).Format;
          cells.insert(name.toString(), format == TFormatCellule::Etat || format == TFormatCellule::Note
                                            ? QJsonValue(cell.Value.toInt())
                                            : QJsonValue(cell.Text));
        }
    }
    rows.append(QJsonObject{{QStringLiteral("depth"), model.Depth(i)}, {QStringLiteral("cells"), cells}});
  }
  const TKVARNMesureImplantee* selected = page.SelectedMeasure();
  return QJsonObject{{QStringLiteral("columns"), columns},
                     {QStringLiteral("bands"), bands},
                     {QStringLiteral("groupByBox"), page.GroupByBox()->isVisibleTo(&page)
                                                        ? QJsonValue(QJsonArray::fromStringList(page.GroupByBox()->Captions()))
                                                        : QJsonValue()},
                     {QStringLiteral("rows"), rows},
                     {QStringLiteral("empty"), model.rowCount() == 0 ? TKVMeasureGridView::EmptyText() : QString()},
                     {QStringLiteral("selected"), selected ? selected->NoSequentiel() : -1}};
}

// The step-3 page: its fields as shown, and each grid's cells as shown.
QJsonObject DescribeEtape3(const TARNEtape3Page& page) {
  using C = TARNEtape3Page::TCote;
  const auto cells = [](const QAbstractItemModel& model, int columns) {
    QJsonArray rows;
    for (int r = 0; r < model.rowCount(); ++r) {
      QJsonArray row;
      for (int c = 0; c < columns; ++c) {
        const QModelIndex at = model.index(r, c);
        const QVariant check = model.data(at, Qt::CheckStateRole);
        row.append(check.isValid() ? QJsonValue(check.toInt() == Qt::Checked) : QJsonValue(model.data(at).toString()));
      }
      rows.append(row);
    }
    return rows;
  };
  int option = 0;
  for (int id = 1; id <= 3; ++id)
    if (page.OptionBox(id)->isChecked()) option = id;
  const auto side = [&](C cote) {
    return QJsonObject{{QStringLiteral("company"), page.NomEntrepriseEdit(cote)->text()},
                       {QStringLiteral("kind"), page.IdentificationLookup(cote)->currentText()},
                       {QStringLiteral("kindEnabled"), page.IdentificationLookup(cote)->isEnabled()},
                       {QStringLiteral("identifier"), page.NoIdentificationEdit(cote)->text()},
                       {QStringLiteral("identifierEnabled"), page.NoIdentificationEdit(cote)->isEnabled()},
                       {QStringLiteral("exempt"), page.ExemptImpotBox(cote)->isChecked()},
                       {QStringLiteral("people"), cells(page.ResponsablesModel(cote), TARNResponsablesModel::colResponsable)}};
  };
  const TARNBatimentAdmModel& buildings = page.BatimentModel();
  QJsonArray red;
  for (int r = 0; r < buildings.rowCount(); ++r)
    for (int c = 0; c < TARNBatimentAdmModel::tvcBatInfoAdmObjectSite; ++c)
      if (buildings.IsRed(r, c)) red.append(QJsonArray{r, c});
  return QJsonObject{
      {QStringLiteral("title"), page.TitreEdit()->text()},
      {QStringLiteral("option"), option},
      {QStringLiteral("start"), page.DebutTravauxEdit()->text()},
      {QStringLiteral("end"), page.FinTravauxEdit()->text()},
      {QStringLiteral("participant"), side(C::Participant)},
      {QStringLiteral("partner"), side(C::Partenaire)},
      {QStringLiteral("partnerEnabled"), page.PartenaireGroup()->isEnabled()},
      {QStringLiteral("analysis"), page.AnalyseEnergetiqueBox()->isChecked()},
      {QStringLiteral("references"), page.NumeroReferenceEdit()->text()},
      {QStringLiteral("referencesButton"), page.NumeroReferenceButtonShown()},
      {QStringLiteral("buildings"), cells(buildings, TARNBatimentAdmModel::tvcBatInfoAdmObjectSite)},
      {QStringLiteral("addressShown"), !page.BatimentGrid()->isColumnHidden(TARNBatimentAdmModel::tvcBatInfoAdmAdresse)},
      {QStringLiteral("red"), red},
      {QStringLiteral("field"), int(page.FocusedField())},
  };
}

// The grid the focus is in: the focused item view, or the one whose cell
// editor has the focus; null elsewhere.
const QAbstractItemView* GridOfFocus(const QWidget* focused) {
  for (const QWidget* w = focused; w && !w->isWindow(); w = w->parentWidget())
    if (const auto* view = qobject_cast<const QAbstractItemView*>(w)) return view;
  return nullptr;
}

// The focus as the keyboard finds it: the [row, column] of the grid's
// current cell (null outside a grid), and whether what has the focus, or
// that cell, is wholly in sight, no scroll area nor window edge hiding any
// of it.
std::pair<QJsonValue, bool> DescribeFocusPlace(const QWidget* focused) {
  if (!focused) return {QJsonValue::Null, false};
  const auto wholly = [](const QWidget& w, const QRect& r) { return QRegion(r).subtracted(w.visibleRegion()).isEmpty(); };
  const QAbstractItemView* grid = GridOfFocus(focused);
  if (!grid) return {QJsonValue::Null, wholly(*focused, focused->rect())};
  const QModelIndex cell = grid->currentIndex();
  if (!cell.isValid()) return {QJsonValue::Null, wholly(*grid->viewport(), grid->viewport()->rect())};
  return {QJsonArray{cell.row(), cell.column()}, wholly(*grid->viewport(), grid->visualRect(cell))};
}

// The help window, once made: whether it is shown, the address it shows
// (with its anchor) and its title.
QJsonObject DescribeHelp() {
  for (QWidget* window : QApplication::topLevelWidgets())
    if (const auto* help = qobject_cast<const TfrmAideEnLigne*>(window))
      return QJsonObject{{QStringLiteral("shown"), help->isVisible()},
                         {QStringLiteral("url"), help->Page().toString(QUrl::FullyEncoded)},
                         {QStringLiteral("title"), help->windowTitle()}};
  return {};
}

}  // namespace

QJsonObject DescribeWindowState(TfrmARNMain& window) {
  QJsonArray panels;
  for (int i = 0; i < TfrmARNMain::kStatusPanelCount; ++i)
    panels.append(QJsonObject{{QStringLiteral("text"), window.StatusPanelText(i)},
                              {QStringLiteral("shown"), window.IsStatusPanelShown(i)}});
  const TKVRibbon& ribbon = *window.Ribbon();
  QJsonObject bars;
  for (const QString& name : ribbon.BarNames()) bars.insert(name, ribbon.IsBarVisible(name));
  QJsonObject enabled;
  for (const QAction* action : window.Actions().All()) enabled.insert(action->objectName(), action->isEnabled());
  QJsonObject project;
  if (const TKVARNProject* prj = window.Project())
    project = QJsonObject{{QStringLiteral("file"), prj->Filename()},
                          {QStringLiteral("title"), prj->Titre()},
                          {QStringLiteral("modified"), prj->IsModified()},
                          {QStringLiteral("buildings"), prj->Sites().Count()}};
  const auto entries = [](const QListWidget* gallery) {
    QJsonArray paths;
    for (int i = 0; gallery && i < gallery->count(); ++i) paths.append(gallery->item(i)->toolTip());
    return paths;
  };
  QJsonArray keyTips;
  for (const TKVKeyTips::TTip& tip : window.KeyTips().Tips())
    keyTips.append(QJsonObject{{QStringLiteral("tip"), tip.Letter},
                               {QStringLiteral("target"), tip.Target->objectName()},
                               {QStringLiteral("enabled"), tip.Target->isEnabled()}});
  const TKVUiApplication* app = TKVUiApplication::Instance();
  const QWidget* focused = QApplication::focusWidget();
  const QWidget* modal = QApplication::activeModalWidget();
  const auto [focusCell, focusInView] = DescribeFocusPlace(focused);
  return QJsonObject{
      {QStringLiteral("modal"), modal ? DescribeModal(*modal) : QJsonObject()},
      {QStringLiteral("help"), DescribeHelp()},
      {QStringLiteral("project"), project},
      {QStringLiteral("focus"), focused ? focused->objectName() : QString()},
      {QStringLiteral("focusCell"), focusCell},
      {QStringLiteral("focusInView"), focusInView},
      {QStringLiteral("etape1"), DescribeEtape1(window.Etape1Page())},
      {QStringLiteral("etape2"), DescribeEtape2(window.Etape2Page())},
      {QStringLiteral("etape3"), DescribeEtape3(window.Etape3Page())},
      {QStringLiteral("enabled"), enabled},
      {QStringLiteral("recentDocuments"), entries(window.RecentDocumentsGallery())},
      {QStringLiteral("recentPaths"), entries(window.RecentPathsGallery())},
      {QStringLiteral("currentFolder"), entries(window.CurrentFolderGallery())},
      {QStringLiteral("title"), window.windowTitle()},
      {QStringLiteral("applicationTitle"), app ? app->Title() : QString()},
      {QStringLiteral("page"), window.StepPage(window.CurrentStep())->objectName()},
      {QStringLiteral("step"), window.CurrentStep()},
      {QStringLiteral("backgroundPicture"), window.HasBackgroundPicture()},
      {QStringLiteral("statusPanels"), panels},
      {QStringLiteral("bars"), bars},
      {QStringLiteral("keyTips"), keyTips},
      {QStringLiteral("backstage"), window.IsBackstageShown() ? window.Backstage()->ActiveTab() : QString()},
      {QStringLiteral("taskHelpShown"), window.IsTaskHelpShown()},
      {QStringLiteral("taskHelp"), window.TaskHelp()},
      {QStringLiteral("taskError"), window.TaskError()},
      {QStringLiteral("modeAnalyseAllowed"), window.ModeAnalyseAllowed()},
      {QStringLiteral("skin"), ribbon.ColorSchemeName()},
      // What the "Info && Options" page shows, or would show once built.
      {QStringLiteral("version"), TfrmARNMain::VersionCaption()},
      {QStringLiteral("dontCheckNewVersionOnStartup"), window.DontCheckNewVersionOnStartup()},
      {QStringLiteral("checkVersion"), window.CheckVersionText()},
      {QStringLiteral("downloadLinkShown"), window.IsDownloadLinkShown()},
  };
}

std::optional<QString> TKVScriptedFileDialogs::Choose(const TKVARNFileDialog& dialog) {
  std::optional<QString> answer;
  if (!m_answers.empty()) {
    answer = m_answers.front();
    m_answers.erase(m_answers.begin());
  }
  m_shown.push_back({dialog.Kind(), dialog.FileName(), dialog.InitialDir(), answer});
  return answer;
}

void TKVScriptedFileDialogs::Install(std::shared_ptr<TKVScriptedFileDialogs> dialogs) {
  if (!dialogs) {
    SetFileDialogDisplayFactory({});
    return;
  }
  // The factory hands out the one queue behind a display of its own.
  struct TShared final : IKVARNFileDialogDisplay {
    explicit TShared(std::shared_ptr<TKVScriptedFileDialogs> d) : d(std::move(d)) {}
    std::optional<QString> Choose(const TKVARNFileDialog& dialog) override { return d->Choose(dialog); }
    std::shared_ptr<TKVScriptedFileDialogs> d;
  };
  SetFileDialogDisplayFactory([dialogs] { return std::make_unique<TShared>(dialogs); });
}

TKVUiScript::TKVUiScript(TfrmARNMain* window, QStringList lines)
    : QObject(window), m_window(window), m_lines(std::move(lines)) {
  m_waitStep.setSingleShot(true);
  m_waitStep.setInterval(kWaitForStep);
  connect(&m_waitStep, &QTimer::timeout, this, &TKVUiScript::WaitFor);
}

bool TKVUiScript::StartFromEnvironment(TfrmARNMain* window) {
  QString path = qEnvironmentVariable(kUiScriptVariable);
  if (path.isEmpty()) return true;
  // The program works from its own folder by now; a relative name is the
  // caller's.
  path = FromStartFolder(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    std::fprintf(stderr, "%s : %s illisible\n", kUiScriptVariable, path.toLocal8Bit().constData());
    return false;
  }
  auto* script = new TKVUiScript(window, QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')));
  // A scripted run shows no file dialog either: the script answers them.
  script->m_fileDialogs = std::make_shared<TKVScriptedFileDialogs>();
  TKVScriptedFileDialogs::Install(script->m_fileDialogs);
  script->Start();
  return true;
}

void TKVUiScript::Start() {
  // The paint events of the whole application pass here until the main
  // window's first frame has begun.
  QCoreApplication::instance()->installEventFilter(this);
  QTimer::singleShot(0, this, &TKVUiScript::RunNext);
}

bool TKVUiScript::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::Paint || m_firstFrameBegun || !watched->isWidgetType()) return false;
  // A paint of the window on the screen, not a rendering of it elsewhere.
  const QWidget* widget = static_cast<QWidget*>(watched);
  const QWindow* shown = m_window->windowHandle();
  if (widget->window() != m_window || !shown || !shown->isExposed()) return false;
  m_firstFrameBegun = true;
  QCoreApplication::instance()->removeEventFilter(this);
  // The frame's other widgets are painted and the frame is flushed within
  // this same event: it is whole once the loop turns again. A "wait-for
  // painted" then goes on at once, as the frame it waited for is done.
  QTimer::singleShot(0, this, [this] {
    m_painted = true;
    if (m_waitStep.isActive() && m_waitKind == QLatin1String("painted")) {
      m_waitStep.stop();
      RunNext();
    }
  });
  return false;
}

void TKVUiScript::RunNext() {
  // While the program watches the desktop (the mail's compose) under the
  // wait cursor, the window takes no input: the commands wait as well.
  if (QApplication::overrideCursor()) {
    QTimer::singleShot(20, this, &TKVUiScript::RunNext);
    return;
  }
  while (m_next < m_lines.size()) {
    const QString line = m_lines.at(m_next++).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString command = blank < 0 ? line : line.left(blank);
    const QString argument = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
    try {
      if (command == QLatin1String("wait")) {
        bool ok = false;
        const int ms = argument.toInt(&ok);
        if (!ok || ms < 0) throw Kvarn::Framework::EVeskException(QStringLiteral("durée invalide"));
        QTimer::singleShot(ms, this, &TKVUiScript::RunNext);
        return;
      }
      if (command == QLatin1String("wait-for")) {
        // "<what> [<name> [<text>]] <ms>": the text may hold blanks.
        const qsizetype first = argument.indexOf(QLatin1Char(' '));
        const qsizetype last = argument.lastIndexOf(QLatin1Char(' '));
        bool ok = false;
        const int ms = first > 0 ? argument.mid(last + 1).toInt(&ok) : -1;
        const QString kind = argument.left(first);
        const QString tested = last > first ? argument.mid(first + 1, last - first - 1).trimmed() : QString();
        const bool unnamed = kind == QLatin1String("idle") || kind == QLatin1String("painted");
        if (!ok || ms < 0 || tested.isEmpty() != unnamed)
          throw Kvarn::Framework::EVeskException(QStringLiteral("attente invalide : ") + argument);
        m_waitKind = kind;
        m_waitName = tested;
        m_waitBound = ms;
        m_waitClock.start();
        WaitFor();
        return;
      }
      Run(command, argument);
    } catch (const std::exception& e) {
      Fail(Kvarn::Framework::ExceptionMessage(e));
      return;
    }
    // What the command queued runs before the next command. A key is
    // pressed once its command has returned, and what the key queued in
    // turn runs before the next command too.
    if (command == QLatin1String("key"))
      QTimer::singleShot(0, this, [this] { QTimer::singleShot(0, this, &TKVUiScript::RunNext); });
    else
      QTimer::singleShot(0, this, &TKVUiScript::RunNext);
    return;
  }
}

void TKVUiScript::WaitFor() {
  try {
    // What made the condition hold (a window closing, a page made) is
    // done before the next command, as after any command.
    if (ConditionHolds(*m_window, m_waitKind, m_waitName, m_painted)) {
      QTimer::singleShot(0, this, &TKVUiScript::RunNext);
      return;
    }
  } catch (const std::exception& e) {
    Fail(Kvarn::Framework::ExceptionMessage(e));
    return;
  }
  if (m_waitClock.elapsed() > m_waitBound) {
    const QString condition = m_waitName.isEmpty() ? m_waitKind : m_waitKind + u' ' + m_waitName;
    Fail(QStringLiteral("%1 : toujours faux après %2 ms").arg(condition).arg(m_waitBound));
    return;
  }
  // Asked again once the program has run a little: what it queued, its
  // timers, a window it opens. A wait for the first frame goes on as soon
  // as the frame is done (eventFilter).
  m_waitStep.start();
}

void TKVUiScript::Run(const QString& command, const QString& argument) {
  if (command == QLatin1String("state")) {
    const QByteArray json = QJsonDocument(DescribeWindowState(*m_window)).toJson(QJsonDocument::Compact) + '\n';
    if (argument == QLatin1String("-")) {
      std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
      std::fflush(stdout);
      return;
    }
    QFile file(FromStartFolder(argument));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size())
      throw Kvarn::Framework::EVeskException(QStringLiteral("écriture impossible : ") + argument);
  } else if (command == QLatin1String("clipped")) {
    const QByteArray json = QJsonDocument(DescribeClippedTexts(*ActiveWindow(*m_window))).toJson(QJsonDocument::Compact) + '\n';
    QFile file(FromStartFolder(argument));
    if (argument.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size())
      throw Kvarn::Framework::EVeskException(QStringLiteral("écriture impossible : ") + argument);
  } else if (command == QLatin1String("resize")) {
    const QStringList parts = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool okWidth = false, okHeight = false;
    const int width = parts.size() == 2 ? parts[0].toInt(&okWidth) : 0;
    const int height = parts.size() == 2 ? parts[1].toInt(&okHeight) : 0;
    if (!okWidth || !okHeight || width <= 0 || height <= 0)
      throw Kvarn::Framework::EVeskException(QStringLiteral("taille invalide : ") + argument);
    m_window->resize(width, height);
  } else if (command == QLatin1String("echo")) {
    const QByteArray line = argument.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fflush(stdout);
  } else if (command == QLatin1String("grab")) {
    if (!ActiveWindow(*m_window)->grab().save(FromStartFolder(argument), "PNG"))
      throw Kvarn::Framework::EVeskException(QStringLiteral("écriture impossible : ") + argument);
  } else if (command == QLatin1String("click")) {
    auto* button = ActiveWindow(*m_window)->findChild<QAbstractButton*>(argument);
    if (!button) throw Kvarn::Framework::EVeskException(QStringLiteral("bouton inconnu : ") + argument);
    Queued(button, [button] { button->click(); });
  } else if (command == QLatin1String("activate")) {
    const QStringList parts = argument.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto* list = parts.size() == 2 ? m_window->findChild<QListWidget*>(parts[0]) : nullptr;
    if (!list) throw Kvarn::Framework::EVeskException(QStringLiteral("liste inconnue : ") + argument);
    bool ok = false;
    QListWidgetItem* item = list->item(parts[1].toInt(&ok));
    if (!ok || !item) throw Kvarn::Framework::EVeskException(QStringLiteral("entrée inconnue : ") + argument);
    // Return activates the current entry, as a click on it does.
    list->setCurrentItem(item);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &press);
  } else if (command == QLatin1String("file")) {
    if (!m_fileDialogs) throw Kvarn::Framework::EVeskException(QStringLiteral("dialogues de fichiers non scriptés"));
    m_fileDialogs->Queue(FromStartFolder(argument));
  } else if (command == QLatin1String("file-cancel")) {
    if (!m_fileDialogs) throw Kvarn::Framework::EVeskException(QStringLiteral("dialogues de fichiers non scriptés"));
    m_fileDialogs->Queue(std::nullopt);
  } else if (command == QLatin1String("trigger")) {
    QAction* action = ActionNamed(*m_window, argument);
    if (!action) throw Kvarn::Framework::EVeskException(QStringLiteral("action inconnue : ") + argument);
    Queued(action, [action] { action->trigger(); });
  } else if (command == QLatin1String("focus")) {
    FocusOn(WidgetNamed(*m_window, argument));
  } else if (command == QLatin1String("type")) {
    const auto [name, text] = NameAndRest(argument);
    QWidget* target = WidgetNamed(*m_window, name);
    FocusOn(target);
    for (const QChar c : text) SendKey(target, KeyOf(c), Qt::NoModifier, QString(c));
  } else if (command == QLatin1String("key")) {
    const auto [name, keyText] = NameAndRest(argument);
    QWidget* target = name == QLatin1String("-") ? QApplication::focusWidget() : WidgetNamed(*m_window, name);
    if (target && target != QApplication::focusWidget()) FocusOn(target);
    // With the focus nowhere the key goes to the window open, as the
    // keyboard sends it; a window that a modal one covered is active again
    // once the modal one closes, as on a desktop.
    if (!target) {
      target = ActiveWindow(*m_window);
      if (!target->isActiveWindow()) {
        target->activateWindow();
        QCoreApplication::processEvents();
      }
    }
    // Alt alone: pressed with its own modifier, released without.
    if (keyText.trimmed() == QLatin1String("Alt")) {
      Queued(target, [target] {
        QWidget* to = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
        QApplication::sendEvent(to, &press);
        to = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
        QApplication::sendEvent(to, &release);
      });
      return;
    }
    const QKeySequence sequence = QKeySequence::fromString(keyText.trimmed(), QKeySequence::PortableText);
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
      throw Kvarn::Framework::EVeskException(QStringLiteral("touche inconnue : ") + keyText);
    const int key = sequence[0].key();
    const Qt::KeyboardModifiers modifiers = sequence[0].keyboardModifiers();
    // Once the command has returned: a modal window the key opens does not
    // hold the script back.
    Queued(target, [target, key, modifiers] { SendKey(target, key, modifiers, KeyText(key, modifiers)); });
  } else if (command == QLatin1String("select")) {
    const auto [name, index] = NameAndRest(argument);
    QWidget* target = WidgetNamed(*m_window, name);
    const int row = RowArgument(index);
    if (auto* combo = qobject_cast<QComboBox*>(target)) {
      if (row >= combo->count()) throw Kvarn::Framework::EVeskException(QStringLiteral("entrée inconnue : ") + argument);
      combo->setCurrentIndex(row);
      emit combo->activated(row);
    } else if (auto* view = qobject_cast<QAbstractItemView*>(target)) {
      const QModelIndex at = view->model() ? view->model()->index(row, 0, view->rootIndex()) : QModelIndex();
      if (!at.isValid()) throw Kvarn::Framework::EVeskException(QStringLiteral("entrée inconnue : ") + argument);
      view->setCurrentIndex(at);
      view->scrollTo(at);
    } else {
      throw Kvarn::Framework::EVeskException(QStringLiteral("liste inconnue : ") + name);
    }
  } else if (command == QLatin1String("tick")) {
    const auto [name, index] = NameAndRest(argument);
    auto* view = qobject_cast<QAbstractItemView*>(WidgetNamed(*m_window, name));
    if (!view || !view->model()) throw Kvarn::Framework::EVeskException(QStringLiteral("grille inconnue : ") + name);
    const int row = RowArgument(index);
    QAbstractItemModel* model = view->model();
    if (row >= model->rowCount(view->rootIndex()))
      throw Kvarn::Framework::EVeskException(QStringLiteral("rang inconnu : ") + argument);
    QModelIndex box;
    for (int column = 0; column < model->columnCount(view->rootIndex()) && !box.isValid(); ++column) {
      const QModelIndex cell = model->index(row, column, view->rootIndex());
      if (model->flags(cell) & Qt::ItemIsUserCheckable) box = cell;
    }
    if (!box.isValid()) throw Kvarn::Framework::EVeskException(QStringLiteral("aucune case à cocher : ") + argument);
    const bool ticked = model->data(box, Qt::CheckStateRole).toInt() == Qt::Checked;
    model->setData(box, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
  } else if (command == QLatin1String("close")) {
    ActiveWindow(*m_window)->close();
  } else {
    throw Kvarn::Framework::EVeskException(QStringLiteral("commande inconnue : ") + command);
  }
}

void TKVUiScript::Fail(const QString& message) {
  std::fprintf(stderr, "%s ligne %lld : %s\n", kUiScriptVariable, static_cast<long long>(m_next),
               message.toLocal8Bit().constData());
  m_next = m_lines.size();
}

}  // namespace Kvarn::Ui
