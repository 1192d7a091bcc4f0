#include <binupdate/AuthSettings.h>

#include <platform/ansi.h>
#include <platform/kernel.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace binupdate {
namespace {

constexpr DWORD kModulePathSize = 520;

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

bool IsUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = SequenceLength(static_cast<unsigned char>(text[i]));
        if (length == 0 || i + length > text.size())
            return false;
        for (size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

// The whole value as the file holds it: the buffer grows until the value fits.
std::string RawValue(const char* key, const std::string& settingsFile)
{
    std::vector<char> buffer(1024);
    for (;;) {
        const DWORD length = GetPrivateProfileStringA("Auth", key, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                                      settingsFile.c_str());
        if (length + 1 < buffer.size())
            return std::string(buffer.data(), length);
        buffer.resize(buffer.size() * 2);
    }
}

// The longest start of a UTF-8 text of at most maxAnsi GBK bytes, whole characters only.
std::string CutToAnsiLength(const std::string& text, size_t maxAnsi)
{
    size_t ansi = 0;
    size_t end = 0;
    while (end < text.size()) {
        const size_t length = std::max<size_t>(1, SequenceLength(static_cast<unsigned char>(text[end])));
        const size_t characterAnsi = platform::ansi::AnsiLength(std::string_view(text).substr(end, length));
        if (ansi + characterAnsi > maxAnsi)
            break;
        ansi += characterAnsi;
        end += length;
    }
    return text.substr(0, end);
}

std::string ReadValue(const char* key, const std::string& settingsFile, size_t maxAnsi)
{
    const std::string raw = RawValue(key, settingsFile);
    return CutToAnsiLength(IsUtf8(raw) ? raw : platform::ansi::FromAnsi(raw), maxAnsi);
}

}  // namespace

std::string SettingsFileBesideProgram()
{
    char path[kModulePathSize] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, kModulePathSize);
    // A path the buffer does not hold comes back cut and as long as the buffer: its
    // folder would be some parent of the program's, so there is no settings file.
    if (length == 0 || length >= kModulePathSize)
        return {};
    std::string folder(path, length);
    // The platform takes '/' as well as '\' for a separator.
    const size_t cut = folder.find_last_of("\\/");
    folder.erase(cut == std::string::npos ? 0 : cut);
    return folder + "\\Setting.ini";
}

AuthSettings ReadAuthSettings(const std::string& settingsFile)
{
    if (settingsFile.empty())
        return {};
    return {ReadValue("VerCode", settingsFile, kVerCodeLength), ReadValue("BinFile", settingsFile, kBinFileLength)};
}

}  // namespace binupdate
