// Modules on dlopen, and the folders of the program and of the system libraries.
//
// A module named "X.dll" (any case) is the platform's own library built for X, in the
// same folder: lib<x in lower case>.so, so "<system folder>\SetupApi.dll" loads
// libsetupapi.so and "hid.dll" libhid.so. A name without a folder is looked for in
// the system folder. Any other name is given to dlopen as it is.
#include "HandleTable.h"

#include <platform/debug.h>
#include <platform/device.h>
#include <platform/settings.h>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>

namespace platform::detail {

namespace {

class Module final : public KernelObject {
public:
    explicit Module(void* library) : KernelObject(ObjectKind::Module), library_(library) {}
    ~Module() override { ::dlclose(library_); }
    void* Library() const { return library_; }

private:
    void* library_;
};

std::mutex& OverrideMutex()
{
    static std::mutex* const mutex = new std::mutex;
    return *mutex;
}

std::string& SystemDirectoryOverride()
{
    static std::string* const directory = new std::string;
    return *directory;
}

std::string ProgramPath()
{
    std::string path(256, '\0');
    for (;;) {
        ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length < 0)
            return {};
        if (static_cast<size_t>(length) < path.size()) {
            path.resize(static_cast<size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

// Programs live in <prefix>/bin and the platform's libraries in <prefix>/lib/lumo-system,
// in the build tree as in an install.
std::string SystemDirectory()
{
    {
        std::lock_guard lock(OverrideMutex());
        if (!SystemDirectoryOverride().empty())
            return SystemDirectoryOverride();
    }
    std::filesystem::path program = ProgramPath();
    std::filesystem::path folder = (program.parent_path() / ".." / "lib" / "lumo-system").lexically_normal();
    std::string text = folder.string();
    if (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

bool EndsWithDll(const std::string& name)
{
    if (name.size() <= 4)
        return false;
    std::string suffix = name.substr(name.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
    return suffix == ".dll";
}

// The Linux library a module name stands for.
std::string LibraryPath(const std::string& moduleName)
{
    std::string path = NativePath(moduleName);
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? SystemDirectory() : path.substr(0, slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!EndsWithDll(name))
        return path;
    std::string stem = name.substr(0, name.size() - 4);
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::tolower(c); });
    return folder + "/lib" + stem + ".so";
}

// Copies text into buffer as the platform's module-name calls do: size - 1 characters and a NUL
// when it does not fit (the result is then size and the last error ERROR_INSUFFICIENT_BUFFER).
DWORD CopyModuleName(const std::string& text, LPSTR buffer, DWORD size)
{
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() < size) {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        SetLastError(ERROR_SUCCESS);
        return static_cast<DWORD>(text.size());
    }
    std::memcpy(buffer, text.data(), size - 1);
    buffer[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
}

}  // namespace

}  // namespace platform::detail

namespace platform {

void SetSystemDirectoryOverride(const std::string& directory)
{
    std::lock_guard lock(detail::OverrideMutex());
    detail::SystemDirectoryOverride() = NativePath(directory);
}

}  // namespace platform

using namespace platform::detail;

extern "C" {

HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE, DWORD)
{
    if (fileName == nullptr || *fileName == '\0') {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    try {
        std::string path = LibraryPath(fileName);
        void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            if (platform::DebugEnabled()) {
                const char* why = ::dlerror();
                platform::DebugLog(path, std::string("dlopen failed: ") + (why != nullptr ? why : "no reason given"));
            }
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        HMODULE module = HandleTable::Instance().Insert(std::make_shared<Module>(library));
        SetLastError(ERROR_SUCCESS);
        return module;
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    auto found = HandleTable::Instance().FindAs<Module>(module, ObjectKind::Module);
    if (!found)
        return nullptr;
    void* symbol = procName != nullptr ? ::dlsym(found->Library(), procName) : nullptr;
    if (symbol == nullptr) {
        if (procName != nullptr)
            platform::DebugLog(procName, "dlsym failed: the module has no such entry point");
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC procedure;
    static_assert(sizeof procedure == sizeof symbol);
    std::memcpy(&procedure, &symbol, sizeof procedure);
    return procedure;
}

BOOL FreeLibrary(HMODULE module)
{
    return HandleTable::Instance().Remove(module, KindMask(ObjectKind::Module)) ? TRUE : FALSE;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    try {
        std::string folder = SystemDirectory();
        if (folder.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        // Too small: nothing is written and the result is the size needed, NUL included.
        if (buffer == nullptr || folder.size() >= size)
            return static_cast<UINT>(folder.size() + 1);
        std::memcpy(buffer, folder.c_str(), folder.size() + 1);
        return static_cast<UINT>(folder.size());
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    try {
        std::string path;
        if (module == nullptr) {
            path = ProgramPath();
        } else {
            auto found = HandleTable::Instance().FindAs<Module>(module, ObjectKind::Module);
            if (!found)
                return 0;
            link_map* map = nullptr;
            if (::dlinfo(found->Library(), RTLD_DI_LINKMAP, &map) == 0 && map != nullptr && map->l_name != nullptr)
                path = map->l_name;
        }
        if (path.empty()) {
            SetLastError(ERROR_GEN_FAILURE);
            return 0;
        }
        return CopyModuleName(path, fileName, size);
    } catch (const std::exception&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
}

}  // extern "C"
