// Animated GIFs through giflib (tools/sim/gif.h).
#include "tools/sim/gif.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// GifErrorString returns null for a code it does not know, and a std::string must not be built
// from null.
std::string GifError(int code) {
    const char* text = GifErrorString(code);
    return text ? text : "unknown GIF error";
}

}  // namespace

// Adding half of speed before dividing rounds to the nearest hundredth: 3 ticks at 60 give (300 +
// 30) / 60 = 5. A speed of zero or less counts as 60, and the upper bound is the largest delay the
// format's 16-bit field holds.
int FrameDelay(int ticks, int speed) {
    if (speed <= 0) speed = 60;
    long delay = (100L * ticks + speed / 2) / speed;
    return static_cast<int>(std::clamp(delay, 2L, 65535L));
}

// After a successful Close both gif_ and temp_ are empty and nothing happens here. After a failed
// Open, AddFrame or Close, this is what removes the temporary file.
GifMovie::~GifMovie() {
    if (gif_) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
    // Unfinished: the earlier file at the path stays as it was.
    if (!temp_.empty()) unlink(temp_.c_str());
}

bool GifMovie::Open(const std::string& path, int width, int height, int scale, const Colour palette[kElementCount],
                    std::string* error) {
    // GIF sizes are 16-bit, so 8192 cells at scale 8 (65536 pixels) are refused. Widening to long
    // comes before the multiplication.
    if (width < 1 || height < 1 || scale < 1 || static_cast<long>(width) * scale > 65535 ||
        static_cast<long>(height) * scale > 65535) {
        *error = "a GIF cannot be " + std::to_string(long(width) * scale) + " x " + std::to_string(long(height) * scale) +
                 " pixels";
        return false;
    }
    // Written beside the target and renamed over it when finished: a run
    // that fails or is stopped keeps the earlier GIF.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    // Set as soon as the file exists, so that each later failure leaves the destructor a name to
    // unlink.
    temp_ = temp;
    path_ = path;
    // The permissions of any file the program saves: what the umask allows.
    const mode_t mask = umask(0);
    // umask can only be read by setting it, so the old value goes straight back. mkstemp creates
    // the file for its owner alone, hence the fchmod.
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    int code = 0;
    gif_ = EGifOpenFileHandle(fd, &code);
    if (!gif_) {
        close(fd);
        *error = path + ": " + GifError(code);
        return false;
    }
    width_ = width;
    height_ = height;
    scale_ = scale;
    GifColorType colours[kElementCount];
    for (int i = 0; i < kElementCount; ++i) colours[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
    ColorMapObject* map = GifMakeMapObject(kElementCount, colours);
    if (!map) {
        *error = "not enough memory";
        return false;
    }
    // Must precede the screen descriptor, which writes the version; the loop, delay and
    // transparency extensions belong to GIF89.
    EGifSetGifVersion(gif_, true);
    bool ok = EGifPutScreenDesc(gif_, width * scale, height * scale, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Loop for ever.
    static const unsigned char kNetscape[] = "NETSCAPE2.0";
    static const unsigned char kLoop[] = {1, 0, 0};
    // The length 11 leaves out the string's terminating zero.
    ok = ok && EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif_, 11, kNetscape) == GIF_OK && EGifPutExtensionBlock(gif_, 3, kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif_) == GIF_OK;
    if (!ok) *error = path + ": " + GifError(gif_->Error);
    previous_.assign(static_cast<size_t>(width) * height, 0);
    return ok;
}

bool GifMovie::AddFrame(const Cells& cells, int delay, std::string* error) {
    if (!gif_) {
        *error = "no GIF is open";
        return false;
    }
    std::vector<uint8_t> now(static_cast<size_t>(width_) * height_, 0);
    const int w = std::min(width_, cells.width), h = std::min(height_, cells.height);
    for (int y = 0; y < h && cells.origin; ++y) std::memcpy(&now[size_t(y) * width_], &cells.at(0, y), w);
    // The rectangle that changed; the first frame is whole.
    int left = 0, top = 0, right = width_ - 1, bottom = height_ - 1;
    if (frames_ > 0) {
        left = width_;
        top = height_;
        right = bottom = -1;
        // The bounds start inside out, so the first differing row sets them. Changes at (3,2) and
        // (7,5) give left 3, right 7, top 2, bottom 5.
        for (int y = 0; y < height_; ++y) {
            const uint8_t* a = &now[size_t(y) * width_];
            const uint8_t* b = &previous_[size_t(y) * width_];
            if (std::memcmp(a, b, width_) == 0) continue;
            // The memcmp above found a difference in this row, so both scans stop before leaving
            // it.
            int first = 0, last = width_ - 1;
            while (a[first] == b[first]) ++first;
            while (a[last] == b[last]) --last;
            left = std::min(left, first);
            right = std::max(right, last);
            top = std::min(top, y);
            bottom = y;
        }
        // Nothing changed: one cell, as it is, keeps the frame's time.
        if (bottom < 0) left = top = right = bottom = 0;
    }
    // Inside the rectangle only the cells that changed are stored; the
    // others are an index no cell of it holds, drawn transparent, so the
    // frame beneath shows through and long runs of it pack small.
    int transparent = NO_TRANSPARENT_COLOR;
    if (frames_ > 0) {
        bool used[kElementCount] = {};
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) used[now[size_t(y) * width_ + x]] = true;
        // If the rectangle holds every index, none is free: transparent keeps its no-colour value
        // and each cell is written with its own id.
        for (int i = kElementCount - 1; i >= 0 && transparent == NO_TRANSPARENT_COLOR; --i)
            if (!used[i]) transparent = i;
    }
    GraphicsControlBlock control{};
    // The earlier picture must stay in place, or the transparent cells would have nothing beneath
    // them.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = delay;
    control.TransparentColor = transparent;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    // With scale 4, columns 3 to 7 become 20 pixels starting at pixel 12.
    const int bw = (right - left + 1) * scale_, bh = (bottom - top + 1) * scale_;
    bool ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
              EGifPutImageDesc(gif_, left * scale_, top * scale_, bw, bh, false, nullptr) == GIF_OK;
    std::vector<GifPixelType> line(bw);
    for (int y = top; ok && y <= bottom; ++y) {
        const uint8_t* row = &now[size_t(y) * width_];
        const uint8_t* before = &previous_[size_t(y) * width_];
        for (int x = left; x <= right; ++x) {
            const int pixel = transparent != NO_TRANSPARENT_COLOR && row[x] == before[x] ? transparent : row[x];
            std::fill_n(&line[size_t(x - left) * scale_], scale_, static_cast<GifPixelType>(pixel));
        }
        // One widened row is written scale_ times, which stretches the cells downwards.
        for (int copy = 0; ok && copy < scale_; ++copy) ok = EGifPutLine(gif_, line.data(), bw) == GIF_OK;
    }
    if (!ok) {
        *error = GifError(gif_->Error);
        return false;
    }
    // Only a fully written frame becomes the base for the next comparison.
    previous_.swap(now);
    frames_ += 1;
    return true;
}

bool GifMovie::Close(std::string* error) {
    if (!gif_) return true;
    int code = 0;
    bool ok = EGifCloseFile(gif_, &code) == GIF_OK;
    // The handle is gone whether or not closing succeeded, so the destructor must not close it
    // again.
    gif_ = nullptr;
    if (!ok) {
        *error = GifError(code);
        return false;
    }
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
        *error = std::strerror(errno);
        return false;
    }
    // Keeps the destructor from unlinking. It also changes the string temp_path refers to, so
    // pointers into it must be dropped before Close.
    temp_.clear();
    return true;
}
