// ReadConfig on arbitrary text, Include statements included.
//
// The input is a main configuration, optionally followed by further files,
// each introduced by a line "==> NAME" (NAME made plain, see SafeFileName).
// All of them are written into the scratch folder and "config.cfg" is read
// from there as the game reads it at start-up, so Includes find the other
// files, the File pictures find img/, and nothing outside is opened.
// Afterwards every table the rest of the game indexes by what the reader
// stored must be in bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/app.h"
#include "config/config.h"
#include "fuzz/fuzz_support.h"
#include "sim/sim.h"

namespace {

const size_t kMaxFiles = 8;

// Splits the input into (name, text) pairs; the first is "config.cfg".
void SplitFiles(const std::string& input, std::vector<std::pair<std::string, std::string>>* files) {
    files->push_back({"config.cfg", ""});
    size_t pos = 0;
    while (pos <= input.size()) {
        size_t end = input.find('\n', pos);
        size_t next = end == std::string::npos ? input.size() + 1 : end + 1;
        std::string line = input.substr(pos, (end == std::string::npos ? input.size() : end) - pos);
        if (line.compare(0, 4, "==> ") == 0 && files->size() < kMaxFiles) {
            std::string name = SafeFileName(line.substr(4));
            if (name.empty() || name == "config.cfg") name = "f" + std::to_string(files->size());
            files->push_back({name, ""});
        } else {
            files->back().second += input.substr(pos, next - pos);
        }
        pos = next;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzInit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000) return -1;  // keeps runs fast; the limits under test are far smaller
    std::vector<std::pair<std::string, std::string>> files;
    SplitFiles(std::string(reinterpret_cast<const char*>(data), size), &files);
    for (const auto& file : files) WriteScratchFile(file.first, file.second);

    GameState& g = FreshGame();
    EnterScratch();
    bool dieToMissing = false;
    bool ok = ReadConfig(g, "config.cfg", nullptr, &dieToMissing);
    LeaveScratch();
    RemoveScratchFiles();

    FuzzCheck(ok || !gFuzzMessages.empty(), "a failed read showed no message");
    FuzzCheck(!dieToMissing || !ok, "a missing die-to element was reported as success");
    CheckRuleInvariants(g);
    // Whatever a failed read stored, the rule tables can be built from it.
    if (!ok) BuildRuleTables(g);
    CheckRuleInvariants(g);
    CheckDerivedTables(g);
    return 0;
}
