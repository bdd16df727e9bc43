#pragma once

namespace nolk::link
{

// How long an import session waits for the phone and for the user, in milliseconds.
struct NolkTransferServerTimeLimits
{
    // For a connection's whole first frame, counted from its arrival.
    int clientHelloMs { 15'000 };
    int clientAuthMs { 15'000 };
    int firstRequestMs { 30'000 };
    // For IMPORT or REJECT after an offer is shown.
    int decisionMs { 120'000 };
    // For each frame of the package once the transfer runs.
    int packageFrameMs { 60'000 };
};

} // namespace nolk::link
