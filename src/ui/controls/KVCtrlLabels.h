#pragma once

// The caption of one of the program's edits: it follows the options of the
// edit it labels and turns red while that edit is required and empty.

#include "KVCtrlBase.h"

#include <QColor>
#include <QLabel>

namespace Kvarn::inline Ui {

/// A font's style as the controls change it.
struct TKVFontStyles {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  static TKVFontStyles Of(const QFont& font) {
    return {font.bold(), font.italic(), font.underline(), font.strikeOut()};
  }
  void ApplyTo(QFont& font) const {
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    font.setStrikeOut(strikeOut);
  }
};

/// The look the controls give a widget over the skin: its own font and
/// background colours (none leaves the skin's) and, for an edit, a raised or
/// flat border.
struct TKVControlLook {
  QColor font;
  QColor background;
  enum TBorder { bNone, bThreeD, bFlat } border = bNone;
};
void ApplyControlLook(QWidget* widget, const char* className, const TKVControlLook& look);

/// The system colours the controls use, from the application's palette.
QColor SysWindowColor();
QColor SysWindowTextColor();
QColor SysButtonFaceColor();
QColor SysHotLightColor();
QColor SysInactiveCaptionColor();

class TKVdxCustomLabel : public QLabel, public TKVFormCtrlOptions {
  Q_OBJECT
  Q_PROPERTY(bool Required READ Required WRITE SetRequired)

public:
  explicit TKVdxCustomLabel(QWidget* parent = nullptr);
  ~TKVdxCustomLabel() override;

  void UpdateVisual() override;

  TKVControlOption GetControlOptionByAssociate() const { return FControlOptionByAssociate; }
  /// The option of the edit this label labels; coUndefined lets the label
  /// resolve its own.
  void SetControlOptionByAssociate(TKVControlOption value);
  bool Required() const { return FRequired; }
  void SetRequired(bool value);
  /// The font colour shown now (the edit's required signal paints it).
  void SetFontColor(const QColor& value);
  QColor FontColor() const { return m_FontColor; }
  /// The option the label shows: its own resolved, or its edit's.
  TKVControlOption EffectiveOption() const;
  /// Takes the design colours and style again (the form has set them) and
  /// applies the visual.
  void Loaded();

private:
  void TakeDesign();
  void ApplyLook(const QColor& font, const TKVFontStyles& styles);

  TKVControlOption FControlOptionByAssociate = TKVControlOption::coUndefined;
  bool FRequired = false;
  QColor m_OrigFgColor;  // invalid: the skin's
  QColor m_OrigBgColor;
  TKVFontStyles m_OrigFontStyles;
  QColor m_FontColor;
};

/// The label as forms place it.
class TKVdxLabel : public TKVdxCustomLabel {
  Q_OBJECT

public:
  using TKVdxCustomLabel::TKVdxCustomLabel;
};

}  // namespace Kvarn::Ui
