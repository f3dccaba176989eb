#pragma once

#include <string>

namespace orvex {

// What an operation came to: done, cancelled by the user, refused (what it was given cannot be
// used), or failed (the system would not do it). Never to be dropped by its caller.
enum class [[nodiscard]] ResultCode{Done, Cancelled, Refused, Failed};

// A result with what explains it: the reason for a refusal, or the file a failure concerns.
// Lower layers return it; the presenters and the command line turn it into a message.
struct [[nodiscard]] Result {
    ResultCode code = ResultCode::Done;
    std::string detail;
};

} // namespace orvex
