// MessageBoxA: shown by the user-interface layer's handler when one is installed,
// otherwise written to standard error as "caption: text".
#include <platform/kernel.h>
#include <platform/settings.h>

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex& HandlerMutex()
{
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

platform::MessageBoxHandler& Handler()
{
    static auto* const handler = new platform::MessageBoxHandler;
    return *handler;
}

// The texts are in the ANSI code page (GBK); the terminal reads UTF-8. A byte that
// does not decode becomes U+FFFD.
std::string Utf8FromAnsi(const std::string& ansi)
{
    iconv_t converter = ::iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1))
        return ansi;
    std::string out;
    char* in = const_cast<char*>(ansi.data());
    size_t inLeft = ansi.size();
    char chunk[256];
    while (inLeft > 0) {
        char* next = chunk;
        size_t outLeft = sizeof chunk;
        size_t result = ::iconv(converter, &in, &inLeft, &next, &outLeft);
        out.append(chunk, static_cast<size_t>(next - chunk));
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            out += "\xEF\xBF\xBD";  // an undecodable or cut-off byte
            ++in;
            --inLeft;
        }
    }
    ::iconv_close(converter);
    return out;
}

}  // namespace

namespace platform {

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard lock(HandlerMutex());
    MessageBoxHandler before = std::move(Handler());
    Handler() = std::move(handler);
    return before;
}

}  // namespace platform

extern "C" int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    const char* shownText = text != nullptr ? text : "";
    const char* shownCaption = caption != nullptr ? caption : "Error";
    platform::MessageBoxHandler handler;
    {
        std::lock_guard lock(HandlerMutex());
        handler = Handler();
    }
    if (handler)
        return handler(shownText, shownCaption, type);
    std::string line = Utf8FromAnsi(shownCaption) + ": " + Utf8FromAnsi(shownText) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    return IDOK;
}
