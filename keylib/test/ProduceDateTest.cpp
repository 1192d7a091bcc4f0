/*
 * SnToProduceDate turns a hex production stamp into a Chinese date-and-serial text. The cases show
 * how stamps that are malformed, short or too long are read.
 */
#include <keylib/Lumo.h>

#include <gtest/gtest.h>

#include <string>

namespace keylib {
namespace {

struct StampCase {
    std::string stamp;
    std::string text;
};

// Pairs of hex digits give the year past 2000 (15 gives 2021), then month, day, hour, minute and
// second, then a 16-bit serial. Case does not matter and digits past sixteen are ignored. A digit
// that cannot be read counts as 0 (G1 gives 2001), a lone last digit counts as its own value
// (15031 gives day 1), and a month of 0x13 is printed as 19 without a check. A one-byte serial
// reads as that byte.
TEST(SnToProduceDate, StampTexts)
{
    const StampCase cases[] = {
        {"1503110A1E2D0001", "2021年3月17日10时30分45秒--序号：1"},
        {"1503110a1e2d0001", "2021年3月17日10时30分45秒--序号：1"},
        {"", "2000年0月0日0时0分0秒--序号：0"},
        {"G1", "2001年0月0日0时0分0秒--序号：0"},
        {"0013", "2000年19月0日0时0分0秒--序号：0"},
        {"1503110A1E2DFFFF", "2021年3月17日10时30分45秒--序号：65535"},
        {"1503110A1E2D0001EXTRA", "2021年3月17日10时30分45秒--序号：1"},
        {"15031", "2021年3月1日0时0分0秒--序号：0"},
        {"1503110A1E2D01", "2021年3月17日10时30分45秒--序号：1"},
    };
    const Lumo lumo;
    for (const StampCase& c : cases)
        EXPECT_EQ(lumo.SnToProduceDate(c.stamp), c.text) << c.stamp;
}

}  // namespace
}  // namespace keylib
