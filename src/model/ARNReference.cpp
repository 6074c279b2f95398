/*
 * Keeps the reference connection, which it does not own, and the report mode in two process-wide
 * variables; asking for the connection while none is set throws instead of returning null.
 */
#include "ARNReference.h"

#include "ARNErrors.h"

namespace KV::ARN {
namespace {

Kvarn::Storage::TDbConnection* g_connexion = nullptr;
bool g_modeRapport = false;

}  // namespace

Kvarn::Storage::TDbConnection& ConnexionReference() {
  if (!g_connexion)
    throw EKVARNAssertionFailed(QStringLiteral("Base de données de référence non disponible"));
  return *g_connexion;
}

bool ModeRapport() { return g_modeRapport; }

void DefinirReferenceApplication(Kvarn::Storage::TDbConnection* connexion, bool modeRapport) {
  g_connexion = connexion;
  g_modeRapport = modeRapport;
}

}  // namespace KV::ARN
