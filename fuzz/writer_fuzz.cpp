// The writer on whatever the reader accepts.
//
// Any configuration text that reads without error is written; the written
// text must read back without any message and write the identical text
// again. (The first text need not come back: the writer leaves out what the
// editor cannot change, and pictures that failed are written in a form that
// reads.)
//
// One kind of rules has no text at all: when every element is called "All"
// (the reader defines such elements; nothing can name them), no word is
// left for a die-to element. Those inputs are passed over.
#include <cstdint>
#include <cstring>
#include <string>

#include "config/config.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 100000) return -1;
    // A text handed over ends at its first NUL, as the clipboard's does.
    std::string input(reinterpret_cast<const char*>(data), size);
    input.resize(std::strlen(input.c_str()));

    EnterScratch();
    GameState& g = FreshGame();
    bool read = ReadConfig(g, "fuzz", input.c_str());
    std::string written;
    bool sayable = false;
    for (int e = 0; e <= LastElement(g) && !sayable; ++e) sayable = FindElement(g, g.elementName[e]) >= 0;
    if (read && sayable) {
        FuzzCheck(WriteConfig(g, nullptr, &written), "writing to a text failed");
        GameState& again = FreshGame();
        bool readBack = ReadConfig(again, "written", written.c_str());
        FuzzCheck(readBack && gFuzzMessages.empty(), "the written text does not read back:\n%s", written.c_str());
        std::string rewritten;
        FuzzCheck(WriteConfig(again, nullptr, &rewritten), "writing to a text failed");
        FuzzCheck(rewritten == written, "the text changed on the way round:\n--- written\n%s--- rewritten\n%s",
                  written.c_str(), rewritten.c_str());
    }
    LeaveScratch();
    return 0;
}
