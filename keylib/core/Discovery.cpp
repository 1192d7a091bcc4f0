#include "core/Discovery.h"

#include "core/DeviceHandle.h"
#include "core/KeyPath.h"

#include <platform/HandleOwners.h>
#include <platform/ansi.h>
#include <platform/debug.h>
#include <platform/hid.h>
#include <platform/setupapi.h>
#include <protocol/LumoProtocol.h>

#include <array>
#include <cstring>

namespace keylib {
namespace {

constexpr DWORD kInterfaceDataSize = 28;
constexpr DWORD kDetailRecordSize = 260;
constexpr size_t kDetailPathOffset = 4;

// The device information list of one walk, destroyed on every exit.
class DeviceInfoList
    : public platform::UniqueHandle<platform::InvalidOrNullHandleTraits<HDEVINFO, SetupDiDestroyDeviceInfoList>> {
public:
    explicit DeviceInfoList(const GUID& hidGuid)
        : UniqueHandle(SetupDiGetClassDevsA(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE))
    {
    }
};

// The fixed 260-byte detail record: a size field of 5, then 256 bytes of path.
struct alignas(4) DetailRecord {
    std::array<char, kDetailRecordSize> bytes{};

    DetailRecord()
    {
        const DWORD fixedPart = kDeviceInterfaceDetailFixedSize;
        std::memcpy(bytes.data(), &fixedPart, sizeof fixedPart);
    }
    PSP_DEVICE_INTERFACE_DETAIL_DATA_A data()
    {
        return reinterpret_cast<PSP_DEVICE_INTERFACE_DETAIL_DATA_A>(bytes.data());
    }
    // The device path, or nothing when the record holds no NUL-ended path.
    bool devicePath(std::string& path) const
    {
        const char* begin = bytes.data() + kDetailPathOffset;
        const size_t room = bytes.size() - kDetailPathOffset;
        const size_t length = strnlen(begin, room);
        if (length == room || length > kMaxDevicePathLength)
            return false;
        path.assign(begin, length);
        return true;
    }
};

bool IsAcceptedKey(HANDLE device, const std::string& path)
{
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!HidD_GetAttributes(device, &attributes))
        return false;
    if (protocol::IsAcceptedDevice(attributes.VendorID, attributes.ProductID))
        return true;
    platform::DebugPassedOver(path, attributes.VendorID, attributes.ProductID);
    return false;
}

}  // namespace

bool FindDevice(int16_t wantedIndex, std::string& path)
{
    // After a walk that finds nothing the path names no key, and it is not empty
    // either, so that a caller who opens it anyway reaches no key.
    path = MakeKeyPath("");

    GUID hidGuid{};
    HidD_GetHidGuid(&hidGuid);
    const DeviceInfoList list(hidGuid);
    if (!list.valid())
        return false;

    int32_t accepted = 0;
    for (DWORD member = 0;; ++member) {
        SP_DEVICE_INTERFACE_DATA interfaceData{};
        interfaceData.cbSize = kInterfaceDataSize;
        if (!SetupDiEnumDeviceInterfaces(list.get(), nullptr, &hidGuid, member, &interfaceData))
            break;

        DetailRecord detail;
        std::string devicePath;
        if (!SetupDiGetDeviceInterfaceDetailA(list.get(), &interfaceData, detail.data(), kDetailRecordSize, nullptr,
                                              nullptr) ||
            !detail.devicePath(devicePath))
            break;

        const std::string keyPath = MakeKeyPath(platform::ansi::FromAnsi(devicePath));
        const DeviceHandle device = OpenForReadWrite(devicePath, 0);
        if (!device.valid())
            continue;
        if (!IsAcceptedKey(device.get(), devicePath))
            continue;
        if (accepted == wantedIndex) {
            path = keyPath;
            return true;
        }
        ++accepted;
    }
    path = MakeKeyPath("");
    return false;
}

ResultCode FindKeyByIndex(int16_t keyIndex, std::string& path)
{
    return FindDevice(keyIndex, path) ? result::Success : result::NoKey;
}

}  // namespace keylib
