// The HID class entry points on the open devices of the kernel's handle table.
#include <platform/HidDescriptor.h>
#include <platform/ObjectRegistry.h>
#include <platform/debug.h>
#include <platform/device.h>
#include <platform/hid.h>

#include <new>
#include <string>
#include <vector>

// What HidD_GetPreparsedData hands out: the capabilities computed from the
// device's report descriptor when it was read.
struct HIDP_PREPARSED_DATA {
    HIDP_CAPS caps{};
};

namespace {

platform::ObjectRegistry<HIDP_PREPARSED_DATA>& PreparsedObjects()
{
    static platform::ObjectRegistry<HIDP_PREPARSED_DATA> objects;
    return objects;
}

BOOLEAN Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

// No exception leaves an entry point.
template <typename Body> BOOLEAN Guarded(Body body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return Fail(ERROR_NOT_ENOUGH_MEMORY);
    } catch (...) {
        return Fail(ERROR_GEN_FAILURE);
    }
}

// The caps of a device are those of the FIRST top-level collection of its
// report descriptor: a hidraw node carries the whole interface's descriptor,
// and a key has exactly one application collection.
HIDP_CAPS CapsOf(const platform::hid::HidCollectionCaps& collection)
{
    HIDP_CAPS caps{};
    caps.UsagePage = collection.usagePage;
    caps.Usage = collection.usage;
    caps.InputReportByteLength = collection.inputReportByteLength;
    caps.OutputReportByteLength = collection.outputReportByteLength;
    caps.FeatureReportByteLength = collection.featureReportByteLength;
    caps.NumberLinkCollectionNodes = collection.linkCollectionNodes;
    return caps;
}

// The caps of the last descriptor this thread parsed. A program asks for the caps of
// the same key before every report; a descriptor of the same bytes has the same caps.
struct ParsedDescriptor {
    std::vector<uint8_t> descriptor;
    HIDP_CAPS caps{};
};
thread_local ParsedDescriptor t_lastParsed;

// The caps of the first collection, false when the descriptor has none that can be read.
bool CapsOfDescriptor(const std::vector<uint8_t>& descriptor, HIDP_CAPS& caps)
{
    if (!t_lastParsed.descriptor.empty() && t_lastParsed.descriptor == descriptor) {
        caps = t_lastParsed.caps;
        return true;
    }
    std::vector<platform::hid::HidCollectionCaps> collections;
    if (!platform::hid::ParseReportDescriptor(descriptor.data(), descriptor.size(), collections, nullptr) ||
        collections.empty())
        return false;
    caps = CapsOf(collections.front());
    t_lastParsed.descriptor.clear();  // a copy that fails to allocate leaves nothing to match
    t_lastParsed.caps = caps;
    t_lastParsed.descriptor = descriptor;
    return true;
}

}  // namespace

extern "C" {

void HidD_GetHidGuid(GUID* hidGuid)
{
    if (hidGuid != nullptr)
        *hidGuid = GUID_DEVINTERFACE_HID;
}

BOOLEAN HidD_GetAttributes(HANDLE device, HIDD_ATTRIBUTES* attributes)
{
    return Guarded([&]() -> BOOLEAN {
        const std::shared_ptr<platform::Device> open = platform::DeviceFromHandle(device);
        if (!open)
            return FALSE;  // ERROR_INVALID_HANDLE is set
        if (attributes == nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        platform::HidAttributes read;
        if (!open->GetAttributes(read))
            return FALSE;
        attributes->Size = sizeof(HIDD_ATTRIBUTES);
        attributes->VendorID = read.vendorId;
        attributes->ProductID = read.productId;
        attributes->VersionNumber = read.versionNumber;
        return TRUE;
    });
}

// A descriptor that cannot be parsed, or one without any collection, gives
// ERROR_INVALID_DATA.
BOOLEAN HidD_GetPreparsedData(HANDLE device, PHIDP_PREPARSED_DATA* preparsedData)
{
    return Guarded([&]() -> BOOLEAN {
        const std::shared_ptr<platform::Device> open = platform::DeviceFromHandle(device);
        if (!open)
            return FALSE;
        if (preparsedData == nullptr)
            return Fail(ERROR_INVALID_PARAMETER);
        std::vector<uint8_t> descriptor;
        if (!open->GetReportDescriptor(descriptor))
            return FALSE;
        HIDP_CAPS caps{};
        if (!CapsOfDescriptor(descriptor, caps)) {
            platform::DebugLog(open->Path(), "report descriptor of " + std::to_string(descriptor.size()) +
                                                 " bytes unlike a key's: no collection can be read from it");
            return Fail(ERROR_INVALID_DATA);
        }
        auto object = std::make_shared<HIDP_PREPARSED_DATA>();
        object->caps = caps;
        *preparsedData = PreparsedObjects().Add(std::move(object));
        return TRUE;
    });
}

BOOLEAN HidD_FreePreparsedData(PHIDP_PREPARSED_DATA preparsedData)
{
    if (!PreparsedObjects().Remove(preparsedData))
        return Fail(ERROR_INVALID_PARAMETER);
    return TRUE;
}

NTSTATUS HidP_GetCaps(PHIDP_PREPARSED_DATA preparsedData, HIDP_CAPS* capabilities)
{
    const std::shared_ptr<HIDP_PREPARSED_DATA> object = PreparsedObjects().Find(preparsedData);
    if (!object)
        return HIDP_STATUS_INVALID_PREPARSED_DATA;
    if (capabilities == nullptr)
        return HIDP_STATUS_NULL;
    *capabilities = object->caps;
    return HIDP_STATUS_SUCCESS;
}

BOOLEAN HidD_SetFeature(HANDLE device, LPVOID reportBuffer, ULONG reportBufferLength)
{
    return Guarded([&]() -> BOOLEAN {
        const std::shared_ptr<platform::Device> open = platform::DeviceFromHandle(device);
        if (!open)
            return FALSE;
        if (reportBuffer == nullptr || reportBufferLength == 0)
            return Fail(ERROR_INVALID_PARAMETER);
        return open->SetFeature(static_cast<const uint8_t*>(reportBuffer), reportBufferLength) ? TRUE : FALSE;
    });
}

BOOLEAN HidD_GetFeature(HANDLE device, LPVOID reportBuffer, ULONG reportBufferLength)
{
    return Guarded([&]() -> BOOLEAN {
        const std::shared_ptr<platform::Device> open = platform::DeviceFromHandle(device);
        if (!open)
            return FALSE;
        if (reportBuffer == nullptr || reportBufferLength == 0)
            return Fail(ERROR_INVALID_PARAMETER);
        return open->GetFeature(static_cast<uint8_t*>(reportBuffer), reportBufferLength) ? TRUE : FALSE;
    });
}

}  // extern "C"
