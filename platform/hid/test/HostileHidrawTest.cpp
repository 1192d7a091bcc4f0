// The hid library on hostile hidraw nodes: a descriptor that is garbage or cut short,
// a feature report of 0 or 65535 bytes, ioctls that fail or claim more than asked.
// Each call fails with a last error or answers within the caller's buffer; none crashes.
#include "support/HostileHidraw.h"

#include <ScopedHandle.h>
#include <TempFolder.h>

#include <platform/device.h>
#include <platform/hid.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::testing::HostileHidraw;
using platform::testing::HostileNode;
using platform::testing::HostileNodes;
using platform::testing::ScopedHandle;
using platform::testing::ScopedSysCalls;

TEST(HostileHidraw, EveryCallFailsClearlyOrAnswersWithinTheBuffer)
{
    TempFolder noSimulator;
    ScopedEnvironment folder("LUMO_KEYSIM_DIR", noSimulator.Path());
    for (const HostileNode& node : HostileNodes()) {
        SCOPED_TRACE(node.name);
        HostileHidraw hidraw(node);
        {
            ScopedSysCalls inForce(hidraw);
            ScopedHandle device(CreateFileA("/dev/hidraw0", GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(device.Valid());

            HIDD_ATTRIBUTES attributes{};
            SetLastError(0);
            const bool attributesRead = HidD_GetAttributes(device.Get(), &attributes);
            EXPECT_EQ(attributesRead, node.hostility != platform::testing::Hostility::RawInfoFails);
            EXPECT_EQ(attributesRead, GetLastError() == 0);

            PHIDP_PREPARSED_DATA preparsed = nullptr;
            SetLastError(0);
            const bool capsRead = HidD_GetPreparsedData(device.Get(), &preparsed);
            EXPECT_EQ(capsRead, node.capsReadable);
            if (!capsRead) {
                EXPECT_NE(GetLastError(), 0u);
                continue;
            }
            HIDP_CAPS caps{};
            ASSERT_EQ(HidP_GetCaps(preparsed, &caps), HIDP_STATUS_SUCCESS);
            EXPECT_TRUE(HidD_FreePreparsedData(preparsed));

            // The report exactly as long as the caps say, on the heap so that a write
            // past its end shows under the sanitizer.
            std::vector<uint8_t> report(caps.FeatureReportByteLength);
            if (report.empty()) {
                uint8_t none = 1;
                EXPECT_FALSE(HidD_GetFeature(device.Get(), &none, 0));
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
                continue;
            }
            report[0] = 1;
            if (HidD_GetFeature(device.Get(), report.data(), static_cast<ULONG>(report.size())))
                EXPECT_LE(platform::FeatureReportBytesReceived(), report.size());
            else
                EXPECT_NE(GetLastError(), 0u);
        }
        EXPECT_EQ(hidraw.Fake().OpenDescriptors(), 0u);
    }
}

}  // namespace
