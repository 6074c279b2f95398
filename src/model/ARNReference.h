#pragma once

// What the model asks of the application object at run time: the reference
// connection that the savings calculation queries, and the report mode in
// which buildings show the texts kept from their file.

namespace Kvarn::Storage {
class TDbConnection;
}

namespace KV::ARN {

/// The application's reference connection. Raises
/// EKVARNAssertionFailed("Base de données de référence non disponible")
/// while there is none.
Kvarn::Storage::TDbConnection& ConnexionReference();

/// The application's report mode (False unless set).
bool ModeRapport();

/// Sets what the two functions above answer: the application object does it
/// once its data module has opened the reference database, a test with its
/// own reference database. `connexion` must outlive its use; nullptr
/// withdraws it.
void DefinirReferenceApplication(Kvarn::Storage::TDbConnection* connexion, bool modeRapport);

}  // namespace KV::ARN
