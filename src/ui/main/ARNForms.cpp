/*
 * Creates the program's ten forms, one call after another, each into its own global reference.
 */
#include "ARNForms.h"

#include "ARNAjoutMesure.h"
#include "ARNConfirmationRealisation.h"
#include "ARNDlgNoReferenceAnalyseEnergetique.h"
#include "ARNHTMLReportView.h"
#include "ARNMain.h"
#include "ARNMessageErreurOutlook.h"
#include "ARNMessageGES.h"
#include "ARNMessagePartExterne.h"
#include "ARNRapportSaisie.h"
#include "ARNSkins.h"
#include "ARNUiApplication.h"

namespace Kvarn::inline Ui {

void CreateARNForms(TKVUiApplication& application) {
  application.CreateForm(DMVisualRes);
  // The order matters: the visual resources come before this window, and the dialogs after it, so
  // its creation must not rely on their references being set.
  application.CreateForm(frmARNMain);
  application.CreateForm(frmAjoutMesure);
  application.CreateForm(frmHTMLReportView);
  application.CreateForm(frmRapportSaisie);
  application.CreateForm(frmMessageErreurOutlook);
  application.CreateForm(frmMessageGES);
  application.CreateForm(frmNoReferenceAnayslyseEnergetique);
  application.CreateForm(frmConfirmationRealisation);
  application.CreateForm(frmMessagePartExterne);
}

}  // namespace Kvarn::Ui
