// The configuration writer (not written yet).
#include "config/config.h"

bool WriteConfig(const GameState&, const char*, std::string* text, std::string*) {
    if (text) *text = "Include menuitems\nInclude settings\n";
    return true;
}
