/*
 * Counts every failed check of one soak process and prints only the first ten to stderr, each with
 * the process's slot and operation.
 */
#include "Checks.h"

#include <cstdio>

namespace soak {
namespace {

constexpr int kFailuresTold = 10;

}  // namespace

void Checks::Expect(bool ok, int operation, const char* what)
{
    if (ok)
        return;
    if (++failures_ <= kFailuresTold)
        std::fprintf(stderr, "soak process %d, operation %d: %s\n", slot_, operation, what);
}

void Checks::ExpectOk(int code, int operation, const char* what)
{
    // The count is tested before it is raised, so this prints the same first ten failures as
    // Expect.
    if (code != 0 && failures_ < kFailuresTold)
        std::fprintf(stderr, "soak process %d, operation %d: %s gave %d\n", slot_, operation, what, code);
    if (code != 0)
        ++failures_;
}

}  // namespace soak
