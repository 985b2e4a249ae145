// Object streams: any bytes read as object references, lists and an object table through a class
// table of two classes (one that refers to further objects, one that reads less than it wrote).
#include "storage/object/object_stream.h"
#include "storage/object/ref_list.h"
#include "storage/stream/memory_stream.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class CFuzzNode : public CPersistObject {
public:
    std::uint16_t GetClassNumber() const override { return 1; }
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
        m_Next = next; // not owned: the reading stream keeps it alive
    }
    static void Create(CPersistObject** object) { *object = new CFuzzNode; }

    std::int32_t m_Value = 0;
    CPersistObject* m_Next = nullptr;
};

class CFuzzLeaf : public CPersistObject {
public:
    std::uint16_t GetClassNumber() const override { return 2; }
    void Save(CObjectStream& stream) override { stream.WriteString(m_Text); }
    void Load(CObjectStream& stream) override { stream.ReadString(m_Text); }
    static void Create(CPersistObject** object) { *object = new CFuzzLeaf; }

    std::string m_Text;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CPersistClassTable* s_Classes = [] {
        auto* classes = new CPersistClassTable;
        classes->RegisterClass(1, &CFuzzNode::Create);
        classes->RegisterClass(2, &CFuzzLeaf::Create);
        return classes;
    }();
    std::vector<std::uint8_t> bytes(data, data + size);
    CMemoryStream memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 1);
    std::vector<CRefHolder<CPersistObject>> kept;
    {
        CObjectStream stream(s_Classes, &memory, 1U);
        for (int i = 0; i < 8 && stream.GetError() == kStreamNoError && !stream.IsEof(); ++i) {
            CPersistObject* object = nullptr;
            stream.ReadObject(object);
            kept.emplace_back(object);
        }
        CRefList list;
        stream.ResetError();
        stream >> list;
        CObjectStream child(s_Classes, nullptr, &stream);
        memory.Seek(0);
        child.ReadObjectTable(memory);
        // What was read writes out again.
        CMemoryStream out(0, 4096);
        CObjectStream writer(s_Classes, &out, 1U);
        for (const auto& object : kept)
            writer.WriteObject(object.Get());
        writer << list;
    }
    kept.clear();
    return 0;
}
