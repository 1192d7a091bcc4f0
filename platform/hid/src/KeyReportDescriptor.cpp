// The report descriptor that a simulated key serves.
#include <platform/HidDescriptor.h>

#include <algorithm>

namespace platform::hid {

std::vector<uint8_t> BuildKeyReportDescriptor(uint16_t featureReportLength)
{
    const uint16_t dataBytes = static_cast<uint16_t>(std::max<uint16_t>(featureReportLength, 2) - 1);
    const auto low = static_cast<uint8_t>(dataBytes & 0xFF);
    const auto high = static_cast<uint8_t>(dataBytes >> 8);
    return {
        0x06, 0x00, 0xFF,  // Usage Page (vendor 0xFF00)
        0x09, 0x01,        // Usage (1)
        0xA1, 0x01,        // Collection (Application)
        0x15, 0x00,        //   Logical Minimum (0)
        0x26, 0xFF, 0x00,  //   Logical Maximum (255)
        0x75, 0x08,        //   Report Size (8)
        0x85, 0x01,        //   Report ID (1): the answer
        0x09, 0x01,        //   Usage (1)
        0x96, low,  high,  //   Report Count (data bytes)
        0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
        0x85, 0x02,        //   Report ID (2): the request
        0x09, 0x02,        //   Usage (2)
        0x96, low,  high,  //   Report Count (data bytes)
        0xB1, 0x02,        //   Feature (Data, Variable, Absolute)
        0xC0,              // End Collection
    };
}

}  // namespace platform::hid
