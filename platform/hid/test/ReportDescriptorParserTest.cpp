// Descriptors of our own: the key's kind (vendor page, feature reports 1 and 2),
// long items, 4-byte values, push/pop, nesting, several top-level collections,
// and malformed descriptors that must be refused without reading past the end.
#include <platform/HidDescriptor.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::hid::BuildKeyReportDescriptor;
using platform::hid::HidCollectionCaps;
using platform::hid::ParseReportDescriptor;
using Bytes = std::vector<uint8_t>;

std::vector<HidCollectionCaps> ParseOrFail(const Bytes& descriptor)
{
    std::vector<HidCollectionCaps> collections;
    std::string error;
    EXPECT_TRUE(ParseReportDescriptor(descriptor.data(), descriptor.size(), collections, &error)) << error;
    return collections;
}

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

const Bytes kVendorApplication = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01};  // page FF00, usage 1, Collection
const Bytes kEndCollection = {0xC0};
Bytes Feature(uint8_t reportId, uint8_t count) { return {0x85, reportId, 0x75, 0x08, 0x95, count, 0xB1, 0x02}; }

TEST(KeyReportDescriptor, FeatureReportByteLengthComesOutAsAsked)
{
    for (const uint16_t wanted : std::vector<uint16_t>{2, 9, 65, 256, 257, 513, 1000}) {
        SCOPED_TRACE(wanted);
        const std::vector<HidCollectionCaps> collections = ParseOrFail(BuildKeyReportDescriptor(wanted));
        ASSERT_EQ(collections.size(), 1u);
        EXPECT_EQ(collections[0].usagePage, 0xFF00);
        EXPECT_EQ(collections[0].usage, 0x0001);
        EXPECT_EQ(collections[0].featureReportByteLength, wanted);
        EXPECT_EQ(collections[0].inputReportByteLength, 0);
        EXPECT_EQ(collections[0].outputReportByteLength, 0);
    }
    EXPECT_EQ(ParseOrFail(BuildKeyReportDescriptor(0))[0].featureReportByteLength, 2);
}

TEST(ReportLengths, TheLongestReportIdWinsAndTheIdByteCounts)
{
    // Feature report 1 of 8 data bytes and feature report 2 of 16: 17 bytes.
    auto caps = ParseOrFail(Join({kVendorApplication, Feature(1, 8), Feature(2, 16), kEndCollection}));
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0].featureReportByteLength, 17);
    // The same id split over several main items adds up.
    caps = ParseOrFail(Join({kVendorApplication, Feature(1, 8), Feature(1, 8), Feature(2, 15), kEndCollection}));
    EXPECT_EQ(caps[0].featureReportByteLength, 17);
    // No report ids at all: the id byte is counted all the same.
    caps = ParseOrFail(Join({kVendorApplication, {0x75, 0x08, 0x95, 0x08, 0xB1, 0x02}, kEndCollection}));
    EXPECT_EQ(caps[0].featureReportByteLength, 9);
}

TEST(ReportLengths, BitsAreRoundedUpToWholeBytesPerType)
{
    const Bytes descriptor = Join({kVendorApplication,
                                   {0x75, 0x01, 0x95, 0x03, 0x81, 0x02},  // 3 input bits
                                   {0x75, 0x01, 0x95, 0x05, 0x81, 0x03},  // 5 bits of padding
                                   {0x75, 0x04, 0x95, 0x01, 0x91, 0x02},  // 4 output bits
                                   kEndCollection});
    const auto caps = ParseOrFail(descriptor);
    EXPECT_EQ(caps[0].inputReportByteLength, 2);
    EXPECT_EQ(caps[0].outputReportByteLength, 2);
    EXPECT_EQ(caps[0].featureReportByteLength, 0);
}

TEST(ReportLengths, LongItemsAreSkipped)
{
    const Bytes longItem = {0xFE, 0x04, 0x21, 0xB1, 0x02, 0xB1, 0x02};  // data that looks like Feature items
    const Bytes emptyLongItem = {0xFE, 0x00, 0x22};
    const auto caps = ParseOrFail(Join({longItem, kVendorApplication, Feature(1, 8), emptyLongItem, longItem,
                                        Feature(2, 4), kEndCollection, longItem}));
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0].featureReportByteLength, 9);
}

TEST(ReportLengths, FourByteValuesAreRead)
{
    const Bytes descriptor = {
        0x0B, 0x02, 0x00, 0xA0, 0xFF,              // Usage (page FFA0, usage 2) in one 4-byte item
        0xA1, 0x01, 0x87, 0x07, 0x00, 0x00, 0x00,  // Report ID (7) as four bytes
        0x77, 0x10, 0x00, 0x00, 0x00,              // Report Size (16)
        0x97, 0x00, 0x01, 0x00, 0x00,              // Report Count (256)
        0xB1, 0x02, 0xC0,
    };
    const auto caps = ParseOrFail(descriptor);
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0].usagePage, 0xFFA0);
    EXPECT_EQ(caps[0].usage, 0x0002);
    EXPECT_EQ(caps[0].featureReportByteLength, 1 + 512);
}

TEST(ReportLengths, PopRestoresTheGlobalStateOfThePush)
{
    const Bytes descriptor = Join({kVendorApplication,
                                   {0x85, 0x01, 0x75, 0x08, 0x95, 0x04},  // id 1, 4 x 8 bits
                                   {0xA4},                                // Push
                                   {0x85, 0x02, 0x75, 0x10, 0x95, 0x08},  // id 2, 8 x 16 bits
                                   {0xB1, 0x02},                          // feature 2: 16 data bytes
                                   {0xB4},                                // Pop: back to id 1, 4 x 8
                                   {0xB1, 0x02, 0xB1, 0x02},              // feature 1: 8 data bytes
                                   {0x81, 0x02},                          // input 1: 4 data bytes
                                   kEndCollection});
    const auto caps = ParseOrFail(descriptor);
    EXPECT_EQ(caps[0].featureReportByteLength, 17);
    EXPECT_EQ(caps[0].inputReportByteLength, 5);
}

TEST(ReportLengths, EachTopLevelCollectionCountsItsOwnReportsNestedOnesIncluded)
{
    const Bytes descriptor = Join({
        {0x05, 0x01, 0x09, 0x02, 0xA1, 0x01},              // Generic Desktop, Mouse, Application
        {0x09, 0x01, 0xA1, 0x00},                          //   Pointer, Physical
        {0x85, 0x01, 0x75, 0x08, 0x95, 0x03, 0x81, 0x02},  // input 1: 3 bytes inside the nested one
        {0xC0},
        {0x75, 0x08, 0x95, 0x01, 0x81, 0x02},  //   input 1: one more byte after it
        {0xC0},
        kVendorApplication,
        {0x85, 0x02, 0x75, 0x08, 0x95, 0x10, 0x81, 0x02},  // input 2: 16 bytes, this collection only
        {0x85, 0x03, 0x95, 0x02, 0x91, 0x02},
        kEndCollection,
    });
    const auto caps = ParseOrFail(descriptor);
    ASSERT_EQ(caps.size(), 2u);
    EXPECT_EQ(caps[0].usagePage, 0x0001);
    EXPECT_EQ(caps[0].usage, 0x0002);
    EXPECT_EQ(caps[0].inputReportByteLength, 5);
    EXPECT_EQ(caps[0].outputReportByteLength, 0);
    EXPECT_EQ(caps[0].linkCollectionNodes, 2);
    EXPECT_EQ(caps[1].usagePage, 0xFF00);
    EXPECT_EQ(caps[1].inputReportByteLength, 17);
    EXPECT_EQ(caps[1].outputReportByteLength, 3);
    EXPECT_EQ(caps[1].linkCollectionNodes, 1);
}

TEST(ReportLengths, AnEmptyDescriptorHasNoCollections)
{
    std::vector<HidCollectionCaps> collections{HidCollectionCaps{}};
    EXPECT_TRUE(ParseReportDescriptor(nullptr, 0, collections, nullptr));
    EXPECT_TRUE(collections.empty());
}

struct MalformedCase {
    const char* what;
    Bytes descriptor;
};

TEST(MalformedDescriptors, AreRefusedWithAReason)
{
    const Bytes open = kVendorApplication;
    const MalformedCase cases[] = {
        {"one-byte item cut off", Join({open, {0x95}})},
        {"two-byte item cut off", Join({open, {0x96, 0x01}})},
        {"four-byte item cut off", Join({open, {0x97, 0x01, 0x00, 0x00}})},
        {"long item header cut off", Join({open, {0xFE, 0x01}})},
        {"long item data cut off", Join({open, {0xFE, 0x05, 0x10, 0x01, 0x02}, kEndCollection})},
        {"pop without push", Join({open, {0xB4}, kEndCollection})},
        {"more pops than pushes", Join({open, {0xA4, 0xB4, 0xB4}, kEndCollection})},
        {"end collection without collection", Join({{0xC0}})},
        {"one end collection too many", Join({open, kEndCollection, kEndCollection})},
        {"report id 0", Join({open, {0x85, 0x00}, kEndCollection})},
        {"report id 256", Join({open, {0x86, 0x00, 0x01}, kEndCollection})},
        {"report of absurd size",
         Join({open, {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF, 0xFF, 0xB1, 0x02}, kEndCollection})},
        {"reports adding up past 65535 bytes",
         Join({open, {0x75, 0x08, 0x96, 0xFF, 0x7F, 0xB1, 0x02, 0xB1, 0x02, 0xB1, 0x02}, kEndCollection})},
        {"main item outside any collection", Bytes{0x75, 0x08, 0x95, 0x01, 0xB1, 0x02}},
        {"item of the reserved type", Join({open, {0x0C}, kEndCollection})},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<HidCollectionCaps> collections{HidCollectionCaps{}};
        std::string error;
        // An exact-size copy, so a read past the end shows under the address sanitizer.
        const std::vector<uint8_t> exact(c.descriptor);
        EXPECT_FALSE(ParseReportDescriptor(exact.data(), exact.size(), collections, &error));
        EXPECT_TRUE(collections.empty());
        EXPECT_NE(error.find("at byte"), std::string::npos) << error;
    }
}

TEST(MalformedDescriptors, ATruncationInsideAnItemIsRefused)
{
    const Bytes good = BuildKeyReportDescriptor(65);
    std::vector<bool> itemStart(good.size() + 1, false);
    static constexpr size_t kDataBytes[4] = {0, 1, 2, 4};
    for (size_t at = 0; at < good.size(); at += 1 + kDataBytes[good[at] & 3])
        itemStart[at] = true;
    for (size_t length = 1; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        std::vector<HidCollectionCaps> collections;
        EXPECT_EQ(ParseReportDescriptor(cut.data(), cut.size(), collections, nullptr), itemStart[length]);
    }
}

// Real devices end their descriptors with collections still open (several rows
// of the real-device table do); the platform closes them and computes the caps.
TEST(ReportLengths, CollectionsLeftOpenAtTheEndAreClosed)
{
    const auto caps = ParseOrFail(Join({kVendorApplication, {0xA1, 0x02}, Feature(1, 4), Feature(2, 6)}));
    ASSERT_EQ(caps.size(), 1u);
    EXPECT_EQ(caps[0].featureReportByteLength, 7);
    EXPECT_EQ(caps[0].linkCollectionNodes, 2);
}

}  // namespace
