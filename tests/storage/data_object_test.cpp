// Data-transfer objects: format matching, data items over streams and storages in the three
// modes, and the data objects with their member items and factories.
#include "storage/api/data_object.h"
#include "storage/api/sot_storage.h"
#include "storage/object/object_factory.h"
#include "storage/object/object_registry.h"
#include "storage/stream/memory_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr StreamOpenMode kElement = 0x803;

CRefHolder<SotStorageStream> StreamWith(const std::string& bytes)
{
    CRefHolder<SotStorageStream> stream(new SotStorageStream(std::string(), kElement));
    stream->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    stream->Seek(0);
    return stream;
}

std::string ReadAll(SotStorageStream& stream)
{
    stream.Seek(0);
    const std::uint32_t size = stream.Seek(kStreamEnd);
    stream.Seek(0);
    std::string text(size, '\0');
    text.resize(stream.Read(text.data(), size));
    return text;
}

/// A transfer object of the test's own: a text.
class CTextObject : public CDataTransferObject {
public:
    explicit CTextObject(std::string text = {}) : m_Text(std::move(text)) {}
    std::unique_ptr<CDataTransferObject> MakeEmpty() const override
    {
        return std::make_unique<CTextObject>();
    }
    void WriteTo(CStream& stream) const override
    {
        stream.Write(m_Text.data(), static_cast<std::uint32_t>(m_Text.size()));
    }
    void CopyFrom(const CDataTransferObject& other) override
    {
        m_Text = dynamic_cast<const CTextObject&>(other).m_Text;
    }
    std::string m_Text;
};

} // namespace

TEST(DataObjectTest, FormatsMatchRequests)
{
    const CDataFormat offered(7, kDataMediumStream);
    EXPECT_TRUE(offered.Matches(CDataFormat(0, 0))); // format 0 matches all
    EXPECT_TRUE(offered.Matches(CDataFormat(7, kDataMediaAll)));
    EXPECT_FALSE(offered.Matches(CDataFormat(7, kDataMediumStorage)));
    EXPECT_FALSE(offered.Matches(CDataFormat(8, kDataMediaAll)));
    CDataFormat noAspects(7, kDataMediaAll);
    noAspects.SetAspects(0);
    EXPECT_FALSE(offered.Matches(noAspects));
    EXPECT_EQ(CDataFormat().GetAspects(), 0);
    EXPECT_EQ(CDataFormat().GetMedia(), kDataMediaAll);

    CDataFormatList list;
    list.Append(CDataFormat(1, kDataMediumStream));
    list.Append(offered);
    EXPECT_EQ(list.FindMatch(CDataFormat(7, kDataMediumStream)), &list[1]);
    EXPECT_TRUE(list.Contains(offered));
    EXPECT_TRUE(list.RemoveMatch(CDataFormat(1, kDataMediaAll)));
    EXPECT_EQ(list.GetCount(), 1U);
}

TEST(DataObjectTest, ItemsCarryStreamsInEachMode)
{
    CRefHolder<SotStorageStream> source = StreamWith("headerDATA");
    source->Seek(6);
    CDataItem item(5, kDataMediumStream);
    item.SetStreamToEnd(source.Get(), kDataShare);
    EXPECT_TRUE(item.HasMedia(kDataMediumStream));
    EXPECT_EQ(item.GetSize(), 4U);
    EXPECT_EQ(item.GetStreamPosition(), 6U);

    // Memory data is inert.
    CDataItem memoryOnly(5, kDataMediumMemory);
    memoryOnly.SetMemory("abc", 3, kDataCopy);
    EXPECT_FALSE(memoryOnly.HasData());
    CDataItem copyOfMemory(memoryOnly);
    EXPECT_FALSE(copyOfMemory.HasData());
    void* block = reinterpret_cast<void*>(1);
    EXPECT_FALSE(memoryOnly.GetMemory(&block, kDataCopy));
    EXPECT_EQ(block, nullptr);

    // Copy mode copies the item's bytes only, from its position.
    CRefHolder<SotStorageStream> target = StreamWith("");
    std::uint32_t size = 0;
    EXPECT_TRUE(item.GetStream(target, size, kDataCopy));
    EXPECT_EQ(size, 4U);
    EXPECT_EQ(ReadAll(*target.Get()), "DATA");
    // Share mode hands out the item's stream, positioned after its data.
    CRefHolder<SotStorageStream> shared;
    EXPECT_TRUE(item.GetStream(shared, size, kDataShare));
    EXPECT_EQ(shared.Get(), source.Get());
    EXPECT_EQ(shared->Tell(), 10U);
    // A copied item has a stream of its own.
    CDataItem copy(item);
    CRefHolder<SotStorageStream> copied;
    EXPECT_TRUE(copy.GetStream(copied, size, kDataShare));
    EXPECT_NE(copied.Get(), source.Get());
    // Take over: the item gives its data away and keeps none.
    CRefHolder<SotStorageStream> taken;
    EXPECT_TRUE(copy.GetStream(taken, size, kDataTakeOver));
    EXPECT_EQ(taken.Get(), copied.Get());
    EXPECT_FALSE(copy.HasMedia(kDataMediumStream));
}

TEST(DataObjectTest, CopiesTakeOneOrTwoChunks)
{
    for (std::uint32_t count : {8192U, 8193U}) {
        SCOPED_TRACE(count);
        std::string bytes(count, 'x');
        bytes.back() = 'y';
        CRefHolder<SotStorageStream> source = StreamWith(bytes);
        CDataItem item(3, kDataMediumStream);
        item.SetStreamToEnd(source.Get(), kDataShare);
        CRefHolder<SotStorageStream> target = StreamWith("");
        std::uint32_t size = 0;
        ASSERT_TRUE(item.GetStream(target, size, kDataCopy));
        EXPECT_EQ(size, count);
        EXPECT_EQ(ReadAll(*target.Get()), bytes);
    }
    // A stream shorter than the item's size stops the copy: false and size 0.
    CRefHolder<SotStorageStream> source = StreamWith("short");
    CDataItem item(3, kDataMediumStream);
    item.SetStream(source.Get(), 100, kDataShare);
    CRefHolder<SotStorageStream> target = StreamWith("");
    std::uint32_t size = 7;
    EXPECT_FALSE(item.GetStream(target, size, kDataCopy));
    EXPECT_EQ(size, 0U);
}

TEST(DataObjectTest, StorageToStreamToStorage)
{
    CRefHolder<SotStorage> storage(new SotStorage(new CMemoryStream(0, 4096), 1));
    {
        auto stream = storage->OpenSotStream("Contents", kElement, 0);
        stream->WriteCString("inside");
        stream->Commit();
    }
    CDataItem item(9, kDataMediumStorage | kDataMediumStream);
    item.SetStorage(storage.Get(), kDataShare);
    CRefHolder<SotStorageStream> stream;
    std::uint32_t size = 0;
    ASSERT_TRUE(item.GetStream(stream, size, kDataShare)); // the storage as a compound file
    EXPECT_GE(size, 512U);

    CDataItem fromStream(9, kDataMediumStream);
    stream->Seek(0);
    fromStream.SetStream(stream.Get(), size, kDataShare);
    CRefHolder<SotStorage> back;
    ASSERT_TRUE(fromStream.GetStorage(back, kDataShare));
    ASSERT_TRUE(back);
    auto contents = back->OpenSotStream("Contents", 0x801, 0);
    std::string text(6, '\0');
    EXPECT_EQ(contents->Read(text.data(), 6), 6U);
    EXPECT_EQ(text, "inside");

    // A transfer object becomes a stream through its own writing; copies are its own.
    CTextObject object("object text");
    CDataItem fromObject(4, kDataMediumStream);
    fromObject.SetObject(&object, kDataCopy);
    EXPECT_NE(fromObject.GetObject(), &object);
    CRefHolder<SotStorageStream> written;
    ASSERT_TRUE(fromObject.GetStream(written, size, kDataShare));
    EXPECT_EQ(ReadAll(*written.Get()), "object text");
    EXPECT_EQ(object.m_Text, "object text");

    // The stream form: the size, then an out-of-memory error for the memory that is not there.
    CMemoryStream out(0, 64);
    out << fromObject;
    EXPECT_EQ(out.GetError(), kStreamOutOfMemory);
}

TEST(DataObjectTest, DataObjectsAndMembers)
{
    CRefHolder<SotDataObject> plain(new SotDataObject);
    CDataItem request(0, kDataMediaAll);
    EXPECT_FALSE(plain->QueryFormat(request)); // the shared list is empty
    EXPECT_FALSE(plain->GetData(request));
    EXPECT_FALSE(plain->IsMemberObject());

    CRefHolder<SotDataMemberObject> members(new SotDataMemberObject(plain.Get()));
    EXPECT_TRUE(members->IsMemberObject());
    CDataItem first(5, kDataMediumStream);
    first.SetStreamToEnd(StreamWith("one").Get(), kDataCopy);
    members->AddMember(first);
    CDataItem second(5, kDataMediumStream);
    second.SetStreamToEnd(StreamWith("two").Get(), kDataCopy);
    members->AddMember(second); // replaces the member of format 5
    EXPECT_EQ(members->GetMembers().GetCount(), 1U);
    EXPECT_EQ(members->GetFormatList().GetCount(), 1U);

    CDataItem asked(5, kDataMediumStream);
    EXPECT_TRUE(members->QueryFormat(asked));
    ASSERT_TRUE(members->GetData(asked));
    CRefHolder<SotStorageStream> stream;
    std::uint32_t size = 0;
    ASSERT_TRUE(asked.GetStream(stream, size, kDataShare));
    stream->Seek(asked.GetStreamPosition());
    std::string text(size, '\0');
    stream->Read(text.data(), size);
    EXPECT_EQ(text, "two");
    CDataItem missing(6, kDataMediumStream);
    EXPECT_FALSE(members->GetData(missing)); // the wrapped object has nothing either

    // The factories are found by class id and by name.
    CObjectFactory* factory = SotDataMemberObject::ClassFactory();
    EXPECT_EQ(CObjectRegistry::Get().FindFactory(factory->GetClassId()), factory);
    EXPECT_EQ(factory->GetClassName(), "SotDataMemberObject");
    EXPECT_EQ(SotDataObject::ClassFactory()->GetClassName(), "SotDataObject");
    EXPECT_EQ(members->Cast(SotDataObject::ClassFactory()), members.Get());
    EXPECT_EQ(plain->Cast(SotDataMemberObject::ClassFactory()), nullptr);
}
