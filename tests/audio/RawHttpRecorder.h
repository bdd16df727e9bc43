#pragma once

// A minimal loopback HTTP listener that keeps each request's header lines exactly as they
// arrived (the fake web service's header map sorts them) and answers from a fixed list.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nolk::audio::test
{
class RawHttpRecorder
{
public:
    /** Answers the first connections with these full responses, one each, then stops. */
    explicit RawHttpRecorder(std::vector<std::string> responses);
    ~RawHttpRecorder();

    RawHttpRecorder(const RawHttpRecorder&) = delete;
    RawHttpRecorder& operator=(const RawHttpRecorder&) = delete;

    int port() const { return boundPort; }

    /** The header lines (request line excluded) of every request received so far. */
    std::vector<std::vector<std::string>> requestHeaderLines() const;

    static std::string jsonResponse(int status, const std::string& body);

private:
    void serve();

    std::vector<std::string> answers;
    int listenSocket = -1;
    int boundPort = -1;
    std::atomic<bool> stopping{false};
    std::thread worker;
    mutable std::mutex lock;
    std::vector<std::vector<std::string>> received;
};
} // namespace nolk::audio::test
