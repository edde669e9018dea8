// Share links: a playfield packed into the part of a web address after
// '#', so that a creation travels in the link itself and no server ever
// sees it.
//
// The text after the '#' is kShareLinkKey followed by the packed creation
// in base64url (RFC 4648, no padding). Packed, it is:
//   "MX", format 1, flags (bit 0 gravity upside down, bit 1 border closed),
//   width and height (16 bits each, little-endian),
//   the number of named ids (16 bits), then for each: id, red, green, blue,
//     name length, name bytes (the element of that id in the sender's world
//     and its colour, so another world can map the cells by name, or by
//     colour where it has no element of that name),
//   the cells, a row after another, one id a byte, as one zlib stream.
// A link is read as hostile input: anything that is not such a creation is
// refused with a sentence, and the unpacked size is bounded by the header
// before anything is unpacked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/game.h"

extern const char* const kShareLinkKey;  // "creation="

enum : int {
    kShareMaxSide = 1920,          // the largest playfield a game may load
    kShareMaxText = 4 * 1024 * 1024,  // longer texts are refused unread
};

// A playfield as a link carries it.
struct SharedCreation {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> cells;          // cells[y * width + x]: the sender's element id
    bool named[kElementCount] = {};      // names[id] and colours[id] hold something
    std::string names[kElementCount];
    Colour colours[kElementCount] = {};
    bool gravityUpsideDown = false;
    bool borderClosed = false;
};

// EncodeShareLink: the text after '#' (kShareLinkKey included) for
// `creation`. Names that could not be read back (empty, too long, holding
// white space) are left out: their cells are then mapped by colour. False
// with *reason when the creation is no playfield (size, cells).
bool EncodeShareLink(const SharedCreation& creation, std::string* text, std::string* reason);

// DecodeShareLink: the creation of a link's text after '#' (a leading '#'
// and white space a chat program may have added are skipped). False with
// *reason, a sentence for the player, for anything else.
bool DecodeShareLink(const std::string& text, SharedCreation* creation, std::string* reason);
