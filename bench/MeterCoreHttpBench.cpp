// BoundedHTTP reading a 5 MB body from the loopback TLS server, next to the curl command line
// fetching the same URL from the same server. Both open a new TLS connection for every fetch.
#include <algorithm>
#include <string>

#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

#include "MeterCore/BoundedHTTP.h"
#include "MeterCore/tests/support/LoopbackHttpsServer.h"

extern char** environ;

using namespace tallyvane;

namespace {

constexpr std::size_t bodySize = 5'000'000;

// One server for the whole run. The body is served from one buffer, so both contenders wait on
// the same server work.
struct BodyServer {
    LoopbackHttpsServer server;
    const std::string body = std::string(bodySize, 'x');

    BodyServer()
    {
        server.get("/body", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content_provider(body.size(), "application/octet-stream",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    return sink.write(body.data() + offset, std::min<std::size_t>(length, 64 * 1024));
                });
        });
    }
};

LoopbackHttpsServer& server()
{
    static BodyServer instance;
    return instance.server;
}

void boundedHttp(benchmark::State& state)
{
    BoundedHTTP http(server().clientOptions());
    HttpRequest request;
    request.url = server().url("/body");
    for (auto _ : state) {
        const auto response = http.data(request, { "127.0.0.1" }, 6'000'000);
        if (response.body.size() != bodySize)
            state.SkipWithError("short body");
        benchmark::DoNotOptimize(response.body.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bodySize));
}

void curlCommandLine(benchmark::State& state)
{
    const std::string caFile = server().caFile().string();
    const std::string url = server().url("/body");
    const char* arguments[] = { "curl", "-s", "-o", "/dev/null", "--cacert", caFile.c_str(), url.c_str(), nullptr };
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, "curl", nullptr, nullptr, const_cast<char* const*>(arguments), environ) != 0
            || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bodySize));
}

} // namespace

BENCHMARK(boundedHttp)->Name("BoundedHTTP/5MB")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(curlCommandLine)->Name("curlCommandLine/5MB")->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
