/*
 * Runs DefaultsStore against a real file in a temporary folder and checks round trips, typed
 * reads, change signals, refused values, grouped writes and damaged files. Persistence tests set
 * values in one store, bring them to disk by flush or by ending that store, and read them through
 * a second store on the same path, because a live store answers before its write has reached the
 * disk. Tests of damaged or foreign files put them in place before the store is constructed.
 */
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "MeterCore/FileDescriptor.h"
#include "MeterCore/tests/support/HostileJson.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Qt/DefaultsStore.h"

using namespace tallyvane;
namespace fs = std::filesystem;

namespace {

class DefaultsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { m_root = makeTemporaryFolder("tallyvane-defaults-"); }
    void TearDown() override { fs::remove_all(m_root); }
    // The two folders below the root do not exist at first, so a test can tell whether the store
    // made them.
    fs::path file() const { return m_root / "config" / "Tallyvane" / "defaults.json"; }
    void writeFile(const std::string& text) const
    {
        fs::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }
    // The folder must exist, or the directory iterator throws and the test fails.
    std::vector<std::string> asideFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(file().parent_path())) {
            if (entry.path().filename().string().starts_with("defaults.json.unreadable-"))
                names.push_back(entry.path().filename());
        }
        return names;
    }
    fs::path m_root;
};

TEST_F(DefaultsStoreTest, EveryTypeReadsBackAsItselfAfterARestart)
{
    const DefaultsValue nested { DefaultsValue::Array { { std::string("a") }, { true }, { 2.5 } } };
    // The data value is given its length, 15 bytes: 13 of text, a zero byte and 0xff, so the zero
    // does not cut it short. The date's quarter second is exact in binary, so equality can be
    // asked of it.
    const std::vector<std::pair<std::string, DefaultsValue>> values {
        { "flag", { false } },
        { "count", { 42.0 } },
        { "fraction", { -0.125 } },
        { "name", { std::string("Zürich · Altstadt") } },
        { "empty.text", { std::string() } },
        { "settings.v1", { DefaultsData { std::string("{\"version\":1}\0\xff", 15) } } },
        { "remote.checkedAt", { dateFromUnixSeconds(1'700'000'123.25) } },
        { "connectedAccounts", nested },
    };
    {
        // The inner scope ends the first store before the second loads; there is no flush here, so
        // its end must write the values.
        DefaultsStore store(file());
        for (const auto& [key, value] : values)
            EXPECT_TRUE(store.set(key, value)) << key;
    }
    DefaultsStore reloaded(file());
    for (const auto& [key, value] : values)
        EXPECT_EQ(reloaded.value(key), value) << key;
}

TEST_F(DefaultsStoreTest, TypedReadersTellAbsentOtherTypeAndFalseApart)
{
    DefaultsStore store(file());
    store.set("off", { false });
    store.set("word", { std::string("true") });
    store.set("texts", { DefaultsValue::Array { { std::string("codex") }, { std::string("claude") } } });
    store.set("mixed", { DefaultsValue::Array { { std::string("codex") }, { 1.0 } } });
    store.set("bytes", { DefaultsData { "abc" } });

    EXPECT_EQ(store.boolean("off"), std::optional(false));
    EXPECT_EQ(store.boolean("word"), std::nullopt);
    EXPECT_EQ(store.boolean("missing"), std::nullopt);
    EXPECT_EQ(store.text("word"), std::optional<std::string>("true"));
    EXPECT_EQ(store.text("bytes"), std::nullopt);
    EXPECT_EQ(store.data("bytes"), std::optional<std::string>("abc"));
    EXPECT_EQ(store.data("word"), std::nullopt);
    EXPECT_EQ(store.texts("texts"), (std::optional<std::vector<std::string>>({ "codex", "claude" })));
    EXPECT_EQ(store.texts("mixed"), std::nullopt);
    // A stored false is not the number 0: readers do not convert between types.
    EXPECT_EQ(store.number("off"), std::nullopt);
}

TEST_F(DefaultsStoreTest, ChangesAreAnnouncedAfterTheValueIsStoredAndTheFileIsPrivate)
{
    DefaultsStore store(file());
    std::vector<std::pair<QString, std::optional<bool>>> seen;
    // The slot reads the store inside the emission, so it would record the former value if the
    // signal came before the change.
    QObject::connect(&store, &DefaultsStore::changed,
        [&](const QString& key) { seen.emplace_back(key, store.boolean(key.toStdString())); });
    store.set("app.showInDock", { true });
    // Setting the same value again is announced too, while removing a key that was never set is
    // not: two sets and one real removal make three signals.
    store.set("app.showInDock", { true });
    store.remove("app.showInDock");
    store.remove("never.set");

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].second, std::optional(true));
    EXPECT_EQ(seen[1].second, std::optional(true));
    EXPECT_EQ(seen[2].second, std::nullopt);
    store.flush();
    struct stat info { };
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(DefaultsStoreTest, AnUnwritableValueIsRefusedAndLaterValuesStillReachTheFile)
{
    // JSON has no NaN or infinity, and its text must be valid UTF-8. The bad value also stands
    // inside an array and in a key, so a check of the top-level value alone would not pass.
    const std::vector<std::pair<std::string, DefaultsValue>> unwritable {
        { "latitude", { std::numeric_limits<double>::quiet_NaN() } },
        { "list", { DefaultsValue::Array { { std::numeric_limits<double>::infinity() } } } },
        { "place", { std::string("Z\xfcrich") } }, // Latin-1, not UTF-8
        { "places", { DefaultsValue::Array { { std::string("ok") }, { std::string("\xc3") } } } },
        { std::string("key\xff"), { true } },
    };
    DefaultsStore store(file());
    ASSERT_TRUE(store.set("first", { 1.0 }));
    for (const auto& [key, value] : unwritable) {
        EXPECT_FALSE(store.set(key, value)) << key;
        EXPECT_EQ(store.value(key), std::nullopt) << key;
    }
    EXPECT_TRUE(store.set("name", { std::string("Oslo") }));
    // The byte that was refused as text above is accepted as data.
    EXPECT_TRUE(store.set("data", { DefaultsData { "\xfc" } })) << "bytes are stored as Base64";

    store.flush();
    // The first store is still alive here, so the flush alone must have written the file.
    DefaultsStore reloaded(file());
    EXPECT_EQ(reloaded.number("first"), std::optional(1.0));
    EXPECT_EQ(reloaded.text("name"), std::optional<std::string>("Oslo"));
    EXPECT_EQ(reloaded.data("data"), std::optional<std::string>("\xfc"));
}

// Counts the files renamed into a folder under one name: each atomic write of it is one.
class RenameCounter {
public:
    RenameCounter(const fs::path& folder, std::string name)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        , m_name(std::move(name))
    {
        // The folder must exist already, and renames made before the watch is added are not
        // counted.
        EXPECT_GE(::inotify_add_watch(m_fd.get(), folder.c_str(), IN_MOVED_TO), 0);
    }
    int count()
    {
        // Events are read in place through a cast, so the buffer needs the alignment of
        // inotify_event.
        alignas(inotify_event) char buffer[8192];
        // One read may return several events; the non-blocking descriptor ends the loop when none
        // are left. The total is kept in m_count, so a second call adds to it and does not start
        // again from zero.
        for (ssize_t got; (got = ::read(m_fd.get(), buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                // The name field has a variable length that includes its padding, so the step to
                // the next event is the header plus len.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_count;
    }

private:
    FileDescriptor m_fd;
    std::string m_name;
    int m_count = 0;
};

// Reads the file without a store, in the form {"key": {"number": 1.0}}. A missing file, broken
// text, an absent key or another type all give nothing, so callers can poll while a write is
// pending.
std::optional<double> numberOnDisk(const fs::path& file, const std::string& key)
{
    try {
        return nlohmann::json::parse(std::ifstream(file)).at(key).at("number").get<double>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A slider's steps come one per event; each used to be an fsync'd write on the main thread.
TEST_F(DefaultsStoreTest, ABurstOfChangesIsOneWriteOfTheLastValueWithinASecond)
{
    DefaultsStore store(file());
    store.set("weather.opacity", { 0.0 });
    // Creates the folder the watch needs and gets the first write done before counting starts.
    store.flush();
    RenameCounter writes(file().parent_path(), "defaults.json");
    const auto start = std::chrono::steady_clock::now();
    for (int step = 1; step <= 500; ++step)
        ASSERT_TRUE(store.set("weather.opacity", { step / 500.0 }));
    const auto last = std::chrono::steady_clock::now();
    EXPECT_LT(last - start, std::chrono::milliseconds(400)) << "no change waits for the disk";
    EXPECT_EQ(store.number("weather.opacity"), std::optional(1.0));
    // The wait sleeps without running the Qt event loop, so the write must happen without it. Its
    // limit of 3 seconds is longer than the 1 second asked for below, so a late write is measured
    // and a missing one still ends the loop.
    while (numberOnDisk(file(), "weather.opacity") != std::optional(1.0)
        && std::chrono::steady_clock::now() - last < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_LT(std::chrono::steady_clock::now() - last, std::chrono::seconds(1));
    EXPECT_EQ(numberOnDisk(file(), "weather.opacity"), std::optional(1.0));
    // Two are allowed, since a write may start during the burst with a middle value and need
    // another for the last one.
    EXPECT_LE(writes.count(), 2);
    EXPECT_GE(writes.count(), 1);
}

// What was changed is on disk when flush returns (before sleep) and when the store ends (at quit),
// and the next start reads it.
TEST_F(DefaultsStoreTest, FlushAndTheEndOfTheStoreLeaveTheLastValueOnDisk)
{
    {
        DefaultsStore store(file());
        for (int step = 0; step <= 100; ++step)
            store.set("slider", { double(step) });
        store.flush();
        EXPECT_EQ(numberOnDisk(file(), "slider"), std::optional(100.0));
        // These changes come after the flush, so the end of the scope has to write them. "other"
        // is set and removed before that, and must not come back on reload.
        store.set("slider", { 7.0 });
        store.remove("gone");
        store.set("other", { 1.0 });
        store.remove("other");
    }
    EXPECT_EQ(numberOnDisk(file(), "slider"), std::optional(7.0));
    DefaultsStore reloaded(file());
    EXPECT_EQ(reloaded.number("slider"), std::optional(7.0));
    EXPECT_EQ(reloaded.value("other"), std::nullopt);
}

TEST_F(DefaultsStoreTest, TemporariesOfKilledWritesInTheFolderAreRemovedAtLoad)
{
    writeFile(R"({"flag": {"bool": true}})");
    const auto folder = file().parent_path();
    // Only a name made from the store's own file name is cleaned up; the .tmp ending alone is not
    // enough, as notes.tmp shows.
    std::ofstream(folder / "defaults.json.0123456789abcdef.tmp") << "{ half";
    std::ofstream(folder / "notes.tmp") << "not ours";
    DefaultsStore store(file());
    EXPECT_EQ(store.boolean("flag"), std::optional(true));
    EXPECT_FALSE(fs::exists(folder / "defaults.json.0123456789abcdef.tmp"));
    EXPECT_TRUE(fs::exists(folder / "notes.tmp"));
}

TEST_F(DefaultsStoreTest, SeveralValuesAreStoredTogetherOrNotAtAll)
{
    DefaultsStore store(file());
    std::vector<QString> seen;
    QObject::connect(&store, &DefaultsStore::changed, [&](const QString& key) { seen.push_back(key); });
    // "a" is valid and comes first, yet the infinity in "b" must keep it out of the store and
    // silent, so checking has to precede storing.
    EXPECT_FALSE(store.setAll({ { "a", { true } }, { "b", { std::numeric_limits<double>::infinity() } } }));
    EXPECT_EQ(store.value("a"), std::nullopt);
    EXPECT_TRUE(seen.empty());

    EXPECT_TRUE(store.setAll({ { "a", { true } }, { "b", { 2.0 } } }));
    EXPECT_EQ(seen, (std::vector<QString> { "a", "b" }));
    store.flush();
    DefaultsStore reloaded(file());
    EXPECT_EQ(reloaded.boolean("a"), std::optional(true));
    EXPECT_EQ(reloaded.number("b"), std::optional(2.0));
}

TEST_F(DefaultsStoreTest, AnUnreadableFileIsMovedAsideAndTheStoreStartsEmpty)
{
    // Covers broken syntax, a top level that is not an object, an entry with two types, bad
    // Base64, a date written as text and an unknown type. One bad entry condemns the whole file.
    const std::vector<std::string> unreadable {
        "{ not json",
        "[1, 2]",
        R"({"flag": true})", // an untyped value
        R"({"flag": {"bool": true, "text": "x"}})",
        R"({"blob": {"data": "***"}})",
        R"({"when": {"date": "2025-01-01T00:00:00Z"}})",
        R"({"kind": {"colour": "red"}})",
    };
    for (const auto& text : unreadable) {
        // A fresh folder for each text, so that exactly one moved file can be expected.
        fs::remove_all(file().parent_path());
        writeFile(text);
        DefaultsStore store(file());
        EXPECT_EQ(store.value("flag"), std::nullopt) << text;
        EXPECT_FALSE(fs::exists(file())) << text;
        ASSERT_EQ(asideFiles().size(), 1u) << text;
        std::ifstream aside(file().parent_path() / asideFiles().front());
        // The moved file keeps its bytes, so the user's former settings can still be recovered by
        // hand.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(aside), {}), text);
    }
}

TEST_F(DefaultsStoreTest, AFloodOfBracketsIsRefusedWithBoundedMemory)
{
    // The file's size cap; building its levels once took hundreds of megabytes.
    const std::string flood(DefaultsStore::kMaxFileBytes, '[');
    writeFile(flood);
    expectRefusedWithBoundedMemory(
        [&] {
            // The store is built inside the measured call, since loading is what parses the flood;
            // true means it started empty and moved the file aside.
            DefaultsStore store(file());
            return store.value("flag") == std::nullopt && asideFiles().size() == 1;
        },
        flood.size());
}

TEST_F(DefaultsStoreTest, AMissingFileGivesEmptyDefaultsWithoutAnythingWritten)
{
    DefaultsStore store(file());
    EXPECT_EQ(store.value("settings.v1"), std::nullopt);
    // Neither constructing the store nor reading from it may create the folder.
    EXPECT_FALSE(fs::exists(file().parent_path()));
}

TEST_F(DefaultsStoreTest, AFifoInPlaceOfTheFileDoesNotBlockTheStart)
{
    fs::create_directories(file().parent_path());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    // A plain blocking open of a FIFO for reading waits for a writer. None ever comes here, so
    // such an open would hang the test instead of failing it.
    DefaultsStore store(file());
    EXPECT_EQ(store.value("anything"), std::nullopt);
    // Not a file of ours: left alone (and reported), never renamed.
    EXPECT_TRUE(asideFiles().empty());
    EXPECT_TRUE(fs::is_fifo(file()));
}

} // namespace
