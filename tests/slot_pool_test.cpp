// SPDX-License-Identifier: MIT
// The slot pool's contract, watched through the block memory its blocks
// come from: this file defines it for the whole test binary, and it
// records only while a test watches.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "block_memory.h"
#include "processor_node.h"
#include "slot_pool.h"

namespace {

// The blocks that block memory handed out while a test watched, and which
// of them it took back.
struct BlockWatch {
    static constexpr std::size_t capacity = 16;
    void* blocks[capacity] = {};       // the first `capacity` obtained; nullptr once given back
    std::size_t bytes[capacity] = {};  // the size of each
    std::size_t obtained = 0;
    std::size_t givenBack = 0;
    bool refusing = false;  // obtaining a block fails while set

    [[nodiscard]] std::size_t held() const { return obtained - givenBack; }
};

BlockWatch* watch = nullptr;

void* allocate(std::size_t size) noexcept
{
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateWatched(std::size_t size) noexcept
{
    if (watch == nullptr) {
        return allocate(size);
    }
    if (watch->refusing) {
        return nullptr;
    }
    void* const block = allocate(size);
    if (block != nullptr) {
        if (watch->obtained < BlockWatch::capacity) {
            watch->blocks[watch->obtained] = block;
            watch->bytes[watch->obtained] = size;
        }
        ++watch->obtained;
    }
    return block;
}

void releaseWatched(void* block) noexcept
{
    if (watch != nullptr && block != nullptr) {
        for (void*& watched : watch->blocks) {
            if (watched == block) {
                watched = nullptr;
                ++watch->givenBack;
                break;
            }
        }
    }
    std::free(block);
}

constexpr std::size_t nodeSize = 32;
using SmallSlots = SlotPool<nodeSize, alignof(void*)>;
using NameSlots = SlotPool<256, 1>;

class SlotPoolTest : public ::testing::Test {
protected:
    SlotPoolTest() { watch = &blocks; }
    ~SlotPoolTest() override
    {
        watch = nullptr;
        EXPECT_LE(blocks.obtained, BlockWatch::capacity) << "more blocks than the watch can follow";
    }
    SlotPoolTest(const SlotPoolTest&) = delete;
    SlotPoolTest& operator=(const SlotPoolTest&) = delete;

    // Takes slots until the pool has obtained `count` blocks, and returns
    // them in the order taken: the last one is the first slot of the last
    // block.
    template <class Pool>
    std::vector<std::byte*> takeUntilBlocks(Pool& pool, std::size_t count)
    {
        std::vector<std::byte*> slots;
        while (blocks.obtained < count && slots.size() < 1'000'000) {
            slots.push_back(static_cast<std::byte*>(pool.take()));
            EXPECT_NE(slots.back(), nullptr);
        }
        return slots;
    }

    template <class Pool>
    static void giveAll(Pool& pool, const std::vector<std::byte*>& slots)
    {
        for (std::byte* slot : slots) {
            pool.give(slot);
        }
    }

    // How many slots of SlotSize a block holds, learned from a pool of its own.
    template <class Pool>
    std::size_t slotsPerBlock()
    {
        Pool pool;
        const std::vector<std::byte*> slots = takeUntilBlocks(pool, blocks.obtained + 2);
        giveAll(pool, slots);
        return slots.size() - 1;
    }

    // Fills a block of a pool of its own, and checks that the block is used
    // to its end: its slots lie side by side from the first multiple of the
    // slot size past its link to the block before, and the room left after
    // the last is less than a slot.
    template <std::size_t SlotSize, std::size_t SlotAlign>
    static void expectABlockUsedToItsEnd(SlotPoolTest& test)
    {
        constexpr std::size_t slotSize = SlotSize;
        SlotPool<slotSize, SlotAlign> pool;
        const BlockWatch& blocks = test.blocks;
        const std::size_t first = blocks.obtained;
        const std::vector<std::byte*> slots = test.takeUntilBlocks(pool, first + 2);
        auto* const start = static_cast<std::byte*>(blocks.blocks[first]);
        const std::size_t bytes = blocks.bytes[first];
        const std::size_t linkRoom = (sizeof(void*) + slotSize - 1) / slotSize * slotSize;
        if (blocks.obtained == first + 2 && start != nullptr && bytes > linkRoom + slotSize) {
            // The last slot taken is the next block's first.
            const std::size_t inTheBlock = slots.size() - 1;
            EXPECT_EQ(inTheBlock, (bytes - linkRoom) / slotSize) << "slots in a block of " << bytes << " bytes";
            EXPECT_EQ(slots.front(), start + linkRoom) << "the first slot";
            std::byte* const lastEnd = slots[inTheBlock - 1] + slotSize;
            EXPECT_LE(lastEnd, start + bytes) << "the last slot ends past the block";
            EXPECT_LT(start + bytes - lastEnd, static_cast<std::ptrdiff_t>(slotSize)) << "room for more slots unused";
        } else {
            ADD_FAILURE() << "no two blocks of " << bytes << " bytes for slots of " << slotSize;
        }
        giveAll(pool, slots);
    }

    BlockWatch blocks;
};

TEST_F(SlotPoolTest, SlotsTakenInTurnLieSideBySide)
{
    SmallSlots pool;
    std::vector<std::byte*> slots;
    for (int i = 0; i < 100; ++i) {
        slots.push_back(static_cast<std::byte*>(pool.take()));
        ASSERT_NE(slots.back(), nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slots.back()) % alignof(void*), 0U) << "slot " << i;
        if (i > 0) {
            EXPECT_EQ(slots[i] - slots[i - 1], static_cast<std::ptrdiff_t>(nodeSize)) << "slot " << i;
        }
    }
    EXPECT_EQ(blocks.obtained, 1U);
    giveAll(pool, slots);
}

TEST_F(SlotPoolTest, ReleasedSlotsAreReusedBeforeTheBlockIsExtended)
{
    SmallSlots pool;
    auto* const first = static_cast<std::byte*>(pool.take());
    auto* const second = static_cast<std::byte*>(pool.take());
    auto* const third = static_cast<std::byte*>(pool.take());
    pool.give(first);
    pool.give(third);
    EXPECT_EQ(pool.take(), third) << "the latest released slot comes first";
    EXPECT_EQ(pool.take(), first);
    auto* const fourth = static_cast<std::byte*>(pool.take());
    EXPECT_EQ(fourth, third + nodeSize) << "only then is the block extended";
    EXPECT_EQ(blocks.obtained, 1U);
    giveAll(pool, {first, second, third, fourth});
}

TEST_F(SlotPoolTest, EveryBlockGoesBackWhenTheLastSlotDoes)
{
    NameSlots pool;
    std::vector<std::byte*> slots = takeUntilBlocks(pool, 3);
    ASSERT_EQ(blocks.obtained, 3U);
    // The slot kept to the end lies in the first block: which block the
    // last slot is in does not matter, only that it is the last.
    std::byte* const kept = slots.front();
    slots.erase(slots.begin());
    giveAll(pool, slots);
    EXPECT_EQ(blocks.givenBack, 0U) << "a block goes back only with the last slot in use";
    pool.give(kept);
    EXPECT_EQ(blocks.givenBack, 3U);

    // Once they went back, a take starts a new block: nothing of the old
    // ones is used again.
    void* const again = pool.take();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(blocks.obtained, 4U);
    pool.give(again);
    EXPECT_EQ(blocks.held(), 0U);
}

// A block is used to its end, for slots of every size: the program's
// nodes and names, and slots as small as a block's link to the one before.
TEST_F(SlotPoolTest, EverySlotABlockHasRoomForIsUsed)
{
    struct Case {
        const char* name;
        void (*expectABlockUsedToItsEnd)(SlotPoolTest& test);
    };
    // clang-format off
    const Case cases[] = {
        {"the program's nodes", &SlotPoolTest::expectABlockUsedToItsEnd<sizeof(ProcessorNode), alignof(ProcessorNode)>},
        {"the program's names", &SlotPoolTest::expectABlockUsedToItsEnd<ProcessorNode::nameCapacity, 1>},
        {"slots of a pointer's size", &SlotPoolTest::expectABlockUsedToItsEnd<sizeof(void*), alignof(void*)>},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.expectABlockUsedToItsEnd(*this);
    }
}

TEST_F(SlotPoolTest, TakeFailsWithoutABlockAndChangesNothing)
{
    SmallSlots pool;
    blocks.refusing = true;
    EXPECT_EQ(pool.take(), nullptr);
    blocks.refusing = false;
    void* const slot = pool.take();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(blocks.obtained, 1U);
    pool.give(slot);
    EXPECT_EQ(blocks.givenBack, 1U) << "the failed take counted no slot as in use";
}

TEST_F(SlotPoolTest, FullBlockThatCannotBeExtendedStillReusesReleasedSlots)
{
    const std::size_t perBlock = slotsPerBlock<SmallSlots>();
    ASSERT_GT(perBlock, 1U);
    const std::size_t before = blocks.obtained;
    SmallSlots pool;
    std::vector<std::byte*> slots;
    for (std::size_t i = 0; i < perBlock; ++i) {
        slots.push_back(static_cast<std::byte*>(pool.take()));
    }
    ASSERT_EQ(blocks.obtained, before + 1);

    blocks.refusing = true;
    EXPECT_EQ(pool.take(), nullptr);
    pool.give(slots[1]);
    EXPECT_EQ(pool.take(), slots[1]) << "a released slot needs no new block";
    EXPECT_EQ(pool.take(), nullptr);
    blocks.refusing = false;

    auto* const extended = static_cast<std::byte*>(pool.take());
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(blocks.obtained, before + 2);
    slots.push_back(extended);
    giveAll(pool, slots);
    EXPECT_EQ(blocks.held(), 0U) << "the failed takes counted no slot as in use";
}

}  // namespace

// The pools' block memory of the whole test binary, on malloc and free,
// watched while a test watches. The other tests' nodes take their storage
// from here too.
void* block_memory::obtain(std::size_t bytes) noexcept
{
    return allocateWatched(bytes);
}

void block_memory::release(void* block) noexcept
{
    releaseWatched(block);
}
