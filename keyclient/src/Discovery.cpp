// Finding keys among the present HID interfaces, and opening a key by its KeyPath.
#include "DeviceHandle.h"
#include "EntryPoints.h"
#include <keyclient/KeyHold.h>

#include <keyclient/Lumo.h>
#include <platform/debug.h>
#include <protocol/LumoProtocol.h>

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace keyclient {

namespace {

// A detail record larger than this is no device path the client could name.
constexpr DWORD kLargestDetail = 64 * 1024;

// Destroyed through the bound entry point.
class DeviceInfoList
    : public platform::UniqueHandle<platform::InvalidOrNullHandleTraits<HDEVINFO, SetupDiDestroyDeviceInfoList>> {
public:
    explicit DeviceInfoList(HDEVINFO list) : UniqueHandle(list) {}

    bool IsValid() const { return valid(); }
    HDEVINFO Get() const { return get(); }
};

// The device path of one interface; false when the detail cannot be had.
bool InterfacePath(HDEVINFO list, SP_DEVICE_INTERFACE_DATA& data, std::string& path)
{
    // This first call has no buffer and only learns the size, so its failure is expected and
    // ignored.
    DWORD required = 0;
    SetupDiGetDeviceInterfaceDetailA(list, &data, nullptr, 0, &required, nullptr);
    // Refuses a size shorter than the fixed header, or one past 64 KiB.
    if (required <= kDeviceInterfaceDetailFixedSize - 1 || required > kLargestDetail)
        return false;
    std::unique_ptr<uint8_t[]> detail(new (std::nothrow) uint8_t[required]());
    if (!detail)
        return false;
    auto* record = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(detail.get());
    const DWORD fixedSize = kDeviceInterfaceDetailFixedSize;
    // cbSize must be the fixed header size, not the whole allocation. memcpy writes it into the
    // byte buffer.
    std::memcpy(&record->cbSize, &fixedSize, sizeof fixedSize);
    if (!SetupDiGetDeviceInterfaceDetailA(list, &data, record, required, nullptr, nullptr))
        return false;
    // The path text starts right after the DWORD cbSize. strnlen is bounded by the bytes left, so
    // a missing NUL cannot run past the buffer.
    const char* text = reinterpret_cast<const char*>(detail.get()) + sizeof(DWORD);
    path.assign(text, strnlen(text, required - sizeof(DWORD)));
    return true;
}

HANDLE OpenPath(const char* path, DWORD flags)
{
    return CreateFileA(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       flags, nullptr);
}

}  // namespace

// A drive path has ':' at index 5, as in "\\.\E:". Exchange sends such keys SCSI pass-through
// instead of HID reports.
bool IsDrivePath(const KeyPathBuffer& keyPath) { return strnlen(keyPath, kKeyPathSize) >= 6 && keyPath[5] == ':'; }

// Counts accepted keys in enumeration order and stops at the wantedIndex-th, copying its path into
// keyPath. The end of the list, or any interface whose detail cannot be read, ends the search with
// false.
bool Lumo::FindDevice(KeyPathBuffer& keyPath, int wantedIndex, int& count)
{
    count = 0;
    if (!EntryPointsBound())
        return false;
    GUID hidGuid{};
    HidD_GetHidGuid(&hidGuid);
    DeviceInfoList list(SetupDiGetClassDevsA(&hidGuid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    if (!list.IsValid())
        return false;

    for (DWORD member = 0;; ++member) {
        SP_DEVICE_INTERFACE_DATA data{};
        data.cbSize = sizeof data;
        if (!SetupDiEnumDeviceInterfaces(list.Get(), nullptr, &hidGuid, member, &data))
            return false;
        std::string path;
        if (!InterfacePath(list.Get(), data, path))
            return false;
        if (path.empty() || path.size() >= kKeyPathSize)
            continue;  // a path the 260-byte KeyPath cannot carry names no key the client can open

        // Opened with no flags only to read its attributes; DeviceHandle closes it at the end of
        // each pass.
        DeviceHandle device(OpenPath(path.c_str(), 0));
        if (!device.IsOpen())
            continue;
        HIDD_ATTRIBUTES attributes{};
        attributes.Size = sizeof attributes;
        if (!HidD_GetAttributes(device.Get(), &attributes))
            continue;
        // A device that is not accepted is logged and not counted, so the indices number keys
        // only.
        if (!protocol::IsAcceptedDevice(attributes.VendorID, attributes.ProductID)) {
            platform::DebugPassedOver(path, attributes.VendorID, attributes.ProductID);
            continue;
        }
        if (count == wantedIndex) {
            // Zeroing first keeps keyPath NUL-terminated, since the size check above guarantees
            // the path is shorter than the buffer.
            std::memset(keyPath, 0, kKeyPathSize);
            std::memcpy(keyPath, path.data(), path.size());
            return true;
        }
        ++count;
    }
}

// keyPath is cleared first, so a failed search leaves it empty. For example, index 1 with a single
// key attached gives kNoKey and an empty path.
int Lumo::FindPort(int index, KeyPathBuffer& keyPath)
{
    std::memset(keyPath, 0, kKeyPathSize);
    if (!EntryPointsBound())
        return kNoKey;
    KeyHold hold;
    if (!hold.Held())
        return kNoKey;
    int count = 0;
    return FindDevice(keyPath, index, count) ? kOk : kNoKey;
}

// An empty keyPath means the first key found; this path takes no KeyHold itself.
HANDLE Lumo::OpenDevice(const KeyPathBuffer& keyPath)
{
    if (!EntryPointsBound())
        return INVALID_HANDLE_VALUE;  // nothing could be exchanged with it
    const size_t length = strnlen(keyPath, kKeyPathSize);
    if (length == kKeyPathSize)
        return INVALID_HANDLE_VALUE;  // no NUL: not a KeyPath
    if (length > 0)
        return OpenPath(keyPath, FILE_ATTRIBUTE_NORMAL);
    KeyPathBuffer first{};
    int count = 0;
    if (!FindDevice(first, 0, count))
        return INVALID_HANDLE_VALUE;
    return OpenPath(first, FILE_ATTRIBUTE_NORMAL);
}

}  // namespace keyclient
