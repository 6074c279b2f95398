#pragma once

// The program's forms, created once by the main program block in this
// order and owned by the user-interface application object: the shared
// visual-resources module, the main window, then the dialogs of the later
// workflow steps. Each is kept in the global reference its own header
// declares while it exists.

namespace Kvarn::inline Ui {

class TKVUiApplication;

/// Creates the forms in the program's order; the main window becomes the
/// application's main form (its creation reads the reference data).
void CreateARNForms(TKVUiApplication& application);

}  // namespace Kvarn::Ui
