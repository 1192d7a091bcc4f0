// The hold check of the soak finds what it is there to find.
#include "HoldOverlap.h"

#include <gtest/gtest.h>

namespace soak {
namespace {

constexpr auto O = HoldEvent::Open;
constexpr auto C = HoldEvent::Close;
constexpr auto R = HoldEvent::Report;

// One trace, the processes exempted in it, and how many texts OverlapsInsideHolds should return
// for it.
struct HoldCase {
    const char* name;
    std::vector<HoldEvent> events;
    std::set<uint32_t> openOutsideHold;
    size_t overlaps;
};

TEST(HoldOverlap, FindsEveryOtherProcessInsideAHoldButTheProbe)
{
    // For example, "a report inside" gives 3 because pid 2's open, report and close all lie inside
    // pid 1's hold. "A hold that starts inside" gives 2: pid 2's open lies inside pid 1's hold,
    // and pid 1's close lies inside pid 2's hold.
    const HoldCase cases[] = {
        {"one after the other", {{1, 0, O}, {1, 0, R}, {1, 0, R}, {1, 0, C}, {2, 1, O}, {2, 1, R}, {2, 1, C}}, {}, 0},
        {"a report inside", {{1, 0, O}, {1, 0, R}, {2, 1, O}, {2, 1, R}, {2, 1, C}, {1, 0, R}, {1, 0, C}}, {}, 3},
        {"a hold that starts inside", {{1, 0, O}, {1, 0, R}, {2, 0, O}, {1, 0, C}, {2, 0, R}, {2, 0, C}}, {}, 2},
        {"the probe's open inside", {{1, 0, O}, {1, 0, R}, {2, 0, O}, {2, 0, C}, {1, 0, C}}, {2}, 0},
        {"a walk's open inside", {{1, 0, O}, {1, 0, R}, {2, 1, O}, {2, 1, C}, {1, 0, C}}, {}, 2},
        {"a report without an open", {{1, 0, R}}, {}, 1},
        {"a walk's own opens", {{1, 0, O}, {1, 0, C}, {1, 1, O}, {1, 1, R}, {1, 1, C}}, {}, 0},
    };
    for (const HoldCase& c : cases)
        EXPECT_EQ(OverlapsInsideHolds(c.events, c.openOutsideHold).size(), c.overlaps) << c.name;
}

TEST(HoldOverlap, CountsOpensAndClosesByProcess)
{
    // Pid 2's open without a close still creates an entry, so at(2) finds it with zero closes.
    const auto counts = OpensAndClosesByProcess({{1, 0, O}, {1, 0, C}, {2, 0, O}, {1, 1, O}});
    EXPECT_EQ(counts.at(1).opens, 2u);
    EXPECT_EQ(counts.at(1).closes, 1u);
    EXPECT_EQ(counts.at(2).closes, 0u);
}

}  // namespace
}  // namespace soak
