#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tallyvane {

// `levels` nested arrays around `inner`: "[[[...inner...]]]". At 100,000 levels the document is a
// 200 KB line, under every size cap, yet a reader that recurses per level overflows its stack.
inline std::string deepArrays(int levels, std::string_view inner = "")
{
    std::string text(std::size_t(levels), '[');
    text += inner;
    text.append(std::size_t(levels), ']');
    return text;
}

// How a piece of work ended in a forked child: whether it returned (no crash), what it returned,
// and by how much the child's peak resident memory grew while it ran.
struct ForkedOutcome {
    bool returned = false;
    bool result = false;
    long peakGrowthKiB = 0;
};

// Runs `work` in a forked child, so a stack overflow or a sanitizer report fails the test that
// caused it instead of ending the whole test program, and the memory a hostile input claims can be
// measured apart from everything the program did before.
inline ForkedOutcome runForked(const std::function<bool()>& work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(channel[0]);
        // A first exception and a first parse fault in pages of code and unwind tables that the
        // parent never touched; they are not the work's memory.
        try {
            [[maybe_unused]] const auto warm = nlohmann::json::parse("[1, {\"a\": tru]");
        } catch (const nlohmann::json::exception&) {
        }
        rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        const bool result = work();
        rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        const long report[2] = { result ? 1 : 0, after.ru_maxrss - before.ru_maxrss };
        const bool written = ::write(channel[1], report, sizeof report) == ssize_t(sizeof report);
        ::_exit(written ? 0 : 1);
    }
    ::close(channel[1]);
    long report[2] = {};
    const bool read = ::read(channel[0], report, sizeof report) == ssize_t(sizeof report);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return { true, report[0] == 1, report[1] };
}

// The growth of peak memory a refused document of `textBytes` may cost: three copies of the text (a
// reader of a file holds one while its buffer grows into the next, and a sanitizer keeps freed ones
// a while) and 4 MiB for the work around the read. A reader that builds 100,000 levels before
// judging them takes several megabytes more; one that builds 8 MiB of "[" takes hundreds.
// AddressSanitizer adds shadow pages for every page touched and for the instrumented code the
// child faults in first, so its builds get 8 MiB more: they still catch the hundreds.
inline long refusalMemoryKiB(std::size_t textBytes)
{
#if defined(__SANITIZE_ADDRESS__)
    constexpr long sanitizerKiB = 8192;
#else
    constexpr long sanitizerKiB = 0;
#endif
    return 3 * long(textBytes / 1024) + 4096 + sanitizerKiB;
}

// Runs `refuses` in a forked child and expects it to return true without a crash and within the
// memory a refused document of `textBytes` may cost, plus `otherWorkKiB` for what else the work does.
inline void expectRefusedWithBoundedMemory(
    const std::function<bool()>& refuses, std::size_t textBytes, long otherWorkKiB = 0)
{
    const auto outcome = runForked(refuses);
    EXPECT_TRUE(outcome.returned) << "crashed";
    if (!outcome.returned)
        return;
    EXPECT_TRUE(outcome.result) << "not refused";
    EXPECT_LT(outcome.peakGrowthKiB, refusalMemoryKiB(textBytes) + otherWorkKiB);
}

} // namespace tallyvane
