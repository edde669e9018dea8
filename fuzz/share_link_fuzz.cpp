// Share links on arbitrary text, as a link's part after '#' may hold
// anything: a link is refused with a sentence or gives a creation whose
// cells fill exactly its playfield, and that creation packs into a link
// that gives it back unchanged.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/share_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Most inputs should reach the packed bytes, not stop at the key.
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!text.empty() && text[0] == '!') text = std::string(kShareLinkKey) + text.substr(1);
    SharedCreation creation;
    std::string reason;
    if (!DecodeShareLink(text, &creation, &reason)) {
        if (reason.empty()) std::abort();
        return 0;
    }
    if (creation.width < 1 || creation.height < 1 || creation.width > kShareMaxSide ||
        creation.height > kShareMaxSide || creation.cells.size() != size_t(creation.width) * creation.height)
        std::abort();
    std::string again;
    if (!EncodeShareLink(creation, &again, &reason)) std::abort();
    SharedCreation back;
    if (!DecodeShareLink(again, &back, &reason) || back.cells != creation.cells ||
        back.gravityUpsideDown != creation.gravityUpsideDown || back.borderClosed != creation.borderClosed)
        std::abort();
    for (int id = 0; id < kElementCount; ++id)
        if (back.named[id] && back.names[id] != creation.names[id]) std::abort();
    return 0;
}
