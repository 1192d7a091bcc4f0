// The ID text and the model text as the dialog shows them.
#include <inspect/KeyAnswers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace inspect {
namespace {

TEST(IdText, BothIdsInUpperCaseHexWithoutLeadingZerosOrSeparator)
{
    struct Case {
        uint32_t id1, id2;
        const char* text;
    };
    const Case cases[] = {
        {0xABCD, 0x12, "ABCD12"},
        {0xABC, 0xD12, "ABCD12"},
        {0, 0, "00"},
        {0x10000000, 0x2000000F, "100000002000000F"},
        {0xFFFFFFFF, 0x80000000, "FFFFFFFF80000000"},  // the IDs are 32-bit patterns, never signed
    };
    for (const Case& c : cases)
        EXPECT_EQ(IdText(static_cast<int32_t>(c.id1), static_cast<int32_t>(c.id2)), c.text) << c.text;
}

keyclient::CosInfoBuffer* Filled(keyclient::CosInfoBuffer& buffer, const std::string& bytes)
{
    std::memset(buffer, 0, sizeof buffer);
    std::memcpy(buffer, bytes.data(), std::min(bytes.size(), sizeof buffer));
    return &buffer;
}

TEST(CosText, TheBytesUpToTheFirstNulOrAllFiftyFromGbk)
{
    struct Case {
        const char* name;
        std::string bytes;  // as the key sends them (GBK)
        std::string text;   // as shown (UTF-8)
    };
    const Case cases[] = {
        {"model name", "Lumo-32K", "Lumo-32K"},
        {"cut at the first NUL", std::string("Lumo-2K\0Lumo-32K", 16), "Lumo-2K"},
        {"fifty bytes without a NUL", std::string(50, 'M'), std::string(50, 'M')},
        {"Chinese", "Lumo\xBC\xD3\xC3\xDC\xCB\xF8", "Lumo加密锁"},
        {"empty", "", ""},
    };
    keyclient::CosInfoBuffer buffer;
    for (const Case& c : cases)
        EXPECT_EQ(CosText(*Filled(buffer, c.bytes)), c.text) << c.name;
}

}  // namespace
}  // namespace inspect
