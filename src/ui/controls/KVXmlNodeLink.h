#pragma once

// A node of an XML document as the controls' link sees it.

#include "KVCtrlBase.h"

namespace Kvarn::inline Framework {
class TVeskXMLNode;
}

namespace Kvarn::inline Ui {

/// An element of a loaded document linked to a control: a plain node, whose
/// text is the control's value. The node is not owned and must outlive the
/// link. The document tells no one of its changes, so the change callbacks
/// are only kept for the control.
class TKVXmlNodeLink final : public IKVXMLLinkNode {
public:
  explicit TKVXmlNodeLink(Kvarn::Framework::TVeskXMLNode& node) : m_node(node) {}

  Kvarn::Framework::TVeskXMLNode& Node() const { return m_node; }

  bool IsElementShell() const override { return false; }
  /// An element without child elements.
  bool IsTextElement() const override;
  QString XML() const override;
  QString NodeValue() const override;
  void SetNodeValue(const QString& value) override;

  // A plain node has none of a shell's data.
  QString Text() const override { return {}; }
  void SetText(const QString&) override {}
  double Value() const override { return 0; }
  void SetValue(double) override {}
  double AlternateValue() const override { return 0; }
  void SetAlternateValue(double) override {}
  QString AlternateText() const override { return {}; }
  void SetAlternateText(const QString&) override {}
  std::optional<double> Minimum() const override { return std::nullopt; }
  std::optional<double> Maximum() const override { return std::nullopt; }
  double DefModifiedValue() const override { return 0; }
  bool DefModified() const override { return false; }
  void SetDefModified(bool) override {}
  bool IsLinked() const override { return false; }
  void SetModified(bool) override {}
  TKVControlOption LastOption() const override { return TKVControlOption::coUndefined; }

  TChangeCallback ChangeCallback(bool alternate) const override { return alternate ? m_onAlternate : m_onChange; }
  void SetChangeCallback(bool alternate, TChangeCallback callback) override {
    (alternate ? m_onAlternate : m_onChange) = std::move(callback);
  }

private:
  Kvarn::Framework::TVeskXMLNode& m_node;
  TChangeCallback m_onChange;
  TChangeCallback m_onAlternate;
};

}  // namespace Kvarn::Ui
