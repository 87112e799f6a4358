#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <sys/stat.h>

#include <gtest/gtest.h>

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
    fs::path file() const { return m_root / "config" / "Tallyvane" / "defaults.json"; }
    void writeFile(const std::string& text) const
    {
        fs::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }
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
    EXPECT_EQ(store.number("off"), std::nullopt);
}

TEST_F(DefaultsStoreTest, ChangesAreAnnouncedAfterTheValueIsStoredAndTheFileIsPrivate)
{
    DefaultsStore store(file());
    std::vector<std::pair<QString, std::optional<bool>>> seen;
    QObject::connect(&store, &DefaultsStore::changed,
        [&](const QString& key) { seen.emplace_back(key, store.boolean(key.toStdString())); });
    store.set("app.showInDock", { true });
    store.set("app.showInDock", { true });
    store.remove("app.showInDock");
    store.remove("never.set");

    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].second, std::optional(true));
    EXPECT_EQ(seen[1].second, std::optional(true));
    EXPECT_EQ(seen[2].second, std::nullopt);
    struct stat info { };
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(DefaultsStoreTest, AnUnwritableValueIsRefusedAndLaterValuesStillReachTheFile)
{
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
    EXPECT_TRUE(store.set("data", { DefaultsData { "\xfc" } })) << "bytes are stored as Base64";

    DefaultsStore reloaded(file());
    EXPECT_EQ(reloaded.number("first"), std::optional(1.0));
    EXPECT_EQ(reloaded.text("name"), std::optional<std::string>("Oslo"));
    EXPECT_EQ(reloaded.data("data"), std::optional<std::string>("\xfc"));
}

TEST_F(DefaultsStoreTest, TemporariesOfKilledWritesInTheFolderAreRemovedAtLoad)
{
    writeFile(R"({"flag": {"bool": true}})");
    const auto folder = file().parent_path();
    std::ofstream(folder / "defaults.json.0123456789abcdef.tmp") << "{ half";
    std::ofstream(folder / "notes.tmp") << "not ours";
    DefaultsStore store(file());
    EXPECT_EQ(store.boolean("flag"), std::optional(true));
    EXPECT_FALSE(fs::exists(folder / "defaults.json.0123456789abcdef.tmp"));
    EXPECT_TRUE(fs::exists(folder / "notes.tmp"));
}

TEST_F(DefaultsStoreTest, AnUnreadableFileIsMovedAsideAndTheStoreStartsEmpty)
{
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
        fs::remove_all(file().parent_path());
        writeFile(text);
        DefaultsStore store(file());
        EXPECT_EQ(store.value("flag"), std::nullopt) << text;
        EXPECT_FALSE(fs::exists(file())) << text;
        ASSERT_EQ(asideFiles().size(), 1u) << text;
        std::ifstream aside(file().parent_path() / asideFiles().front());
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
            DefaultsStore store(file());
            return store.value("flag") == std::nullopt && asideFiles().size() == 1;
        },
        flood.size());
}

TEST_F(DefaultsStoreTest, AMissingFileGivesEmptyDefaultsWithoutAnythingWritten)
{
    DefaultsStore store(file());
    EXPECT_EQ(store.value("settings.v1"), std::nullopt);
    EXPECT_FALSE(fs::exists(file().parent_path()));
}

TEST_F(DefaultsStoreTest, AFifoInPlaceOfTheFileDoesNotBlockTheStart)
{
    fs::create_directories(file().parent_path());
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    DefaultsStore store(file());
    EXPECT_EQ(store.value("anything"), std::nullopt);
    EXPECT_EQ(asideFiles().size(), 1u);
}

} // namespace
