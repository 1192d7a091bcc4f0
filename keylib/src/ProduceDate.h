// The readable form of a production stamp text, without a key.
#pragma once

#include <string>

namespace keylib {

// "<year>年<month>月<day>日<hour>时<minute>分<second>秒--序号：<serial>" in UTF-8.
std::string SnToProduceDate(const std::string& InSn);

}  // namespace keylib
