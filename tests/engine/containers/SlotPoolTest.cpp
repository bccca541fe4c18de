/*
 * Exercises a pool that hands out handles made of a slot index and a generation, so a handle kept
 * after its value was removed no longer matches. One test follows a handle through add, remove and
 * reuse, one pins the order in which freed slots come back, and one shows what stays in a slot
 * after removal.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/containers/SlotPool.h"

using namespace Engine;

namespace {
using Id = SlotId<struct TestTag>;
using Pool = SlotPool<std::string, Id>;
}  // namespace

TEST(SlotPool, NoneAndStaleHandlesFindNothing) {
    Pool pool;
    EXPECT_TRUE(Id{}.IsNone());
    EXPECT_EQ(pool.Get(Id{}), nullptr);

    const Id first = pool.Add();
    *pool.Get(first) = "first";
    EXPECT_FALSE(first.IsNone());
    EXPECT_FALSE(pool.Contains(Id{first.Index, 0})) << "a zero-filled handle is none even for a live slot 0";
    EXPECT_EQ(pool.Count(), 1u);

    EXPECT_TRUE(pool.Remove(first));
    EXPECT_FALSE(pool.Contains(first));
    EXPECT_EQ(pool.Get(first), nullptr);
    EXPECT_FALSE(pool.Remove(first)) << "removing twice does nothing";
    EXPECT_EQ(pool.Count(), 0u);

    const Id second = pool.Add();
    // The slot number alone cannot tell the two handles apart; the generation does.
    EXPECT_EQ(second.Index, first.Index);
    EXPECT_NE(second, first);
    EXPECT_EQ(pool.Get(first), nullptr) << "the old handle stays stale when its slot is reused";
    EXPECT_FALSE(pool.Remove(first));
    EXPECT_TRUE(pool.Contains(second)) << "and removing through it leaves the new value alone";
}

TEST(SlotPool, ReusesTheLastFreedSlotFirstAndStopsGrowing) {
    Pool pool;
    const Id a = pool.Add(), b = pool.Add(), c = pool.Add();
    EXPECT_EQ(a.Index, 0u);
    EXPECT_EQ(c.Index, 2u);
    pool.Remove(a);
    pool.Remove(c);
    EXPECT_FALSE(pool.IsLive(a.Index));
    EXPECT_TRUE(pool.IsLive(b.Index));
    EXPECT_EQ(pool.IdAt(b.Index), b);

    // Freed in the order a (0), c (2), so three adds give slot 2, slot 0 and then the new slot 3.
    const Id d = pool.Add(), e = pool.Add(), f = pool.Add();
    EXPECT_EQ(d.Index, c.Index) << "last freed first";
    EXPECT_EQ(d.Generation, c.Generation + 1);
    EXPECT_EQ(e.Index, a.Index);
    EXPECT_EQ(f.Index, 3u) << "a new slot only when none is free";

    // Churn at a steady number of values reuses slots instead of making new ones.
    for (int i = 0; i < 1000; ++i) {
        // All four slots are live at the top of each turn: the one removed here is the only free
        // one, so the next Add takes it back.
        pool.Remove(pool.IdAt(uint32_t(i % 4)));
        pool.Add();
    }
    EXPECT_EQ(pool.SlotCount(), 4u);
    EXPECT_EQ(pool.Count(), 4u);
}

TEST(SlotPool, ARemovedValueStaysForItsOwnerToReset) {
    Pool pool;
    const Id id = pool.Add();
    pool[id.Index] = "kept";
    pool.Remove(id);
    EXPECT_EQ(pool[id.Index], "kept") << "removal does not destroy the value (its destructors could re-enter)";
    // Add hands the slot back as it was left, so a caller that needs an empty value has to reset
    // it.
    const Id reused = pool.Add();
    EXPECT_EQ(*pool.Get(reused), "kept");

    EXPECT_EQ(Pool::NextGeneration(1), 2u);
    EXPECT_EQ(Pool::NextGeneration(UINT32_MAX), 1u) << "a wrapping generation skips the none value";
}
