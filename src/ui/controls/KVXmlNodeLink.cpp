/*
 * Passes the link's reads and writes on to the document node it refers to, keeping no copy of the
 * value; XML() serializes the node anew at each call.
 */
#include "KVXmlNodeLink.h"

#include "VeskXmlConvert.h"
#include "VeskXmlNodes.h"

namespace Kvarn::inline Ui {

bool TKVXmlNodeLink::IsTextElement() const {
  return m_node.ElementType() == Kvarn::Framework::TsdElementType::Element && m_node.ElementCount() == 0;
}

QString TKVXmlNodeLink::XML() const { return Kvarn::Framework::Utf8ToWide(m_node.WriteToString()); }

QString TKVXmlNodeLink::NodeValue() const { return m_node.ValueUnicode(); }

void TKVXmlNodeLink::SetNodeValue(const QString& value) { m_node.SetValueUnicode(value); }

}  // namespace Kvarn::Ui
