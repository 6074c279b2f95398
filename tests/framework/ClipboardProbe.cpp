// A program with a core application only, as the rich-text clipboard meets
// it outside a GUI program: it prints what each call gave.
#include "VeskRTFClipboard.h"

#include <QBuffer>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  Morvex::TVESKClipboardRTF::SetRTFToClipboard(QStringLiteral("{\\rtf1\\ansi essai}"));
  std::printf("rich text: %s\n", Morvex::TVESKClipboardRTF::IsClipboardAsRTF() ? "yes" : "no");
  std::printf("read: \"%s\"\n", qUtf8Printable(Morvex::TVESKClipboardRTF::GetRTFFromClipboard()));
  std::unique_ptr<QIODevice> stream = std::make_unique<QBuffer>();
  Morvex::TVESKClipboardRTF::CopyRTFStreamToClipboard(stream);
  std::printf("stream: %s\n", stream ? "kept" : "taken");
  return 0;
}
