// The simulator's GIF writer: read back with giflib, every frame drawn over
// the ones before shows exactly the cells it was given, while unchanged
// cells are stored as the transparent index; the file takes its path only
// when it is finished, with the permissions the umask allows.
#include <gif_lib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "tests/support/test_support.h"
#include "tools/sim/gif.h"

namespace {

// Each picture is a full width x height array of colour indexes in row order, not just the patch a
// frame stores. ok stays false if the file can't be opened or decoded, or has another size.
struct Frames {
    bool ok = false;
    std::vector<std::vector<uint8_t>> pictures;  // each frame drawn over the ones before
};

Frames ReadFrames(const std::string& path, int width, int height) {
    Frames out;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return out;
    // Carried from frame to frame: transparent pixels, and cells outside a frame's rectangle, keep
    // what earlier frames left there.
    std::vector<uint8_t> picture(size_t(width) * height, 0);
    if (DGifSlurp(gif) == GIF_OK && gif->SWidth == width && gif->SHeight == height) {
        for (int f = 0; f < gif->ImageCount; ++f) {
            GraphicsControlBlock control{};
            // Set beforehand for frames without a graphics control block, where the call below
            // fills nothing in. The value is negative, so it matches no pixel.
            control.TransparentColor = NO_TRANSPARENT_COLOR;
            DGifSavedExtensionToGCB(gif, f, &control);
            const SavedImage& image = gif->SavedImages[f];
            const GifImageDesc& d = image.ImageDesc;
            for (int y = 0; y < d.Height; ++y)
                for (int x = 0; x < d.Width; ++x) {
                    const int pixel = image.RasterBits[y * d.Width + x];
                    // Left and Top place the patch within the picture: with width 37, Left 10 and
                    // Top 2, the patch's pixel (3, 1) lands at 3 * 37 + 13 = 124. The limits keep
                    // a rectangle that is too large from writing outside the picture.
                    if (pixel != control.TransparentColor && d.Left + x < width && d.Top + y < height)
                        picture[size_t(d.Top + y) * width + d.Left + x] = static_cast<uint8_t>(pixel);
                }
            out.pictures.push_back(picture);
        }
        out.ok = true;
    }
    DGifCloseFile(gif, &error);
    return out;
}

// Only a view: the vector must outlive it and must not be resized meanwhile. Rows follow each
// other without gaps, so the pitch equals the width.
Cells CellsOver(std::vector<uint8_t>& cells, int width, int height) {
    Cells c{};
    c.origin = cells.data();
    c.width = width;
    c.height = height;
    c.pitch = width;
    return c;
}

TEST(GifMovieTest, EveryFrameDecodesToTheCellsGiven) {
    ScratchDir dir;
    Colour palette[kElementCount] = {};
    // The check below compares indexes, so these colours don't enter into it.
    for (int i = 0; i < kElementCount; ++i) palette[i] = Colour{uint8_t(i), uint8_t(255 - i), uint8_t(i * 7), 0};
    const int w = 37, h = 23;
    struct Case {
        const char* name;
        int scale;
        int ids;  // cells hold ids 0 .. ids-1
    } cases[] = {
        {"few ids", 1, 5},
        {"scaled", 3, 9},
        // Frames using every id leave none to be transparent: they stay whole.
        {"every id", 1, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixed seed, renewed for each case, makes a failure repeatable.
        std::mt19937 random(7);
        std::vector<uint8_t> cells(size_t(w) * h, 0);
        std::vector<std::vector<uint8_t>> given;
        const std::string path = dir.file("run.gif");
        {
            GifMovie movie;
            std::string error;
            ASSERT_TRUE(movie.Open(path, w, h, c.scale, palette, &error)) << error;
            for (int f = 0; f < 12; ++f) {
                // A few cells change, a run of them, or none at all.
                const int changes = f == 5 ? 0 : f == 8 ? w * h : 1 + int(random() % 40);
                // Cells are drawn with repetition and may get the value they had, so changes is an
                // upper limit.
                for (int i = 0; i < changes; ++i) cells[random() % cells.size()] = uint8_t(random() % c.ids);
                // Puts all 256 ids into one frame: 3 shares no factor with 256, so i * 3 + f runs
                // through every value within 256 cells, and there are 851. In frame 2 the cells go
                // 2, 5, 8 and on, and cell 85 wraps to 1.
                if (c.ids == 256 && (f == 2 || f == 8))
                    for (size_t i = 0; i < cells.size(); ++i) cells[i] = uint8_t(i * 3 + f);
                ASSERT_TRUE(movie.AddFrame(CellsOver(cells, w, h), 5, &error)) << error;
                given.push_back(cells);
            }
            EXPECT_FALSE(std::filesystem::exists(path));  // not before it is finished
            ASSERT_TRUE(movie.Close(&error)) << error;
        }
        Frames read = ReadFrames(path, w * c.scale, h * c.scale);
        ASSERT_TRUE(read.ok);
        ASSERT_EQ(read.pictures.size(), given.size());
        for (size_t f = 0; f < given.size(); ++f) {
            // Mismatches are counted so that a bad frame gives one failure, not one for each
            // pixel. Dividing by the scale finds the source cell: at scale 3, pixel (7, 4) belongs
            // to cell (2, 1), index 39.
            int wrong = 0;
            for (int y = 0; y < h * c.scale; ++y)
                for (int x = 0; x < w * c.scale; ++x)
                    wrong += read.pictures[f][size_t(y) * w * c.scale + x] != given[f][size_t(y / c.scale) * w + x / c.scale];
            EXPECT_EQ(wrong, 0) << "frame " << f;
        }
        // Only the GIF is left in the folder.
        int files = 0;
        for (auto& entry : std::filesystem::directory_iterator(dir.path())) files += entry.is_regular_file();
        EXPECT_EQ(files, 1);
        // The next case uses the same path and expects nothing there before Close.
        std::filesystem::remove(path);
    }
}

TEST(GifMovieTest, AnUnfinishedGifLeavesTheEarlierOneAndTheUmaskDecides) {
    ScratchDir dir;
    Colour palette[kElementCount] = {};
    const std::string path = dir.file("run.gif");
    dir.write("run.gif", "earlier");
    std::vector<uint8_t> cells(16, 1);
    {
        // The inner block makes the destructor run before the folder is looked at.
        GifMovie movie;
        std::string error;
        ASSERT_TRUE(movie.Open(path, 4, 4, 1, palette, &error)) << error;
        ASSERT_TRUE(movie.AddFrame(CellsOver(cells, 4, 4), 5, &error)) << error;
    }  // dropped without Close
    std::ifstream in(path);
    std::string kept((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(kept, "earlier");
    // Counts every entry, so a leftover working file would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);

    // Expected modes are 0644, 0600 and 0664. Each round finds a file already at the path, so the
    // new GIF must not inherit the old one's permissions.
    for (mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
        SCOPED_TRACE(mask);
        const mode_t old = umask(mask);
        GifMovie movie;
        std::string error;
        bool ok = movie.Open(path, 4, 4, 1, palette, &error) && movie.AddFrame(CellsOver(cells, 4, 4), 5, &error) &&
                  movie.Close(&error);
        // The umask belongs to the whole process. It is put back before the assertion, which would
        // leave the test on failure.
        umask(old);
        ASSERT_TRUE(ok) << error;
        struct stat info;
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        // The mask 0777 drops the file type bits that st_mode also holds.
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    }
}

}  // namespace
