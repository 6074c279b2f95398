#pragma once

#include "VeskException.h"

namespace Kvarn::inline Model {

// The failures of the model. Each carries the exact text the caller reports;
// the kinds let a caller tell a broken precondition from missing reference
// data without parsing messages.

/// A key looked up in a reference dictionary is not there: "Item not found".
class EKVARNItemNotFound : public Kvarn::Framework::EVeskException {
public:
  EKVARNItemNotFound();
};

/// A key added twice to a dictionary: "Duplicates not allowed".
class EKVARNDuplicate : public Kvarn::Framework::EVeskException {
public:
  EKVARNDuplicate();
};

/// A value outside the range an operation accepts: "Range check error".
class EKVARNRangeError : public Kvarn::Framework::EVeskException {
public:
  EKVARNRangeError();
};

/// An integer sum or counter beyond 32 bits: "Integer overflow".
class EKVARNIntOverflow : public Kvarn::Framework::EVeskException {
public:
  EKVARNIntOverflow();
};

/// An index outside a list: "Argument out of range".
class EKVARNArgumentOutOfRange : public Kvarn::Framework::EVeskException {
public:
  EKVARNArgumentOutOfRange();
};

/// A caller broke a precondition of the model ("Nature non définie",
/// "non actif !"): the text names the precondition.
class EKVARNAssertionFailed : public Kvarn::Framework::EVeskException {
public:
  explicit EKVARNAssertionFailed(QString message) : EVeskException(std::move(message)) {}
};

/// The exit status of a start that failed (a foreign reference database,
/// a failed initialisation).
inline constexpr int kCodeSortieEchecDemarrage = 1;

/// Ends the program at once, after the user was told why: raised where the
/// program must stop, caught only by main, which returns `CodeSortie()` once
/// everything on the way has been released. It is deliberately no
/// std::exception, so that no guard meant for failures wraps or reports it.
class TKVARNFinProcessus {
public:
  explicit TKVARNFinProcessus(int codeSortie) : m_codeSortie(codeSortie) {}
  int CodeSortie() const noexcept { return m_codeSortie; }

private:
  int m_codeSortie;
};

}  // namespace Kvarn::Model
