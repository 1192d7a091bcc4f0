// Reading, writing and closing what CreateFileA opened.
#include "Objects.h"

#include <sys/stat.h>

#include <cerrno>

using namespace platform::detail;

namespace {

// A descriptor opened without the access a call needs answers EBADF; the platform says "access denied".
DWORD FileError(int error) { return error == EBADF ? ERROR_ACCESS_DENIED : platform::ErrorFromErrno(error); }

}  // namespace

extern "C" {

// Only a file, device or semaphore handle is closed here, since kClosableKinds leaves out modules;
// a module handle, or an unknown one, fails with ERROR_INVALID_HANDLE set by the table.
BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object = HandleTable::Instance().Remove(handle, kClosableKinds);
    return object ? TRUE : FALSE;  // the object releases its resource as the last owner lets go
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID)
{
    // The count is zeroed first, so a caller reads 0 even when the handle lookup below fails and
    // returns FALSE.
    if (bytesRead != nullptr)
        *bytesRead = 0;
    auto object = HandleTable::Instance().FindAs<FileObject>(file, ObjectKind::File);
    if (!object)
        return FALSE;
    // A null buffer is allowed only for a zero-byte read, which skips the loop and succeeds with
    // 0.
    if (buffer == nullptr && bytesToRead > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    DWORD total = 0;
    // read may return less than asked, so the loop repeats until the request is met, the file ends
    // or an error comes, and an interrupted call is retried. Asking 100 bytes of a 60-byte file:
    // the first read gives 60, the next 0, so the loop breaks, bytesRead is 60 and the result
    // TRUE.
    while (total < bytesToRead) {
        ssize_t got = ::read(object->Fd(), out + total, bytesToRead - total);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // The bytes read before the error are still reported.
            if (bytesRead != nullptr)
                *bytesRead = total;
            SetLastError(FileError(errno));
            return FALSE;
        }
        if (got == 0)
            break;  // end of file: success with fewer bytes
        total += static_cast<DWORD>(got);
    }
    if (bytesRead != nullptr)
        *bytesRead = total;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPVOID)
{
    if (bytesWritten != nullptr)
        *bytesWritten = 0;
    auto object = HandleTable::Instance().FindAs<FileObject>(file, ObjectKind::File);
    if (!object)
        return FALSE;
    if (buffer == nullptr && bytesToWrite > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* in = static_cast<const uint8_t*>(buffer);
    DWORD total = 0;
    while (total < bytesToWrite) {
        ssize_t put = ::write(object->Fd(), in + total, bytesToWrite - total);
        if (put < 0 && errno == EINTR)
            continue;
        // A write that takes no bytes while some remain is reported as ERROR_DISK_FULL. A failed
        // write maps errno through FileError, so EBADF on a read-only descriptor becomes
        // ERROR_ACCESS_DENIED.
        if (put <= 0) {
            if (bytesWritten != nullptr)
                *bytesWritten = total;
            SetLastError(put < 0 ? FileError(errno) : ERROR_DISK_FULL);
            return FALSE;
        }
        total += static_cast<DWORD>(put);
    }
    if (bytesWritten != nullptr)
        *bytesWritten = total;
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh)
{
    auto object = HandleTable::Instance().FindAs<FileObject>(file, ObjectKind::File);
    if (!object)
        return INVALID_FILE_SIZE;
    struct stat info {};
    if (::fstat(object->Fd(), &info) < 0) {
        SetLastError(FileError(errno));
        return INVALID_FILE_SIZE;
    }
    // The size is split into two DWORD halves: 0x140000000 bytes gives a high half of 1 and a
    // returned low half of 0x40000000. With no fileSizeHigh, the high half is dropped.
    auto size = static_cast<uint64_t>(info.st_size);
    if (fileSizeHigh != nullptr)
        *fileSizeHigh = static_cast<DWORD>(size >> 32);
    // INVALID_FILE_SIZE can be a true low half; the last error tells the two apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFFu);
}

}  // extern "C"

namespace platform {

std::shared_ptr<Device> DeviceFromHandle(HANDLE handle)
{
    // Null, with ERROR_INVALID_HANDLE, when the handle is unknown or names another kind of object.
    auto object = detail::HandleTable::Instance().FindAs<detail::DeviceObject>(handle, detail::ObjectKind::Device);
    return object ? object->Get() : nullptr;
}

}  // namespace platform
