// The kernel calls the key programs are written against, on Linux.
// Names, roles and codes are the platform's; the definitions are our own.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
// Gives a declaration default visibility under GCC and Clang, so the symbol stays exported from
// the shared library even when other symbols are built hidden; other compilers get an empty mark.
#define LUMO_EXPORT __attribute__((visibility("default")))
#else
#define LUMO_EXPORT
#endif

using BYTE = uint8_t;
using UCHAR = uint8_t;
using USHORT = uint16_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using ULONG = uint32_t;
using LONG = int32_t;
using BOOL = int;
using BOOLEAN = uint8_t;
using UINT = unsigned int;
using HANDLE = void*;
using HMODULE = void*;
using HWND = void*;
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPDWORD = DWORD*;
using FARPROC = void (*)();

#ifndef TRUE
// Defined only when no earlier header has defined TRUE; BOOL is int, so callers test a result
// against 0 rather than comparing it with TRUE.
#define TRUE 1
#define FALSE 0
#endif

// -1 cast through intptr_t has all bits set at any pointer width, so it differs from a null HANDLE
// and both must be checked.
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
// INVALID_FILE_SIZE and INFINITE are the same value, the largest DWORD; only the call they are
// used with tells them apart.
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;
inline constexpr UINT MAX_PATH = 260;

// Access, share and creation modes of CreateFileA.
inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001u;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002u;
// The creation dispositions run 1 to 5, so 0 names none of them.
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080u;

// Wait results.
inline constexpr DWORD WAIT_OBJECT_0 = 0x00000000u;
// WAIT_TIMEOUT is 0x102 (258 decimal), and WAIT_FAILED shares its all-ones value with INFINITE.
inline constexpr DWORD WAIT_ABANDONED = 0x00000080u;
inline constexpr DWORD WAIT_TIMEOUT = 0x00000102u;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// LoadLibraryExA flag.
inline constexpr DWORD LOAD_WITH_ALTERED_SEARCH_PATH = 0x00000008u;

// Last-error codes.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_INVALID_FUNCTION = 1;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
inline constexpr DWORD ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_BAD_FORMAT = 11;
inline constexpr DWORD ERROR_INVALID_DATA = 13;
inline constexpr DWORD ERROR_NOT_READY = 21;
inline constexpr DWORD ERROR_CRC = 23;
inline constexpr DWORD ERROR_GEN_FAILURE = 31;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_HANDLE_EOF = 38;
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_FILE_EXISTS = 80;
inline constexpr DWORD ERROR_DEV_NOT_EXIST = 55;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_BROKEN_PIPE = 109;
inline constexpr DWORD ERROR_DISK_FULL = 112;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
// The code ETIMEDOUT becomes through ErrorFromErrno, so a device that did not answer in time shows
// up as this.
inline constexpr DWORD ERROR_SEM_TIMEOUT = 121;
inline constexpr DWORD ERROR_INVALID_NAME = 123;
inline constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
inline constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
inline constexpr DWORD ERROR_ALREADY_EXISTS = 183;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;
inline constexpr DWORD ERROR_TOO_MANY_POSTS = 298;
inline constexpr DWORD ERROR_IO_DEVICE = 1117;
inline constexpr DWORD ERROR_DEVICE_NOT_CONNECTED = 1167;

// Message box styles and answers.
inline constexpr UINT MB_OK = 0x00000000u;
inline constexpr UINT MB_ICONERROR = 0x00000010u;
inline constexpr UINT MB_ICONQUESTION = 0x00000020u;
inline constexpr UINT MB_ICONWARNING = 0x00000030u;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040u;
// Masks the icon bits of a message box type: MB_OK | MB_ICONWARNING is 0x30, and 0x30 & 0xF0 gives
// back MB_ICONWARNING.
inline constexpr UINT MB_ICONMASK = 0x000000F0u;
inline constexpr int IDOK = 1;

// SCSI pass-through: the request and its structure (44 bytes, as on 32-bit Windows).
inline constexpr DWORD IOCTL_SCSI_PASS_THROUGH_DIRECT = 0x0004D014u;
inline constexpr UCHAR SCSI_IOCTL_DATA_OUT = 0;
inline constexpr UCHAR SCSI_IOCTL_DATA_IN = 1;
inline constexpr UCHAR SCSI_IOCTL_DATA_UNSPECIFIED = 2;

#pragma pack(push, 4)
// Packing to 4 fixes the layout: Length and the seven UCHARs take 9 bytes, padded to 12; three
// ULONGs and DataBuffer bring it to 28, and Cdb[16] ends it at 44.
struct SCSI_PASS_THROUGH_DIRECT {
    USHORT Length;
    UCHAR ScsiStatus;
    UCHAR PathId;
    UCHAR TargetId;
    UCHAR Lun;
    UCHAR CdbLength;
    UCHAR SenseInfoLength;
    UCHAR DataIn;
    ULONG DataTransferLength;
    ULONG TimeOutValue;
    uint32_t DataBuffer;  // a 32-bit program's pointer; see ScsiDataBuffer below
    ULONG SenseInfoOffset;
    UCHAR Cdb[16];
};
#pragma pack(pop)
// Stops the build if a field's width or the packing moves the layout away from the one callers
// fill in byte by byte.
static_assert(sizeof(SCSI_PASS_THROUGH_DIRECT) == 44, "the pass-through structure is 44 bytes");

extern "C" {

// The code belongs to the calling thread; the debug helpers save and restore it so that writing a
// line does not change it.
LUMO_EXPORT DWORD GetLastError();
LUMO_EXPORT void SetLastError(DWORD code);

// A handle from here is what DeviceFromHandle turns back into the Device behind it.
LUMO_EXPORT HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPVOID securityAttributes,
                               DWORD creationDisposition, DWORD flagsAndAttributes, HANDLE templateFile);
LUMO_EXPORT BOOL CloseHandle(HANDLE handle);
LUMO_EXPORT BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPVOID overlapped);
LUMO_EXPORT BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPVOID overlapped);
LUMO_EXPORT DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);

// The buffers of DeviceIoControl with IOCTL_SCSI_PASS_THROUGH_DIRECT hold a SCSI_PASS_THROUGH_DIRECT at
// their start; its 32-bit DataBuffer field is a token from ScsiDataBuffer naming the caller's data buffer.
LUMO_EXPORT uint32_t ScsiDataBuffer(void* data);  // the token stays valid for this thread's next DeviceIoControl
// Only IOCTL_SCSI_PASS_THROUGH_DIRECT is accepted, others give ERROR_INVALID_FUNCTION; overlapped
// is ignored, and every ScsiDataBuffer token of this thread is forgotten when the call returns, on
// success or failure.
LUMO_EXPORT BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, LPVOID inBuffer, DWORD inBufferSize,
                                 LPVOID outBuffer, DWORD outBufferSize, LPDWORD bytesReturned, LPVOID overlapped);

// A named semaphore is held through a lock file that SemaphoreLockFile picks, in /run/lumo or in
// LockFolder().
LUMO_EXPORT HANDLE CreateSemaphoreA(LPVOID securityAttributes, LONG initialCount, LONG maximumCount, LPCSTR name);
LUMO_EXPORT DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
LUMO_EXPORT BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

LUMO_EXPORT HMODULE LoadLibraryExA(LPCSTR fileName, HANDLE file, DWORD flags);
LUMO_EXPORT FARPROC GetProcAddress(HMODULE module, LPCSTR procName);
LUMO_EXPORT BOOL FreeLibrary(HMODULE module);
// Names the folder set by SetSystemDirectoryOverride, else <program folder>/../lib/lumo-system.
LUMO_EXPORT UINT GetSystemDirectoryA(LPSTR buffer, UINT size);
LUMO_EXPORT DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// A program's own settings are read from the INI file that ProgramSettingsPath names.
LUMO_EXPORT DWORD GetPrivateProfileStringA(LPCSTR appName, LPCSTR keyName, LPCSTR defaultValue, LPSTR returned,
                                           DWORD size, LPCSTR fileName);

// Goes to the handler set by SetMessageBoxHandler; with none set, the box is written to standard
// error.
LUMO_EXPORT int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

}  // extern "C"
