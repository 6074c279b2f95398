#pragma once

// The base of the program's small notices, made once at start-up: the
// window exists from then on, its widgets only from its first showing, so
// that start-up pays for none of them. Each showing centres the notice on
// its owner, the window that is active then (the main window otherwise).

#include <QDialog>
#include <QFont>

class QLabel;
class QPushButton;

namespace Kvarn::inline Ui {

class TKVNoticeDialog : public QDialog {
  Q_OBJECT

public:
  /// Hidden, with its object name, caption and window flags; no widget yet.
  TKVNoticeDialog(const char* name, const QString& caption, Qt::WindowFlags flags);

  /// Builds the widgets before the first showing and centres the notice.
  void setVisible(bool visible) override;
  /// The widgets exist.
  bool IsBuilt() const { return m_built; }

protected:
  /// Makes the widgets; called once.
  virtual void Construire() = 0;
  /// Makes the widgets now when they are not yet made.
  void Construit();

private:
  bool m_built = false;
};

/// The fixed dialog border without window buttons.
inline constexpr Qt::WindowFlags kBordureSansBoutons =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
/// The fixed dialog border with the close button.
inline constexpr Qt::WindowFlags kBordureDialogue =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

/// The application's family at `pixels` pixels: the notices' faces keep
/// their designed sizes whatever face the desktop has.
QFont PoliceNotice(int pixels, bool gras = false);

/// A label of plain text that wraps, in `police`.
QLabel* TexteNotice(const char* name, const QString& texte, const QFont& police, QWidget* parent);
/// A push button of `largeur` by `hauteur` pixels that is not a default
/// button unless made so.
QPushButton* BoutonNotice(const char* name, const QString& texte, int largeur, int hauteur, QWidget* parent);

}  // namespace Kvarn::Ui
