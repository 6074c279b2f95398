#pragma once

// The program's forms, created once by the main program block in this
// order and owned by the user-interface application object: the shared
// visual-resources module, the main window, then the dialogs of the later
// workflow steps. Each is kept in its global reference while it exists.
//
// The dialogs declared here are still bare windows: their content comes
// with the step that uses them.

#include "ARNDlgNoReferenceAnalyseEnergetique.h"
#include "ARNMessageErreurOutlook.h"
#include "ARNMessageGES.h"
#include "ARNMessagePartExterne.h"
#include "ARNSkins.h"

#include <QDialog>
#include <QObject>

namespace Kvarn::inline Ui {

class TfrmAjoutMesure;  // ARNAjoutMesure.h
class TfrmConfirmationRealisation;  // ARNConfirmationRealisation.h
class TfrmARNMain;
class TfrmHTMLReportView;  // ARNHTMLReportView.h
class TfrmRapportSaisie;   // ARNRapportSaisie.h
class TKVUiApplication;

/// The shared looks of the windows: the skin controller.
class TDMVisualRes final : public QObject {
  Q_OBJECT

public:
  TDMVisualRes();
  TKVSkinController* SkinController() const { return m_skinController; }

private:
  TKVSkinController* m_skinController;
};

/// A dialog of a later workflow step, created hidden with its name and
/// caption.
class TKVFormShell : public QDialog {
  Q_OBJECT

public:
  TKVFormShell(const char* name, const QString& caption);
};

inline TDMVisualRes* DMVisualRes = nullptr;
inline TfrmARNMain* frmARNMain = nullptr;
inline TfrmAjoutMesure* frmAjoutMesure = nullptr;
inline TfrmHTMLReportView* frmHTMLReportView = nullptr;
inline TfrmRapportSaisie* frmRapportSaisie = nullptr;
inline TfrmMessageErreurOutlook* frmMessageErreurOutlook = nullptr;
inline TfrmMessageGES* frmMessageGES = nullptr;
inline TfrmNoReferenceAnayslyseEnergetique* frmNoReferenceAnayslyseEnergetique = nullptr;
inline TfrmConfirmationRealisation* frmConfirmationRealisation = nullptr;
inline TfrmMessagePartExterne* frmMessagePartExterne = nullptr;

/// Creates the forms in the program's order; the main window becomes the
/// application's main form (its creation reads the reference data).
void CreateARNForms(TKVUiApplication& application);

}  // namespace Kvarn::Ui
