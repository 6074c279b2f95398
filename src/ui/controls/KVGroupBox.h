#pragma once

#include <QGroupBox>

namespace Kvarn::inline Ui {

/// A group box whose title underlines its mnemonic, and takes its shortcut,
/// only while the box takes input: a disabled group reads as disabled and
/// its letter does nothing.
class TKVGroupBox final : public QGroupBox {
  Q_OBJECT

public:
  TKVGroupBox(const QString& title, QWidget* parent);
  /// The title as designed, its mnemonic included.
  const QString& DesignTitle() const { return m_title; }

protected:
  void changeEvent(QEvent* event) override;

private:
  void ShowTitle();

  QString m_title;
};

}  // namespace Kvarn::Ui
