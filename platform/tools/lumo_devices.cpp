// lumo-devices: lists the HID devices the platform layer sees, one a line
// (path, vendor id, product id, FeatureReportByteLength, whether it is a key),
// and says why a device that could not be opened was left unread; --verbose adds the
// platform layer's debug lines (as LUMO_DEBUG=1 does) on standard error, and who holds the
// key's lock.
#include <platform/HandleOwners.h>
#include <platform/LockHolders.h>
#include <platform/debug.h>
#include <platform/device.h>
#include <platform/hid.h>
#include <platform/kernel.h>
#include <platform/setupapi.h>
#include <protocol/LumoProtocol.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// Named twice in the permission hint: once as the file under packaging/ in the source tree and
// once as the file to copy into /etc/udev/rules.d.
constexpr const char* kUdevRule = "70-lumo-key.rules";

using DeviceListHandle =
    platform::UniqueHandle<platform::InvalidOrNullHandleTraits<HDEVINFO, SetupDiDestroyDeviceInfoList>>;
using FileHandle = platform::UniqueKernelHandle;

// For a hidraw node we may not open: its ids as sysfs tells them (HID_ID=bus:vendor:product).
std::optional<protocol::DeviceId> SysfsIds(const std::string& path)
{
    // A path that does not start with "/dev/hidraw", such as one the key simulator serves, gives
    // no ids.
    const std::string prefix = "/dev/";
    if (path.rfind(prefix + "hidraw", 0) != 0)
        return std::nullopt;
    // For "/dev/hidraw3" the file read is "/sys/class/hidraw/hidraw3/device/uevent"; if it cannot
    // be opened, the first getline fails and the result is nullopt.
    std::ifstream uevent("/sys/class/hidraw/" + path.substr(prefix.size()) + "/device/uevent");
    std::string line;
    while (std::getline(uevent, line)) {
        unsigned bus = 0, vendor = 0, product = 0;
        // The fields are hexadecimal: "HID_ID=0003:0000046D:0000C52B" gives bus 3, vendor 0x046D
        // and product 0xC52B. The bus is read and dropped, and the casts keep the low 16 bits.
        if (std::sscanf(line.c_str(), "HID_ID=%x:%x:%x", &bus, &vendor, &product) == 3)
            return protocol::DeviceId{static_cast<uint16_t>(vendor), static_cast<uint16_t>(product)};
    }
    return std::nullopt;
}

// Each member takes two detail calls, one to learn the size and one to fill the buffer. A list
// that cannot be made yields no paths.
std::vector<std::string> InterfacePaths()
{
    std::vector<std::string> paths;
    GUID hidGuid{};
    HidD_GetHidGuid(&hidGuid);
    // The handle owner destroys the list when this function returns, on every path out of the
    // loop.
    DeviceListHandle devices(SetupDiGetClassDevsA(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!devices)
        return paths;
    // The loop ends at the first index the enumeration refuses, which is one past the last member.
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA data{};
        // Any size other than 28 is refused with ERROR_INVALID_USER_BUFFER.
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(devices.get(), nullptr, &hidGuid, index, &data))
            break;
        DWORD required = 0;
        // This size query fails on purpose, but it still sets required to 4 plus the path plus its
        // NUL, so "/dev/hidraw3" gives 17. Its result is ignored.
        SetupDiGetDeviceInterfaceDetailA(devices.get(), &data, nullptr, 0, &required, nullptr);
        // If required was left at 0 or is no larger than the fixed part, 512 bytes are used
        // instead.
        std::vector<char> buffer(required > kDeviceInterfaceDetailFixedSize ? required : 512);
        auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(buffer.data());
        // The size field must hold the fixed size 5, not the buffer's size, or the call is
        // refused.
        detail->cbSize = kDeviceInterfaceDetailFixedSize;
        // A member whose detail cannot be read is skipped, and the next index is still tried.
        if (!SetupDiGetDeviceInterfaceDetailA(devices.get(), &data, detail, static_cast<DWORD>(buffer.size()), nullptr,
                                              nullptr))
            continue;
        // DevicePath sits at offset 4, and the copy ends it with the path's NUL.
        paths.emplace_back(detail->DevicePath);
    }
    return paths;
}

const char* KeyWord(uint16_t vendor, uint16_t product)
{
    return protocol::IsAcceptedDevice(vendor, product) ? "key" : "not a key";
}

// Whether a process holds the key's lock "ex_sim", which every key program waits for without
// end, and which: read from /proc/locks, without taking the lock or waiting for it.
void SayWhoHoldsTheKeyLock()
{
    const std::string file = platform::SemaphoreLockFile("ex_sim");
    const platform::LockHolders holders = platform::LockHoldersOfFile(file);
    // The "every key program waits" suffix is printed only when a holder was found.
    const bool held = holders.state == platform::LockHolders::State::Held;
    std::printf("The key lock \"ex_sim\" (%s): %s%s\n", file.c_str(), platform::DescribeLockHolders(holders).c_str(),
                held ? "; every key program waits until it lets go" : "");
}

}  // namespace

// LUMO_PACKAGE_VERSION, the package's version, comes from the build (cmake/LumoPackage.cmake).
constexpr const char* kUsage =
    "usage: lumo-devices [--verbose] | --version\n"
    "Lists the HID devices the platform layer sees, one a line:\n"
    "  path  vendor-id  product-id  FeatureReportByteLength  key|not a key\n"
    "Real hidraw devices come first, then those the key simulator serves\n"
    "(its folder: $LUMO_KEYSIM_DIR).\n"
    "  --verbose, -v  also say on standard error, one line each, where the search looked\n"
    "                 (/dev, the simulator folder) and what it found there, why a call on\n"
    "                 a device failed and why a device is no key, as LUMO_DEBUG=1 makes\n"
    "                 every program say, e.g.\n"
    "                   lumo: /dev: no hidraw nodes\n"
    "                   lumo: /dev/hidraw3: open failed: EACCES (Permission denied)\n"
    "                   lumo: /dev/hidraw1: passed over: vendor 046d product c52b is not a key's\n"
    "                 and on standard output whether a process holds the key's lock\n"
    "                 \"ex_sim\", which every key program waits for, and which (its id,\n"
    "                 user and command name)\n"
    "  --version      the package's version\n"
    "  --help, -h     this text\n";

int main(int argc, char** argv)
{
    // The first --help or --version exits with 0, even after other arguments. An unknown argument
    // prints the usage to standard error and exits with 2.
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("lumo-devices " LUMO_PACKAGE_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--verbose") == 0 || std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
            continue;
        }
        std::fprintf(stderr, "lumo-devices: unknown argument \"%s\"\n%s", argv[i], kUsage);
        return 2;
    }
    // Before the first platform call, which reads the setting once.
    if (verbose)
        ::setenv("LUMO_DEBUG", "1", 1);

    // Paths come in the list's order, the same order the per-device lines are printed in.
    const std::vector<std::string> paths = InterfacePaths();
    int keys = 0;
    bool permissionMissing = false;
    std::printf("%-48s %-6s %-7s %-7s %s\n", "path", "vendor", "product", "feature", "kind");
    for (const std::string& path : paths) {
        // The device is opened for reading and writing with shared access, so a device held
        // exclusively fails with ERROR_SHARING_VIOLATION.
        FileHandle device{CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, 0, nullptr)};
        if (!device) {
            // The error is saved at once, before SysfsIds and printf run.
            const DWORD error = GetLastError();
            const std::optional<protocol::DeviceId> ids = SysfsIds(path);
            const bool isKey = ids && protocol::IsAcceptedDevice(ids->vendor, ids->product);
            const char* why = error == ERROR_ACCESS_DENIED       ? "no permission"
                              : error == ERROR_SHARING_VIOLATION ? "held exclusively by another program"
                                                                 : "cannot be opened";
            if (ids)
                std::printf("%-48s %04X   %04X    -       %s (%s, error %u)\n", path.c_str(), ids->vendor, ids->product,
                            KeyWord(ids->vendor, ids->product), why, error);
            else
                std::printf("%-48s -      -       -       unknown (%s, error %u)\n", path.c_str(), why, error);
            // The udev hint is wanted only for a denied device that is a key or cannot be
            // identified. A denied non-key device does not trigger it.
            if (error == ERROR_ACCESS_DENIED && (isKey || !ids))
                permissionMissing = true;
            continue;
        }
        HIDD_ATTRIBUTES attributes{};
        // Size must be set before the call, as the structure size field requires.
        attributes.Size = sizeof attributes;
        if (!HidD_GetAttributes(device.get(), &attributes)) {
            std::printf("%-48s -      -       -       unknown (attributes unreadable, error %u)\n", path.c_str(),
                        GetLastError());
            continue;
        }
        // The feature column stays "-" when the preparsed data or its caps cannot be had. The
        // preparsed data is freed only when it was obtained.
        std::string feature = "-";
        PHIDP_PREPARSED_DATA preparsed = nullptr;
        if (HidD_GetPreparsedData(device.get(), &preparsed)) {
            HIDP_CAPS caps{};
            if (HidP_GetCaps(preparsed, &caps) == HIDP_STATUS_SUCCESS)
                feature = std::to_string(caps.FeatureReportByteLength);
            HidD_FreePreparsedData(preparsed);
        }
        // Only opened devices that are keys are counted. Unopened keys appear in their own lines
        // but not in this count.
        if (protocol::IsAcceptedDevice(attributes.VendorID, attributes.ProductID))
            ++keys;
        else
            platform::DebugPassedOver(path, attributes.VendorID, attributes.ProductID);
        std::printf("%-48s %04X   %04X    %-7s %s\n", path.c_str(), attributes.VendorID, attributes.ProductID,
                    feature.c_str(), KeyWord(attributes.VendorID, attributes.ProductID));
    }

    // The device count is every listed path, including those that could not be opened.
    std::printf("%zu HID device(s), %d key(s) that can be opened\n", paths.size(), keys);
    if (verbose)
        SayWhoHoldsTheKeyLock();
    // The programs take the key's lock "ex_sim" before every exchange; one they cannot have
    // makes every key look absent, so it is said here with its file (the reason is on standard error).
    if (FileHandle lock{CreateSemaphoreA(nullptr, 1, 1, "ex_sim")}; !lock) {
        // The handle declared in the if's init-statement is closed when the if ends. Here only the
        // failure is reported.
        const DWORD error = GetLastError();
        std::printf("The key lock \"ex_sim\" (%s) cannot be had (error %u): every key program reports no key\n",
                    platform::SemaphoreLockFile("ex_sim").c_str(), error);
    }
    // Printed at most once, however many devices were denied.
    if (permissionMissing)
        std::printf(
            "A device could not be opened for lack of permission: install the udev rule %s\n"
            "(packaging/ in the source tree; sudo cmake --install puts it into /etc/udev/rules.d):\n"
            "  sudo cp packaging/%s /etc/udev/rules.d/ && sudo udevadm control --reload && sudo udevadm trigger\n"
            "then unplug and replug the key.\n",
            kUdevRule, kUdevRule);
    // The exit status is 0 whether or not keys were found or the lock could be had.
    return 0;
}
