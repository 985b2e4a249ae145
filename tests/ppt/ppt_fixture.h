#pragma once

// PowerPoint 97 presentations put together from the published record layout, for the reader's
// tests: records, a presentation of masters and slides with its persist directory and user edit,
// and the compound file around the streams.

#include "storage/api/sv_storage.h"
#include "storage/object/ref_object.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace ppt_fixture {

using ByteVec = std::vector<std::uint8_t>;

inline void Put16(ByteVec& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void Put32(ByteVec& bytes, std::uint32_t value)
{
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

inline ByteVec U32s(std::initializer_list<std::uint32_t> values)
{
    ByteVec bytes;
    for (const std::uint32_t value : values)
        Put32(bytes, value);
    return bytes;
}

inline ByteVec Cat(std::initializer_list<ByteVec> parts)
{
    ByteVec bytes;
    for (const ByteVec& part : parts)
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

inline ByteVec Record(std::uint16_t type, std::uint16_t instance, std::uint8_t version,
                      const ByteVec& body, std::optional<std::uint32_t> length = std::nullopt)
{
    ByteVec bytes;
    Put16(bytes, static_cast<std::uint32_t>(instance) << 4 | version);
    Put16(bytes, type);
    Put32(bytes, length.value_or(static_cast<std::uint32_t>(body.size())));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

inline ByteVec Atom(std::uint16_t type, const ByteVec& body, std::uint16_t instance = 0)
{
    return Record(type, instance, 0, body);
}

inline ByteVec Container(std::uint16_t type, std::initializer_list<ByteVec> children,
                         std::uint16_t instance = 0)
{
    return Record(type, instance, 0xF, Cat(children));
}

inline ByteVec ContainerOf(std::uint16_t type, const ByteVec& body, std::uint16_t instance = 0)
{
    return Record(type, instance, 0xF, body);
}

/// A colour scheme atom of eight 0xRRGGBB colours.
inline ByteVec SchemeAtom(const std::array<std::uint32_t, 8>& colors, std::uint16_t instance = 0)
{
    ByteVec body;
    for (const std::uint32_t color : colors) {
        body.push_back(static_cast<std::uint8_t>(color >> 16));
        body.push_back(static_cast<std::uint8_t>(color >> 8));
        body.push_back(static_cast<std::uint8_t>(color));
        body.push_back(0);
    }
    return Atom(2032, body, instance);
}

inline ByteVec SlidePersistAtom(std::uint32_t persistId, std::uint32_t slideId)
{
    return Atom(1011, U32s({persistId, 0, 0, slideId}));
}

inline ByteVec SlideAtom(std::uint32_t masterId, std::uint16_t flags)
{
    ByteVec body = U32s({0, 0, 0, masterId, 0});
    Put16(body, flags);
    Put16(body, 0);
    return Atom(1007, body);
}

/// PPDrawing > DgContainer > FDG of the drawing id, then the shape records given.
inline ByteVec Drawing(std::uint16_t drawingId, const ByteVec& shapes = {})
{
    return Container(1036, {ContainerOf(0xF002, Cat({Atom(0xF008, U32s({0, 0}), drawingId),
                                                     shapes}))});
}

inline ByteVec FontEntity(const std::u16string& name, std::uint8_t charset)
{
    ByteVec body(68, 0);
    for (std::size_t i = 0; i < name.size() && i < 32; ++i) {
        body[i * 2] = static_cast<std::uint8_t>(name[i]);
        body[i * 2 + 1] = static_cast<std::uint8_t>(name[i] >> 8);
    }
    body[64] = charset;
    return Atom(4023, body);
}

/// An FBSE whose blip record in "Pictures" is `size` bytes long.
inline ByteVec Fbse(std::uint32_t size, std::uint8_t kind = 5)
{
    ByteVec body{kind, kind};
    body.resize(18, 0);
    Put16(body, 0xFF);
    Put32(body, size);
    Put32(body, 1);
    Put32(body, 0);
    body.insert(body.end(), {0, 0, 0, 0});
    return Atom(0xF007, body, kind);
}

struct Page {
    std::uint32_t slideId = 0;
    std::uint32_t masterId = 0;
    std::uint16_t flags = 0;
    std::optional<std::array<std::uint32_t, 8>> scheme;
    bool drawing = true;
    std::uint16_t drawingId = 1;
    ByteVec shapes;
    /// Replaces the whole container body when set.
    std::optional<ByteVec> body;
};

/// A presentation: the document container, the masters, the slides, a persist directory and a
/// user edit. Persist id 1 is the document, then the masters, then the slides.
struct Presentation {
    std::int32_t slideWidth = 5760;
    std::int32_t slideHeight = 4320;
    std::int16_t sizeType = 0;
    std::uint32_t notesMasterPersistId = 0;
    std::uint32_t handoutMasterPersistId = 0;
    std::vector<Page> masters{Page{0x80000000u, 0, 0, std::nullopt, true, 1, {}, std::nullopt}};
    std::vector<Page> slides;
    /// Records put in the document container after the DocumentAtom.
    ByteVec documentExtra;
    /// Records put into the main master before its drawing.
    ByteVec masterExtra;
    /// Records put into the slide list after the SlidePersistAtom of slide i (the outline
    /// texts of that slide); listTexts[slides.size()] goes in front of the first atom.
    std::vector<ByteVec> listTexts;
    /// Records put in the document container after the slide lists.
    ByteVec documentTail;
    /// The persistIdSeed written; the last id used when not set.
    std::optional<std::uint32_t> persistIdSeed;

    ByteVec DocumentAtom() const
    {
        ByteVec body = U32s({static_cast<std::uint32_t>(slideWidth),
                             static_cast<std::uint32_t>(slideHeight), 0, 0, 1, 1,
                             notesMasterPersistId, handoutMasterPersistId});
        Put16(body, 1);
        Put16(body, static_cast<std::uint16_t>(sizeType));
        body.insert(body.end(), {0, 0, 1, 0});
        return Atom(1001, body);
    }

    static ByteVec PageBody(const Page& page, bool master, const ByteVec& extra)
    {
        if (page.body)
            return *page.body;
        ByteVec body = SlideAtom(page.masterId, page.flags);
        body = Cat({body, extra});
        if (page.drawing)
            body = Cat({body, Drawing(page.drawingId, page.shapes)});
        if (page.scheme)
            body = Cat({body, SchemeAtom(*page.scheme, master ? 1 : 0)});
        return body;
    }

    ByteVec Build() const
    {
        const std::uint32_t masterBase = 2;
        const auto slideBase = static_cast<std::uint32_t>(masterBase + masters.size());
        ByteVec masterList;
        for (std::size_t i = 0; i < masters.size(); ++i)
            masterList = Cat({masterList, SlidePersistAtom(masterBase + static_cast<std::uint32_t>(i),
                                                           masters[i].slideId)});
        ByteVec slideList;
        if (listTexts.size() > slides.size())
            slideList = listTexts[slides.size()];
        for (std::size_t i = 0; i < slides.size(); ++i) {
            slideList = Cat({slideList, SlidePersistAtom(slideBase + static_cast<std::uint32_t>(i),
                                                         slides[i].slideId)});
            if (i < listTexts.size())
                slideList = Cat({slideList, listTexts[i]});
        }
        const ByteVec document =
            Container(1000, {DocumentAtom(), documentExtra, ContainerOf(4080, masterList, 1),
                             ContainerOf(4080, slideList, 0), documentTail});
        ByteVec stream = document;
        std::vector<std::uint32_t> offsets{0};
        for (const Page& master : masters) {
            offsets.push_back(static_cast<std::uint32_t>(stream.size()));
            stream = Cat({stream, ContainerOf(1016, PageBody(master, true, masterExtra))});
        }
        for (const Page& slide : slides) {
            offsets.push_back(static_cast<std::uint32_t>(stream.size()));
            stream = Cat({stream, ContainerOf(1006, PageBody(slide, false, {}))});
        }
        ByteVec directory = U32s({1u | static_cast<std::uint32_t>(offsets.size()) << 20});
        for (const std::uint32_t offset : offsets)
            Put32(directory, offset);
        const auto directoryOffset = static_cast<std::uint32_t>(stream.size());
        stream = Cat({stream, Atom(6002, directory)});
        const auto lastId = static_cast<std::uint32_t>(offsets.size());
        ByteVec edit = U32s({0, 0x03000000, 0, directoryOffset, 1, persistIdSeed.value_or(lastId)});
        Put16(edit, 1);
        Put16(edit, 0);
        return Cat({stream, Atom(4085, edit)});
    }
};

/// Writes a compound file with the streams through the storage writer.
inline bool WriteCompoundFile(const std::string& path, const ByteVec& document,
                              const std::optional<ByteVec>& pictures = std::nullopt)
{
    CRefHolder<SvStorage> storage(new SvStorage(path, 0x80A, 0));
    if (storage->GetError() != kStreamNoError)
        return false;
    const auto write = [&storage](const char* name, const ByteVec& bytes) {
        std::unique_ptr<SvStorageStream> stream = storage->OpenStream(name, 0x803, 0);
        if (!stream)
            return false;
        if (!bytes.empty())
            stream->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        stream->Flush();
        return stream->GetError() == kStreamNoError;
    };
    if (!write("PowerPoint Document", document))
        return false;
    if (pictures && !write("Pictures", *pictures))
        return false;
    return true;
}

} // namespace ppt_fixture
