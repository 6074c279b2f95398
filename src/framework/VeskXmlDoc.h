#pragma once

#include "VeskSettings.h"
#include "VeskXmlConvert.h"
#include "VeskXmlDebug.h"
#include "VeskXmlNodes.h"
#include "VeskXmlParser.h"
#include "VeskXmlSymbols.h"
#include "VeskXmlText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace Kvarn::inline Framework {

class TsdBinaryXml;

enum class TVeskXMLFormatType : std::uint8_t { Compact = 0, Readable = 1, Preserve = 2 };
enum class TsdXmlBinaryMethod : std::uint8_t { DefaultMethod = 0, Zlib = 1, Aesz = 2 };

/// `TVeskXMLProgressEvent`: (Sender, Position).
using TVeskXMLProgressEvent = std::function<void(TsdObject* sender, std::int64_t position)>;

/// The key text of binary documents, a secret setting.
extern const TVeskSetting kXmlAesKeyHexSetting;

/// `TVeskXMLDoc`: an XML document. It owns its root nodes and the symbol
/// table of all their names and texts; the root list is freed first.
class TVeskXMLDoc : public TDebugComponent {
public:
  /// `Create`: one root element without a name, no declaration.
  explicit TVeskXMLDoc(TDebugComponent* owner = nullptr);
  /// `CreateEx`.
  TVeskXMLDoc(TDebugComponent* owner, bool hasDeclaration, bool hasDocType, bool hasRoot,
              QByteArrayView rootName);
  /// `CreateName`: a declaration and a root element named `rootName`.
  static std::unique_ptr<TVeskXMLDoc> CreateName(QByteArrayView rootName, TDebugComponent* owner = nullptr);
  ~TVeskXMLDoc() override;

  TsdNodeList& RootNodes() { return *m_rootNodes; }
  const TsdNodeList& RootNodes() const { return *m_rootNodes; }
  TsdSymbolTable& SymbolTable() { return m_symbolTable; }

  /// Empties the table and the root list, then adds what is asked: a
  /// declaration (version "1.0", encoding "utf-8"), a doctype named after the
  /// root with external ID "SYSTEM", a root node of `RootNodeClass`.
  void ResetContent(bool hasDeclaration, bool hasDocType, bool hasRoot);
  /// `ResetContent` with the flags given at construction.
  virtual void Clear();
  /// `Clear` with a declaration.
  virtual void New();
  /// The class of the root node; constructors use `TsdElement`, so a
  /// document that gives another calls `Clear` in its own constructor.
  virtual TsdNodeClass RootNodeClass() const;

  // ---- views of the root list ----
  TVeskXMLNode* Root() const { return m_rootNodes->ByType(TsdElementType::Element); }
  TsdDeclaration* Declaration() const;
  TsdDocType* DocType() const;
  /// Made at root position 1 (or at the end) when there is none.
  TsdStyleSheet* StyleSheet();
  int RootNodeCount() const { return m_rootNodes->Count(); }
  virtual int RootContainerCount() const;
  virtual TsdContainerNode* RootContainers(int index) const;
  QByteArray CommentString() const;
  void SetCommentString(QByteArrayView text);
  QByteArray VersionString() const;
  void SetVersionString(QByteArrayView version);
  /// The first root node when it is a declaration, else a new one at 0.
  virtual TsdDeclaration* DeclarationOrNew();

  // ---- loading and saving ----
  // Loading empties the document, then reads what it can: malformed XML is
  // reported through the diagnostics, never raised, and leaves the nodes
  // read so far. The encoding read (mark, declaration) becomes
  // `ExternalEncoding` and `ExternalCodepage`, so saving writes the text back
  // in it. Errors of the stream or the file pass to the caller.

  /// Reads XML text from the stream's current position.
  virtual void LoadFromStream(TsdStream& stream);
  /// Raises EsdXmlError when the file cannot be opened.
  virtual void LoadFromFile(const QString& fileName);
  /// Reads UTF-8 text.
  virtual void ReadFromString(QByteArrayView value);
  /// Fetches an https address from the server as every web request of the
  /// program (VeskNetwork.h: no cache, the answer cap, the timeouts and
  /// certificates of the settings) and loads it; the number of bytes read. On
  /// failure the Fail message "Cannot open URL %s", 0, and the document as it
  /// was; without the application object, whose event loop a request needs,
  /// the Fail message "Unable to initialize WinInet" and 0.
  virtual std::int64_t LoadFromURL(const QString& url);
  /// Writes the document in `ExternalEncoding` (a mark before UTF-16 only);
  /// an encoding it cannot write gives the Fail message "unsupported
  /// encoding (%s)" and writes nothing.
  virtual void SaveToStream(TsdStream& stream);
  /// Replaces the file only once the whole text is written; raises
  /// EsdXmlError, the previous file intact, when the encoding cannot be
  /// written or the file cannot.
  virtual void SaveToFile(const QString& fileName);
  /// The text `SaveToStream` writes, decoded with its encoding.
  virtual QString WriteToString();
  /// The document as UTF-8 without a mark, whatever `ExternalEncoding` is.
  virtual QByteArray WriteToLocalString();
  virtual QString WriteToLocalUnicodeString();
  /// Deletes `node` from its parent and reads `substitute` (UTF-8 XML) into
  /// the parent where the node stood: its text stays as written, references
  /// included. The first node added, null when none or when `node` has no
  /// parent.
  TVeskXMLNode* ParseSubstituteContentFromNode(TVeskXMLNode* node, QByteArrayView substitute);
  // ---- binary form and canonical form ----
  /// The tree and its texts in the binary form beginning with "$BXM".
  virtual void SaveToBinaryStream(TsdStream& stream);
  /// Replaces the file only once the whole form is written.
  virtual void SaveToBinaryFile(const QString& fileName);
  /// Reads the binary form; problems are diagnostics, and a stream that is
  /// not one leaves the document as it was. The declaration's encoding
  /// becomes `ExternalEncoding` and `ExternalCodepage`.
  virtual void LoadFromBinaryStream(TsdStream& stream);
  virtual void LoadFromBinaryFile(const QString& fileName);
  /// Gives `coder` this document; `Zlib` and `Aesz` are not available and
  /// leave it without coder events, after a Warn.
  void PrepareBinaryCoder(TsdBinaryXml& coder);
  /// Removes the declaration and replaces the references to the doctype's
  /// entities; the number of references replaced.
  int Canonicalize();

  /// What the first bytes of the last text loaded said of its encoding.
  const TsdBomInfo& ExternalBomInfo() const { return m_externalBomInfo; }

  TVeskXMLNode* FindFirst() const { return m_rootNodes->FindFirst(); }
  TVeskXMLNode* FindNext(TVeskXMLNode* node) const { return m_rootNodes->FindNext(node); }
  /// `event` (sender, node) for every node in document order; nothing
  /// without an event or a sender.
  void ForEach(TsdObject* sender, const TsdXmlNodeEvent& event) const;
  bool IsEmpty() const;
  /// Trims the blanks off plain text and deletes what is left empty, deletes
  /// every whitespace node, and drops the character data of the root list.
  void RemoveWhitespace();

  // ---- factories: new nodes of this document that nothing holds yet ----
  std::unique_ptr<TsdAttribute> AttrText(QByteArrayView name, QByteArrayView value);
  std::unique_ptr<TsdAttribute> AttrInt(QByteArrayView name, std::int32_t value);
  std::unique_ptr<TsdAttribute> AttrInt64(QByteArrayView name, std::int64_t value);
  std::unique_ptr<TsdAttribute> AttrHex(QByteArrayView name, std::uint32_t value, int digits);
  std::unique_ptr<TsdAttribute> AttrHex(QByteArrayView name, std::uint64_t value, int digits);
  /// Six significant digits, exponent allowed, whatever the document says.
  std::unique_ptr<TsdAttribute> AttrFloat(QByteArrayView name, double value);
  std::unique_ptr<TsdAttribute> AttrFloat(QByteArrayView name, double value, int significantDigits,
                                          bool allowScientific);
  /// With the document's `SplitSecondDigits`, never the local bias.
  std::unique_ptr<TsdAttribute> AttrDateTime(QByteArrayView name, TsdDateTime value);
  std::unique_ptr<TsdAttribute> AttrBool(QByteArrayView name, bool value);

  using Attributes = std::span<TsdAttribute* const>;
  using SubNodes = std::span<TVeskXMLNode* const>;
  /// The builder behind every node factory: a node of the class of `type`
  /// (null for a type without class), its name and value set when not empty,
  /// then the attributes and sub-nodes added, which it takes over one by one.
  std::unique_ptr<TVeskXMLNode> NodeNewTextTypeAttr(QByteArrayView name, QByteArrayView value,
                                                    TsdElementType type, Attributes attributes,
                                                    SubNodes subNodes = {});
  // Each factory below with and without sub-nodes. The `Ex` forms also give
  // the node through `node` (which does not own it).
  virtual std::unique_ptr<TVeskXMLNode> NodeNew(QByteArrayView name, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewEx(QByteArrayView name, TVeskXMLNode*& node, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewType(QByteArrayView name, TsdElementType type, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewTypeEx(QByteArrayView name, TsdElementType type, TVeskXMLNode*& node,
                                              SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewAttr(QByteArrayView name, Attributes attributes, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewAttrEx(QByteArrayView name, TVeskXMLNode*& node, Attributes attributes,
                                              SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewText(QByteArrayView name, QByteArrayView value, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewTextEx(QByteArrayView name, QByteArrayView value, TVeskXMLNode*& node,
                                              SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewTextType(QByteArrayView name, QByteArrayView value, TsdElementType type,
                                                SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewTextTypeEx(QByteArrayView name, QByteArrayView value, TsdElementType type,
                                                  TVeskXMLNode*& node, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewTextAttr(QByteArrayView name, QByteArrayView value, Attributes attributes,
                                                SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewTextAttrEx(QByteArrayView name, QByteArrayView value, TVeskXMLNode*& node,
                                                  Attributes attributes, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewTextTypeAttrEx(QByteArrayView name, QByteArrayView value,
                                                      TsdElementType type, TVeskXMLNode*& node,
                                                      Attributes attributes, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewInt(QByteArrayView name, std::int32_t value, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewIntEx(QByteArrayView name, std::int32_t value, TVeskXMLNode*& node,
                                             SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewIntType(QByteArrayView name, std::int32_t value, TsdElementType type,
                                               SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewIntTypeEx(QByteArrayView name, std::int32_t value, TsdElementType type,
                                                 TVeskXMLNode*& node, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewIntAttr(QByteArrayView name, std::int32_t value, Attributes attributes,
                                               SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewIntAttrEx(QByteArrayView name, std::int32_t value, TVeskXMLNode*& node,
                                                 Attributes attributes, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewIntTypeAttr(QByteArrayView name, std::int32_t value, TsdElementType type,
                                                   Attributes attributes, SubNodes subNodes = {});
  std::unique_ptr<TVeskXMLNode> NodeNewIntTypeAttrEx(QByteArrayView name, std::int32_t value,
                                                     TsdElementType type, TVeskXMLNode*& node,
                                                     Attributes attributes, SubNodes subNodes = {});

  /// Base64 of the bytes with `controlChars` before every 76 characters and
  /// at the end.
  static QByteArray EncodeBase64(QByteArrayView source, QByteArrayView controlChars);
  /// The bytes, or, for a text of a length Base64 cannot have, empty bytes
  /// after `onDebug` (null, Fail, "error while calculating streamlength").
  static QByteArray DecodeBase64(QByteArrayView source, const TsdDebugEvent& onDebug);

  // ---- events ----
  void SetOnNodeNew(TsdXmlNodeEvent event) { m_onNodeNew = std::move(event); }
  void SetOnNodeLoaded(TsdXmlNodeEvent event) { m_onNodeLoaded = std::move(event); }
  void SetOnProgress(TVeskXMLProgressEvent event) { m_onProgress = std::move(event); }
  void DoNodeNew(TVeskXMLNode* node);
  void DoNodeLoaded(TVeskXMLNode* node);
  void DoProgress(std::int64_t position);

  // ---- options ----
  bool AbortParsing() const { return m_abortParsing; }
  void SetAbortParsing(bool value) { m_abortParsing = value; }
  const QByteArray& DirectCloseTag() const { return m_directCloseTag; }
  bool DropCommentsOnParse() const { return m_dropCommentsOnParse; }
  void SetDropCommentsOnParse(bool value) { m_dropCommentsOnParse = value; }
  TsdEolStyle EolStyle() const { return m_eolStyle; }
  void SetEolStyle(TsdEolStyle value) { m_eolStyle = value; }
  bool FloatAllowScientific() const { return m_floatAllowScientific; }
  void SetFloatAllowScientific(bool value) { m_floatAllowScientific = value; }
  int FloatSignificantDigits() const { return m_floatSignificantDigits; }
  void SetFloatSignificantDigits(int value) { m_floatSignificantDigits = value; }
  int ExternalCodepage() const { return m_externalCodepage; }
  /// A page of the code-page table: stored with its encoding (else `Ansi`),
  /// and its first name becomes the declaration's encoding. Any other page
  /// gives the Fail message "external codepage "%d" not found".
  void SetExternalCodepage(int codepage);
  TsdStringEncoding ExternalEncoding() const { return m_externalEncoding; }
  /// An encoding with a code page of its own is stored with it and named in
  /// the declaration; any other gives the Fail message "external encoding
  /// "%s" is not allowed (use ExternalCodepage)".
  void SetExternalEncoding(TsdStringEncoding encoding);
  /// The declaration's encoding when the first root node is a declaration.
  QByteArray Charset() const;
  /// A new non-empty name is declared and sets the code page and encoding.
  void SetCharset(QByteArrayView name);
  bool FixStructuralErrors() const { return m_fixStructuralErrors; }
  void SetFixStructuralErrors(bool value) { m_fixStructuralErrors = value; }
  const QByteArray& IndentString() const { return m_indentString; }
  void SetIndentString(QByteArrayView value) { m_indentString = value.toByteArray(); }
  TsdNodeClosingStyle NodeClosingStyle() const { return m_nodeClosingStyle; }
  void SetNodeClosingStyle(TsdNodeClosingStyle value) { m_nodeClosingStyle = value; }
  int SplitSecondDigits() const { return m_splitSecondDigits; }
  void SetSplitSecondDigits(int value) { m_splitSecondDigits = value; }
  TVeskXMLFormatType XmlFormat() const { return m_xmlFormat; }
  /// Leaving `Preserve` removes the whitespace first.
  void SetXmlFormat(TVeskXMLFormatType value);
  bool PreserveWhiteSpace() const { return m_xmlFormat == TVeskXMLFormatType::Preserve; }
  /// True sets the format to `Preserve`; false changes nothing.
  void SetPreserveWhiteSpace(bool value);
  bool UseLocalBias() const { return m_useLocalBias; }
  void SetUseLocalBias(bool value) { m_useLocalBias = value; }
  bool WriteOnDefault() const { return m_writeOnDefault; }
  void SetWriteOnDefault(bool value) { m_writeOnDefault = value; }
  TsdXmlBinaryMethod BinaryMethod() const { return m_binaryMethod; }
  void SetBinaryMethod(TsdXmlBinaryMethod value) { m_binaryMethod = value; }
  /// Kept for binary methods this model does not offer; a secret.
  const QByteArray& AesKeyHex() const { return m_aesKeyHex; }
  void SetAesKeyHex(QByteArrayView value) { m_aesKeyHex = value.toByteArray(); }

private:
  void ApplyDefaultOptions();
  template <typename Node>
  Node* FirstRoot(TsdElementType type) const {
    return static_cast<Node*>(m_rootNodes->ByType(type));
  }
  /// Inserts at root position 1, or at the end of a shorter list.
  void InsertAtRootPositionOne(TVeskXMLNode* node);

  // The symbol table is declared first so that it outlives the nodes.
  TsdSymbolTable m_symbolTable;
  std::unique_ptr<TsdNodeList> m_rootNodes;

  bool m_abortParsing = false;
  QByteArray m_directCloseTag;
  bool m_dropCommentsOnParse = false;
  TsdEolStyle m_eolStyle = TsdEolStyle::CRLF;
  bool m_floatAllowScientific = true;
  int m_floatSignificantDigits = 6;
  int m_externalCodepage = 0;
  TsdStringEncoding m_externalEncoding = TsdStringEncoding::UTF8;
  bool m_fixStructuralErrors = false;
  bool m_hasDeclaration = false;
  bool m_hasDocType = false;
  bool m_hasRoot = true;
  QByteArray m_indentString;
  TsdNodeClosingStyle m_nodeClosingStyle = TsdNodeClosingStyle::Close;
  QByteArray m_rootName;
  int m_splitSecondDigits = 0;
  TVeskXMLFormatType m_xmlFormat = TVeskXMLFormatType::Preserve;
  bool m_useLocalBias = false;
  bool m_writeOnDefault = true;
  TsdXmlBinaryMethod m_binaryMethod = TsdXmlBinaryMethod::DefaultMethod;
  QByteArray m_aesKeyHex;
  TsdBomInfo m_externalBomInfo;
  TsdXmlNodeEvent m_onNodeNew;
  TsdXmlNodeEvent m_onNodeLoaded;
  TVeskXMLProgressEvent m_onProgress;
};

}  // namespace Kvarn::Framework
