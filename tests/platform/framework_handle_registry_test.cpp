/*
 * Exercises the registries that hand out DWORD handles for objects. CHandleRegistry only refers to
 * its objects, while COwningHandleRegistry takes them over and gives them back on removal. The
 * tests fix the rules callers depend on: 0 is never a valid handle, a released handle stays dead
 * even after its slot is reused, and a registry refuses handles of another kind.
 */
#include "platform/framework/handle_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

struct CThing {
    int value = 0;
};

TEST(HandleRegistryTest, HandleLeadsToTheObjectAndBack)
{
    CHandleRegistry<CThing> registry;
    CThing first{1};
    CThing second{2};
    const DWORD firstHandle = registry.Register(first);
    const DWORD secondHandle = registry.Register(second);
    // A handle of 0 means none, so the checks below would be meaningless with it.
    ASSERT_NE(firstHandle, 0u);
    ASSERT_NE(secondHandle, 0u);
    EXPECT_NE(firstHandle, secondHandle);
    EXPECT_EQ(registry.Lookup(firstHandle), &first);
    EXPECT_EQ(registry.Lookup(secondHandle), &second);
    EXPECT_EQ(registry.GetHandle(second), secondHandle);
    EXPECT_EQ(registry.Register(first), firstHandle); // registered once
    EXPECT_EQ(registry.GetCount(), 2u);
}

TEST(HandleRegistryTest, NoneAndReleasedHandlesFindNothing)
{
    CHandleRegistry<CThing> registry;
    CThing thing;
    const DWORD handle = registry.Register(thing);
    EXPECT_EQ(registry.Lookup(0), nullptr);
    EXPECT_FALSE(registry.Release(0));

    EXPECT_TRUE(registry.Release(handle));
    EXPECT_EQ(registry.Lookup(handle), nullptr);
    // An object that isn't registered reports 0, the same value that Lookup and Release refuse.
    EXPECT_EQ(registry.GetHandle(thing), 0u);
    EXPECT_FALSE(registry.Release(handle)); // a second release is refused
    EXPECT_EQ(registry.GetCount(), 0u);

    EXPECT_EQ(registry.Lookup(handle ^ 0x000FFFFF), nullptr); // a slot never used
    EXPECT_EQ(registry.Lookup(0xFFFFFFFF), nullptr);
}

TEST(HandleRegistryTest, ReusedSlotsNeverRevivePastHandles)
{
    CHandleRegistry<CThing> registry;
    // Sized once and never resized, because the registry keeps the addresses of the elements.
    std::vector<CThing> things(3000);
    std::set<DWORD> pastHandles;
    // Several rounds of register-all, release-all make the registry reuse its slots.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        std::vector<DWORD> handles;
        for (CThing& thing : things) {
            const DWORD handle = registry.Register(thing);
            ASSERT_NE(handle, 0u);
            // Compared with the handles of all earlier rounds: 9000 of them by the fourth round.
            ASSERT_EQ(pastHandles.count(handle), 0u) << "a released handle came back";
            handles.push_back(handle);
        }
        // Checked while new objects are registered, which is when a stale handle could lead to the
        // wrong object.
        for (const DWORD past : pastHandles)
            ASSERT_EQ(registry.Lookup(past), nullptr);
        for (std::size_t i = 0; i < handles.size(); ++i)
            ASSERT_EQ(registry.Lookup(handles[i]), &things[i]);
        for (const DWORD handle : handles)
            ASSERT_TRUE(registry.Release(handle));
        // Added only after the release, since these handles were still valid during the checks
        // above.
        pastHandles.insert(handles.begin(), handles.end());
    }
}

TEST(HandleRegistryTest, HandlesOfAnotherKindAreRefused)
{
    CHandleRegistry<CThing> objects(HandleKind::Object);
    CHandleRegistry<CThing> windows(HandleKind::Window);
    CThing thing;
    // The same object is the first entry in both registries, so the kind is what has to keep the
    // two handles apart.
    const DWORD objectHandle = objects.Register(thing);
    const DWORD windowHandle = windows.Register(thing);
    EXPECT_NE(objectHandle, windowHandle);
    EXPECT_EQ(windows.Lookup(objectHandle), nullptr);
    EXPECT_EQ(objects.Lookup(windowHandle), nullptr);
    // The kind can be read from the handle alone, without a registry.
    EXPECT_EQ(CHandleSlots::GetKindOf(windowHandle), HandleKind::Window);
    EXPECT_FALSE(windows.Release(objectHandle));
}

TEST(HandleRegistryTest, OwningRegistryGivesTheObjectBackOnRemove)
{
    COwningHandleRegistry<CThing> registry(HandleKind::Region);
    // Add takes over the object, so the test has no pointer of its own and reaches it through
    // Lookup.
    const DWORD kept = registry.Add(std::make_unique<CThing>(CThing{7}));
    const DWORD removed = registry.Add(std::make_unique<CThing>(CThing{8}));
    ASSERT_NE(kept, 0u);
    ASSERT_NE(registry.Lookup(kept), nullptr);
    EXPECT_EQ(registry.Lookup(kept)->value, 7);
    EXPECT_EQ(registry.GetHandle(*registry.Lookup(kept)), kept);

    // Ownership passes to the caller, and the object outlives its handle. A second Remove yields
    // null, so the object can't be given away twice.
    const std::unique_ptr<CThing> object = registry.Remove(removed);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->value, 8);
    EXPECT_EQ(registry.Lookup(removed), nullptr);
    EXPECT_EQ(registry.Remove(removed), nullptr);
    EXPECT_EQ(registry.GetCount(), 1u);
    // The object still held is destroyed with the registry (the leak checker would object).
}

} // namespace
