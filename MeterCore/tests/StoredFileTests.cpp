/*
 * Checks how JSON files are loaded and saved when the file, its folder or the data is bad. A load
 * either returns the value or gives nothing, and then a bad file is set aside under a new name or
 * left where it is. A save writes only where nothing left alone is in the way. The fixture
 * collects the notices that both send to a sink, and the tests compare their number, order and
 * reasons with what is on disk. Times are passed in, so the names of set-aside copies are known
 * beforehand.
 */
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MeterCore/StoredFile.h"
#include "MeterCore/tests/support/StoredFileCases.h"
#include "MeterCore/tests/support/TemporaryHome.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

// The size cap in bytes passed to the loads and saves here. A text of exactly this size may still
// be written.
constexpr std::size_t kLimit = 4'096;
// Its Unix seconds become the number in the name of a set-aside copy, which the test with the
// taken names relies on.
const Date kNow = dateFromUnixSeconds(1'765'000'000);

class StoredFileTest : public TemporaryHome {
protected:
    void SetUp() override
    {
        TemporaryHome::SetUp();
        // The sink holds a pointer to this fixture, so it must be taken out before the fixture is
        // destroyed.
        StoredFile::setNoticeSink([this](const StoredFile::Notice& notice) { notices.push_back(notice); });
        folder = root() / "store";
        fs::create_directories(folder);
    }
    void TearDown() override
    {
        StoredFile::setNoticeSink({});
        TemporaryHome::TearDown();
    }
    fs::path folder;
    std::vector<StoredFile::Notice> notices;
};

TEST_F(StoredFileTest, EveryKindOfBadFileIsSetAsideOrLeftAloneWithOneNotice)
{
    for (const auto& bad : StoredFileCases::all(kLimit)) {
        SCOPED_TRACE(bad.name);
        const auto file = folder / ("store-" + bad.name + ".json");
        const auto neighbour = folder / ("other-" + bad.name + ".json");
        StoredFileCases::writeText(neighbour, "[1,2,3]");
        bad.make(file);
        // The previous round's refused save may have added a notice of its own, and the count
        // below is for this load alone.
        notices.clear();

        const auto loaded = StoredFile::load<std::vector<int>>(file, kLimit, kNow);
        const auto outcome = StoredFileCases::outcome(file);

        // File modes do not stop root, so such a case has another right result there, and the
        // checks after this block would fail.
        if (bad.loadsAsRoot && ::geteuid() == 0) {
            // Root reads a file of mode 000: it is a good file then, kept as it is.
            EXPECT_TRUE(loaded);
            EXPECT_EQ(outcome, StoredFileCases::Outcome::inPlace);
            EXPECT_TRUE(notices.empty());
            continue;
        }
        EXPECT_FALSE(loaded);
        EXPECT_EQ(outcome, bad.expected);
        ASSERT_EQ(notices.size(), 1U);
        // A notice names the file without its folder.
        EXPECT_EQ(notices[0].file, file.filename().string());
        EXPECT_EQ(notices[0].event,
            bad.expected == StoredFileCases::Outcome::setAside ? "storedFileSetAside" : "storedFileLeftAlone");
        EXPECT_EQ(StoredFileCases::readText(neighbour), "[1,2,3]");
        // Saving never replaces what was left alone in the file's place.
        const bool saved = StoredFile::saveJson(std::vector<int> { 7 }, file, kLimit);
        // Setting a file aside frees its name, so the save goes through; a file left alone still
        // holds the name, and the save must fail.
        EXPECT_EQ(saved, bad.expected == StoredFileCases::Outcome::setAside);
        EXPECT_EQ(StoredFileCases::outcome(file),
            saved ? StoredFileCases::Outcome::inPlace : StoredFileCases::Outcome::leftAlone);
    }
}

TEST_F(StoredFileTest, AMissingFileIsQuietAndAGoodOneLoadsAsItStands)
{
    // A file that does not exist is the normal state before the first save, so it gives no value
    // and no notice.
    EXPECT_FALSE(StoredFile::loadJson(folder / "missing.json", kLimit, kNow));
    StoredFileCases::writeText(folder / "good.json", "[1,2]");
    EXPECT_EQ(StoredFile::load<std::vector<int>>(folder / "good.json", kLimit, kNow), (std::vector<int> { 1, 2 }));
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(StoredFileCases::outcome(folder / "good.json"), StoredFileCases::Outcome::inPlace);
}

TEST_F(StoredFileTest, ARefusedSaveIsSaidOnceNotAtEverySave)
{
    // A folder under the file's own name makes every save fail in the same way.
    fs::create_directory(folder / "taken.json");
    for (int attempt = 0; attempt < 3; ++attempt)
        EXPECT_FALSE(StoredFile::saveJson(std::vector<int> { attempt }, folder / "taken.json", kLimit));
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].event, "storedFileNotSaved");
    EXPECT_EQ(notices[0].reason, "folder");
}

TEST_F(StoredFileTest, ASaveOverTheLimitDropsTheOldestUntilItFits)
{
    // As compact JSON, n six-digit numbers take 7n + 1 bytes: 14,001 for all 2,000. At most 585 of
    // them fit into 4,096.
    std::vector<int> records(2'000);
    for (int i = 0; i < 2'000; ++i)
        records[std::size_t(i)] = 100'000 + i;
    int drops = 0;
    // The callback runs when the text is too large, and the list is then encoded again. It changes
    // the very vector being saved, and its result tells whether a further try makes sense.
    ASSERT_TRUE(StoredFile::saveJson(records, folder / "list.json", kLimit, [&] {
        ++drops;
        return StoredFile::dropOldestQuarter(records);
    }));
    EXPECT_GT(drops, 0);
    const auto stored = StoredFileCases::readText(folder / "list.json");
    EXPECT_LE(stored.size(), kLimit);
    const auto back = StoredFile::load<std::vector<int>>(folder / "list.json", kLimit, kNow);
    ASSERT_TRUE(back);
    // The newest records stay.
    EXPECT_EQ(back->back(), 101'999);
    // The caller's list is trimmed together with the file, so memory and disk hold the same
    // records afterwards.
    EXPECT_EQ(back->size(), records.size());
    EXPECT_TRUE(notices.empty());
}

TEST_F(StoredFileTest, ARecordThatCannotFitKeepsTheFormerFileAndSaysSoOnce)
{
    StoredFileCases::writeText(folder / "one.json", "[\"former\"]");
    // With quotes and brackets this one record takes 4,100 bytes, four over the limit. Dropping it
    // would leave an empty list that fits, and the former content would be lost for nothing.
    const std::vector<std::string> huge { std::string(kLimit, 'x') };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // A fresh copy for each attempt, so that both start from the same record whatever the
        // callback did.
        auto copy = huge;
        EXPECT_FALSE(StoredFile::saveJson(
            copy, folder / "one.json", kLimit, [&copy] { return StoredFile::dropOldestQuarter(copy); }));
    }
    EXPECT_EQ(StoredFileCases::readText(folder / "one.json"), "[\"former\"]");
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].event, "storedFileNotSaved");
    EXPECT_EQ(notices[0].reason, "tooLarge");
}

TEST_F(StoredFileTest, InASharedFolderOnlyTheTemporariesOfTheOwnFileGo)
{
    const auto own = folder / "tallyvane.desktop";
    // A temporary's name is the file's full name, a dot, 16 lower-case hex digits and ".tmp".
    StoredFileCases::writeText(folder / "tallyvane.desktop.0123456789abcdef.tmp", "partial");
    // Each name misses the pattern in one way: another file's name, a longer name that ends in
    // ours, upper-case digits, and no digits at all.
    const std::vector<std::string> others { "other.desktop.0123456789abcdef.tmp",
        "xtallyvane.desktop.0123456789abcdef.tmp", "tallyvane.desktop.0123456789ABCDEF.tmp", "tallyvane.desktop.tmp" };
    for (const auto& name : others)
        StoredFileCases::writeText(folder / name, "theirs");

    StoredFile::removeStaleTemporariesOf(own);
    EXPECT_FALSE(fs::exists(folder / "tallyvane.desktop.0123456789abcdef.tmp"));
    for (const auto& name : others)
        EXPECT_TRUE(fs::exists(folder / name)) << name;
}

// A file set aside at every start would fill the disk 64 MB at a time: the newest three copies
// stay (newest by the time in their names, not their spelling), each older one goes with a notice.
TEST_F(StoredFileTest, KeepsTheNewestThreeSetAsideCopiesAndSaysEachRemoval)
{
    const auto file = folder / "store.json";
    // What follows the prefix is not a time, so this file is neither counted among the three
    // copies nor removed.
    StoredFileCases::writeText(folder / "store.json.unreadable-notes", "the user's");
    // The step from nine digits to ten makes spelling and age disagree: "999999999" sorts after
    // "1000000000" as text but is older. The repeated time forces a second copy with the suffix
    // "-2".
    const double times[] = { 999'999'998, 999'999'999, 1'000'000'000, 1'000'000'000, 1'000'000'001 };
    std::vector<std::size_t> counts;
    for (const double seconds : times) {
        StoredFileCases::writeText(file, "not json");
        EXPECT_FALSE(StoredFile::loadJson(file, kLimit, dateFromUnixSeconds(seconds)));
        // Less one for the user's notes, which setAsideCopies also lists.
        counts.push_back(StoredFileCases::setAsideCopies(file).size() - 1);
    }
    EXPECT_EQ(counts, (std::vector<std::size_t> { 1, 2, 3, 3, 3 }));
    for (const char* kept : { "store.json.unreadable-1000000001", "store.json.unreadable-1000000000-2",
             "store.json.unreadable-1000000000", "store.json.unreadable-notes" })
        EXPECT_TRUE(fs::exists(folder / kept)) << kept;
    std::vector<std::string> removed;
    // The loads also report each setting aside, so the removals are picked out. Their reason holds
    // the name of the removed copy.
    for (const auto& notice : notices)
        if (notice.event == "storedFileAsideRemoved") {
            EXPECT_EQ(notice.file, "store.json");
            removed.push_back(notice.reason);
        }
    EXPECT_EQ(
        removed, (std::vector<std::string> { "store.json.unreadable-999999998", "store.json.unreadable-999999999" }));

    // Copies left by an earlier version go at the next load, also of a good file.
    for (const char* old : { "store.json.unreadable-5", "store.json.unreadable-6" })
        StoredFileCases::writeText(folder / old, "old");
    StoredFileCases::writeText(file, "[1]");
    EXPECT_TRUE(StoredFile::loadJson(file, kLimit, kNow));
    // Three copies and the notes. The two files just written have the oldest times, so both go.
    EXPECT_EQ(StoredFileCases::setAsideCopies(file).size(), 4U);
    EXPECT_FALSE(fs::exists(folder / "store.json.unreadable-5"));
}

// When every name the bad file could be set aside as is taken, it stays where it is and no save
// writes over it; once it can be set aside, saving goes on.
TEST_F(StoredFileTest, AFileThatCannotBeSetAsideIsNeverOverwritten)
{
    const auto file = folder / "store.json";
    // Folders by those names: no removal of old copies frees one.
    const std::string aside = file.string() + ".unreadable-1765000000";
    fs::create_directory(aside);
    // With the plain name above, this takes all names up to "-100", after which no further one is
    // tried.
    for (int n = 2; n <= 100; ++n)
        fs::create_directory(aside + "-" + std::to_string(n));
    StoredFileCases::writeText(file, "[1,2,");
    EXPECT_FALSE(StoredFile::load<std::vector<int>>(file, kLimit, kNow));
    EXPECT_FALSE(StoredFile::saveJson(std::vector<int> { 7 }, file, kLimit));
    EXPECT_FALSE(StoredFile::saveJsonIgnoringFailure(std::vector<int> { 8 }, file, kLimit));
    EXPECT_EQ(StoredFileCases::readText(file), "[1,2,");
    // One notice from the load and one from the first save; the second save fails for the same
    // reason and adds none.
    ASSERT_EQ(notices.size(), 2U);
    EXPECT_EQ(notices[0].event, "storedFileLeftAlone");
    EXPECT_EQ(notices[0].reason, "undecodable");
    EXPECT_EQ(notices[1].event, "storedFileNotSaved");
    EXPECT_EQ(notices[1].reason, "notSetAside");

    // A later start a second on has a free name.
    EXPECT_FALSE(StoredFile::load<std::vector<int>>(file, kLimit, kNow + Seconds(1)));
    // The name for kNow ends in 0, so the one a second later ends in 1.
    EXPECT_EQ(StoredFileCases::readText(aside.substr(0, aside.size() - 1) + "1"), "[1,2,");
    EXPECT_TRUE(StoredFile::saveJson(std::vector<int> { 7 }, file, kLimit));
    EXPECT_EQ(StoredFileCases::readText(file), "[7]");
}

// Text that is not UTF-8 cannot be written as JSON: the save fails with a notice, not in silence.
TEST_F(StoredFileTest, AnEncodingThatThrowsIsSaidOnce)
{
    StoredFileCases::writeText(folder / "names.json", "[\"former\"]");
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_FALSE(StoredFile::saveJsonIgnoringFailure(
            std::vector<std::string> { "\xff\xfex" }, folder / "names.json", kLimit));
    // The encoding fails before the file is touched, so the former content stays.
    EXPECT_EQ(StoredFileCases::readText(folder / "names.json"), "[\"former\"]");
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].event, "storedFileNotSaved");
    EXPECT_EQ(notices[0].reason, "unencodable");
}

TEST_F(StoredFileTest, NoticesSaidBeforeThereIsASinkAreHandedToIt)
{
    // Takes out the fixture's sink, to be in the state of a program that loads files before it has
    // set one.
    StoredFile::setNoticeSink({});
    StoredFileCases::writeText(folder / "early.json", "not json");
    EXPECT_FALSE(StoredFile::loadJson(folder / "early.json", kLimit, kNow));
    // Setting a sink hands over the waiting notices at once; no further load or save is needed.
    StoredFile::setNoticeSink([this](const StoredFile::Notice& notice) { notices.push_back(notice); });
    ASSERT_EQ(notices.size(), 1U);
    EXPECT_EQ(notices[0].file, "early.json");
    EXPECT_EQ(notices[0].reason, "undecodable");
}

} // namespace
