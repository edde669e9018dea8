// Animated GIFs of a run: the element colours are the palette, so every
// cell keeps its exact colour, and each frame stores only the rectangle
// that changed since the frame before, its unchanged cells transparent (the
// earlier frames stay beneath it). The file is written beside its path and
// takes the path's place when it is closed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "services/game.h"

struct GifFileType;

class GifMovie {
public:
    GifMovie() = default;
    ~GifMovie();
    GifMovie(const GifMovie&) = delete;
    GifMovie& operator=(const GifMovie&) = delete;

    // Open: a GIF of width x height cells, each drawn scale x scale pixels,
    // looping for ever. False with the reason in *error.
    bool Open(const std::string& path, int width, int height, int scale, const Colour palette[kElementCount],
              std::string* error);
    // AddFrame: the cells as the next frame, shown for delay hundredths of
    // a second. Cells beyond the movie's size are left out, missing ones
    // are empty.
    bool AddFrame(const Cells& cells, int delay, std::string* error);
    // Close: finishes the file and puts it in place of any earlier one.
    bool Close(std::string* error);
    int frames() const { return frames_; }
    // The unfinished file beside the path ("" none): what a stopped run removes.
    const std::string& temp_path() const { return temp_; }

private:
    GifFileType* gif_ = nullptr;
    int width_ = 0, height_ = 0, scale_ = 1;
    int frames_ = 0;
    std::vector<uint8_t> previous_;  // the cells of the last frame
    std::string path_, temp_;        // where it goes, and where it is written until then
};

// FrameDelay: hundredths of a second that `ticks` ticks take at `speed`
// steps per second (at least 2: viewers show shorter delays slower).
int FrameDelay(int ticks, int speed);
