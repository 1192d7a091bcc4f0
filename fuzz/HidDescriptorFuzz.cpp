// Fuzzes the report-descriptor parser: any bytes as the descriptor a device
// sends. It must neither crash nor read past the descriptor, and its answer
// must be whole: on success one entry per top-level collection, each counting
// itself among its link collection nodes; on failure no entry and an error that
// names a byte inside the descriptor. The key's own descriptor, of the report
// length the first two bytes give, must parse to exactly that length.
#include <platform/HidDescriptor.h>

#include <string>
#include <vector>

#include "FuzzSupport.h"

namespace {

using fuzz::Check;

using platform::hid::HidCollectionCaps;

bool SameCaps(const HidCollectionCaps& a, const HidCollectionCaps& b)
{
    return a.usagePage == b.usagePage && a.usage == b.usage && a.inputReportByteLength == b.inputReportByteLength &&
           a.outputReportByteLength == b.outputReportByteLength &&
           a.featureReportByteLength == b.featureReportByteLength && a.linkCollectionNodes == b.linkCollectionNodes;
}

void FuzzDescriptor(const uint8_t* data, size_t size)
{
    // The parser gets its own copy, exactly as long as the input, so any read
    // past the end is one the address sanitizer sees.
    const std::vector<uint8_t> descriptor(data, data + size);
    std::vector<HidCollectionCaps> collections(3);  // left over from an earlier call: must go
    std::string error;
    const bool parsed = platform::hid::ParseReportDescriptor(descriptor.data(), size, collections, &error);

    if (!parsed) {
        Check(collections.empty(), "a failed parse left collections");
        Check(!error.empty(), "a failed parse gave no error");
        const size_t at = error.rfind(" at byte ");
        Check(at != std::string::npos, "the error names no byte");
        Check(std::stoul(error.substr(at + 9)) < size, "the error names a byte outside the descriptor");
    } else {
        // Every top-level collection opens with a collection item of at least one byte.
        size_t nodes = 0;
        for (const HidCollectionCaps& caps : collections) {
            Check(caps.linkCollectionNodes >= 1, "a collection does not count itself");
            nodes += caps.linkCollectionNodes;
        }
        Check(nodes <= size, "more collections than descriptor bytes");
    }

    // The same answer without an error text.
    std::vector<HidCollectionCaps> again;
    Check(platform::hid::ParseReportDescriptor(descriptor.data(), size, again) == parsed, "the answer changed");
    Check(again.size() == collections.size(), "the collections changed");
    for (size_t i = 0; i < again.size(); ++i)
        Check(SameCaps(again[i], collections[i]), "a collection's caps changed");
}

void FuzzKeyDescriptor(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const auto length = static_cast<uint16_t>(data[0] | data[1] << 8);
    const std::vector<uint8_t> descriptor = platform::hid::BuildKeyReportDescriptor(length);
    std::vector<HidCollectionCaps> collections;
    Check(platform::hid::ParseReportDescriptor(descriptor.data(), descriptor.size(), collections),
          "the key's descriptor does not parse");
    Check(collections.size() == 1, "the key's descriptor is not one collection");
    const HidCollectionCaps& caps = collections[0];
    Check(caps.usagePage == 0xFF00 && caps.usage == 1, "the key's collection has the wrong usage");
    Check(caps.featureReportByteLength == (length < 2 ? 2 : length), "the key's feature length is not the one asked");
    Check(caps.inputReportByteLength == 0 && caps.outputReportByteLength == 0, "the key has input or output reports");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzDescriptor(data, size);
    FuzzKeyDescriptor(data, size);
    return 0;
}
