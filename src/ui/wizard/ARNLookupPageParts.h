#pragma once

// What the product-lookup pages of the measure wizard are made of: the
// labels of the values a lookup found, the cause of a failed lookup, and the
// form their rows go into.

class QFormLayout;
class QLabel;
class QWidget;

namespace Kvarn::inline Web {
struct TKVHTTPEchec;
}  // namespace Kvarn::Web

namespace Kvarn::inline Ui::LookupParts {

/// A value the lookup found, in bold, selectable, wrapped.
QLabel* ValueLabel(QWidget* parent, const char* name);
/// The cause of a failed lookup, in the colour of an error, hidden until
/// ShowCause gives it a cause.
QLabel* CauseLabel(QWidget* parent, const char* name);
/// The form of a page's rows, captions on the left.
QFormLayout* Form(QWidget* parent);
/// The cause of `echec` in `label`, shown only when the request failed.
void ShowCause(QLabel* label, const TKVHTTPEchec& echec);

}  // namespace Kvarn::Ui::LookupParts
