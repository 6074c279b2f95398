/*
 * Brings the program's forms into being. CreateARNForms passes the global form pointers to the
 * application one after another, so a form created later in the list can count on the visual
 * resources and the main window having been requested before it.
 */
#include "ARNForms.h"

#include "ARNAjoutMesure.h"
#include "ARNConfirmationRealisation.h"
#include "ARNHTMLReportView.h"
#include "ARNMain.h"
#include "ARNRapportSaisie.h"
#include "ARNUiApplication.h"

namespace Kvarn::inline Ui {

TDMVisualRes::TDMVisualRes() : m_skinController(new TKVSkinController(this)) {
  setObjectName(QStringLiteral("DMVisualRes"));
}

// The name is read as Latin-1, so text with other characters belongs in the caption.
TKVFormShell::TKVFormShell(const char* name, const QString& caption) {
  setObjectName(QString::fromLatin1(name));
  setWindowTitle(caption);
}

void CreateARNForms(TKVUiApplication& application) {
  application.CreateForm(DMVisualRes);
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
