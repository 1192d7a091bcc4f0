// The searches by register answer: every candidate from the start index on is
// written and read back until one answers as asked.
#include "src/KeyRegisterCommands.h"

#include "core/Discovery.h"

namespace keylib {
namespace {

constexpr int kLastKeyIndex = 256;

using RegisterWrite = ResultCode (*)(int32_t value, const std::string& KeyPath);

ResultCode FindKeyAnswering(RegisterWrite write, int16_t start, int32_t in_data, int32_t verf_data, std::string& path)
{
    if (start > kLastKeyIndex)
        return result::NoKey;
    for (int index = start; index <= kLastKeyIndex; ++index) {
        if (!FindDevice(static_cast<int16_t>(index), path))
            return result::NoKey;  // the keys have run out
        // Every key tried receives the write, those that do not match too.
        if (write(in_data, path) != result::Success)
            continue;
        int32_t answer = 0;
        if (ReadRegister(answer, path) != result::Success)
            continue;
        if (answer == verf_data)
            return result::Success;
    }
    return result::NoKey;
}

}  // namespace

ResultCode FindKeyByAnswer(int16_t start, int32_t in_data, int32_t verf_data, std::string& path)
{
    return FindKeyAnswering(WriteRegister1, start, in_data, verf_data, path);
}

ResultCode FindKeyByAnswerNew(int16_t start, int32_t in_data, int32_t verf_data, std::string& path)
{
    return FindKeyAnswering(WriteRegister1New, start, in_data, verf_data, path);
}

}  // namespace keylib
