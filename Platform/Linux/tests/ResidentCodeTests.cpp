/*
 * Checks which mappings ResidentCode picks out of smaps text, then releases them in this very
 * process. The first test feeds handwritten blocks to the parser. The second maps real files,
 * calls release() and reads /proc/self/smaps to see that the pages left memory, come back with the
 * same content when read, and that a modified private page keeps its change.
 */
#include <cstring>

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "MeterCore/FileDescriptor.h"
#include "MeterCore/tests/support/TemporaryFolder.h"
#include "Platform/Linux/ProcFile.h"
#include "Platform/Linux/ResidentCode.h"
#include "Platform/Linux/tests/TestFiles.h"

using namespace tallyvane;

namespace {

// One mapping's block as the kernel writes it, with the lines that decide.
std::string block(
    const char* header, int anonymous = 0, int privateDirty = 0, int locked = 0, const char* flags = "rd ex mr mw me")
{
    // The defaults describe a clean, unlocked, executable file mapping, so each case states only
    // what sets it apart.
    return fmt::format("{}\nSize:                 64 kB\nRss:                  64 kB\nPrivate_Dirty:  {:>8} kB\n"
                       "Anonymous:      {:>8} kB\nLocked:         {:>8} kB\nVmFlags: {} \n",
        header, privateDirty, anonymous, locked, flags);
}

// The resident kilobytes of the mapping that starts at `address`, as this process's smaps says.
long residentKilobytes(const void* address)
{
    std::string buffer;
    const auto smaps = ProcFile::readAt(AT_FDCWD, "/proc/self/smaps", buffer, 16 << 20);
    // The leading line feed and trailing dash match the address only as the start of a mapping,
    // not as the end of the one before it.
    const auto start = fmt::format("\n{:x}-", reinterpret_cast<std::uintptr_t>(address));
    // The line feed put in front lets the first mapping match too. It also shifts every position
    // by one, so `at` is the offset of the header's first digit in the original text, and the next
    // Rss line belongs to this mapping.
    const auto at = smaps ? ("\n" + std::string(*smaps)).find(start) : std::string::npos;
    if (at == std::string::npos)
        return -1;
    const auto rss = smaps->find("\nRss:", at);
    return std::strtol(smaps->data() + rss + 5, nullptr, 10);
}

// Owns a temporary file and a private mapping of it, for the object's lifetime. Private means that
// writes go to the process's own copy of a page and never reach the file.
struct MappedFile {
    std::filesystem::path folder = makeTemporaryFolder("tallyvane-resident-");
    std::string content;
    char* address = nullptr;
    std::size_t size = 0;

    MappedFile(int protection, std::size_t pages)
        : size(pages * std::size_t(::sysconf(_SC_PAGESIZE)))
    {
        // Numbered lines make the pages differ, so a page that came back from the wrong offset
        // would show. The cut to `size` fills whole pages exactly.
        for (std::size_t i = 0; content.size() < size; ++i)
            content += fmt::format("line {}\n", i);
        content.resize(size);
        writeFile(folder / "mapped", content);
        // The descriptor closes when the constructor ends; the mapping stays valid without it.
        const FileDescriptor file(::open((folder / "mapped").c_str(), O_RDONLY | O_CLOEXEC));
        address = static_cast<char*>(::mmap(nullptr, size, protection, MAP_PRIVATE, file.get(), 0));
    }
    ~MappedFile()
    {
        ::munmap(address, size);
        std::filesystem::remove_all(folder);
    }
    // Reads every page, as running code would.
    std::string touched() const { return std::string(address, size); }
};

} // namespace

TEST(ResidentCode, OnlyUnwrittenReadOnlyFileMappingsAreReleasable)
{
    const struct {
        std::string block;
        bool releasable;
    } cases[] = {
        { block("7f0000000000-7f0000010000 r-xp 00001000 fe:00 131 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6"), true },
        { block("7f0000010000-7f0000020000 r--p 00000000 fe:00 131 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6"), true },
        // Relocated and then made read-only: its pages are the program's own copies.
        { block("7f0000020000-7f0000030000 r--p 00400000 fe:00 131 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6", 8, 8),
            false },
        // Pages of a file not yet written back.
        { block("7f0000030000-7f0000040000 r--p 00000000 fe:00 132 /tmp/written-just-now", 0, 4), true },
        { block("7f0000040000-7f0000050000 rw-p 00420000 fe:00 131 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6"), false },
        { block("7f0000050000-7f0000060000 r--s 00000000 fe:00 77 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
            true },
        { block("7f0000060000-7f0000070000 r--p 00000000 fe:00 90 /usr/lib/name with spaces.so"), true },
        { block("7f0000070000-7f0000080000 r-xp 00000000 fe:00 91 /usr/lib/libpinned.so", 0, 0, 64), false },
        { block("7f0000080000-7f0000090000 r-xp 00000000 fe:00 92 /usr/lib/liblocked.so", 0, 0, 0, "rd ex lo"), false },
        { block("7f0000090000-7f00000a0000 r--s 00000000 00:05 1024 /dev/dri/card0", 0, 0, 0, "rd sh mr io pf"),
            false },
        { block("7f00000a0000-7f00000b0000 r--p 00000000 00:00 0 "), false },
        { block("7ffc00000000-7ffc00002000 r-xp 00000000 00:00 0                          [vdso]"), false },
        { block("7f00000b0000-7f00000c0000 r--p 00000000 00:00 0 [anon:glibc]"), false },
    };
    std::string smaps;
    std::vector<ResidentCode::Range> expected;
    for (const auto& mapping : cases) {
        smaps += mapping.block;
        // Parsing stops at the dash, which gives the start address; the end begins one character
        // after the first dash.
        const auto begin = std::strtoull(mapping.block.c_str(), nullptr, 16);
        const auto end = std::strtoull(mapping.block.c_str() + mapping.block.find('-') + 1, nullptr, 16);
        if (mapping.releasable)
            expected.push_back({ begin, end });
        // Each block is judged alone first, so a failure names its mapping. The joined text then
        // shows that one mapping's lines do not leak into the next and that ranges keep their
        // order.
        EXPECT_EQ(ResidentCode::releasable(mapping.block).size(), mapping.releasable ? 1u : 0u) << mapping.block;
    }
    EXPECT_EQ(ResidentCode::releasable(smaps), expected);
    EXPECT_TRUE(ResidentCode::releasable("").empty());
    EXPECT_TRUE(ResidentCode::releasable("not a mapping\nRss: 4 kB\n").empty());
}

TEST(ResidentCode, AReleasedMappingReadsTheSameAndACopiedOneKeepsItsCopy)
{
    // A read-only mapping as a library's code is, and one written and then made read-only as a
    // library's relocated data is.
    const MappedFile code(PROT_READ, 32);
    const MappedFile relocated(PROT_READ | PROT_WRITE, 4);
    ASSERT_NE(code.address, MAP_FAILED);
    ASSERT_NE(relocated.address, MAP_FAILED);
    ASSERT_EQ(code.touched(), code.content);
    // Writing gives the first page a private copy, which exists nowhere in the file. Dropping it
    // would bring back the file's bytes and lose the change.
    std::memcpy(relocated.address, "relocated", 9);
    ASSERT_EQ(::mprotect(relocated.address, relocated.size, PROT_READ), 0);
    ASSERT_GT(residentKilobytes(code.address), 0);

    ResidentCode::release();

    // Has to come before the content is read again, because reading brings the pages back, as the
    // last check on this mapping confirms.
    EXPECT_EQ(residentKilobytes(code.address), 0);
    EXPECT_EQ(code.touched(), code.content);
    EXPECT_GT(residentKilobytes(code.address), 0);
    EXPECT_EQ(std::string(relocated.address, 9), "relocated");
    EXPECT_EQ(std::string(relocated.address + 9, relocated.size - 9), relocated.content.substr(9));
}
