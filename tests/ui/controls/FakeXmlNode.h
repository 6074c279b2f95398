/*
 * Stands in for an XML node, so that the controls and the value writer can run with no document
 * behind them. Its state sits in public fields, which a test fills before handing the node over
 * and reads back afterwards. The kind given at construction decides only what the node says it is;
 * every setter works for every kind. Setters store what they get, unbounded, and call no callback:
 * only ChangeFromOutside does that.
 */
#pragma once

// An XML node for the controls' link, held in memory: an element shell
// (value, alternate value, texts, bounds, default) or a plain node.

#include "KVCtrlBase.h"

#include <QString>

#include <optional>

namespace Kvarn::Testing {

class FakeXmlNode final : public Kvarn::IKVXMLLinkNode {
public:
  enum Kind { Shell, TextElement, OtherNode };
  explicit FakeXmlNode(Kind kind = Shell) : kind(kind) {}

  bool IsElementShell() const override { return kind == Shell; }
  bool IsTextElement() const override { return kind == TextElement || shellIsText; }
  QString XML() const override { return xml; }
  QString NodeValue() const override { return nodeValue; }
  void SetNodeValue(const QString& v) override {
    nodeValue = v;
    // Counts writes of values and texts only: SetModified and SetDefModified leave the count as it
    // is.
    ++writes;
  }
  QString Text() const override { return text; }
  void SetText(const QString& v) override {
    text = v;
    ++writes;
  }
  double Value() const override { return value; }
  void SetValue(double v) override {
    value = v;
    ++writes;
  }
  double AlternateValue() const override { return alternateValue; }
  void SetAlternateValue(double v) override {
    alternateValue = v;
    ++writes;
  }
  QString AlternateText() const override { return alternateText; }
  void SetAlternateText(const QString& v) override {
    alternateText = v;
    ++writes;
  }
  std::optional<double> Minimum() const override { return minimum; }
  std::optional<double> Maximum() const override { return maximum; }
  double DefModifiedValue() const override { return defModifiedValue; }
  bool DefModified() const override { return defModified; }
  void SetDefModified(bool v) override { defModified = v; }
  bool IsLinked() const override { return linked; }
  void SetModified(bool v) override { modified = v; }
  Kvarn::TKVControlOption LastOption() const override { return lastOption; }
  TChangeCallback ChangeCallback(bool alternate) const override { return alternate ? onAlternate : onChange; }
  void SetChangeCallback(bool alternate, TChangeCallback cb) override {
    (alternate ? onAlternate : onChange) = std::move(cb);
  }

  /// What the XML model does when its data changes from elsewhere.
  void ChangeFromOutside(double v) {
    // Sets the field directly, so writes does not move, and then calls onChange alone; onAlternate
    // stays silent.
    value = v;
    if (onChange) onChange();
  }

  Kind kind;
  // On a Shell node, makes IsElementShell and IsTextElement both true.
  bool shellIsText = false;
  // Not kept in step with the setters: after SetValue(2.5), XML() still returns this text.
  QString xml = QStringLiteral("<Valeur>1</Valeur>");
  QString nodeValue;
  QString text;
  double value = 0;
  double alternateValue = 0;
  QString alternateText;
  std::optional<double> minimum;
  std::optional<double> maximum;
  double defModifiedValue = 0;
  bool defModified = false;
  bool linked = false;
  bool modified = false;
  Kvarn::TKVControlOption lastOption = Kvarn::TKVControlOption::coUndefined;
  TChangeCallback onChange;
  TChangeCallback onAlternate;
  int writes = 0;
};

}  // namespace Kvarn::Testing
