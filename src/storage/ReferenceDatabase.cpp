/*
 * Holds the single definition of the reference database's password setting.
 */
#include "ReferenceDatabase.h"

namespace Kvarn::inline Storage {

const Kvarn::Framework::TVeskSetting ReferenceDatabasePassword{"ReferenceDatabasePassword", "Brisevolnée", true};

}  // namespace Kvarn::Storage
