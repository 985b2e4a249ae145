/*
 * Checks the life of a reference-counted object, first through direct calls and then through the
 * holder that makes those calls for it. The test classes add one to a counter in their
 * destructors, which tells a missing deletion (0) from a single one (1) or a repeated one (2). The
 * counter lives in the test body and has to outlive the object.
 */
#include "storage/object/ref_object.h"

#include <gtest/gtest.h>

namespace {

/// Counts its deletions in a variable of the test.
class CCounted : public CRefObject {
public:
    explicit CCounted(int* deletions) : m_Deletions(deletions) {}
    ~CCounted() override { ++*m_Deletions; }

private:
    int* m_Deletions;
};

/// Takes and drops a reference to itself while it is being deleted.
class CSelfReleasing : public CRefObject {
public:
    explicit CSelfReleasing(int* deletions) : m_Deletions(deletions) {}
    ~CSelfReleasing() override
    {
        // This pair brings the count up and down again inside the destructor. If the release
        // treated that as an ordinary last reference, it would delete the object a second time.
        AddFurtherRef();
        ReleaseRef();
        ++*m_Deletions;
    }

private:
    int* m_Deletions;
};

} // namespace

TEST(RefObjectTest, TheFirstReferenceCountsOneAndTheLastDeletes)
{
    int deletions = 0;
    auto* object = new CCounted(&deletions);
    EXPECT_EQ(object->AddRef(), 1);
    EXPECT_EQ(object->AddRef(), 2);
    EXPECT_EQ(object->ReleaseRef(), 1);
    EXPECT_EQ(deletions, 0);
    object->ReleaseRef();
    EXPECT_EQ(deletions, 1);
}

TEST(RefObjectTest, AnUnreferencedObjectSurvivesARelease)
{
    int deletions = 0;
    auto* object = new CCounted(&deletions);
    // With a count of 0 there is no last reference to give up, so this release must not delete.
    object->ReleaseRef();
    EXPECT_EQ(deletions, 0);
    delete object; // its creator may still delete it
    EXPECT_EQ(deletions, 1);
}

TEST(RefObjectTest, MarkUnownedLetsATemporaryReferenceGoWithoutDeleting)
{
    int deletions = 0;
    auto* object = new CCounted(&deletions);
    object->AddRef();
    // The mark has to be set before the release that takes the count from 1 to 0, as that is the
    // release it keeps from deleting.
    object->MarkUnowned();
    object->ReleaseRef();
    EXPECT_EQ(deletions, 0);
    // A fresh AddRef clears the mark and counts from the remaining count.
    EXPECT_EQ(object->AddRef(), 1);
    object->ReleaseRef();
    EXPECT_EQ(deletions, 1);
}

TEST(RefObjectTest, ReleasesDuringDeletionDoNotDeleteAgain)
{
    int deletions = 0;
    auto* object = new CSelfReleasing(&deletions);
    object->AddRef();
    object->ReleaseRef();
    EXPECT_EQ(deletions, 1);
}

TEST(RefHolderTest, CopiesShareTheObjectUntilTheLastGoes)
{
    int deletions = 0;
    {
        CRefHolder<CCounted> first(new CCounted(&deletions));
        {
            CRefHolder<CCounted> second(first);
            CRefHolder<CCounted> third;
            // Assignment to an empty holder adds the third reference. The end of the inner scope
            // takes two away, which leaves the object to first alone.
            third = second;
            EXPECT_EQ(first->GetRefCount(), 3);
        }
        EXPECT_EQ(deletions, 0);
        EXPECT_EQ(first->GetRefCount(), 1);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(RefHolderTest, SelfAssignmentKeepsTheObject)
{
    int deletions = 0;
    CRefHolder<CCounted> holder(new CCounted(&deletions));
    CRefHolder<CCounted>& alias = holder;
    // The object counts only 1 here, so releasing the old pointer before taking the new one would
    // delete what is being assigned.
    holder = alias;
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(holder->GetRefCount(), 1);
    holder.Clear();
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(holder);
}

TEST(RefHolderTest, AssigningAPointerReleasesTheOldObject)
{
    int deletionsA = 0;
    int deletionsB = 0;
    CRefHolder<CCounted> holder(new CCounted(&deletionsA));
    holder = new CCounted(&deletionsB);
    EXPECT_EQ(deletionsA, 1);
    EXPECT_EQ(holder->GetRefCount(), 1);
    // Moving hands the reference over without adding one, so the count stays 1.
    CRefHolder<CCounted> moved(std::move(holder));
    EXPECT_EQ(moved->GetRefCount(), 1);
    // Assigning an empty holder gives up the last reference and thus deletes the second object.
    moved = CRefHolder<CCounted>();
    EXPECT_EQ(deletionsB, 1);
}
