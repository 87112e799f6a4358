#include <cstddef>
#include <string>

#include <gtest/gtest.h>
#include <link.h>

#include "Platform/Linux/SockDiagDestroyListener.h"
#include "Platform/Linux/SockDiagReader.h"

namespace tallyvane {
namespace {

// Every module's thread-local block: the C library clears it for each thread started, so all of
// it stays resident once per thread, in threads that never use it too.
struct ThreadBlocks {
    std::size_t bytes = 0;
    std::string modules;
};

int addThreadBlock(dl_phdr_info* info, std::size_t, void* data)
{
    auto& blocks = *static_cast<ThreadBlocks*>(data);
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type != PT_TLS)
            continue;
        blocks.bytes += info->dlpi_phdr[i].p_memsz;
        blocks.modules += std::string(*info->dlpi_name ? info->dlpi_name : "(the program)") + ": "
            + std::to_string(info->dlpi_phdr[i].p_memsz) + " bytes\n";
    }
    return 0;
}

TEST(ThreadStorage, ThePerThreadBlockStaysSmallWithTheSocketReadersLinkedIn)
{
    // Both readers' receive buffers (64 and 128 KiB) were thread-local once; keep them linked in
    // here, so a buffer that becomes thread-local again shows in this program's block.
    SockDiagDestroyListener listener;
    listener.drain();
    EXPECT_TRUE(SockDiagReader::read().has_value());

    ThreadBlocks blocks;
    dl_iterate_phdr(addThreadBlock, &blocks);
    EXPECT_LT(blocks.bytes, 32u * 1024) << blocks.modules;
}

} // namespace
} // namespace tallyvane
