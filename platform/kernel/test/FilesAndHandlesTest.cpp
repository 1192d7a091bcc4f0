/*
 * Tests the Windows-style handle and file calls on real files in a temporary folder. The areas
 * covered are refused and stale handles, last error kept per thread, the errno-to-code table,
 * reads, creation dispositions and share modes. Special files must be refused without blocking,
 * and the tests also check backslash paths and how the simulator directory is chosen from the
 * environment.
 */
#include "EndsWithin.h"
#include "TempFolder.h"

#include <platform/device.h>
#include <platform/kernel.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace {

// The temporary stream is destroyed at the end of the statement, so the bytes are on disk before
// the next open reads them.
void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file gives an empty string, since the stream yields no characters.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The default share lets other opens read and write alongside. A share of 0 asks for the file
// alone.
HANDLE OpenForReading(const std::string& path, DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE)
{
    return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST(HandlesTest, UnknownAndClosedHandlesAreRefused)
{
    // Null, INVALID_HANDLE_VALUE and a value no open returned are each refused with
    // ERROR_INVALID_HANDLE.
    for (HANDLE bogus : {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(0x1234)}) {
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bogus));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }

    TempFolder folder;
    WriteBytes(folder / "a.txt", "abc");
    HANDLE file = OpenForReading(folder / "a.txt");
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(CloseHandle(file));
    // The first close forgets the handle, so a second close of the same value is refused.
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The count starts at 7 to prove that the failed read sets it to 0 rather than leaving it
    // untouched.
    DWORD got = 7;
    char buffer[4];
    EXPECT_FALSE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(platform::DeviceFromHandle(file), nullptr);
}

TEST(HandlesTest, HandlesAreNeverReused)
{
    TempFolder folder;
    WriteBytes(folder / "a.txt", "abc");
    HANDLE first = OpenForReading(folder / "a.txt");
    ASSERT_TRUE(CloseHandle(first));
    HANDLE second = OpenForReading(folder / "a.txt");
    // A freed handle value is not handed out again, so the stale first handle cannot close the
    // second file.
    EXPECT_NE(first, second);
    EXPECT_FALSE(CloseHandle(first));
    EXPECT_TRUE(CloseHandle(second));
}

TEST(HandlesTest, LastErrorBelongsToTheThread)
{
    SetLastError(ERROR_SEM_TIMEOUT);
    DWORD seenByOther = 99;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_ACCESS_DENIED);
    });
    other.join();
    // A new thread starts at ERROR_SUCCESS, and its own SetLastError leaves this thread's
    // ERROR_SEM_TIMEOUT in place.
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);
}

TEST(HandlesTest, ErrnoMapsToThePlatformsCodes)
{
    const std::pair<int, DWORD> cases[] = {
        {ENOENT, ERROR_FILE_NOT_FOUND},
        {EACCES, ERROR_ACCESS_DENIED},
        {EPERM, ERROR_ACCESS_DENIED},
        {ETIMEDOUT, ERROR_SEM_TIMEOUT},
        {EPIPE, ERROR_BROKEN_PIPE},
        {ENODEV, ERROR_DEVICE_NOT_CONNECTED},
        {ENXIO, ERROR_DEVICE_NOT_CONNECTED},
        {EWOULDBLOCK, ERROR_SHARING_VIOLATION},
        {EIO, ERROR_IO_DEVICE},
        {EINVAL, ERROR_INVALID_PARAMETER},
        {0, ERROR_SUCCESS},
    };
    for (auto [error, code] : cases)
        EXPECT_EQ(platform::ErrorFromErrno(error), code) << "errno " << error;
    // Pins the constant's numeric value, so any change to it is caught.
    EXPECT_EQ(ERROR_SEM_TIMEOUT, 121u);
}

TEST(FilesTest, ReadsAFileGivenWithBackslashes)
{
    TempFolder folder;
    std::string bytes = "0123456789";
    WriteBytes(folder / "data.bin", bytes);
    HANDLE file = OpenForReading(WindowsStyle(folder / "data.bin"));
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();

    // The high word starts at 99 to check that it is cleared for a 10-byte file.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(file, &high), bytes.size());
    EXPECT_EQ(high, 0u);

    char buffer[16] = {};
    DWORD got = 0;
    // Reads advance one file position: 4 bytes, then the remaining 6 of 10 into a 16-byte buffer,
    // then success with 0 bytes at the end.
    ASSERT_TRUE(ReadFile(file, buffer, 4, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "0123");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));
    EXPECT_EQ(std::string(buffer, got), "456789");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &got, nullptr));  // at the end: success, nothing read
    EXPECT_EQ(got, 0u);
    EXPECT_TRUE(CloseHandle(file));
}

TEST(FilesTest, MissingFileAndMissingFolderAreTold)
{
    TempFolder folder;
    EXPECT_EQ(OpenForReading(folder / "none.bin"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A missing parent folder is told apart from a missing file by its code.
    EXPECT_EQ(OpenForReading(folder / "no-folder/none.bin"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(OpenForReading(folder.Path()), INVALID_HANDLE_VALUE);  // a folder is no file
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// A FIFO, or a device that is no key, given as a file is refused at once with
// ERROR_ACCESS_DENIED, whatever the access and disposition: nothing waits for a peer and
// nothing reads without end.
TEST(FilesTest, SpecialFilesAreRefusedWithoutWaiting)
{
    TempFolder folder;
    const std::string fifo = folder / "update.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        DWORD access;
        DWORD disposition;
    } cases[] = {
        {fifo, GENERIC_READ, OPEN_EXISTING},
        {fifo, GENERIC_WRITE, OPEN_EXISTING},
        {fifo, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
        {fifo, GENERIC_WRITE, CREATE_ALWAYS},
        {"/dev/zero", GENERIC_READ, OPEN_EXISTING},
        {"/dev/null", GENERIC_WRITE, OPEN_EXISTING},
    };
    for (const auto& c : cases) {
        HANDLE handle = nullptr;
        DWORD error = 0;
        // If the open blocks waiting for the FIFO's other end, EndsWithin opens that end after 2
        // seconds, so the test fails instead of hanging.
        EXPECT_TRUE(EndsWithin(std::chrono::milliseconds(2000), fifo, [&] {
            handle = CreateFileA(c.path.c_str(), c.access, FILE_SHARE_READ, nullptr, c.disposition, 0, nullptr);
            error = GetLastError();
        })) << c.path;
        EXPECT_EQ(handle, INVALID_HANDLE_VALUE) << c.path << " " << c.access;
        EXPECT_EQ(error, ERROR_ACCESS_DENIED) << c.path << " " << c.access;
        // A handle that was opened against expectation is closed so the failed case does not leave
        // it behind.
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
}

TEST(FilesTest, CreationDispositions)
{
    TempFolder folder;
    std::string path = folder / "new.bin";
    auto create = [&](DWORD disposition) {
        return CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, 0,
                           nullptr);
    };

    HANDLE file = create(CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(file, "hello", 5, &put, nullptr));
    EXPECT_EQ(put, 5u);
    CloseHandle(file);

    // CREATE_NEW refuses a file that now exists.
    EXPECT_EQ(create(CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    file = create(OPEN_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // OPEN_ALWAYS succeeds on an existing file and keeps its 5 bytes, yet sets
    // ERROR_ALREADY_EXISTS.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(GetFileSize(file, nullptr), 5u);
    CloseHandle(file);

    file = create(CREATE_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // CREATE_ALWAYS also reports ERROR_ALREADY_EXISTS, but it cuts the file to 0 bytes.
    EXPECT_EQ(GetFileSize(file, nullptr), 0u);
    CloseHandle(file);

    // 99 is no disposition, so the open fails with ERROR_INVALID_PARAMETER.
    EXPECT_EQ(create(99), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(FilesTest, WritingAFileOpenedForReadingIsDenied)
{
    TempFolder folder;
    WriteBytes(folder / "a.txt", "abc");
    HANDLE file = OpenForReading(folder / "a.txt");
    // The count starts at 9 to check that a refused write resets it to 0.
    DWORD put = 9;
    EXPECT_FALSE(WriteFile(file, "x", 1, &put, nullptr));
    EXPECT_EQ(put, 0u);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(file);
}

TEST(FilesTest, AnOpenThatSharesNothingKeepsOthersOutAndLosesNothing)
{
    TempFolder folder;
    std::string path = folder / "held.bin";
    WriteBytes(path, "precious");
    HANDLE holder = OpenForReading(path, 0);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);

    EXPECT_EQ(OpenForReading(path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // The truncating create is refused before it touches the file: "precious" must still be there
    // afterwards.
    HANDLE truncating = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    EXPECT_EQ(truncating, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(ReadBytes(path), "precious");

    // Closing the exclusive holder releases its hold, so a shared open works again.
    CloseHandle(holder);
    HANDLE after = OpenForReading(path);
    EXPECT_NE(after, INVALID_HANDLE_VALUE);
    CloseHandle(after);
}

TEST(FilesTest, NativePathTurnsBackslashesIntoSlashes)
{
    // Only backslashes change. The drive prefix and any path without them pass through as they
    // are.
    EXPECT_EQ(platform::NativePath("C:\\keys\\app.bin"), "C:/keys/app.bin");
    EXPECT_EQ(platform::NativePath("/usr/lib/lumo-system\\SetupApi.dll"), "/usr/lib/lumo-system/SetupApi.dll");
    EXPECT_EQ(platform::NativePath("plain"), "plain");
}

TEST(FilesTest, SimulatorDirectoryFollowsItsSetting)
{
    {
        ScopedEnvironment dir("LUMO_KEYSIM_DIR", "/tmp/somewhere");
        EXPECT_EQ(platform::SimulatorDirectory(), "/tmp/somewhere");
    }
    ScopedEnvironment dir("LUMO_KEYSIM_DIR", "");
    {
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", "/run/user/4242");
        EXPECT_EQ(platform::SimulatorDirectory(), "/run/user/4242/lumo-keysim");
    }
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", "");
    EXPECT_EQ(platform::SimulatorDirectory(), "/tmp/lumo-keysim-" + std::to_string(getuid()));
}

}  // namespace
