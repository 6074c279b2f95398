#include "ReferenceDatabase.h"

namespace Kvarn::Storage {

const Morvex::TVeskSetting ReferenceDatabasePassword{"ReferenceDatabasePassword", "Brisevolnée", true};

}  // namespace Kvarn::Storage
