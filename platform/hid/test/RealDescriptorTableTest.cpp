// Report descriptors of real devices, with the lengths the platform computed
// for one top-level collection of each: all three lengths must match.
#include <platform/HidDescriptor.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using platform::hid::HidCollectionCaps;
using platform::hid::ParseReportDescriptor;

// One row of the table: the usage page and usage pick the top-level collection to check, and
// input, output and feature are the byte lengths expected for it.
struct DescriptorRow {
    std::string name;
    uint16_t usagePage = 0;
    uint16_t usage = 0;
    uint16_t input = 0, output = 0, feature = 0;
    std::vector<uint8_t> descriptor;
};

// Reads two hex digits per byte, so "a1c0" gives {0xA1, 0xC0}; an odd last digit is dropped, and a
// pair that is not hex makes std::stoul throw.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

std::vector<DescriptorRow> LoadTable()
{
    const char* dir = std::getenv("LUMO_TESTDATA_DIR");
    // The environment variable wins over the built-in folder when it is set.
    const std::string path = std::string(dir != nullptr ? dir : LUMO_TESTDATA_FALLBACK) + "/hid-report-descriptors.tsv";
    std::ifstream in(path);
    // EXPECT rather than ASSERT: a missing file yields no rows, and the row count check in the
    // test then fails.
    EXPECT_TRUE(in) << "cannot read " << path;
    std::vector<DescriptorRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        DescriptorRow row;
        std::string page, usage, input, output, feature, hex;
        // Seven tab-separated fields in a fixed order: name, page, usage, input, output, feature,
        // descriptor hex.
        std::getline(fields, row.name, '\t');
        std::getline(fields, page, '\t');
        std::getline(fields, usage, '\t');
        std::getline(fields, input, '\t');
        std::getline(fields, output, '\t');
        std::getline(fields, feature, '\t');
        std::getline(fields, hex, '\t');
        // Page and usage are read as hex ("FF00" gives 0xFF00), the three lengths as decimal.
        row.usagePage = static_cast<uint16_t>(std::stoul(page, nullptr, 16));
        row.usage = static_cast<uint16_t>(std::stoul(usage, nullptr, 16));
        row.input = static_cast<uint16_t>(std::stoul(input));
        row.output = static_cast<uint16_t>(std::stoul(output));
        row.feature = static_cast<uint16_t>(std::stoul(feature));
        row.descriptor = FromHex(hex);
        rows.push_back(row);
    }
    return rows;
}

TEST(RealDescriptorTable, EveryRowGivesThePlatformsThreeLengths)
{
    const std::vector<DescriptorRow> rows = LoadTable();
    // Pins the row count, so a cut-short or empty table fails instead of passing with fewer
    // checks.
    ASSERT_EQ(rows.size(), 25u);
    for (const DescriptorRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<HidCollectionCaps> collections;
        std::string error;
        ASSERT_TRUE(ParseReportDescriptor(row.descriptor.data(), row.descriptor.size(), collections, &error)) << error;
        const HidCollectionCaps* found = nullptr;
        // The first collection with that page and usage is the one checked.
        for (const HidCollectionCaps& caps : collections) {
            if (caps.usagePage == row.usagePage && caps.usage == row.usage) {
                found = &caps;
                break;
            }
        }
        ASSERT_NE(found, nullptr) << "no top-level collection with that usage page and usage";
        EXPECT_EQ(found->inputReportByteLength, row.input);
        EXPECT_EQ(found->outputReportByteLength, row.output);
        EXPECT_EQ(found->featureReportByteLength, row.feature);
    }
}

}  // namespace
