#pragma once

namespace Kvarn::inline Model {

struct TKVARNProjetReference;

/// What the buildings of a project and their measure lists ask of the
/// project. The project implements it; buildings and lists keep a pointer to
/// it and never own it.
class IKVARNProjet {
public:
  virtual ~IKVARNProjet() = default;

  /// Whether the project earns the incentive remuneration; a building's
  /// incentive is 0 otherwise.
  virtual bool GetRemunerationIncitativeAdmissible() const = 0;
  /// The context the project was made with (ContexteProjet.h): the
  /// calculation's curve lookups and the report mode among others.
  virtual const TKVARNProjetReference& Reference() const = 0;
};

}  // namespace Kvarn::Model
