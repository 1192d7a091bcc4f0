// lumo-verification-code: prints the verification code of a simulated key in its
// power-on state, as 16 hex digits (test support for scripts/run, not installed).
//
//   lumo-verification-code [--key N]
#include <keysim/model/ClientCommands.h>
#include <keysim/model/Hex.h>
#include <keysim/model/KeyState.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    int key = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--key" && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 0 || value > 255) {
                std::fprintf(stderr, "lumo-verification-code: --key wants a key number from 0 to 255\n");
                return 2;
            }
            key = static_cast<int>(value);
        } else {
            std::fprintf(stderr, "usage: lumo-verification-code [--key N]\n");
            return 2;
        }
    }
    const auto code = keysim::VerificationCode(keysim::DefaultKeyState(key));
    std::printf("%s\n", keysim::ToHex(code).c_str());
    return 0;
}
