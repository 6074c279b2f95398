#pragma once

#include "VeskException.h"

namespace Kvarn::inline Framework {

// The XML document model raises only for misuse of its programming interface
// and for data that cannot be represented; problems of a document's text are
// diagnostics, not exceptions. Every message is English.

/// Misuse of the XML model's operations ("significant digits out of range").
class EsdXmlError : public EVeskException {
public:
  using EVeskException::EVeskException;
};

/// Binary data of a document that does not hold together ("missing data in
/// binary stream").
class EsdFileFormatError : public EsdXmlError {
public:
  using EsdXmlError::EsdXmlError;
};

/// A code page that no converter of this system handles.
class EsdUnsupportedEncoding : public EsdXmlError {
public:
  using EsdXmlError::EsdXmlError;
};

/// A text that is no Boolean, number or date-time of the XML text forms.
class EsdConvertError : public EsdXmlError {
public:
  using EsdXmlError::EsdXmlError;
};

}  // namespace Kvarn::Framework
