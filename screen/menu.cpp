// Menu rendering (not written yet: only the frame).
#include "screen/screen.h"

void RedrawMenu(GameState&) {}
void DrawStatusLine(GameState&, int, int, int) {}
void DrawButton(GameState&, int, int, SDL_Surface*, int, int, int) {}
void DrawOutline(GameState&, SDL_Surface*, int, int, int, int, int) {}
void PutPixel(GameState&, SDL_Surface*, int, int, int) {}
int PlayfieldPixel(const GameState&, int, int) { return 0; }
int DrawText(GameState&, struct _TTF_Font*, const char*, int, int, int, bool) { return 0; }
