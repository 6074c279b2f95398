/*
 * Renders three named SVG resources into pixmaps and hands out the set that TKVControlRegistry
 * points to. MeasureImages throws instead of returning null, so its callers get a usable reference
 * but must run after the set is registered.
 */
#include "KVCtrlMeasureImage.h"

#include "KVCtrlRegistry.h"
#include "VelorApplication.h"
#include "VeskDebug.h"
#include "VeskException.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgRenderer>

VESK_REGISTER_UNIT(CtrlMeasureImage, "KV.PX.Ctrl.MeasureImage", "KV.PX.Ctrl.MeasureImage")

namespace Kvarn::inline Ui {
namespace {

QPixmap LoadPicture(const QString& folder, const QString& name) {
  QBuffer ms;
  Kvarn::Framework::LoadRessourceFrom(folder, ms, name, name + QStringLiteral(".svg"));
  QSvgRenderer svg(ms.data());
  // Data that is no valid SVG gives a transparent 16 by 16 picture, not an error.
  QPixmap pixmap(svg.isValid() ? svg.defaultSize() : QSize(16, 16));
  // A new QPixmap has undefined content, so it is cleared before the drawing.
  pixmap.fill(Qt::transparent);
  if (svg.isValid()) {
    QPainter painter(&pixmap);
    svg.render(&painter);
  }
  return pixmap;
}

}  // namespace

void TKVMeasureImages::Load(const QString& folder) {
  Generated = LoadPicture(folder, QStringLiteral("MEASURE_GENERATED"));
  Possible = LoadPicture(folder, QStringLiteral("MEASURE_POSSIBLE"));
  Disabled = LoadPicture(folder, QStringLiteral("MEASURE_DISABLED"));
}

const TKVMeasureImages& MeasureImages() {
  const TKVMeasureImages* images = TKVControlRegistry::MeasureImageSet();
  if (!images) throw Kvarn::Framework::EVeskException(QStringLiteral("Images des mesures non disponibles"));
  return *images;
}

}  // namespace Kvarn::Ui
