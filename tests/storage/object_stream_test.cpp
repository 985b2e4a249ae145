// Object streams: compressed numbers, objects written once and read back through their class,
// references, lists, object tables, child streams and the bounds on damaged input.
#include "storage/object/object_stream.h"
#include "storage/object/ref_list.h"
#include "storage/stream/memory_stream.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Counts the live test objects: constructors of the three classes below raise it, destructors
// lower it. The tests write objects to a memory stream, drop them, rewind and read them back, then
// compare this count with what the streams and holders should still keep alive. It is shared by
// the whole file, so a test that checks it sets it to 0 first.
int g_Alive = 0;

/// A node with a value and a reference to another object (a graph may have cycles).
class CTestNode : public CPersistObject {
public:
    static constexpr std::uint16_t kClass = 1;
    CTestNode() { ++g_Alive; }
    explicit CTestNode(std::int32_t value) : m_Value(value) { ++g_Alive; }
    ~CTestNode() override { --g_Alive; }
    std::uint16_t GetClassNumber() const override { return kClass; }
    // Load takes the fields in this same order. For a node the stream has not met yet, WriteObject
    // calls that node's Save in turn, so its bytes lie inside this one's body.
    void Save(CObjectStream& stream) override
    {
        stream.WriteLong(m_Value);
        stream.WriteObject(m_Next);
    }
    void Load(CObjectStream& stream) override
    {
        stream.ReadLong(m_Value);
        CPersistObject* next = nullptr;
        stream.ReadObject(next);
        m_Next = next; // a reference of the node's own: cycles stay alive by design here
    }
    static void Create(CPersistObject** object) { *object = new CTestNode; }

    std::int32_t m_Value = 0;
    CPersistObject* m_Next = nullptr; // not owned
};

/// A leaf whose Load reads less than Save wrote.
class CTestLeaf : public CPersistObject {
public:
    static constexpr std::uint16_t kClass = 2;
    CTestLeaf() { ++g_Alive; }
    ~CTestLeaf() override { --g_Alive; }
    std::uint16_t GetClassNumber() const override { return kClass; }
    // The 99 is four bytes that Load never asks for, so loading stops short of the end of the
    // body.
    void Save(CObjectStream& stream) override { stream.WriteString(m_Text).WriteLong(99); }
    void Load(CObjectStream& stream) override { stream.ReadString(m_Text); }
    static void Create(CPersistObject** object) { *object = new CTestLeaf; }

    std::string m_Text;
};

/// An object whose Load reads more than Save wrote: into the next object's bytes.
class CTestGreedy : public CPersistObject {
public:
    static constexpr std::uint16_t kClass = 3;
    CTestGreedy() { ++g_Alive; }
    ~CTestGreedy() override { --g_Alive; }
    std::uint16_t GetClassNumber() const override { return kClass; }
    void Save(CObjectStream& stream) override { stream.WriteLong(1); }
    void Load(CObjectStream& stream) override
    {
        std::int32_t value = 0;
        // Twelve bytes are read where Save wrote four. The other eight come from the node that the
        // test writes behind this object.
        stream.ReadLong(value).ReadLong(value).ReadLong(value);
    }
    static void Create(CPersistObject** object) { *object = new CTestGreedy; }
};

// Connects class numbers 1 to 3 with the functions that make the objects. The table is built on
// the first call and lives until the program ends, which matters because the streams are given its
// address.
CPersistClassTable& Classes()
{
    static CPersistClassTable table = [] {
        CPersistClassTable t;
        t.RegisterClass(CTestNode::kClass, &CTestNode::Create);
        t.RegisterClass(CTestLeaf::kClass, &CTestLeaf::Create);
        t.RegisterClass(CTestGreedy::kClass, &CTestGreedy::Create);
        return t;
    }();
    return table;
}

// Copies the written bytes from the start of the memory, so the result does not change when the
// stream moves on.
std::vector<std::uint8_t> Bytes(CMemoryStream& memory)
{
    const auto* data = static_cast<const std::uint8_t*>(memory.GetData());
    return std::vector<std::uint8_t>(data, data + memory.GetEndOfData());
}

} // namespace

TEST(ObjectStreamTest, CompressedNumbersTakeTheShortestForm)
{
    struct Case {
        std::uint32_t value;
        std::uint32_t size;
    };
    // The size changes where the value bits run out: 0x3FFF fills 14 of the 16 bits in two bytes
    // and 0x1FFFFFFF fills 29 of the 32 in four, so one more in either case needs the next longer
    // form.
    const Case cases[] = {{0, 1},      {127, 1},        {128, 2},        {0x3FFF, 2},
                          {0x4000, 4}, {0x1FFFFFFF, 4}, {0x20000000, 5}, {0xFFFFFFFF, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        CMemoryStream memory(0, 64);
        {
            CObjectStream stream(&Classes(), &memory, 1U);
            stream.WriteCompressed(c.value);
        }
        EXPECT_EQ(Bytes(memory).size(), c.size);
        memory.Seek(0);
        CObjectStream stream(&Classes(), &memory, 1U);
        // No row has the value 1, so a read that leaves the variable alone fails the comparison.
        std::uint32_t back = 1;
        stream.ReadCompressed(back);
        EXPECT_EQ(back, c.value);
        EXPECT_EQ(stream.GetError(), kStreamNoError);
    }
    for (const std::vector<std::uint8_t>& bad :
         {std::vector<std::uint8_t>{0x05}, std::vector<std::uint8_t>{0x11, 0, 0, 0, 0},
          std::vector<std::uint8_t>{0x40}}) {
        std::vector<std::uint8_t> data = bad;
        CMemoryStream memory(data.data(), static_cast<std::uint32_t>(data.size()), 1);
        CObjectStream stream(&Classes(), &memory, 1U);
        std::uint32_t value = 0;
        stream.ReadCompressed(value);
        EXPECT_EQ(stream.GetError(), kStreamWrongFormat);
    }
}

TEST(ObjectStreamTest, AnObjectIsWrittenOnceAndReadBackWithItsReferences)
{
    g_Alive = 0;
    CMemoryStream memory(0, 256);
    {
        CRefHolder<CTestNode> first(new CTestNode(10));
        CRefHolder<CTestNode> second(new CTestNode(20));
        // m_Next takes no reference, so the two nodes do not keep each other alive and both go
        // with their holders.
        first->m_Next = second.Get();
        second->m_Next = first.Get(); // a cycle
        CObjectStream stream(&Classes(), &memory, 1U);
        // Writes both nodes: the first one's Save reaches the second, whose Save reaches the first
        // again. The first must have its id by then, so that a reference is written and the
        // recursion ends.
        stream.WriteObject(first.Get());
        stream.WriteObject(first.Get());
        stream.WriteObject(nullptr);
        EXPECT_EQ(stream.GetError(), kStreamNoError);
    }
    EXPECT_EQ(g_Alive, 0);
    const std::vector<std::uint8_t> bytes = Bytes(memory);
    // 0x70, id 1, class 1, length, value 10, then the second node inside the first's body.
    ASSERT_GE(bytes.size(), 10U);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 3),
              (std::vector<std::uint8_t>{0x70, 0x81, 0x81}));
    // The second reference to the first node: 0x30, id, class; then the null reference.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.end() - 4, bytes.end()),
              (std::vector<std::uint8_t>{0x30, 0x81, 0x81, 0xB0}));

    memory.Seek(0);
    {
        CObjectStream stream(&Classes(), &memory, 1U);
        CPersistObject* read = nullptr;
        EXPECT_EQ(stream.ReadObject(read), 1U);
        CPersistObject* again = nullptr;
        stream.ReadObject(again);
        // A pointer that is not null, so that the check below proves ReadObject stored null
        // itself. It is compared and never followed.
        CPersistObject* none = reinterpret_cast<CPersistObject*>(1);
        stream.ReadObject(none);
        EXPECT_EQ(stream.GetError(), kStreamNoError);
        ASSERT_NE(read, nullptr);
        // The repeated reference finds the object already read; a second copy would also raise the
        // count checked below.
        EXPECT_EQ(again, read);
        EXPECT_EQ(none, nullptr);
        auto* node = dynamic_cast<CTestNode*>(read);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_Value, 10);
        auto* next = dynamic_cast<CTestNode*>(node->m_Next);
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->m_Value, 20);
        EXPECT_EQ(next->m_Next, read); // the cycle is closed
        // Ownership: the caller's reference keeps the node beyond the stream.
        CRefHolder<CPersistObject> kept(read);
        EXPECT_EQ(g_Alive, 2);
        kept.Clear();
        EXPECT_EQ(g_Alive, 2); // the stream still holds it
    }
    EXPECT_EQ(g_Alive, 0); // both go with the stream
}

TEST(ObjectStreamTest, ABodyThatLoadsShortIsSkippedToItsEnd)
{
    g_Alive = 0;
    CMemoryStream memory(0, 256);
    {
        CRefHolder<CTestLeaf> leaf(new CTestLeaf);
        leaf->m_Text = "leaf";
        CRefHolder<CTestNode> node(new CTestNode(5));
        CObjectStream stream(&Classes(), &memory, 1U);
        stream.WriteObject(leaf.Get()); // writes four bytes more than it reads
        stream.WriteObject(node.Get());
    }
    memory.Seek(0);
    CObjectStream stream(&Classes(), &memory, 1U);
    CPersistObject* leaf = nullptr;
    CPersistObject* node = nullptr;
    // After this read the position must stand behind the four bytes of 99. Without the skip to the
    // recorded length, the next ReadObject would take those bytes for a reference.
    stream.ReadObject(leaf);
    stream.ReadObject(node);
    EXPECT_EQ(stream.GetError(), kStreamNoError);
    ASSERT_NE(dynamic_cast<CTestNode*>(node), nullptr);
    EXPECT_EQ(dynamic_cast<CTestNode*>(node)->m_Value, 5);
}

TEST(ObjectStreamTest, ABodyThatLoadsLongGoesBackToItsEnd)
{
    g_Alive = 0;
    CMemoryStream memory(0, 256);
    {
        CRefHolder<CTestGreedy> greedy(new CTestGreedy);
        CRefHolder<CTestNode> node(new CTestNode(6));
        CObjectStream stream(&Classes(), &memory, 1U);
        stream.WriteObject(greedy.Get());
        stream.WriteObject(node.Get());
    }
    memory.Seek(0);
    {
        CObjectStream stream(&Classes(), &memory, 1U);
        CPersistObject* greedy = nullptr;
        CPersistObject* node = nullptr;
        stream.ReadObject(greedy);
        // Works only if the position went back: the eight bytes already taken are the start of
        // this node.
        stream.ReadObject(node);
        EXPECT_EQ(stream.GetError(), kStreamNoError);
        EXPECT_NE(dynamic_cast<CTestGreedy*>(greedy), nullptr);
        ASSERT_NE(dynamic_cast<CTestNode*>(node), nullptr);
        EXPECT_EQ(dynamic_cast<CTestNode*>(node)->m_Value, 6);
    }
    EXPECT_EQ(g_Alive, 0);
}

TEST(ObjectStreamTest, DamagedReferencesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // In the last row the four bytes after the class claim a length far beyond the five bytes that
    // follow.
    const Case cases[] = {
        {"unknown class", {0x70, 0x81, 0x89, 0, 0, 0, 0}},
        {"low flag bits", {0x71, 0x81, 0x81}},
        {"empty", {}},
        {"length past the end", {0x70, 0x81, 0x81, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0xB0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> data = c.bytes;
        // For the empty row the size is 0 and data() may be null, so the refusal must come without
        // looking at a byte.
        CMemoryStream memory(data.data(), static_cast<std::uint32_t>(data.size()), 1);
        CObjectStream stream(&Classes(), &memory, 1U);
        CPersistObject* object = nullptr;
        stream.ReadObject(object);
        EXPECT_EQ(stream.GetError(), kStreamWrongFormat);
    }
    // Nesting deeper than the bound: a chain of new nodes each inside the last's body.
    std::vector<std::uint8_t> deep;
    // Six bytes make one link. Load takes the four zeros as the value and then reads the next link
    // as m_Next, so each link adds one level of ReadObject; ten more than the bound leave a
    // margin.
    for (std::uint32_t i = 0; i < CObjectStream::kMaxNesting + 10; ++i) {
        for (std::uint8_t b : {0x40, 0x81, 0, 0, 0, 0}) // new object without a length, class 1
            deep.push_back(b);
    }
    CMemoryStream memory(deep.data(), static_cast<std::uint32_t>(deep.size()), 1);
    CObjectStream stream(&Classes(), &memory, 1U);
    CPersistObject* object = nullptr;
    stream.ReadObject(object);
    EXPECT_EQ(stream.GetError(), kStreamWrongFormat);
    CRefHolder<CPersistObject> owner(object);
}

TEST(ObjectStreamTest, ChildStreamsListsAndObjectTables)
{
    g_Alive = 0;
    CMemoryStream memory(0, 256);
    CObjectStream parent(&Classes(), &memory, 1U);
    std::vector<CRefHolder<CTestNode>> nodes;
    for (int i = 1; i <= 5; ++i) {
        nodes.emplace_back(new CTestNode(i));
        // Ids are given in order from the first id 1, so node i has id i but stands at index i -
        // 1.
        EXPECT_EQ(parent.RegisterObject(nodes.back().Get()), static_cast<std::uint32_t>(i));
    }
    CObjectStream child(&Classes(), &memory, &parent);
    // The child goes on where the parent stopped: ids 1 to 5 are taken, so its own begin at 6.
    // Lookups by id and by object still reach what the parent registered.
    EXPECT_EQ(child.GetFirstId(), 6U);
    EXPECT_EQ(child.GetObjectById(3), nodes[2].Get());
    EXPECT_EQ(child.GetObjectId(nodes[4].Get()), 5U);

    // A list restricted to known objects writes the count it wrote.
    CRefList list;
    CRefHolder<CTestNode> stranger(new CTestNode(77));
    list.Append(nodes[0].Get());
    list.Append(stranger.Get());
    list.Append(nodes[1].Get());
    CMemoryStream listBytes(0, 256);
    {
        // This writer has its own table, with ids 1 and 2 for the two known nodes. The lists
        // follow each other in the same memory: first two references, then two references and the
        // stranger with its body.
        CObjectStream writer(&Classes(), &listBytes, 1U);
        writer.RegisterObject(nodes[0].Get());
        writer.RegisterObject(nodes[1].Get());
        writer.WriteList(list, TRUE);
        writer << list;
    }
    listBytes.Seek(0);
    {
        CObjectStream reader(&Classes(), &listBytes, 1U);
        CRefList known;
        // Both entries must be consumed although they lead nowhere, or the second list would start
        // in the wrong place.
        reader >> known;
        EXPECT_EQ(known.Count(), 0U); // references to objects of the writer's table only
        CRefList all;
        reader.ResetError();
        reader >> all;
        EXPECT_EQ(reader.GetError(), kStreamNoError);
        ASSERT_EQ(all.Count(), 1U); // the known two are references the reader cannot resolve
        EXPECT_EQ(dynamic_cast<CTestNode*>(all.GetAt(0))->m_Value, 77);
    }

    // The object table round-trips through another stream.
    CMemoryStream table(0, 256);
    parent.WriteObjectTable(table);
    EXPECT_EQ(parent.GetError(), kStreamNoError);
    table.Seek(0);
    {
        // No target is needed, since ReadObjectTable takes its bytes from the stream passed to it.
        CObjectStream reader(&Classes(), nullptr, 1U);
        reader.ReadObjectTable(table);
        EXPECT_EQ(reader.GetError(), kStreamNoError);
        // The ids come from the table and are not given anew: 5 is still the highest, and id 3
        // still finds the node with value 3.
        EXPECT_EQ(reader.GetHighestId(), 5U);
        auto* third = dynamic_cast<CTestNode*>(reader.GetObjectById(3));
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->m_Value, 3);
    }
    // A table whose first byte is not 0, or with an id far beyond its size, is refused.
    for (const std::vector<std::uint8_t>& bad :
         {std::vector<std::uint8_t>{1, 0, 0, 0, 0},
          std::vector<std::uint8_t>{0,    1, 0, 0, 0, 0x70, 0x30, 0, 0, 0,
                                    0x81, 5, 0, 0, 0, 7,    0,    0, 0, 0xB0}}) {
        std::vector<std::uint8_t> data = bad;
        CMemoryStream damaged(data.data(), static_cast<std::uint32_t>(data.size()), 1);
        CObjectStream reader(&Classes(), nullptr, 1U);
        reader.ReadObjectTable(damaged);
        EXPECT_EQ(reader.GetError(), kStreamWrongFormat);
    }
}

TEST(ObjectStreamTest, FuzzSeedsReplay)
{
    // The fuzz target's seeds read as references, a list and an object table without a fault.
    g_Alive = 0;
    const std::filesystem::path folder =
        std::filesystem::path(SCHEMOGRAPH_TEST_DATA) / "storage/fuzz/object_stream";
    std::size_t seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        CMemoryStream memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 1);
        {
            CObjectStream stream(&Classes(), &memory, 1U);
            // At most eight references per seed, ending early at an error or the end. The objects
            // get no holder here, so any that the stream did not keep would show in the count
            // after the block.
            for (int i = 0; i < 8 && stream.GetError() == kStreamNoError && !stream.IsEof(); ++i) {
                CPersistObject* object = nullptr;
                stream.ReadObject(object);
            }
            CRefList list;
            // The seed is now read a second time as a list, from its start and with the error
            // cleared. On the way the target is taken away and given back.
            stream.ResetError();
            memory.Seek(0);
            stream.SetTarget(nullptr);
            stream.SetTarget(&memory);
            stream >> list;
            CObjectStream child(&Classes(), nullptr, &stream);
            memory.Seek(0);
            child.ReadObjectTable(memory);
        }
        EXPECT_EQ(g_Alive, 0);
        ++seeds;
    }
    // Fails when the folder is empty or a seed is added without changing this number.
    EXPECT_EQ(seeds, 3U);
}
