/*
 * Checks that large blocks come zeroed, aligned to 2 MiB and usable over their whole length, and
 * that sizes that cannot be served give null.
 */
#include "platform/memory/LargeBlock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(LargeBlock, BlocksAreZeroAlignedAndWritableToTheirLastByte)
{
    // Sizes on, just past and well off the 2 MiB steps.
    for (std::size_t bytes : {platform::kLargeBlockBytes, platform::kLargeBlockBytes + 1,
                              platform::kLargeBlockBytes + 12345, std::size_t{4096}}) {
        auto* block = static_cast<unsigned char*>(platform::AllocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        // 2 << 20 is 2,097,152 bytes; even the 4096-byte block must start on such a boundary.
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % (std::size_t{2} << 20), 0u) << bytes;
        EXPECT_EQ(block[0], 0) << bytes;
        EXPECT_EQ(block[bytes / 2], 0) << bytes;
        EXPECT_EQ(block[bytes - 1], 0) << bytes;
        std::memset(block, 0x5A, bytes);
        EXPECT_EQ(block[bytes - 1], 0x5A) << bytes;
        // Freeing takes the size that was asked for.
        platform::FreeLargeBlock(block, bytes);
    }
}

TEST(LargeBlock, ImpossibleSizesGiveNull)
{
    EXPECT_EQ(platform::AllocateLargeBlock(0), nullptr);
    // Rounding SIZE_MAX up to 2 MiB would wrap round to 0, so it must be refused.
    EXPECT_EQ(platform::AllocateLargeBlock(SIZE_MAX), nullptr);
    EXPECT_EQ(platform::AllocateLargeBlock(SIZE_MAX / 2), nullptr); // more than any address space
    platform::FreeLargeBlock(nullptr, platform::kLargeBlockBytes);  // nothing
}
