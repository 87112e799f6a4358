/*
 * Feeds the ProcPidFormats parsers stored samples and hand-made text and compares what they
 * return. They refuse in different ways: stat and statm return no value at all, while status
 * returns a struct whose fields can be empty one by one. statLine() supplies a valid stat line,
 * which the refusal cases cut short or alter in one place.
 */
#include <gtest/gtest.h>

#include "Platform/Linux/ProcPidFormats.h"
#include "Platform/Linux/tests/TestFiles.h"

using namespace tallyvane;
namespace PPF = tallyvane::ProcPidFormats;

namespace {

// A stat line whose name is `name`, parent 77, times 11 12 13 14, start 5000 ticks after boot,
// 389 resident pages.
std::string statLine(const std::string& name)
{
    // The -1 in field 8 does no harm because that field is not among the figures returned; the
    // same sign in the user ticks or the resident pages makes the whole line refused.
    return "4242 (" + name + ") S 77 4242 4242 0 -1 4194304 97 0 0 0 11 12 13 14 20 0 1 0 5000 3133440 389 "
        + "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 4 0 0 0 0 0 1 1 1 1 1 1 1 0\n";
}

} // namespace

TEST(ProcPidFormats, StatOfThisMachine)
{
    const auto stat = PPF::stat(testData("pid-stat.txt"));
    ASSERT_TRUE(stat);
    EXPECT_EQ(*stat, (PPF::Stat { "bash", 5431, 0, 2, 1, 3, 132'649, 519 }));
}

TEST(ProcPidFormats, StatNames)
{
    struct Case {
        std::string name;
        std::optional<std::string> parsed;
    };
    // For "a) S 1 (b", stopping at the first ")" would take 1 as the parent; the 77 checked below
    // shows that the fields are counted from the right bracket. The byte FF is not valid UTF-8 and
    // comes back as U+FFFD, encoded as EF BF BD.
    const Case cases[] = {
        { "plain", "plain" },
        { "with space", "with space" },
        { "a) S 1 (b", "a) S 1 (b" }, // the last ")" ends the name
        { ")", ")" },
        { "", "" },
        { "bad\xFFutf8", "bad\xEF\xBF\xBDutf8" },
    };
    for (const auto& c : cases) {
        const auto stat = PPF::stat(statLine(c.name));
        ASSERT_TRUE(stat) << c.name;
        EXPECT_EQ(stat->name, c.parsed);
        EXPECT_EQ(stat->ppid, 77);
        EXPECT_EQ(stat->userTicks, 11u);
        EXPECT_EQ(stat->childSystemTicks, 14u);
        EXPECT_EQ(stat->startTicks, 5000u);
        EXPECT_EQ(stat->residentPages, 389u);
    }
}

TEST(ProcPidFormats, StatOfAProcessThatExitedOrLies)
{
    const auto full = statLine("x");
    // Cut off before the resident size (field 24), or carrying a sign there.
    const auto beforeRss = full.substr(0, full.find(" 389 "));
    const auto signedRss = std::string(full).replace(full.find(" 389 "), 5, " -389 ");
    // The 40 characters end after field 10, so the tick counts are missing. The two hand-written
    // lines lack one bracket each, and the last case turns the user ticks from 11 into -1.
    for (const std::string& text :
        { std::string(), full.substr(0, 40), beforeRss, signedRss, std::string("4242 x) S 1"),
            std::string("4242 (x S 1 2 3"), statLine("x").replace(statLine("x").find(" 11 "), 4, " -1 ") }) {
        EXPECT_FALSE(PPF::stat(text)) << text;
    }
}

TEST(ProcPidFormats, Status)
{
    const auto own = PPF::status(testData("pid-status.txt"));
    EXPECT_EQ(own.effectiveUid, 0u);
    EXPECT_EQ(own.vmRSS, 545u * 4096); // the same figure as statm's
    EXPECT_TRUE(own.rssAnon);
    EXPECT_EQ(own.vmSwap, 0u);

    // Uid lists the real user first and the effective one second, hence 1001. The sizes are in kB
    // of 1024 bytes, so 20 kB becomes 20,480.
    const auto other = PPF::status("Name:\tx\nUid:\t1000\t1001\t1000\t1000\nVmRSS:\t  20 kB\nRssAnon:\t  12 kB\n"
                                   "RssShmem:\t 3 kB\nVmSwap:\t5 kB\n");
    EXPECT_EQ(other, (PPF::Status { 1001, 20'480, 12'288, 3072, 5120 }));
    // A kernel thread has no memory lines; an exited process's file reads empty.
    EXPECT_EQ(PPF::status("Name:\tkthreadd\nUid:\t0\t0\t0\t0\n"), (PPF::Status { 0, {}, {}, {}, {} }));
    EXPECT_EQ(PPF::status(""), PPF::Status {});
    EXPECT_FALSE(PPF::status("Uid:\t1000\n").effectiveUid);
}

TEST(ProcPidFormats, SchedUtilisation)
{
    // Three keys share the prefix se.avg.util_, and only util_avg counts: 448, not the sum before
    // it or the estimate after it.
    const std::string sched = "cat (9249, #threads: 1)\n---------\nse.avg.util_sum                              :"
                              "             21288655\nse.avg.util_avg                              :"
                              "                  448\nse.avg.util_est                              :   0\n";
    EXPECT_EQ(PPF::schedUtilisation(sched), 448u);
    for (const char* broken : { "", "se.avg.util_est : 5\n", "se.avg.util_avg : -3\n", "se.avg.util_avg 448\n" })
        EXPECT_FALSE(PPF::schedUtilisation(broken)) << broken;
}

TEST(ProcPidFormats, StatmArgumentsCgroupAndSandbox)
{
    EXPECT_EQ(PPF::statmResidentPages(testData("pid-statm.txt")), 545u);
    EXPECT_FALSE(PPF::statmResidentPages("12"));
    EXPECT_EQ(PPF::statm(testData("pid-statm.txt")), (PPF::Statm { 545, 353 }));
    for (const char* broken : { "", "12", "1 2", "1 2 x", "1 2 3x", "1 2 3" /* more shared than resident */ })
        EXPECT_FALSE(PPF::statm(broken)) << broken;

    // The length 20 is passed because a plain literal would end at the first NUL. The two NULs in
    // a row enclose an empty argument, which is left out of the list.
    EXPECT_EQ(PPF::arguments(std::string("node\0/srv/a.js\0\0--x\0", 20)),
        (std::vector<std::string> { "node", "/srv/a.js", "--x" }));
    EXPECT_TRUE(PPF::arguments("").empty());

    EXPECT_EQ(PPF::unifiedCgroup("0::/user.slice/user-1000.slice/user@1000.service/app.slice/x.scope\n"),
        "/user.slice/user-1000.slice/user@1000.service/app.slice/x.scope");
    EXPECT_EQ(PPF::unifiedCgroup("12:pids:/\n1:name=systemd:/init.scope\n0::/init.scope\n"), "/init.scope");
    EXPECT_FALSE(PPF::unifiedCgroup("4:memory:/x\n"));

    EXPECT_EQ(PPF::flatpakApplication("[Context]\nname=wrong\n[Application]\nname=org.gnome.Maps\nruntime=x\n"),
        "org.gnome.Maps");
    EXPECT_FALSE(PPF::flatpakApplication("[Runtime]\nname=org.gnome.Platform\n"));
    EXPECT_EQ(PPF::flatpakApplication("[Instance]\nname=x\n[Application]\n name = org.x.Y \n"), "org.x.Y")
        << "blanks around the key and value do not count";
    // The key must match whole, so "names" is not "name", and an empty value counts as no name.
    EXPECT_FALSE(PPF::flatpakApplication("[Application]\nnames=org.x.Y\nname=\n"));
    EXPECT_FALSE(PPF::flatpakApplication("name=org.x.Y\n"));
    // Three different paths show which line the answer comes from; with /init.scope on two lines
    // above, either would pass.
    EXPECT_EQ(PPF::unifiedCgroup("12:cpu,cpuacct:/x\n1:name=systemd:/y\n0::/z"), "/z") << "no final newline";
    EXPECT_EQ(PPF::snapName("/snap/firefox/3206/usr/lib/firefox/firefox"), "firefox");
    EXPECT_FALSE(PPF::snapName("/snap/bin/firefox"));
    EXPECT_FALSE(PPF::snapName("/usr/bin/snap"));
}
