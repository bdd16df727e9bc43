/*
 * Runs an HTTP server inside the test process and answers it from tables the test fills in. The
 * constructor binds a port, starts a listening thread and returns once the server accepts
 * requests, so the addresses it hands out are usable at once. GET and POST requests go to handle,
 * which records the request, takes the next scripted answer for its path or else the path's
 * default, runs the hook and then fills in the response. The test's thread and the server's
 * threads share the records, scripts, defaults and hook, so each access holds one mutex.
 */
#include "tests/support/FakeLalalServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace nolk::audio::test
{
std::string RecordedRequest::header(const std::string& name) const
{
    // Header names compare without regard to case. A missing header and an empty one both give an
    // empty string here; hasHeader tells them apart.
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

juce::var RecordedRequest::json() const
{
    // The length is passed on, so the body needs no terminating zero. A body that is not valid
    // JSON gives a void var instead of an exception.
    return juce::JSON::parse(juce::String::fromUTF8(body.data(), static_cast<int>(body.size())));
}

ScriptedAnswer ScriptedAnswer::json(const std::string& text, int status)
{
    ScriptedAnswer answer;
    answer.status = status;
    answer.body = text;
    return answer;
}

ScriptedAnswer ScriptedAnswer::bytes(const std::string& data)
{
    ScriptedAnswer answer;
    answer.body = data;
    answer.contentType = "audio/wav";
    return answer;
}

ScriptedAnswer ScriptedAnswer::redirect(const std::string& location, int status)
{
    ScriptedAnswer answer;
    answer.status = status;
    answer.headers.emplace_back("Location", location);
    return answer;
}

FakeLalalServer::FakeLalalServer()
{
    // Comes before the listening thread starts, because changing the environment while another
    // thread reads it is a data race.
    keepRequestsOnLoopback();
    // The handler holds `this`, so the object must stay where it was built. The pattern takes any
    // path, which leaves the choice by path to handle.
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    };
    server.Get(".*", handler);
    server.Post(".*", handler);
    // Binding on this thread means the port is known before the constructor returns, and a failure
    // can throw while there is no thread to join yet.
    boundPort = server.bind_to_any_port("127.0.0.1");
    if (boundPort <= 0)
        throw std::runtime_error("the fake web service could not bind to 127.0.0.1");
    listener = std::thread([this] { server.listen_after_bind(); });

    // Waits until the listening loop runs: stopping the server before then would not end
    // the loop, and the destructor would wait for the thread forever. The limit is generous
    // for a busy machine.
    for (int attempt = 0; attempt < 30000 && !server.is_running(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The loop above gives up after 30000 sleeps of 2 ms, at least a minute.
    if (!server.is_running())
    {
        // Nothing can stop that thread cleanly; end the test program with the reason.
        std::fprintf(stderr, "the fake web service did not start listening\n");
        // Throwing would not help: the destructor would not run, and destroying a thread that is
        // still joinable terminates the program without this message.
        std::abort();
    }
}

FakeLalalServer::~FakeLalalServer()
{
    // Stopping makes listen_after_bind return, which lets the join finish. The join must come
    // before the members go away, since requests still being handled use the mutex and the tables.
    server.stop();
    if (listener.joinable())
        listener.join();
}

juce::String FakeLalalServer::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String(boundPort) + "/api/v1";
}

std::string FakeLalalServer::api(const std::string& path)
{
    return "/api/v1" + path;
}

std::string FakeLalalServer::address(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(boundPort) + path;
}

void FakeLalalServer::script(const std::string& path, std::vector<ScriptedAnswer> answers)
{
    std::lock_guard<std::mutex> guard(lock);
    // A second call for the same path adds to what is left of its queue; it does not replace it.
    auto& queue = scripts[path];
    for (auto& answer : answers)
        queue.push_back(std::move(answer));
}

void FakeLalalServer::setDefault(const std::string& path, ScriptedAnswer answer)
{
    std::lock_guard<std::mutex> guard(lock);
    defaults[path] = std::move(answer);
}

void FakeLalalServer::onRequest(std::function<void(const RecordedRequest&)> hook)
{
    std::lock_guard<std::mutex> guard(lock);
    requestHook = std::move(hook);
}

std::vector<RecordedRequest> FakeLalalServer::requests() const
{
    std::lock_guard<std::mutex> guard(lock);
    // Returns a copy made under the lock, so a caller can walk it while further requests are being
    // recorded.
    return recorded;
}

std::vector<RecordedRequest> FakeLalalServer::requestsTo(const std::string& path) const
{
    std::vector<RecordedRequest> matching;
    // Takes its copy through requests(), which locks. Holding the lock here as well would
    // deadlock, since the mutex is not recursive.
    for (auto& request : requests())
        if (request.path == path)
            matching.push_back(request);
    return matching;
}

std::vector<std::string> FakeLalalServer::paths() const
{
    std::vector<std::string> result;
    for (const auto& request : requests())
        result.push_back(request.path);
    return result;
}

void FakeLalalServer::scriptHappyJob()
{
    // These are defaults, not scripts, so a client may poll as often as it likes, and a test can
    // still put scripted answers in front of any single step.
    setDefault(api("/limits/minutes_left/"), ScriptedAnswer::json(R"({"minutes_left": 100.5})"));
    setDefault(api("/upload/"), ScriptedAnswer::json(R"({"status": "success", "id": "source-1", "duration": 30})"));
    setDefault(api("/split/stem_separator/"), ScriptedAnswer::json(R"({"status": "success", "task_id": "task-1"})"));
    // The result is keyed by "task-1", the id the split answer gives out; the two must change
    // together. The track URLs contain the bound port.
    setDefault(api("/check/"),
               ScriptedAnswer::json(R"({"status": "success", "result": {"task-1": {"status": "success", "result": )"
                                    R"({"tracks": [{"type": "stem", "label": "Vocal / Lead", "url": ")"
                                    + address("/files/stem.wav")
                                    + R"("}, {"type": "back", "label": "", "url": ")" + address("/files/back.wav")
                                    + R"("}]}}}})"));
    setDefault(api("/cancel/"), ScriptedAnswer::json(R"({"status": "success"})"));
    setDefault(api("/delete/"), ScriptedAnswer::json(R"({"status": "success"})"));
    // Both files have the same leading bytes, so the first is a prefix of the second and only the
    // length distinguishes them.
    setDefault("/files/stem.wav", ScriptedAnswer::bytes(smallWavBytes(3000)));
    setDefault("/files/back.wav", ScriptedAnswer::bytes(smallWavBytes(5000)));
}

void FakeLalalServer::handle(const httplib::Request& request, httplib::Response& response)
{
    RecordedRequest record{request.method, request.path, request.body, request.headers};
    ScriptedAnswer answer;
    bool found = false;
    std::function<void(const RecordedRequest&)> hook;
    {
        // Recording and picking the answer happen under one lock, so two requests at once cannot
        // take the same scripted answer. With two answers scripted, the third request gets the
        // default, or a 404 if there is none.
        std::lock_guard<std::mutex> guard(lock);
        recorded.push_back(record);
        hook = requestHook;
        if (auto queue = scripts.find(request.path); queue != scripts.end() && !queue->second.empty())
        {
            answer = queue->second.front();
            queue->second.pop_front();
            found = true;
        }
        else if (auto fallback = defaults.find(request.path); fallback != defaults.end())
        {
            answer = fallback->second;
            found = true;
        }
    }
    // Runs on a copy and outside the lock, so a hook may call script or requests without deadlock.
    // This request's answer is already chosen; what the hook sets applies to later ones.
    if (hook)
        hook(record);

    if (!found)
    {
        response.status = 404;
        response.set_content(R"({"detail": "no such path"})", "application/json");
        return;
    }

    response.status = answer.status;
    for (const auto& [name, value] : answer.headers)
        response.set_header(name, value);

    if (answer.announcedLength > answer.body.size())
    {
        // Announce more than is sent, then end the connection: once the condition holds, so
        // that the client has taken the answer's head before it sees the end. A close that
        // came with the head would fail the opening itself. The limit only ends a test whose
        // client never gets that far.
        const auto body = answer.body;
        // Copies are needed because the provider runs after handle has returned and `answer` is
        // gone.
        const auto closeOnceTrue = answer.closeOnceTrue;
        response.set_content_provider(answer.announcedLength, answer.contentType,
                                      [body, closeOnceTrue](size_t, size_t, httplib::DataSink& sink) {
                                          sink.write(body.data(), body.size());
                                          // With a length of 100 and a body of 40 bytes, the 40
                                          // are written first and the client keeps waiting for 60
                                          // more. Without a condition there is no wait; returning
                                          // false then makes the server drop the connection.
                                          for (int waited = 0; closeOnceTrue && !closeOnceTrue() && waited < 60000; ++waited)
                                              std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                          return false;
                                      });
        return;
    }
    // An answer without a body, such as a redirect, carries just its status and headers.
    if (!answer.body.empty())
        response.set_content(answer.body, answer.contentType);
}

void keepRequestsOnLoopback()
{
    ::setenv("no_proxy", "127.0.0.1,localhost", 1);
    ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
    ::unsetenv("http_proxy");
    ::unsetenv("https_proxy");
    ::unsetenv("HTTP_PROXY");
    ::unsetenv("HTTPS_PROXY");
    ::unsetenv("all_proxy");
    ::unsetenv("ALL_PROXY");
}

std::string smallWavBytes(size_t size)
{
    // These are 16 bytes, so the filler starts at index 16 with 'q' and reaches 'a' again at 26. A
    // size below 16 skips the loop, and the final resize cuts the prefix.
    std::string data = "RIFF----WAVEfmt ";
    data.reserve(size);
    for (size_t i = data.size(); i < size; ++i)
        data.push_back(static_cast<char>('a' + i % 26));
    data.resize(size);
    return data;
}
} // namespace nolk::audio::test
