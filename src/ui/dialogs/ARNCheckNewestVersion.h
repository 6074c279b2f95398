#pragma once

// The new-version notice that the main window opens at start-up and from
// its backstage page. It tells what the published version improves, shows
// the maker's warning, offers to open or copy the download link, and
// carries the box with which the user stops the start-up check.

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace Kvarn::inline Web {
struct TKVARNNewVersionInfo;
}  // namespace Kvarn::Web

namespace Kvarn::inline Ui {


class INewVersionNotice {
public:
  virtual ~INewVersionNotice() = default;
  /// Shows the notice; true when it was closed with OK.
  virtual bool Verifier() = 0;
  /// Shows the notice of `info`, the record read at start-up, only when its
  /// published version is newer than the running program; false when it is
  /// not shown. It asks nothing of the network.
  virtual bool VerifierAuDemarrage(const TKVARNNewVersionInfo& info) = 0;
  /// The box "do not show this again" as the user left it.
  virtual bool NePlusVerifier() const = 0;
};

/// The notice, filled from the new-version record each time it is shown.
class TfrmCheckNewestVersion final : public QDialog, public INewVersionNotice {
  Q_OBJECT

public:
  /// Hidden, centred on `owner` when shown.
  explicit TfrmCheckNewestVersion(QWidget* owner);
  /// Fills the notice from a fresh copy of the record and shows it modally;
  /// true only when "Fermer" closed it (the window's close button and Escape
  /// give false). An empty record shows empty parentheses and sections.
  bool Verifier() override;
  bool VerifierAuDemarrage(const TKVARNNewVersionInfo& info) override;
  bool NePlusVerifier() const override;

  /// "Ouvrir": opens the download address with the desktop's handler, only
  /// when it is an https address with a host.
  void btnOpenURLClick();
  /// "Copier le lien": the download address on the clipboard, as text.
  void btnCopieURLClick();
  /// "Fermer": closes with OK.
  void btnFermerClick();

private:
  /// Fills the notice from `info` and shows it modally; true on "Fermer".
  bool Montrer(const TKVARNNewVersionInfo& info);
  void Remplir(const TKVARNNewVersionInfo& info);
  void AjusterHauteur();

  QString m_urlDownload;
  QScrollArea* m_defilement;
  QWidget* m_contenu;
  QVBoxLayout* m_disposition;
  QGroupBox* m_lgAmeliorations;
  QLabel* m_llblMsgAmelioration;
  QLabel* m_llblAmeliorations;
  QGroupBox* m_lgLienTelechargemetn;
  QPushButton* m_btnOpenURL;
  QPushButton* m_btnCopieURL;
  QGroupBox* m_lgMiseEnGard;
  QLabel* m_llblMiseEnGarde;
  QCheckBox* m_chkNePlusVerifier;
  QPushButton* m_btnFermer;
};

}  // namespace Kvarn::Ui
