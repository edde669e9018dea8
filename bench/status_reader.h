// Reading the steps per second back from a picture of the game window, for
// the whole-game measurement (scripts/perf_game.sh): the status line is
// drawn with SDL_ttf from the world's font, so the same library and font
// render candidate lines here until one matches the picture pixel for pixel.
#pragma once

#include <string>

// ReadStatusFps: the "FPS" figure in a 24- or 32-bit BMP of the whole game
// window (its size gives the playfield's, and so the status line's place).
// The status text must be white on black, as the game draws it. Returns -1
// with the reason when the picture, the font or the text cannot be read.
long ReadStatusFps(const std::string& fontPath, const std::string& bmpPath, std::string* reason);
