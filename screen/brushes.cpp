// Brushes (not written yet).
#include "screen/screen.h"

void PaintStroke(GameState&, int, int, int, bool) {}
void PaintBrush(GameState&, int, int, int) {}
void ResetStrokeState() {}
