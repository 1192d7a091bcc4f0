// The device-list entry points: a list is a snapshot of the present HID
// interfaces taken when it is made, and lives until it is destroyed.
#include <platform/ObjectRegistry.h>
#include <platform/device.h>
#include <platform/setupapi.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

struct DeviceInfoList {
    std::vector<std::string> interfacePaths;  // in enumeration order
};

platform::ObjectRegistry<DeviceInfoList>& Lists()
{
    static platform::ObjectRegistry<DeviceInfoList> lists;
    return lists;
}

// The interface data's reserved field names the list member: its index plus 1.
constexpr uint32_t kNoMember = 0;

// The detail record: the size field, then the path and its NUL.
constexpr size_t kDevicePathOffset = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);

BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// No exception leaves an entry point: an allocation failure is reported as the platform does.
template <typename Result, typename Body> Result Guarded(Result onFailure, Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        SetLastError(ERROR_GEN_FAILURE);
    }
    return onFailure;
}

}  // namespace

extern "C" {

// Only device interfaces are listed, and only those of present HID devices (all
// this platform knows of): without DIGCF_DEVICEINTERFACE, or with an enumerator
// filter, the call is refused with ERROR_INVALID_PARAMETER; any other interface
// class gives an empty list, as a class with no present interfaces does.
HDEVINFO SetupDiGetClassDevsA(const GUID* classGuid, LPCSTR enumerator, HWND /*parent*/, DWORD flags)
{
    if ((flags & DIGCF_DEVICEINTERFACE) == 0 || enumerator != nullptr ||
        (classGuid == nullptr && (flags & DIGCF_ALLCLASSES) == 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    return Guarded<HDEVINFO>(INVALID_HANDLE_VALUE, [&]() -> HDEVINFO {
        auto list = std::make_shared<DeviceInfoList>();
        const bool wantsHid = (flags & DIGCF_ALLCLASSES) != 0 || *classGuid == GUID_DEVINTERFACE_HID;
        if (wantsHid) {
            for (platform::HidInterface& present : platform::ListHidInterfaces()) {
                list->interfacePaths.push_back(std::move(present.path));
            }
        }
        return Lists().Add(std::move(list));
    });
}

BOOL SetupDiEnumDeviceInterfaces(HDEVINFO list, PSP_DEVINFO_DATA deviceInfo, const GUID* interfaceClass,
                                 DWORD memberIndex, PSP_DEVICE_INTERFACE_DATA interfaceData)
{
    const std::shared_ptr<DeviceInfoList> found = Lists().Find(list);
    if (!found)
        return Fail(ERROR_INVALID_HANDLE);
    if (interfaceData == nullptr || interfaceClass == nullptr || deviceInfo != nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    if (interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return Fail(ERROR_INVALID_USER_BUFFER);
    if (!(*interfaceClass == GUID_DEVINTERFACE_HID) || memberIndex >= found->interfacePaths.size()) {
        return Fail(ERROR_NO_MORE_ITEMS);
    }
    interfaceData->InterfaceClassGuid = GUID_DEVINTERFACE_HID;
    interfaceData->Flags = SPINT_ACTIVE;
    interfaceData->Reserved = memberIndex + 1;
    return TRUE;
}

// The required size is the size field's 4 bytes, the path and its NUL; a detail
// record passed in must carry the fixed size 5 in its size field.
BOOL SetupDiGetDeviceInterfaceDetailA(HDEVINFO list, PSP_DEVICE_INTERFACE_DATA interfaceData,
                                      PSP_DEVICE_INTERFACE_DETAIL_DATA_A detail, DWORD detailSize, DWORD* requiredSize,
                                      PSP_DEVINFO_DATA deviceInfo)
{
    const std::shared_ptr<DeviceInfoList> found = Lists().Find(list);
    if (!found)
        return Fail(ERROR_INVALID_HANDLE);
    if (interfaceData == nullptr || deviceInfo != nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    if (interfaceData->cbSize != sizeof(SP_DEVICE_INTERFACE_DATA))
        return Fail(ERROR_INVALID_USER_BUFFER);
    const uint32_t member = interfaceData->Reserved;
    if (member == kNoMember || member > found->interfacePaths.size())
        return Fail(ERROR_INVALID_PARAMETER);

    const std::string& path = found->interfacePaths[member - 1];
    const size_t needed = kDevicePathOffset + path.size() + 1;
    if (needed > 0xFFFFFFFFu)
        return Fail(ERROR_INVALID_DATA);
    if (requiredSize != nullptr)
        *requiredSize = static_cast<DWORD>(needed);

    if (detail == nullptr)
        return Fail(detailSize == 0 ? ERROR_INSUFFICIENT_BUFFER : ERROR_INVALID_USER_BUFFER);
    if (detailSize < kDeviceInterfaceDetailFixedSize || detail->cbSize != kDeviceInterfaceDetailFixedSize) {
        return Fail(ERROR_INVALID_USER_BUFFER);
    }
    if (detailSize < needed)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(reinterpret_cast<char*>(detail) + kDevicePathOffset, path.c_str(), path.size() + 1);
    return TRUE;
}

BOOL SetupDiDestroyDeviceInfoList(HDEVINFO list)
{
    if (!Lists().Remove(list))
        return Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

}  // extern "C"
