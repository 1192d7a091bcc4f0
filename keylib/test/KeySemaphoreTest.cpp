/*
 * UnderKeySemaphore runs a step only while it holds a named semaphore, and returns the step's
 * result. If the semaphore cannot be created, it returns NoKey and never runs the step. The tests
 * check that two threads never hold the same name at once. They also check that a step that throws
 * still leaves the semaphore free, so a KeySemaphore built afterwards holds it at once.
 */
#include "core/KeySemaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace keylib {
namespace {

TEST(KeySemaphore, SemaphoreThatCannotBeHadGivesNoKeyAndRunsNothing)
{
    const std::string unusable(400, 'x');  // longer than any name the system can create
    bool ran = false;
    EXPECT_EQ(UnderKeySemaphore(
                  [&] {
                      ran = true;
                      return result::Success;
                  },
                  unusable.c_str()),
              result::NoKey);
    EXPECT_FALSE(ran);
}

TEST(KeySemaphore, HoldsExcludeEachOtherAndEndOnEveryPath)
{
    // The name includes the process ID, so test runs in parallel processes never share the
    // semaphore.
    const std::string name = "keylib-test-" + std::to_string(getpid());
    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    auto work = [&] {
        for (int i = 0; i < 50; ++i) {
            UnderKeySemaphore(
                [&] {
                    // Records the most steps ever inside at once. More than one would mean the
                    // holds overlapped.
                    most = std::max(most.load(), ++inside);
                    --inside;
                    return result::Success;
                },
                name.c_str());
        }
    };
    std::thread a(work);
    std::thread b(work);
    a.join();
    b.join();
    EXPECT_EQ(most.load(), 1);

    // A step that throws still releases the hold: the next one gets it at once.
    EXPECT_THROW(UnderKeySemaphore([]() -> ResultCode { throw std::out_of_range("bad index"); }, name.c_str()),
                 std::out_of_range);
    // KeySemaphore takes the named semaphore when it is built, and held() reports whether it got
    // it.
    KeySemaphore after(name.c_str());
    EXPECT_TRUE(after.held());
}

}  // namespace
}  // namespace keylib
