/*
 * Reads the running application's version texts and loads its resources into a buffer. Both
 * version functions go through ApplicationVersion, whose null result becomes an empty text.
 */
#include "ARNProgram.h"

#include "VelorApplication.h"

namespace KV::ARN {
namespace {

Morvex::IVeskVersionPtr ApplicationVersion() {
  const Morvex::TVelorApplication* app = Morvex::AppVelor();
  return app && app->GetVersionsInfo() ? app->GetVersionsInfo()->GetApplication() : nullptr;
}

}  // namespace

QString ProgVersion() {
  const Morvex::IVeskVersionPtr version = ApplicationVersion();
  return version ? version->GetVersionNoMM() : QString();
}

QString ApplicationVersionText() {
  const Morvex::IVeskVersionPtr version = ApplicationVersion();
  return version ? version->GetVersionNoMMRB() : QString();
}

void LoadProgramResource(QBuffer& ms, const QString& name, const QString& fileName) {
  // The application object must exist by now, unlike for the version texts.
  Morvex::AppVelor()->LoadRessource(ms, name, fileName);
}

}  // namespace KV::ARN
