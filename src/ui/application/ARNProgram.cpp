/*
 * Free functions that forward to the object AppARN() returns, which must exist before any of them
 * is called.
 */
#include "ARNProgram.h"

#include "ARNApp.h"

namespace Kvarn::inline Ui {

QString ProgVersion() { return AppARN()->ProgVersion(); }

QString ApplicationVersionText() {
  const Kvarn::Framework::IVeskVersionsInfoPtr& versions = AppARN()->GetVersionsInfo();
  // Without version information the text is empty.
  return versions ? versions->GetApplication()->GetVersionNoMMRB() : QString();
}

void LoadProgramResource(QBuffer& ms, const QString& name, const QString& fileName) {
  AppARN()->LoadRessource(ms, name, fileName);
}

}  // namespace Kvarn::Ui
