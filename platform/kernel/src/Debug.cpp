#include "ForkFresh.h"

#include <platform/ProcessId.h>
#include <platform/debug.h>
#include <platform/device.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace platform {

namespace {

// What DebugLogOnChange said last of each subject, in this process (a forked child says
// its lines afresh).
struct SaidLines {
    std::map<std::string, std::string> lastSaid;  // subject -> message
};

bool ReadSetting()
{
    const char* value = std::getenv("LUMO_DEBUG");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

// Read once per process: a forked child is a process of its own and reads it afresh.
bool DebugEnabled()
{
    static std::atomic<pid_t> readIn{0};
    static std::atomic<bool> enabled{false};
    const pid_t self = CurrentProcessId();
    if (readIn.load(std::memory_order_acquire) != self) {
        enabled.store(ReadSetting(), std::memory_order_relaxed);
        readIn.store(self, std::memory_order_release);
    }
    return enabled.load(std::memory_order_relaxed);
}

void DebugLog(const std::string& subject, const std::string& message)
{
    if (!DebugEnabled())
        return;
    const int callersErrno = errno;  // the caller goes on with it
    const std::string line = "lumo: " + subject + ": " + message + "\n";
    // One write: lines of several threads or processes do not interleave.
    for (size_t done = 0; done < line.size();) {
        const ssize_t wrote = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (wrote <= 0)
            break;
        done += static_cast<size_t>(wrote);
    }
    errno = callersErrno;
}

void DebugLogOnChange(const std::string& subject, const std::string& message)
{
    if (!DebugEnabled())
        return;
    // Said while the lines' lock is held: of two threads, the later state is said last.
    auto said = detail::ForkFresh<SaidLines>::Hold();
    std::string& last = said->lastSaid[subject];
    if (last == message)
        return;
    last = message;
    if (!message.empty())
        DebugLog(subject, message);
}

std::string ErrnoText(int error)
{
    const char* name = ::strerrorname_np(error);
    char text[128] = {};
    const char* description = ::strerror_r(error, text, sizeof text);
    return (name != nullptr ? std::string(name) : "errno " + std::to_string(error)) + " (" + description + ")";
}

void DebugCallFailed(const std::string& subject, const char* call, int error)
{
    if (!DebugEnabled())
        return;
    const int callersErrno = errno;  // the caller goes on with it
    DebugLog(subject, std::string(call) + " failed: " + ErrnoText(error));
    errno = callersErrno;
}

void DebugShortCount(const std::string& subject, const char* call, size_t done, size_t wanted)
{
    if (!DebugEnabled())
        return;
    const int callersErrno = errno;
    DebugLog(subject,
             std::string(call) + " moved " + std::to_string(done) + " of " + std::to_string(wanted) + " bytes");
    errno = callersErrno;
}

void DebugPassedOver(const std::string& path, uint16_t vendor, uint16_t product)
{
    if (!DebugEnabled())
        return;
    char ids[64];
    std::snprintf(ids, sizeof ids, "vendor %04x product %04x", vendor, product);
    DebugLog(path, std::string("passed over: ") + ids + " is not a key's");
}

void DebugFeatureReportTooLong(HANDLE device, size_t length, size_t most)
{
    if (!DebugEnabled())
        return;
    const DWORD callersError = GetLastError();
    const std::shared_ptr<Device> open = DeviceFromHandle(device);
    SetLastError(callersError);
    DebugLog(open ? open->Path() : "a device", "report descriptor unlike the key's: feature reports of " +
                                                   std::to_string(length) + " bytes, a key's at most " +
                                                   std::to_string(most));
}

}  // namespace platform
