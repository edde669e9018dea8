// Saved games as PNG, through libpng: 8-bit indexed colour with the element
// colours as a 256-entry palette and no other chunks.
//
// libpng reports errors by longjmp. Everything libpng touches lives in a
// plain context record outside the function that calls setjmp, holds no
// C++ object with a destructor, and is freed on both paths; the playfield
// itself is only written after the whole image was decoded.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <png.h>

#include "SDL.h"
#include "services/services.h"
#include "formats/savegame.h"

namespace {

// ---------------------------------------------------------------------------
// Writing

struct PngWriteContext {
    png_structp png;
    png_infop info;
    int width, height;
    const char* textKey;   // one tEXt chunk before the image, or none (null)
    const char* text;
    png_bytep* rows;     // one per row, pointing into the cells
    uint8_t* data;       // the file being built
    size_t size;
    size_t capacity;
    char error[256];
};

void OnWriteError(png_structp png, png_const_charp message) {
    auto* c = static_cast<PngWriteContext*>(png_get_error_ptr(png));
    std::snprintf(c->error, sizeof c->error, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void AppendToBuffer(png_structp png, png_bytep bytes, png_size_t length) {
    auto* c = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    if (c->size + length > c->capacity) {
        size_t capacity = c->capacity ? c->capacity : 65536;
        while (capacity < c->size + length) capacity *= 2;
        auto* grown = static_cast<uint8_t*>(std::realloc(c->data, capacity));
        if (!grown) png_error(png, "out of memory");
        c->data = grown;
        c->capacity = capacity;
    }
    std::memcpy(c->data + c->size, bytes, length);
    c->size += length;
}

void FlushNothing(png_structp) {}

// The libpng calls of a save; false after a libpng error (c->error).
bool WritePngImage(PngWriteContext* c, const GameState& g) {
    if (setjmp(png_jmpbuf(c->png))) return false;
    png_set_write_fn(c->png, c, AppendToBuffer, FlushNothing);
    png_set_IHDR(c->png, c->info, c->width, c->height, 8, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[kElementCount];
    for (int i = 0; i < kElementCount; ++i)
        palette[i] = png_color{g.elementColour[i].r, g.elementColour[i].g, g.elementColour[i].b};
    png_set_PLTE(c->png, c->info, palette, kElementCount);
    if (c->textKey) {
        png_text chunk{};
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = const_cast<char*>(c->textKey);
        chunk.text = const_cast<char*>(c->text);
        chunk.text_length = std::strlen(c->text);
        png_set_text(c->png, c->info, &chunk, 1);
    }
    png_write_info(c->png, c->info);
    png_write_image(c->png, c->rows);
    png_write_end(c->png, nullptr);
    return true;
}

// ---------------------------------------------------------------------------
// Reading

struct PngReadContext {
    FILE* file;
    const uint8_t* memory;  // read from memory instead of `file` when set
    size_t memorySize, memoryAt;
    png_structp png;
    png_infop info;
    bool mapColours;
    int width, height;
    size_t rowBytes;
    int bytesPerPixel;   // after the transformations asked for
    uint8_t* pixels;     // rowBytes * height
    png_bytep* rows;     // into pixels
    bool tooLarge;       // larger than a playfield can be (width, height set)
    PngExtras* extras;   // palette and text wanted by the caller, or null
    char error[256];
};

void OnReadError(png_structp png, png_const_charp message) {
    auto* c = static_cast<PngReadContext*>(png_get_error_ptr(png));
    std::snprintf(c->error, sizeof c->error, "%s", message ? message : "unknown error");
    png_longjmp(png, 1);
}

// libpng's reader for a PNG held in memory.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto* c = static_cast<PngReadContext*>(png_get_io_ptr(png));
    if (length > c->memorySize - c->memoryAt) png_error(png, "the PNG data ends early");
    std::memcpy(out, c->memory + c->memoryAt, length);
    c->memoryAt += length;
}

// NoteExtras: what a stamp reader needs beyond the pixels: whether they
// are palette indices, the palette, and the text chunks read so far.
void NoteExtras(png_structp png, png_infop info, int colourType, PngExtras* extras) {
    extras->indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    png_colorp palette = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &palette, &count) == PNG_INFO_PLTE && palette) {
        extras->paletteSize = count < kElementCount ? count : kElementCount;
        for (int i = 0; i < extras->paletteSize; ++i)
            extras->palette[i] = Colour{palette[i].red, palette[i].green, palette[i].blue, 0};
    }
    png_textp texts = nullptr;
    int textCount = 0;
    png_get_text(png, info, &texts, &textCount);
    for (int i = 0; i < textCount && texts; ++i) {
        if (!texts[i].key || !texts[i].text) continue;
        extras->texts.emplace_back(texts[i].key, std::string(texts[i].text, texts[i].text_length));
    }
}

// What libpng may take for the chunks around the pixels. A stamp's names
// need at most 256 names of a name field each (about 66 KB), so a chunk
// may unpack to 1 MB, and a picture keeps at most 16 chunks (text and
// anything else libpng would store): without these limits a 1 MB file of
// compressed text chunks makes libpng unpack and hold gigabytes.
constexpr png_alloc_size_t kPngChunkMemoryLimit = 1 << 20;
constexpr png_uint_32 kPngChunksKept = 16;
// Larger than any playfield: a larger picture is refused by the size check
// after the header, with the playfield's limits in the message.
constexpr png_uint_32 kPngSideLimit = 1000000;

// LimitPngReading: bounds what a picture may cost before a byte of it is
// read. Only the chunks that make the pixels (header, palette,
// transparency, image data) are decoded, and the text chunks when the
// reader asked for them (`wantTexts`); libpng skips every other chunk
// unread, so no colour profile or unknown chunk is ever unpacked.
void LimitPngReading(png_structp png, bool wantTexts) {
    png_set_user_limits(png, kPngSideLimit, kPngSideLimit);
    png_set_chunk_cache_max(png, kPngChunksKept);
    png_set_chunk_malloc_max(png, kPngChunkMemoryLimit);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    if (wantTexts) {
        static const png_byte kTextChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0};
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kTextChunks, 3);
    }
}

// The libpng calls of a load, up to the decoded rows in c->pixels; false
// after a libpng error (c->error) or a size the playfield cannot take
// (c->tooLarge).
bool ReadPngImage(PngReadContext* c) {
    if (setjmp(png_jmpbuf(c->png))) return false;
    if (c->memory)
        png_set_read_fn(c->png, c, ReadFromMemory);
    else
        png_init_io(c->png, c->file);
    png_set_sig_bytes(c->png, 8);
    LimitPngReading(c->png, c->extras != nullptr);
    png_read_info(c->png, c->info);
    png_uint_32 width = png_get_image_width(c->png, c->info);
    png_uint_32 height = png_get_image_height(c->png, c->info);
    int colourType = png_get_color_type(c->png, c->info);
    int bitDepth = png_get_bit_depth(c->png, c->info);
    if (c->extras) NoteExtras(c->png, c->info, colourType, c->extras);
    // Refused before any pixel memory is taken.
    if (width < 1 || height < 1 || width > kMaxPlayfieldWidth || height > kMaxPlayfieldHeight) {
        c->width = int(width);
        c->height = int(height);
        c->tooLarge = true;
        return false;
    }
    if (c->mapColours) {
        // Every colour type becomes 8-bit RGB, so that grey, grey with alpha
        // and indexed pictures are matched by the colours they show.
        if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(c->png);
        if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(c->png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(c->png);
        if (bitDepth == 16) png_set_strip_16(c->png);
        png_set_strip_alpha(c->png);
    } else if (bitDepth < 8) {
        // One byte per pixel, holding its index (or grey level), instead of
        // several pixels packed into one byte.
        png_set_packing(c->png);
    }
    png_set_interlace_handling(c->png);
    png_read_update_info(c->png, c->info);
    c->width = int(width);
    c->height = int(height);
    c->rowBytes = png_get_rowbytes(c->png, c->info);
    int channels = png_get_channels(c->png, c->info);
    int depth = png_get_bit_depth(c->png, c->info);
    c->bytesPerPixel = channels * depth / 8;
    if (c->rowBytes < size_t(c->width) * c->bytesPerPixel || c->bytesPerPixel < 1 ||
        (c->mapColours && c->bytesPerPixel < 3))
        png_error(c->png, "unexpected pixel layout");
    c->pixels = static_cast<uint8_t*>(std::malloc(c->rowBytes * c->height));
    c->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * c->height));
    if (!c->pixels || !c->rows) png_error(c->png, "out of memory");
    for (int y = 0; y < c->height; ++y) c->rows[y] = c->pixels + c->rowBytes * y;
    png_read_image(c->png, c->rows);
    return true;
}

// The cells of a decoded image: the first byte of each pixel as the id, or
// its red, green and blue mapped to the nearest palette entry.
bool CellsFromRows(const GameState& g, const PngReadContext& c, DecodedGame* image,
                   std::string* reason) {
    image->width = c.width;
    image->height = c.height;
    image->cells.assign(size_t(c.width) * c.height, 0);
    if (!c.mapColours) {
        for (int y = 0; y < c.height; ++y) {
            const uint8_t* row = c.rows[y];
            uint8_t* out = &image->cells[size_t(y) * c.width];
            for (int x = 0; x < c.width; ++x) out[x] = row[size_t(x) * c.bytesPerPixel];
        }
        return true;
    }
    ElementColours colours(g);
    for (int y = 0; y < c.height; ++y) {
        const uint8_t* row = c.rows[y];
        uint8_t* out = &image->cells[size_t(y) * c.width];
        for (int x = 0; x < c.width; ++x) {
            const uint8_t* p = row + size_t(x) * c.bytesPerPixel;
            out[x] = colours.Nearest(p[0], p[1], p[2]);
        }
    }
    return true;
}

}  // namespace

bool EncodePng(const GameState& g, std::vector<uint8_t>* bytes, std::string* reason) {
    Cells cells = PlayfieldCells(g);
    if (!cells.origin || cells.width < 1 || cells.height < 1) {
        *reason = "there is no playfield.";
        return false;
    }
    return EncodePngCells(g, &cells.at(0, 0), cells.pitch, cells.width, cells.height, nullptr, nullptr, bytes,
                          reason);
}

bool EncodePngCells(const GameState& g, const uint8_t* cells, int pitch, int width, int height,
                    const char* textKey, const char* text, std::vector<uint8_t>* bytes, std::string* reason) {
    PngWriteContext c{};
    if (!cells || width < 1 || height < 1) {
        *reason = "there is nothing to save.";
        return false;
    }
    c.width = width;
    c.height = height;
    c.textKey = textKey && text ? textKey : nullptr;
    c.text = text;
    c.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    c.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &c, OnWriteError, OnWarning);
    if (c.png) c.info = png_create_info_struct(c.png);
    bool ok = c.rows && c.png && c.info;
    if (!ok) std::snprintf(c.error, sizeof c.error, "out of memory");
    if (ok) {
        for (int y = 0; y < height; ++y) c.rows[y] = const_cast<png_bytep>(cells + static_cast<size_t>(y) * pitch);
        ok = WritePngImage(&c, g);
    }
    if (c.png) png_destroy_write_struct(&c.png, c.info ? &c.info : nullptr);
    std::free(c.rows);
    if (ok) bytes->assign(c.data, c.data + c.size);
    else *reason = std::string("PNG encoding failed: ") + c.error + ".";
    std::free(c.data);
    return ok;
}

namespace {

// The decoding both readers share, after the signature was read.
LoadOutcome DecodeOpenedPng(const GameState& g, PngReadContext* cp, DecodedGame* image, std::string* reason) {
    PngReadContext& c = *cp;
    c.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &c, OnReadError, OnWarning);
    if (c.png) c.info = png_create_info_struct(c.png);
    bool ok = c.png && c.info;
    if (!ok) std::snprintf(c.error, sizeof c.error, "out of memory");
    if (ok) ok = ReadPngImage(&c);
    if (ok) ok = CellsFromRows(g, c, image, reason);
    else if (c.tooLarge) FitsPlayfield(c.width, c.height, reason);
    else *reason = std::string("the PNG file is damaged or incomplete (") + c.error + ").";
    if (c.png) png_destroy_read_struct(&c.png, c.info ? &c.info : nullptr, nullptr);
    std::free(c.rows);
    std::free(c.pixels);
    return ok ? kLoaded : kLoadFailed;
}

}  // namespace

LoadOutcome DecodePng(const GameState& g, const char* path, bool mapColours, DecodedGame* image,
                      std::string* reason, PngExtras* extras) {
    PngReadContext c{};
    c.mapColours = mapColours;
    c.extras = extras;
    c.file = std::fopen(path, "rb");
    if (!c.file) {
        *reason = std::string(std::strerror(errno)) + ".";
        return kLoadFailed;
    }
    png_byte signature[8];
    size_t got = std::fread(signature, 1, 8, c.file);
    if (got == 0) {
        std::fclose(c.file);
        *reason = "the file is empty.";
        return kLoadFailed;
    }
    if (got < 8 || png_sig_cmp(signature, 0, 8) != 0) {
        std::fclose(c.file);
        *reason = "it is not a PNG file.";
        return kLoadFailed;
    }
    LoadOutcome outcome = DecodeOpenedPng(g, &c, image, reason);
    std::fclose(c.file);
    return outcome;
}

LoadOutcome DecodePngMemory(const GameState& g, const uint8_t* data, size_t size, bool mapColours,
                            DecodedGame* image, std::string* reason) {
    PngReadContext c{};
    c.mapColours = mapColours;
    if (size == 0) {
        *reason = "the file is empty.";
        return kLoadFailed;
    }
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) {
        *reason = "it is not a PNG file.";
        return kLoadFailed;
    }
    c.memory = data;
    c.memorySize = size;
    c.memoryAt = 8;
    return DecodeOpenedPng(g, &c, image, reason);
}
