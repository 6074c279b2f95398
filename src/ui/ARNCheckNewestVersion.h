#pragma once

// The new-version notice that the main window opens at start-up and from
// its backstage page. It tells whether a newer version is published and
// carries the box with which the user stops the start-up check.

#include <QDialog>

#include <memory>

class QCheckBox;

namespace KV::ARN {

class INewVersionNotice {
public:
  virtual ~INewVersionNotice() = default;
  /// Shows the notice; true when it was closed with OK.
  virtual bool Verifier() = 0;
  /// Shows the notice only when the published version is newer than the
  /// running program; false when it is not shown.
  virtual bool VerifierAuDemarrage() = 0;
  /// The box "do not show this again" as the user left it.
  virtual bool NePlusVerifier() const = 0;
};

/// The notice. Its content (improvements, warning, download link) comes with
/// the notice's own step; until then it decides whether a newer version is
/// published and shows nothing.
class TfrmCheckNewestVersion final : public QDialog, public INewVersionNotice {
  Q_OBJECT

public:
  explicit TfrmCheckNewestVersion(QWidget* owner);
  bool Verifier() override;
  bool VerifierAuDemarrage() override;
  bool NePlusVerifier() const override;

private:
  QCheckBox* m_chkNePlusVerifier;
};

}  // namespace KV::ARN
