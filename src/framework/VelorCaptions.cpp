/*
 * Turns the two caption lists into constant objects and, during static initialisation, registers
 * the name and address of each with KVLoc(). The table that drives the registration also gives
 * RegisteredCount, so the two cannot differ.
 */
#include "VelorCaptions.h"

#include "VeskDebug.h"

namespace Kvarn::inline Framework::Captions {

// constinit has the text in place before any dynamic initialiser runs, so registration never meets
// an unfinished caption. The extern declaration in the header gives the constant external linkage.
#define VELOR_DEFINE_CAPTION(name, text) constinit const TVelorCaption name{text};
#define VELOR_DEFINE_UNIT_CAPTIONS(kind, metric, imperial)         \
  constinit const TVelorCaption zStrUnit_##kind##_SI{metric};      \
  constinit const TVelorCaption zStrUnit_##kind##_IP{imperial};
VELOR_CAPTIONS(VELOR_DEFINE_CAPTION)
VELOR_UNIT_CAPTIONS(VELOR_DEFINE_UNIT_CAPTIONS)

namespace {

struct TCaptionEntry {
  const char16_t* name;
  const TVelorCaption* caption;
};

#define VELOR_CAPTION_ENTRY(name, text) {u"" #name, &name},
#define VELOR_UNIT_CAPTION_ENTRIES(kind, metric, imperial) \
  {u"zStrUnit_" #kind "_SI", &zStrUnit_##kind##_SI}, {u"zStrUnit_" #kind "_IP", &zStrUnit_##kind##_IP},
// Neither list puts separators between its entries, so the entry macros bring their own commas.
constexpr TCaptionEntry kTable[] = {VELOR_CAPTIONS(VELOR_CAPTION_ENTRY)
                                        VELOR_UNIT_CAPTIONS(VELOR_UNIT_CAPTION_ENTRIES)};

// The identification line first, then every caption, when the program starts.
VESK_REGISTER_LINE(CaptionsRes, VESK_HEADER_LINE("KV.PX.CaptionsRes"))

const bool kRegistered = [] {
  TVelorLocalizer& loc = KVLoc();
  for (const TCaptionEntry& entry : kTable) loc.AddRessString(QString::fromUtf16(entry.name), entry.caption);
  return true;
}();

}  // namespace

int RegisteredCount() { return int(std::size(kTable)); }

}  // namespace Kvarn::Framework::Captions
