#pragma once

// A stand-in for the stem-separation web service: a plain-http server on 127.0.0.1 with a
// free port that records every request and answers from per-path scripts.
#include <httplib.h>
#include <juce_core/juce_core.h>

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nolk::audio::test
{
struct RecordedRequest
{
    std::string method;
    std::string path;
    std::string body;
    httplib::Headers headers;

    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
    std::string header(const std::string& name) const;
    juce::var json() const;
};

struct ScriptedAnswer
{
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    /** When set, this length is announced while only `body` is sent before the connection closes. */
    size_t announcedLength = 0;
    /** With announcedLength: the connection closes only once this holds (checked on the
        server's thread), for example once the client shows it has opened the download. */
    std::function<bool()> closeOnceTrue;

    static ScriptedAnswer json(const std::string& text, int status = 200);
    static ScriptedAnswer bytes(const std::string& data);
    static ScriptedAnswer redirect(const std::string& location, int status = 302);
};

class FakeLalalServer
{
public:
    FakeLalalServer();
    ~FakeLalalServer();

    FakeLalalServer(const FakeLalalServer&) = delete;
    FakeLalalServer& operator=(const FakeLalalServer&) = delete;

    int port() const { return boundPort; }
    /** The API base the client is given: this server's "/api/v1". */
    juce::String baseUrl() const;
    /** The full request path of an API path such as "/check/". */
    static std::string api(const std::string& path);
    /** An absolute address on this server, for track URLs that point back at it. */
    std::string address(const std::string& path) const;

    /** Answers for a path, used once each in order; then the path's default answers again. */
    void script(const std::string& path, std::vector<ScriptedAnswer> answers);
    /** The answer a path gets whenever its script is used up. */
    void setDefault(const std::string& path, ScriptedAnswer answer);
    /** Called on the server's thread for each request after it was recorded. */
    void onRequest(std::function<void(const RecordedRequest&)> hook);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    std::vector<std::string> paths() const;

    /** A complete successful job: minutes, upload, split, a finished check and two stem files. */
    void scriptHappyJob();

private:
    void handle(const httplib::Request& request, httplib::Response& response);

    httplib::Server server;
    std::thread listener;
    int boundPort = -1;

    mutable std::mutex lock;
    std::vector<RecordedRequest> recorded;
    std::map<std::string, std::deque<ScriptedAnswer>> scripts;
    std::map<std::string, ScriptedAnswer> defaults;
    std::function<void(const RecordedRequest&)> requestHook;
};

/** Keeps the HTTP layer away from any proxy for the whole test program. */
void keepRequestsOnLoopback();

/** Bytes that look like a small WAV file. */
std::string smallWavBytes(size_t size = 4000);
} // namespace nolk::audio::test
