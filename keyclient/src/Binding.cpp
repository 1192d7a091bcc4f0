// Building and destroying a client object: the two system libraries and the
// eleven entry points bound from them.
#include "EntryPoints.h"

#include <keyclient/Lumo.h>
#include <platform/ansi.h>

#include <cstring>
#include <string>

namespace keyclient {

namespace {

constexpr UINT kSystemDirectoryLimit = 260;
constexpr size_t kModulePathSize = 520;

// The system folder followed by the library's file name, in a zeroed 520-byte buffer.
HMODULE LoadSystemLibrary(const char* fileName)
{
    char path[kModulePathSize] = {};
    const UINT length = GetSystemDirectoryA(path, kSystemDirectoryLimit);
    if (length >= kSystemDirectoryLimit)
        path[0] = '\0';  // the folder did not fit: the bare name is then what fails to load
    std::strncat(path, fileName, kModulePathSize - std::strlen(path) - 1);
    return LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

template <typename Pointer> void Bind(HMODULE module, const char* name, Pointer& pointer)
{
    pointer = reinterpret_cast<Pointer>(GetProcAddress(module, name));
}

// Tells of a library that did not load; gives LoadDeviceLibraries' result for it, 0.
int ReportLoadFailure(const char* text, const char* caption)
{
    const std::string ansiText = platform::ansi::ToAnsi(text);
    const std::string ansiCaption = platform::ansi::ToAnsi(caption);
    MessageBoxA(nullptr, ansiText.c_str(), ansiCaption.c_str(), MB_ICONERROR);
    return 0;
}

}  // namespace

Lumo::Lumo() : m_nLoaded(0), m_hSetupApi(nullptr), m_hHid(nullptr), m_nReserved(0)
{
    m_nLoaded = LoadDeviceLibraries();
}

Lumo::~Lumo()
{
    NoteBindingGone(m_hSetupApi);
    if (m_hSetupApi)
        FreeLibrary(m_hSetupApi);
    if (m_hHid)
        FreeLibrary(m_hHid);
}

int Lumo::LoadDeviceLibraries()
{
    // A second call first gives back what the object holds, so no module is leaked.
    NoteBindingGone(m_hSetupApi);
    if (m_hSetupApi)
        FreeLibrary(m_hSetupApi);
    if (m_hHid)
        FreeLibrary(m_hHid);
    m_hSetupApi = nullptr;
    m_hHid = nullptr;
    ForgetEntryPoints();

    // Each library's entry points are bound from it as soon as it is loaded.
    HMODULE from = nullptr;
#define KEYCLIENT_BIND(name) Bind(from, #name, name);
    m_hSetupApi = LoadSystemLibrary("\\SetupApi.dll");
    if (!m_hSetupApi)
        return ReportLoadFailure("错误", "加载SetupApi动态库时错误。");
    from = m_hSetupApi;
    KEYCLIENT_SETUPAPI_ENTRY_POINTS(KEYCLIENT_BIND)

    m_hHid = LoadSystemLibrary("\\hid.dll");
    if (!m_hHid)
        return ReportLoadFailure("错误?", "加载hid动态库时错误。");
    from = m_hHid;
    KEYCLIENT_HID_ENTRY_POINTS(KEYCLIENT_BIND)
#undef KEYCLIENT_BIND
    NoteBinding(m_hSetupApi);
    return 1;
}

}  // namespace keyclient
