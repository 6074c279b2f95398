// Prints what the XML model's code-page converters make of bytes and
// characters, for check_xml_codepages.py to hold against another codec table.
//
//   xml_codepage_probe pages                 one line per page of the table: number, single|multi|unsupported, first name
//   xml_codepage_probe decode <page>         256 lines: the characters of each byte decoded alone (hex, comma-separated)
//   xml_codepage_probe encode <page> <hex>…  one line per character: the bytes it encodes to (hex), then R when replaced

#include "VeskXmlConvert.h"

#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <set>

using namespace Kvarn;

namespace {

const char* KindOf(int codepage) {
  if (!CodepageSupported(codepage)) return "unsupported";
  return CodepageIsSingleByte(codepage) ? "single" : "multi";
}

int Pages() {
  qsizetype count = 0;
  const TsdCodepageRow* rows = CodepageTable(&count);
  std::set<int> seen;
  for (qsizetype i = 0; i < count; ++i) {
    if (!seen.insert(rows[i].codepage).second) continue;
    std::printf("%d %s %s\n", rows[i].codepage, KindOf(rows[i].codepage), rows[i].name);
  }
  return 0;
}

int Decode(int codepage) {
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    const QString text = Utf8ToWide(AnsiToUtf8Text(QByteArrayView(&byte, 1), codepage));
    QByteArray line;
    for (const char32_t code : text.toUcs4()) {
      if (!line.isEmpty()) line.append(',');
      line.append(QByteArray::number(quint32(code), 16));
    }
    std::printf("%s\n", line.constData());
  }
  return 0;
}

int Encode(int codepage, int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const char32_t code = char32_t(std::strtoul(argv[i], nullptr, 16));
    bool replaced = false;
    const QByteArray bytes = Utf8ToAnsiText(WideToUtf8(QString::fromUcs4(&code, 1)), codepage, &replaced);
    std::printf("%s%s\n", bytes.toHex().constData(), replaced ? " R" : "");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const QByteArray command = argc > 1 ? QByteArray(argv[1]) : QByteArray();
  if (command == "pages") return Pages();
  if (command == "decode" && argc == 3) return Decode(std::atoi(argv[2]));
  if (command == "encode" && argc >= 3) return Encode(std::atoi(argv[2]), argc - 3, argv + 3);
  std::fprintf(stderr, "usage: %s pages | decode <page> | encode <page> <hex>...\n", argv[0]);
  return 2;
}
