#pragma once

// The program's skins: named looks drawn with Qt style sheets over the
// Fusion style. "VA2018Deda" is the look of the whole user interface,
// "VA2018DedaSpecialButton" marks a chosen button of a sealed building, and
// "KVOffice2010Blue" is registered but applied by no window.
//
// Each skin is a painter registered by name with the painters manager when
// the program starts (before any window exists) and unregistered when it
// ends. A skin controller applies a registered skin to the application; a
// name that is not registered leaves the current look.

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

namespace Kvarn::inline Ui {

/// A skin: its name and its style sheet, read from the skin-data resource of
/// the same name.
class TKVSkinPainter {
public:
  explicit TKVSkinPainter(QString resourceName) : m_resourceName(std::move(resourceName)) {}
  virtual ~TKVSkinPainter() = default;
  /// The skin's name.
  virtual QString LookAndFeelName() const = 0;
  const QString& ResourceName() const { return m_resourceName; }
  /// The style sheet; empty when the resource cannot be read.
  QString StyleSheet() const;

private:
  QString m_resourceName;
};

class TdxSkinVA2018DedaPainter final : public TKVSkinPainter {
public:
  using TKVSkinPainter::TKVSkinPainter;
  QString LookAndFeelName() const override { return QStringLiteral("VA2018Deda"); }
};

class TdxSkinVA2018DedaSpecialButtonPainter final : public TKVSkinPainter {
public:
  using TKVSkinPainter::TKVSkinPainter;
  QString LookAndFeelName() const override { return QStringLiteral("VA2018DedaSpecialButton"); }
};

class TdxSkinKVOffice2010BluePainter final : public TKVSkinPainter {
public:
  using TKVSkinPainter::TKVSkinPainter;
  QString LookAndFeelName() const override { return QStringLiteral("KVOffice2010Blue"); }
};

/// The registered painters, by skin name.
class TKVSkinPainters {
public:
  TKVSkinPainters() = delete;
  /// Registers `painter` under its name, replacing one of the same name.
  static void Register(std::unique_ptr<TKVSkinPainter> painter);
  /// Unregisters the painter whose resource is `resourceName`.
  static void Unregister(const QString& resourceName);
  /// The registered names, in registration order.
  static QStringList Names();
  /// Null when no painter has that name.
  static const TKVSkinPainter* Find(const QString& skinName);
};

/// Applies one skin to the application, or one to a single widget.
class TKVSkinController final : public QObject {
  Q_OBJECT

public:
  explicit TKVSkinController(QObject* parent = nullptr) : QObject(parent) {}

  /// The native look of the platform (true) or the skins (false, the
  /// program's choice).
  bool UseNativeStyle() const { return m_useNativeStyle; }
  void SetUseNativeStyle(bool value);
  /// The skin applied to the application; empty before any.
  const QString& SkinName() const { return m_skinName; }
  /// Applies the registered skin `name` to the whole application over the
  /// Fusion style; an unknown name changes nothing.
  void SetSkinName(const QString& name);

  /// Applies the registered skin `name` to `widget` alone (and its
  /// children); an empty name gives it back the application's look. False
  /// for an unknown name, which changes nothing.
  static bool ApplyTo(QWidget* widget, const QString& name);
  /// The skin `ApplyTo` gave the widget; empty for none.
  static QString SkinOf(const QWidget* widget);

signals:
  void SkinChanged(const QString& name);

private:
  bool m_useNativeStyle = true;
  QString m_skinName;
};

/// The shared looks of the windows: the skin controller. Created first of
/// the program's forms and kept in its global reference while it exists.
class TDMVisualRes final : public QObject {
  Q_OBJECT

public:
  TDMVisualRes();
  TKVSkinController* SkinController() const { return m_skinController; }

private:
  TKVSkinController* m_skinController;
};

inline TDMVisualRes* DMVisualRes = nullptr;

}  // namespace Kvarn::Ui
