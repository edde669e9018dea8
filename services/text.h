// Text in two encodings. A configuration is Latin-1, one byte a character,
// as the names have always been; a description may also be written in
// UTF-8, the encoding of most editors today. A description whose bytes
// are well-formed UTF-8 holding at least one character beyond ASCII is
// taken as UTF-8; any other text is Latin-1. The bytes are kept as they
// were written, so a configuration saved again reads back the same.
#pragma once

#include <cstddef>
#include <string>

// IsUtf8Text: whether `text` is well-formed UTF-8 with at least one
// character of more than one byte (plain ASCII reads the same either way).
bool IsUtf8Text(const std::string& text);

// CharacterCut: the longest start of `text` of at most `limit` bytes that
// does not end inside a well-formed UTF-8 character. A Latin-1 text whose
// last bytes merely look like the start of one loses them too, which is
// rare and keeps the rule independent of the rest of the text.
size_t CharacterCut(const std::string& text, size_t limit);

// Latin1Text: `text` as the Latin-1 status line can show it: a UTF-8 text
// converted, with '?' for a character Latin-1 lacks; any other unchanged.
std::string Latin1Text(const std::string& text);
