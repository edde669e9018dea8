// Helpers of the saved-game tests: making PNG and BMP files of any kind,
// reading files back, walking PNG chunks, and a game with a palette whose
// colours are all different.
#pragma once

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "SDL.h"
#include "app/app.h"
#include "tests/support/test_support.h"

namespace image_files {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
inline uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

struct Chunk {
    std::string type;
    size_t offset;  // of the data
    uint32_t length;
};

// The chunks of a PNG file after its signature; stops at a malformed chunk.
inline std::vector<Chunk> PngChunks(const std::vector<uint8_t>& file) {
    std::vector<Chunk> chunks;
    size_t at = 8;
    while (at + 12 <= file.size()) {
        uint32_t length = Be32(&file[at]);
        if (at + 12 + length > file.size()) break;
        chunks.push_back({std::string(reinterpret_cast<const char*>(&file[at + 4]), 4), at + 8, length});
        at += 12 + length;
    }
    return chunks;
}

// Rewrites a chunk's CRC after its data was changed on purpose.
inline void FixCrc(std::vector<uint8_t>& file, const Chunk& chunk) {
    uint32_t crc = uint32_t(crc32(0, &file[chunk.offset - 4], chunk.length + 4));
    for (int i = 0; i < 4; ++i) file[chunk.offset + chunk.length + i] = uint8_t(crc >> (24 - 8 * i));
}

// A PNG of any colour type and depth. `samples` holds width x height pixels
// of `channels` samples each (16-bit samples as values 0..65535); samples
// of sub-byte depths are packed here.
struct PngSpec {
    int width, height;
    int colourType;  // PNG_COLOR_TYPE_*
    int bitDepth;
    std::vector<int> samples;
    std::vector<png_color> palette;
    bool interlaced = false;
};

inline int ChannelsOf(int colourType) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette
    }
}

inline bool WritePng(const std::string& path, const PngSpec& spec) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    int channels = ChannelsOf(spec.colourType);
    size_t rowBytes = (size_t(spec.width) * channels * spec.bitDepth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(spec.height, std::vector<png_byte>(rowBytes, 0));
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                int value = spec.samples[(size_t(y) * spec.width + x) * channels + c];
                size_t sample = size_t(x) * channels + c;
                if (spec.bitDepth == 16) {
                    rows[y][sample * 2] = png_byte(value >> 8);
                    rows[y][sample * 2 + 1] = png_byte(value);
                } else if (spec.bitDepth == 8) {
                    rows[y][sample] = png_byte(value);
                } else {
                    size_t bit = sample * spec.bitDepth;
                    int shift = 8 - spec.bitDepth - int(bit % 8);
                    rows[y][bit / 8] |= png_byte(value << shift);
                }
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty())
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    png_write_info(png, info);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return true;
}

// An 8-bit BMP of width x height whose pixel (x, y) is index(x, y), with the
// given 256-colour palette, written by SDL.
template <class IndexFn>
inline bool WriteIndexedBmp(const std::string& path, int width, int height, const SDL_Color* palette,
                            IndexFn index) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 8, 0, 0, 0, 0);
    if (!s) return false;
    SDL_SetColors(s, const_cast<SDL_Color*>(palette), 0, 256);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) static_cast<uint8_t*>(s->pixels)[y * s->pitch + x] = uint8_t(index(x, y));
    bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// A 24-bit BMP whose pixel (x, y) has colour rgb(x, y) (0xRRGGBB).
template <class ColourFn>
inline bool WriteTruecolourBmp(const std::string& path, int width, int height, ColourFn rgb) {
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (!s) return false;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t c = rgb(x, y);
            Uint32 pixel = SDL_MapRGB(s->format, uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
            uint8_t* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 3;
            std::memcpy(p, &pixel, 3);  // little-endian: the low three bytes
        }
    }
    bool ok = SDL_SaveBMP(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

// A palette in which every entry differs from every other: the red, green
// and blue of entry i come from three different permutations of 0..255.
inline void SetDistinctPalette(GameState& g) {
    for (int i = 0; i < 256; ++i)
        g.elementColour[i] = Colour{uint8_t(i * 37 + 11), uint8_t(i * 91 + 5), uint8_t(i * 151 + 201), 0};
    SetScreenPalette(g);
}

// The first defined element (0..lastElement) whose colour is nearest to
// (r, g, b) by squared distance.
inline int NearestEntry(const GameState& g, int r, int gr, int b) {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i <= LastElement(g); ++i) {
        long dr = g.elementColour[i].r - r, dg = g.elementColour[i].g - gr, db = g.elementColour[i].b - b;
        long d = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// A fingerprint of the whole playfield and its size.
inline std::vector<uint8_t> Snapshot(const GameState& g) {
    std::vector<uint8_t> s;
    s.push_back(uint8_t(g.playfieldWidth));
    s.push_back(uint8_t(g.playfieldWidth >> 8));
    s.push_back(uint8_t(g.playfieldHeight));
    s.push_back(uint8_t(g.playfieldHeight >> 8));
    for (int y = 0; y < g.playfieldHeight; ++y)
        for (int x = 0; x < g.playfieldWidth; ++x) s.push_back(uint8_t(Cell(g, x, y)));
    return s;
}

// Runs a shell command; returns its exit status and its output.
inline int RunCommand(const std::string& command, std::string* output) {
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[4096];
    size_t n;
    output->clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Keeps the working directory of a test from leaking into the next one.
class WorkingDirGuard {
public:
    WorkingDirGuard() {
        char buffer[4096];
        if (getcwd(buffer, sizeof buffer)) saved_ = buffer;
    }
    ~WorkingDirGuard() {
        if (!saved_.empty() && chdir(saved_.c_str()) != 0) std::perror("chdir");
    }
    static std::string Current() {
        char buffer[4096];
        return getcwd(buffer, sizeof buffer) ? buffer : "";
    }

private:
    std::string saved_;
};

}  // namespace image_files
