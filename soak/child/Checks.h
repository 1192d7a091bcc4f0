// What one soak process found wrong: how many checks failed, the first few told
// on stderr with the operation they belong to.
#pragma once

namespace soak {

class Checks {
public:
    explicit Checks(int slot) : slot_(slot) {}

    // Counts a failed check; what names it (a text that lives as long as the program).
    void Expect(bool ok, int operation, const char* what);
    // A result code that must be 0.
    void ExpectOk(int code, int operation, const char* what);

    int Failures() const { return failures_; }

private:
    int slot_;
    int failures_ = 0;
};

}  // namespace soak
