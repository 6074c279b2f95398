/*
 * Keeps a process-wide list of skins and puts their style sheets on the application or on single
 * widgets. Static unit objects fill the list during program start and take their entries out at
 * exit; the controller looks a skin up by name and reads its sheet from the resources at each use.
 * Under the native style a chosen skin is only remembered, and it reaches the application once
 * that style is turned off.
 */
#include "ARNSkins.h"

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <vector>

namespace Kvarn::inline Ui {
namespace {

const char* const kSkinProperty = "kvSkin";

// Each unit's constructor calls this, so the list is built before any unit is complete and
// destroyed after all of them; the Unregister calls at exit still find it.
std::vector<std::unique_ptr<TKVSkinPainter>>& Painters() {
  static std::vector<std::unique_ptr<TKVSkinPainter>> painters;
  return painters;
}

// One skin unit: registers its painter when the program starts, before any
// window, and unregisters it when the program ends.
template <typename Painter>
class TKVSkinUnit {
public:
  explicit TKVSkinUnit(const char* resourceName) : m_resourceName(QString::fromLatin1(resourceName)) {
    TKVSkinPainters::Register(std::make_unique<Painter>(m_resourceName));
  }
  ~TKVSkinUnit() { TKVSkinPainters::Unregister(m_resourceName); }
  TKVSkinUnit(const TKVSkinUnit&) = delete;
  TKVSkinUnit& operator=(const TKVSkinUnit&) = delete;

private:
  QString m_resourceName;
};

const TKVSkinUnit<TdxSkinVA2018DedaPainter> dxSkinVA2018Deda("VA2018Deda");
const TKVSkinUnit<TdxSkinVA2018DedaSpecialButtonPainter> dxSkinVA2018DedaSpecialButton("VA2018DedaSpecialButton");
const TKVSkinUnit<TdxSkinKVOffice2010BluePainter> KVSkinsPrj("KVOffice2010Blue");

}  // namespace

QString TKVSkinPainter::StyleSheet() const {
  QFile file(QStringLiteral(":/skins/") + m_resourceName + QStringLiteral(".qss"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void TKVSkinPainters::Register(std::unique_ptr<TKVSkinPainter> painter) {
  auto& painters = Painters();
  for (auto& existing : painters) {
    if (existing->LookAndFeelName() == painter->LookAndFeelName()) {
      // Replacing in place keeps the name's position in Names(), but destroys the old painter, so
      // pointers obtained from Find do not survive it.
      existing = std::move(painter);
      return;
    }
  }
  painters.push_back(std::move(painter));
}

void TKVSkinPainters::Unregister(const QString& resourceName) {
  std::erase_if(Painters(), [&](const auto& p) { return p->ResourceName() == resourceName; });
}

QStringList TKVSkinPainters::Names() {
  QStringList names;
  for (const auto& p : Painters()) names << p->LookAndFeelName();
  return names;
}

const TKVSkinPainter* TKVSkinPainters::Find(const QString& skinName) {
  for (const auto& p : Painters())
    if (p->LookAndFeelName() == skinName) return p.get();
  return nullptr;
}

void TKVSkinController::SetUseNativeStyle(bool value) {
  if (m_useNativeStyle == value) return;
  m_useNativeStyle = value;
  // The flag must already be false here, because SetSkinName reads it to decide whether to touch
  // the application.
  if (!value && !m_skinName.isEmpty()) SetSkinName(m_skinName);
}

void TKVSkinController::SetSkinName(const QString& name) {
  const TKVSkinPainter* painter = TKVSkinPainters::Find(name);
  if (!painter) return;
  m_skinName = name;
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()); app && !m_useNativeStyle) {
    if (app->style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
      app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    app->setStyleSheet(painter->StyleSheet());
  }
  emit SkinChanged(name);
}

bool TKVSkinController::ApplyTo(QWidget* widget, const QString& name) {
  if (name.isEmpty()) {
    widget->setStyleSheet({});
    // An invalid QVariant removes the dynamic property, so SkinOf returns an empty string again.
    widget->setProperty(kSkinProperty, QVariant());
    return true;
  }
  const TKVSkinPainter* painter = TKVSkinPainters::Find(name);
  if (!painter) return false;
  widget->setStyleSheet(painter->StyleSheet());
  widget->setProperty(kSkinProperty, name);
  return true;
}

QString TKVSkinController::SkinOf(const QWidget* widget) { return widget->property(kSkinProperty).toString(); }

TDMVisualRes::TDMVisualRes() : m_skinController(new TKVSkinController(this)) {
  setObjectName(QStringLiteral("DMVisualRes"));
}

}  // namespace Kvarn::Ui
