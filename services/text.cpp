#include "services/text.h"

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length a lead byte announces, 0 for a byte that starts no character.
size_t SequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return 2;
    if (c >= 0xE0 && c <= 0xEF) return 3;
    if (c >= 0xF0 && c <= 0xF4) return 4;
    return 0;
}

// The character starting at text[at] of `length` bytes, or -1 when the
// bytes are not a well-formed one (an overlong form, a surrogate, beyond
// U+10FFFF, a missing continuation).
long DecodeAt(const std::string& text, size_t at, size_t length) {
    if (length == 0 || at + length > text.size()) return -1;
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    if (length == 1) return lead;
    long code = lead & (0xFF >> (length + 1));
    for (size_t i = 1; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(text[at + i]);
        if (!IsContinuation(c)) return -1;
        code = code << 6 | (c & 0x3F);
    }
    static const long kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
    return code;
}

}  // namespace

bool IsUtf8Text(const std::string& text) {
    bool wide = false;
    for (size_t at = 0; at < text.size();) {
        size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
        if (DecodeAt(text, at, length) < 0) return false;
        wide = wide || length > 1;
        at += length;
    }
    return wide;
}

size_t CharacterCut(const std::string& text, size_t limit) {
    if (text.size() <= limit) return text.size();
    // Back from the cut to the lead byte of the character it would split,
    // if the bytes before the cut are the start of a well-formed one.
    for (size_t back = 1; back <= 3 && back <= limit; ++back) {
        const size_t at = limit - back;
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if (IsContinuation(c)) continue;
        const size_t length = SequenceLength(c);
        if (length > back && DecodeAt(text, at, length) >= 0) return at;
        break;
    }
    return limit;
}

std::string Latin1Text(const std::string& text) {
    if (!IsUtf8Text(text)) return text;
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        size_t length = SequenceLength(static_cast<unsigned char>(text[at]));
        long code = DecodeAt(text, at, length);
        shown += code <= 0xFF ? static_cast<char>(code) : '?';
        at += length;
    }
    return shown;
}
