// The update of the BIN update program: find the one attached key that accepts the
// verification code, check the inputs, open the key with the code, download the BIN
// file into it and close it. Headless: the dialog shows the outcome's message.
#pragma once

#include <keyclient/Lumo.h>
#include <platform/kernel.h>

#include <cstdint>
#include <string>

namespace binupdate {

// Where an update ended: the step that showed its message.
enum class UpdateStep {
    SeveralKeys = 3,     // a second key accepts the code
    NoKey = 4,           // no key accepts the code
    NoVerCode = 5,       // the code is empty
    BadVerCode = 6,      // the code is not 16 characters long
    NoBinFile = 7,       // the BIN path is shorter than 2 characters
    OpenFailed = 8,      // OpenKey gave a non-zero code
    DownloadFailed = 9,  // DownLoadBinFile gave a non-zero code
    Updated = 11,
};

struct UpdateOutcome {
    UpdateStep step;
    int32_t code;  // the code handed to the message: 1, 0, or the key operation's result
};

// What the user sees for an outcome.
struct UpdateMessage {
    std::string text;  // UTF-8, before the code is added
    UINT flags;        // MB_ICONERROR, or MB_ICONINFORMATION on success
    int32_t code;
    bool direct;  // a message box of its own, not through ShowResult
};

// Steps 3 to 10 of the update with the client built for it. verCode and binFile are
// the UTF-8 texts of edits 1000 and 1001. The key search runs before the inputs are
// tested, so an empty or malformed code is first tried on the attached keys. A key
// that was opened is closed before a failed download is reported.
UpdateOutcome UpdateBinFile(keyclient::Lumo& lumo, const std::string& verCode, const std::string& binFile);

UpdateMessage MessageOf(const UpdateOutcome& outcome);

}  // namespace binupdate
