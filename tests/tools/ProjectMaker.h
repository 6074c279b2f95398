#pragma once

// Example projects built through the model's public operations, as the
// program builds them, for the end-to-end runs that open a saved file:
// a programme (main, agricultural or mixed), sealed or not, buildings of
// several markets, measures of several families and states with notes, a
// total support above or below the threshold, and people of both sides.

#include <QString>
#include <QStringList>

#include <memory>

namespace Kvarn::inline Model {
class TKVARNProject;
}

namespace Kvarn::Testing {

struct TExampleProject {
  enum class TProgramme { Principal, Agricole, Mixte };
  TProgramme Programme = TProgramme::Principal;
  /// The building characteristics are sealed (as after step 2).
  bool Sealed = false;
  /// The total support reaches the threshold (else it stays below).
  bool ThresholdReached = true;
  QString Title = QStringLiteral("Projet d’exemple");
  /// Nine more measures (thirteen in all) of further families, in every
  /// state the grid pictures, several with a note or a justification.
  bool ManyMeasures = false;
};

/// The programme named `text` ("principal", "agricole", "mixte"); false
/// for another text.
bool ParseProgramme(const QString& text, TExampleProject::TProgramme& programme);

/// Builds the project that `example` describes over the application
/// object's reference data (AppARN). The measures are added after the seal,
/// as step 2 adds them. EKVARN… exceptions of the model pass through; a
/// total that cannot be brought to the side of the threshold asked raises
/// std::runtime_error.
std::unique_ptr<TKVARNProject> BuildExampleProject(const TExampleProject& example);

/// The names of the buildings that BuildExampleProject gives `programme`,
/// in project order.
QStringList ExampleBuildingNames(TExampleProject::TProgramme programme);

}  // namespace Kvarn::Testing
