// A process that downloads one BIN file to the first key again and again until a
// download fails; the killed-holder test starts it and kills it in the middle.
//
//   lumo-download-child <bin file>
#include <keyclient/Lumo.h>

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    keyclient::Lumo lumo;
    const keyclient::KeyPathBuffer firstKey{};
    while (lumo.DownLoadBinFile(true, argv[1], firstKey) == keyclient::kOk) {
    }
    return 1;
}
