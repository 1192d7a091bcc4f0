// lumo-make-update-file: writes an update file for a simulated key (test support,
// not installed).
//
//   lumo-make-update-file --out FILE [--key N] [--state FILE] [--bin FILE | --bin-size N]
//                         [--chip-id HEX] [--verf-code HEX] [--new-key HEX] [--id HEX]
//                         [--area0 FILE] [--area3 FILE] [--area2 FILE] [--seed N]
//
// The chip ID and verification code are those of simulated key N (default 0) in
// its power-on state, or as the lumo-keysim state file gives it; --chip-id and
// --verf-code write other texts (a file for a key that is not there, a code that
// does not open). Without --bin or --bin-size the file carries no BIN. Fields not
// given are filled with test bytes that differ from field to field (--seed).
#include <keysim/tools/UpdateFileWriter.h>

#include <keysim/model/Hex.h>
#include <keysim/model/InputFile.h>
#include <keysim/model/StateFile.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using keysim::tools::UpdateFileContent;

// A BIN or an area's bytes, read by the simulator's rule for its input files.
std::vector<uint8_t> ReadWholeFile(const std::string& path, const char* what)
{
    const std::string bytes = keysim::ReadInputFile(path, what);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <size_t N> std::array<uint8_t, N> HexField(const std::string& option, const std::string& text)
{
    const auto bytes = keysim::ParseHex(text);
    if (!bytes || bytes->size() != N)
        throw std::invalid_argument(option + " wants " + std::to_string(2 * N) + " hex digits");
    std::array<uint8_t, N> out{};
    std::copy(bytes->begin(), bytes->end(), out.begin());
    return out;
}

unsigned long Number(const std::string& option, const std::string& text)
{
    size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 0);
    if (used != text.size())
        throw std::invalid_argument(option + " wants a number");
    return value;
}

int Run(int argc, char** argv)
{
    std::map<std::string, std::string> options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") {
            std::puts("usage: lumo-make-update-file --out FILE [--key N] [--state FILE] [--bin FILE | --bin-size N]\n"
                      "       [--chip-id HEX] [--verf-code HEX] [--new-key HEX] [--id HEX]\n"
                      "       [--area0 FILE] [--area3 FILE] [--area2 FILE] [--seed N]");
            return 0;
        }
        if (option.rfind("--", 0) != 0 || i + 1 >= argc)
            throw std::invalid_argument("bad option " + option);
        options[option] = argv[++i];
    }
    auto given = [&](const char* name) { return options.count(name) != 0; };
    if (!given("--out"))
        throw std::invalid_argument("--out FILE is needed");

    const int key = given("--key") ? static_cast<int>(Number("--key", options["--key"])) : 0;
    std::vector<keysim::KeyState> keys;
    for (int k = 0; k <= key; ++k)
        keys.push_back(keysim::DefaultKeyState(k));
    if (given("--state"))
        keysim::LoadStateFile(options["--state"], keys);

    const uint32_t seed = given("--seed") ? static_cast<uint32_t>(Number("--seed", options["--seed"])) : 1;
    size_t binSize = 0x8000;
    std::vector<uint8_t> bin;
    if (given("--bin")) {
        bin = ReadWholeFile(options["--bin"], "BIN file");
        if (bin.size() >= 0x8000)
            throw std::invalid_argument("a BIN has at most 32767 bytes");
        binSize = bin.size();
    } else if (given("--bin-size")) {
        binSize = Number("--bin-size", options["--bin-size"]);
    }

    UpdateFileContent content = keysim::tools::ContentForKey(keys[static_cast<size_t>(key)], binSize, seed);
    if (given("--bin"))
        content.binData = bin;
    if (given("--chip-id"))
        content.chipIdText = options["--chip-id"];
    if (given("--verf-code"))
        content.verfCodeText = options["--verf-code"];
    if (given("--new-key"))
        content.newKeyData = HexField<16>("--new-key", options["--new-key"]);
    if (given("--id"))
        content.idData = HexField<16>("--id", options["--id"]);
    if (given("--area0"))
        content.area0 = ReadWholeFile(options["--area0"], "area 0 file");
    if (given("--area3"))
        content.area3 = ReadWholeFile(options["--area3"], "area 3 file");
    if (given("--area2"))
        content.area2 = ReadWholeFile(options["--area2"], "area 2 file");
    if (content.area0.size() > 2048 || content.area3.size() > 28672 || content.area2.size() > 2048)
        throw std::invalid_argument("an area file is larger than its field (2048, 28672, 2048 bytes)");

    keysim::tools::WriteUpdateFile(options["--out"], content);
    std::printf("%s: chip ID %s, verification code %s, %s\n", options["--out"].c_str(), content.chipIdText.c_str(),
                content.verfCodeText.c_str(),
                content.binLength < 0x8000 ? (std::to_string(content.binLength) + " BIN bytes").c_str() : "no BIN");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumo-make-update-file: %s\n", e.what());
        return 2;
    }
}
