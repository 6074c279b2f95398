#pragma once

// The web requests of a form, run one at a time on the user-interface
// thread: the form is disabled while a request is out, and a small modal
// window with "Annuler" opens once the request takes longer than a moment,
// so that the user can stop it. Its requests wait inside a cancellation
// scope (ARNHttpClient.h); a cancel ends them with EKVHTTPCancelled, which
// the runner reports as a result of its own, never as a failure.

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace Kvarn::inline Ui {

/// The window shown while a request waits: its text and "Annuler"
/// (Escape and the close button cancel too).
class TKVWebRequestProgress final : public QDialog {
  Q_OBJECT

public:
  explicit TKVWebRequestProgress(const QString& text);
  QLabel* TextLabel() const { return m_text; }
  QPushButton* CancelButton() const { return m_cancel; }

signals:
  void CancelRequested();

protected:
  void reject() override;

private:
  QLabel* m_text;
  QPushButton* m_cancel;
};

class TKVWebRequestRunner {
public:
  enum class TResult {
    Done,       ///< the request ran to its end
    Cancelled,  ///< the user cancelled it
    Refused,    ///< another request was out: this one did not run
  };

  /// How long a request runs before its window opens.
  static constexpr int kProgressDelayMs = 200;
  static QString DefaultText() { return QStringLiteral("Vérification en cours..."); }

  TKVWebRequestRunner() = delete;

  /// Runs `request` with `form` disabled, and enabled again afterwards, also
  /// when it raises. An exception other than the cancellation goes on to the
  /// caller; a request that swallowed its cancellation is reported
  /// cancelled all the same.
  static TResult Run(QWidget& form, const std::function<void()>& request, const QString& text = DefaultText());

  /// A request is out.
  static bool Busy();
  /// The window of the request that is out, once it shows; null otherwise.
  static TKVWebRequestProgress* Progress();
};

}  // namespace Kvarn::Ui
