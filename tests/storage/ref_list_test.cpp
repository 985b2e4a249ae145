/*
 * Checks that a list of counted objects takes one reference per element and gives it back when the
 * element leaves. The fixture creates objects that append their id to a shared vector when
 * deleted, so a test sees both whether an object died and in which order. Counts are compared
 * after copying, assigning, inserting, replacing and removing, including the calls that the list
 * refuses.
 */
#include "storage/object/ref_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CCounted : public CRefObject {
public:
    CCounted(int id, std::vector<int>& deleted) : m_Id(id), m_Deleted(deleted) {}
    ~CCounted() override { m_Deleted.push_back(m_Id); }

private:
    int m_Id;
    std::vector<int>& m_Deleted;
};

class RefListTest : public ::testing::Test {
protected:
    // The object starts without a reference, so the first Append brings it to 1 and the list's
    // last release deletes it. The raw pointer dangles from then on.
    CCounted* Make(int id) { return new CCounted(id, m_Deleted); }

    std::vector<int> m_Deleted;
};

} // namespace

TEST_F(RefListTest, HoldsOneReferencePerElementAndReleasesFromTheBack)
{
    {
        CRefList list;
        for (int id = 1; id <= 3; ++id)
            list.Append(Make(id));
        EXPECT_EQ(list.Count(), 3u);
        EXPECT_EQ(list.GetAt(0)->GetRefCount(), 1);
        EXPECT_TRUE(m_Deleted.empty());
    }
    EXPECT_EQ(m_Deleted, (std::vector<int>{3, 2, 1}));
}

TEST_F(RefListTest, CopiesTakeTheirOwnReferences)
{
    CCounted* a = Make(1);
    CCounted* b = Make(2);
    CRefList list;
    list.Append(a);
    list.Append(b);
    {
        const CRefList copy = list;
        EXPECT_EQ(a->GetRefCount(), 2);
        CRefList assigned;
        assigned.Append(b);
        // Assignment gives up the old reference to b and takes one to each element of the source.
        // Both objects end at 3: list, copy and assigned.
        assigned = list;
        EXPECT_EQ(assigned.Count(), 2u);
        EXPECT_EQ(a->GetRefCount(), 3);
        EXPECT_EQ(b->GetRefCount(), 3);
        const CRefList& self = assigned;
        assigned = self; // self-assignment keeps the elements
        EXPECT_EQ(assigned.Count(), 2u);
        EXPECT_EQ(b->GetRefCount(), 3);
    }
    EXPECT_EQ(a->GetRefCount(), 1);
    // Appending a list to itself has to stop at the count it started with. The two elements become
    // a b a b, and each object gains one reference.
    list.AppendAll(list);
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(a->GetRefCount(), 2);
    list.Clear();
    EXPECT_EQ(m_Deleted.size(), 2u);
}

TEST_F(RefListTest, TakingOutReleases)
{
    CRefList list;
    CCounted* a = Make(1);
    CCounted* b = Make(2);
    CCounted* c = Make(3);
    list.Append(a);
    list.Append(b);
    list.InsertAt(c, 0); // c a b
    EXPECT_EQ(list.GetAt(0), c);

    // The release inside Remove has already deleted the object, so the returned pointer may only
    // be compared, not followed.
    EXPECT_EQ(list.Remove(a), a);
    EXPECT_EQ(m_Deleted, (std::vector<int>{1}));
    EXPECT_EQ(list.Remove(a), nullptr);
    // The list is now c b, so position 1 makes b the current element.
    list.Seek(1);
    EXPECT_EQ(list.RemoveCurrent(), b);
    EXPECT_EQ(list.RemoveAt(5), nullptr);
    EXPECT_EQ(list.RemoveAt(0), c);
    EXPECT_EQ(m_Deleted, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.RemoveCurrent(), nullptr);
}

TEST_F(RefListTest, ReplacingAndInsertingTakeReferencesOnlyWhenTheyHappen)
{
    CRefList list;
    CCounted* a = Make(1);
    CCounted* b = Make(2);
    // Keeps b alive at a count of 1 through the refused calls below, so that a stray reference or
    // release would show in its count.
    const CRefHolder<CCounted> holdB(b);
    list.Append(a);

    EXPECT_EQ(list.ReplaceAt(b, 3), nullptr);
    EXPECT_EQ(list.InsertBefore(b, b), CRefList::kNoPosition); // b is not in the list
    EXPECT_EQ(b->GetRefCount(), 1);

    EXPECT_EQ(list.InsertBefore(b, a), 0u);
    EXPECT_EQ(b->GetRefCount(), 2);
    list.Seek(1);
    EXPECT_EQ(list.ReplaceCurrent(b), a); // b b
    EXPECT_EQ(m_Deleted, (std::vector<int>{1}));
    EXPECT_EQ(b->GetRefCount(), 3);
}
