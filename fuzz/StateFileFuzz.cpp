// Fuzzes the simulator's key state reader: any bytes as a state file for one
// key (a key's state is large; one keeps the runs quick). It must neither
// crash nor raise anything but std::runtime_error naming a line of the file.
// The state it reads, written out and read again into a blank key, must be the
// same state, so a saved key loses nothing.
#include <keysim/model/StateFile.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {

using fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<keysim::KeyState> kPowerOn = {keysim::DefaultKeyState(0)};
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::vector<keysim::KeyState> keys = kPowerOn;
    try {
        keysim::ParseStateFile(text, keys);
    } catch (const std::runtime_error& error) {
        fuzz::CheckNamesALine(error.what(), "state file line ", text);
        return 0;
    }

    const std::string saved = keysim::FormatStateFile(keys);
    std::vector<keysim::KeyState> loaded(kPowerOn.size());
    try {
        keysim::ParseStateFile(saved, loaded);
    } catch (const std::runtime_error& error) {
        std::fprintf(stderr, "%s\n", error.what());
        Check(false, "the reader refuses the state it wrote");
    }
    Check(keysim::FormatStateFile(loaded) == saved, "the state changed through a save and a load");
    return 0;
}
