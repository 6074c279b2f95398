#pragma once

// What the windows read of the program's application object.

#include <QBuffer>
#include <QString>

namespace Kvarn::inline Ui {

/// The program's file version: the executable's major and minor numbers
/// joined by a point ("5.1").
QString ProgVersion();
/// The executable's four-field version ("5.1.0.1").
QString ApplicationVersionText();
/// Fills `ms` with the data resource `name` (file of "Ressources/", the
/// bundle beside the executable, or built in); raises "Ressources
/// introuvables" when there is none.
void LoadProgramResource(QBuffer& ms, const QString& name, const QString& fileName = {});

}  // namespace Kvarn::Ui
