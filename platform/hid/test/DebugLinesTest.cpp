// What LUMO_DEBUG makes the platform layer say about a failing call on a hidraw node:
// one line naming the node, the call and the errno (or the count that came short),
// never a report's bytes; and nothing at all without LUMO_DEBUG.
#include "support/FakeHidraw.h"

#include <ChildStderr.h>
#include <ScopedHandle.h>

#include <platform/HidDescriptor.h>
#include <platform/hid.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using platform::testing::FakeHidNode;
using platform::testing::FakeHidraw;
using platform::testing::ScopedHandle;
using platform::testing::ScopedSysCalls;
using platform::testing::StderrOfChild;

// The key descriptor built for 65 has 64 data bytes per feature report, so its feature length with
// the report-id byte is 65. The short-answer line counts against this too.
constexpr uint16_t kReportLength = 65;
constexpr const char* kNode = "/dev/hidraw3";

// A report whose bytes no debug line may show.
std::vector<uint8_t> Report()
{
    // Filled with two marked byte values that the test then looks for, in hex of either case and
    // in decimal, in everything said.
    std::vector<uint8_t> report(kReportLength, 0xA5);
    report[0] = 0x00;
    report[1] = 0xC3;
    return report;
}

// The platform calls a key library makes on a node: open, attributes, caps, one report each way.
void UseTheNode()
{
    // Each step returns at the first failing call, so one injected fault produces a single failing
    // call and at most one debug line.
    ScopedHandle device(CreateFileA(kNode, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr));
    if (!device.valid())
        return;
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof attributes;
    if (!HidD_GetAttributes(device.get(), &attributes))
        return;
    PHIDP_PREPARSED_DATA preparsed = nullptr;
    if (!HidD_GetPreparsedData(device.get(), &preparsed))
        return;
    // Freed at once: only whether the preparsed data can be got matters here.
    HidD_FreePreparsedData(preparsed);
    std::vector<uint8_t> report = Report();
    if (!HidD_SetFeature(device.get(), report.data(), kReportLength))
        return;
    HidD_GetFeature(device.get(), report.data(), kReportLength);
}

struct Case {
    const char* name;
    std::function<void(FakeHidNode&)> fault;
    // Compared with the child's whole stderr, so any extra output fails the case.
    const char* line;  // what LUMO_DEBUG=1 writes, whole
};

const Case kCases[] = {
    {"OpenRefused", [](FakeHidNode& node) { node.openErrno = EACCES; },
     "lumo: /dev/hidraw3: open failed: EACCES (Permission denied)\n"},
    {"AttributesUnreadable", [](FakeHidNode& node) { node.infoErrno = ENODEV; },
     "lumo: /dev/hidraw3: HIDIOCGRAWINFO failed: ENODEV (No such device)\n"},
    {"DescriptorUnlikeAKeys",
     [](FakeHidNode& node) {
         // Built from the same marked bytes, so the expected line can give only the descriptor's
         // length, 3.
         node.descriptor = {0xA5, 0xC3, 0x01};
     },
     "lumo: /dev/hidraw3: report descriptor of 3 bytes unlike a key's: no collection can be read from it\n"},
    {"SendFails", [](FakeHidNode& node) { node.featureErrno = EPIPE; },
     "lumo: /dev/hidraw3: HIDIOCSFEATURE failed: EPIPE (Broken pipe)\n"},
    {"ShortAnswer",
     [](FakeHidNode& node) {
         // Three bytes answer a 65-byte GetFeature, and the expected line reports just those two
         // counts.
         node.featureAnswer = {0x00, 0xC3, 0xA5};
     },
     "lumo: /dev/hidraw3: HIDIOCGFEATURE moved 3 of 65 bytes\n"},
};

class DebugLines : public ::testing::TestWithParam<Case> {};

TEST_P(DebugLines, NameTheNodeTheCallAndWhyOnlyWhenAskedFor)
{
    FakeHidraw fake;
    FakeHidNode node;
    node.name = "hidraw3";
    node.vendorId = 0x3689;
    node.productId = 0x8762;
    node.descriptor = platform::hid::BuildKeyReportDescriptor(kReportLength);
    node.featureAnswer = Report();
    // The fault is applied to the node before it is added to the fake.
    GetParam().fault(node);
    fake.AddNode(node);
    ScopedSysCalls scoped(fake);

    // With "1" a debug line is expected. The two calls at the end expect silence both with no
    // value given and with "0".
    const std::string said = StderrOfChild("1", UseTheNode);
    EXPECT_EQ(said, GetParam().line);
    for (const char* bytes : {"A5", "a5", "C3", "c3", "165"})
        EXPECT_EQ(said.find(bytes), std::string::npos) << bytes;
    EXPECT_EQ(StderrOfChild(nullptr, UseTheNode), "");
    EXPECT_EQ(StderrOfChild("0", UseTheNode), "");
}

// Each instance is named after its Case's name.
INSTANTIATE_TEST_SUITE_P(Faults, DebugLines, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

// With no fault, the same calls say nothing even when debug output is asked for. The ids are left
// at their defaults.
TEST(DebugLines, AWorkingNodeSaysNothing)
{
    FakeHidraw fake;
    FakeHidNode node;
    node.name = "hidraw3";
    node.descriptor = platform::hid::BuildKeyReportDescriptor(kReportLength);
    node.featureAnswer = Report();
    fake.AddNode(node);
    ScopedSysCalls scoped(fake);
    EXPECT_EQ(StderrOfChild("1", UseTheNode), "");
}

}  // namespace
