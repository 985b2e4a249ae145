// The directory of a presentation: the persist table, the document container and the lists of
// masters, slides and notes pages, built once before anything is imported.
#include "ppt/export/escher_properties.h"
#include "ppt/export/escher_writer.h"
#include "ppt/import/ppt_document_stream.h"
#include "ppt/import/ppt_importer.h"
#include "storage/api/sv_storage.h"
#include "storage/compound/little_endian.h"
#include "storage/stream/stream.h"

#include <algorithm>

namespace {

/// No error and the last read delivered everything.
bool ReadWell(const CStream& stream)
{
    return stream.GetError() == kStreamNoError && !stream.IsEof();
}

std::uint32_t ReadU32(CStream& stream)
{
    std::uint32_t value = 0;
    stream.ReadUInt32(value);
    return value;
}

std::uint16_t ReadU16(CStream& stream)
{
    std::uint16_t value = 0;
    stream.ReadUInt16(value);
    return value;
}

/// Little-endian fields of the document stream's bytes, read as the stream reads them: bytes
/// past the end are not delivered (a number keeps zero for them) and the read counts as short.
class DirectoryFieldCursor {
public:
    DirectoryFieldCursor(std::span<const BYTE> bytes, std::uint32_t position)
        : m_Bytes(bytes), m_Position(std::min<std::size_t>(position, bytes.size()))
    {
    }

    /// Copies what lies there of count bytes; what is not delivered stays as it was.
    std::uint32_t Read(BYTE* out, std::uint32_t count)
    {
        const std::size_t got = std::min<std::size_t>(count, m_Bytes.size() - m_Position);
        std::copy_n(m_Bytes.data() + m_Position, got, out);
        m_Position += got;
        m_bShort = got < count;
        return static_cast<std::uint32_t>(got);
    }
    std::uint32_t U32()
    {
        // A whole field straight from the bytes: assembling it from a copy byte by byte
        // stalls its load behind the copy's stores.
        if (m_Bytes.size() - m_Position >= 4) {
            const std::uint32_t value = GetLe32(m_Bytes.data() + m_Position);
            m_Position += 4;
            m_bShort = false;
            return value;
        }
        BYTE field[4] = {};
        Read(field, 4);
        return GetLe32(field);
    }
    std::uint16_t U16()
    {
        if (m_Bytes.size() - m_Position >= 2) {
            const std::uint16_t value = GetLe16(m_Bytes.data() + m_Position);
            m_Position += 2;
            m_bShort = false;
            return value;
        }
        BYTE field[2] = {};
        Read(field, 2);
        return GetLe16(field);
    }
    /// The last read delivered everything.
    bool ReadWell() const { return !m_bShort; }
    std::uint32_t GetPosition() const { return static_cast<std::uint32_t>(m_Position); }

private:
    std::span<const BYTE> m_Bytes;
    std::size_t m_Position = 0;
    bool m_bShort = false;
};

// The body sizes of the atoms, as far as their fields are read.
constexpr std::uint32_t kUserEditSize = 26;
constexpr std::uint32_t kDocumentAtomSize = 40;
constexpr std::uint32_t kSlidePersistSize = 16;
constexpr std::uint32_t kSlideAtomSize = 22;
constexpr std::uint32_t kNotesAtomSize = 6;
constexpr std::uint32_t kColorSchemeSize = 32;

/// What a page container gives its entry.
void CopyPageFields(const PptSlideEntry& from, PptSlideEntry& to)
{
    to.layoutGeometry = from.layoutGeometry;
    to.placeholderIds = from.placeholderIds;
    to.masterId = from.masterId;
    to.notesId = from.notesId;
    to.slideFlags = from.slideFlags;
    to.notesSlideId = from.notesSlideId;
    to.notesFlags = from.notesFlags;
    to.scheme = from.scheme;
    to.drawingId = from.drawingId;
}

} // namespace

BOOL CPptImporter::FindRecord(CStream& stream, std::uint16_t type, std::uint32_t end,
                              PptRecordHeader* header, int skip)
{
    const std::uint32_t start = stream.Tell();
    if (const CPptDocumentStream* document = CPptDocumentStream::From(stream)) {
        // The headers from the bytes; the stream ends as the reads below leave it. A stream
        // in error reads no header well, and a memory stream's seeks and reads set no error.
        const std::optional<PptRecordHeader> found =
            stream.GetError() == kStreamNoError
                ? FindPptRecordInBytes(document->GetBytes(), start, type, end, skip)
                : std::nullopt;
        if (!found) {
            stream.Seek(start);
            return FALSE;
        }
        if (header != nullptr)
            *header = *found;
        stream.Seek(header != nullptr ? found->GetBodyStart() : found->position);
        return TRUE;
    }
    BOOL found = FALSE;
    do {
        PptRecordHeader read;
        ReadRecordHeader(stream, read);
        if (!ReadWell(stream))
            break;
        if (read.type == type) {
            if (skip > 0) {
                --skip;
            } else {
                found = TRUE;
                if (header != nullptr)
                    *header = read;
                else
                    read.SeekToHeader(stream);
                break;
            }
        }
        // A record reaching past the range (or past 32 bits) ends the search.
        if (read.GetEnd() > std::max<std::uint64_t>(end, read.GetBodyStart()))
            break;
        read.SkipRecord(stream);
    } while (stream.GetError() == kStreamNoError && stream.Tell() < end);
    if (!found)
        stream.Seek(start);
    return found;
}

std::uint32_t CPptImporter::GetStreamSize(CStream& stream) const
{
    const std::uint32_t kept = stream.Tell();
    stream.Seek(kStreamEnd);
    const std::uint32_t size = stream.Tell();
    stream.Seek(kept);
    return size;
}

BOOL CPptImporter::ReadPersistDirectories(const PptRecordHeader& userEdit,
                                          std::uint32_t streamSize)
{
    const std::span<const BYTE> bytes(m_DocBytes);
    DirectoryFieldCursor edit(bytes, userEdit.GetBodyStart());
    edit.U32();                      // lastSlideIdRef
    edit.U32();                      // version and the version bytes
    edit.U32();                      // offsetLastEdit
    edit.U32();                      // offsetPersistDirectory
    m_nDocPersistIdRef = edit.U32(); // docPersistIdRef
    m_nPersistIdSeed = edit.U32();
    edit.U16(); // lastView
    if (!edit.ReadWell() || userEdit.length < kUserEditSize)
        return FALSE;

    // The table spans ids 0 to persistIdSeed, but holds only as many as the directories fill:
    // every id given needs its offset in the stream, so the table never outgrows the stream.
    const std::uint64_t tableSize = std::uint64_t{m_nPersistIdSeed} + 1;
    m_PersistTable.clear();
    // Room for as many offsets as the stream could hold, at most the table: ids given in
    // rising order then grow it without moving it.
    m_PersistTable.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(tableSize, streamSize / 4)));
    for (PptRecordHeader* header = m_TopRecords.First(); header != nullptr;
         header = m_TopRecords.Next()) {
        if (header->type != PptRecordType::kPersistDirectoryAtom)
            continue;
        DirectoryFieldCursor directory(bytes, header->GetBodyStart());
        const std::uint64_t end = header->GetEnd();
        while (std::uint64_t{directory.GetPosition()} + 4 <= end) {
            const std::uint32_t word = directory.U32();
            if (!directory.ReadWell())
                return FALSE;
            std::uint32_t id = word & 0xFFFFF;
            const std::uint32_t count = word >> 20;
            // The table grows once a run, to the last id whose offset lies in the record and
            // within the table; a run failing before then leaves it as grown up to the id that
            // failed.
            const std::size_t grownFrom = m_PersistTable.size();
            const std::uint32_t firstId = id;
            const std::uint64_t fit = std::min<std::uint64_t>(
                {count, (end - directory.GetPosition()) / 4, id < tableSize ? tableSize - id : 0});
            if (fit > 0 && id + fit > m_PersistTable.size())
                m_PersistTable.resize(static_cast<std::size_t>(id + fit), 0);
            const auto fail = [&] {
                m_PersistTable.resize(id == firstId ? grownFrom
                                                    : std::max<std::size_t>(grownFrom, id));
                return FALSE;
            };
            for (std::uint32_t i = 0; i < count; ++i, ++id) {
                if (std::uint64_t{directory.GetPosition()} + 4 > end)
                    return fail(); // the offsets named run past the record
                if (id >= tableSize)
                    return fail(); // offsets left over beyond the table
                const std::uint32_t offset = directory.U32();
                if (!directory.ReadWell() || offset > streamSize)
                    return fail();
                m_PersistTable[id] = offset;
            }
        }
    }
    return TRUE;
}

void CPptImporter::CompleteEntry(PptSlideEntry& entry, std::uint32_t streamSize)
{
    const std::span<const BYTE> bytes(m_DocBytes);
    if (entry.persistId == 0 || std::uint64_t{entry.persistId} > m_nPersistIdSeed)
        return;
    const std::uint32_t offset =
        entry.persistId < m_PersistTable.size() ? m_PersistTable[entry.persistId] : 0;
    if (offset >= streamSize || offset == 0)
        return;
    PptRecordHeader page;
    if (!DecodePptRecordHeader(bytes, offset, page) || page.GetEnd() > streamSize)
        return;
    const std::uint32_t end = static_cast<std::uint32_t>(page.GetEnd());
    const std::uint32_t body = page.GetBodyStart();

    if (const std::optional<PptRecordHeader> atom =
            FindPptRecordInBytes(bytes, body, PptRecordType::kSlideAtom, end, 0)) {
        if (atom->length >= kSlideAtomSize) {
            DirectoryFieldCursor fields(bytes, atom->GetBodyStart());
            entry.layoutGeometry = fields.U32();
            fields.Read(entry.placeholderIds.data(), 8);
            entry.masterId = fields.U32();
            entry.notesId = fields.U32();
            entry.slideFlags = fields.U16();
        }
    } else if (const std::optional<PptRecordHeader> notes =
                   FindPptRecordInBytes(bytes, body, PptRecordType::kNotesAtom, end, 0)) {
        if (notes->length >= kNotesAtomSize) {
            DirectoryFieldCursor fields(bytes, notes->GetBodyStart());
            entry.notesSlideId = fields.U32();
            entry.notesFlags = fields.U16();
        }
    }

    // The drawing id, from the page's PPDrawing > DgContainer > FDG. The scheme is looked for
    // from the DgContainer, or from the body of the last record found on the way there.
    std::uint32_t schemeFrom = body;
    if (const std::optional<PptRecordHeader> drawing =
            FindPptRecordInBytes(bytes, body, PptRecordType::kPPDrawing, end, 0)) {
        schemeFrom = drawing->GetBodyStart();
        if (drawing->GetEnd() <= end) {
            const auto drawingEnd = static_cast<std::uint32_t>(drawing->GetEnd());
            if (const std::optional<PptRecordHeader> dg = FindPptRecordInBytes(
                    bytes, drawing->GetBodyStart(), CEscherWriter::kDgContainer, drawingEnd, 0)) {
                schemeFrom = dg->GetBodyStart();
                if (dg->GetEnd() <= drawingEnd) {
                    schemeFrom = dg->position;
                    if (const std::optional<PptRecordHeader> fdg =
                            FindPptRecordInBytes(bytes, dg->GetBodyStart(), PptRecordType::kFdg,
                                                 static_cast<std::uint32_t>(dg->GetEnd()), 0))
                        entry.drawingId = fdg->instance;
                }
            }
        }
    }
    const std::optional<PptRecordHeader> scheme =
        FindPptRecordInBytes(bytes, schemeFrom, PptRecordType::kColorSchemeAtom, end, 0);
    if (scheme && scheme->length >= kColorSchemeSize) {
        PptColorScheme colors;
        DirectoryFieldCursor fields(bytes, scheme->GetBodyStart());
        if (fields.Read(colors.bytes.data(), kColorSchemeSize) == kColorSchemeSize)
            entry.scheme = colors;
    }
}

void CPptImporter::ReadDirectory()
{
    m_bDirectoryValid = FALSE;
    if (!m_pDocStream)
        return;
    CStream& stream = *m_pDocStream;
    const std::uint32_t streamSize = GetStreamSize(stream);
    m_nStreamSize = streamSize;
    stream.Seek(0);
    const auto finish = [&stream] { stream.Seek(0); };

    m_TopRecords.Load(stream, FALSE, streamSize);

    // The last UserEditAtom of the stream is the newest edit.
    PptRecordHeader* userEdit = m_TopRecords.Last();
    while (userEdit != nullptr && userEdit->type != PptRecordType::kUserEditAtom)
        userEdit = m_TopRecords.Previous();
    if (userEdit == nullptr || stream.GetError() != kStreamNoError) {
        finish();
        return;
    }
    if (!ReadPersistDirectories(*userEdit, streamSize)) {
        finish();
        return;
    }

    // The document container.
    if (std::uint64_t{m_nDocPersistIdRef} > m_nPersistIdSeed) {
        finish();
        return;
    }
    const std::uint32_t documentOffset =
        m_nDocPersistIdRef < m_PersistTable.size() ? m_PersistTable[m_nDocPersistIdRef] : 0;
    if (documentOffset >= streamSize) {
        finish();
        return;
    }
    m_nDocumentOffset = documentOffset;
    stream.Seek(documentOffset);
    m_DocumentRecords.Load(stream, FALSE, 0);
    PptRecordHeader document;
    ReadRecordHeader(stream, document);
    const PptRecordHeader* atom = m_DocumentRecords.First();
    if (!ReadWell(stream) || document.type != PptRecordType::kDocument ||
        !document.IsContainer() || atom == nullptr ||
        atom->type != PptRecordType::kDocumentAtom || atom->length < kDocumentAtomSize) {
        finish();
        return;
    }
    atom->SeekToBody(stream);
    for (int i = 0; i < 6; ++i)
        ReadU32(stream); // slide size, notes size, server zoom
    m_nNotesMasterPersistId = ReadU32(stream);
    m_nHandoutMasterPersistId = ReadU32(stream);
    m_nFirstSlideNumber = ReadU16(stream);
    if (!ReadWell(stream)) {
        finish();
        return;
    }
    m_bDirectoryValid = TRUE;

    // The first three SlideListWithText: masters, slides, notes.
    int listIndex = 0;
    for (PptRecordHeader* header = m_DocumentRecords.First(); header != nullptr && listIndex < 3;
         header = m_DocumentRecords.Next()) {
        if (header->type != PptRecordType::kSlideListWithText)
            continue;
        const std::uint32_t end = static_cast<std::uint32_t>(header->GetEnd());
        const std::span<const BYTE> bytes(m_DocBytes);
        std::uint32_t position = header->GetBodyStart();
        PptSlideList& list = m_SlideLists[static_cast<std::size_t>(listIndex)];
        // Room for a list of nothing but persist atoms: one allocation for a plain list.
        if (position < end)
            list.Reserve((end - position) / (PptRecordHeader::kSize + kSlidePersistSize));
        while (position < end) {
            const std::optional<PptRecordHeader> persist =
                FindPptRecordInBytes(bytes, position, PptRecordType::kSlidePersistAtom, end, 0);
            if (!persist || persist->GetEnd() > end)
                break;
            PptSlideEntry* entry = list.AppendNew();
            if (entry == nullptr)
                break;
            if (persist->length >= kSlidePersistSize) {
                DirectoryFieldCursor fields(bytes, persist->GetBodyStart());
                entry->persistId = fields.U32();
                entry->persistFlags = fields.U32();
                entry->numberTexts = fields.U32();
                entry->slideId = fields.U32();
            }
            entry->listIndex = listIndex;
            position = PptRecordEndWithin(*persist, bytes);
        }
        ++listIndex;
    }

    // The notes and handout masters join the master list.
    PptSlideList& masters = m_SlideLists[0];
    if (m_nNotesMasterPersistId != 0) {
        PptSlideEntry entry;
        entry.persistId = m_nNotesMasterPersistId;
        entry.isNotesMaster = TRUE;
        const std::size_t at = masters.GetCount() == 0 ? 0 : 1;
        if (masters.InsertAt(at, entry))
            m_nNotesMasterPosition = static_cast<int>(at);
    }
    if (m_nHandoutMasterPersistId != 0) {
        PptSlideEntry entry;
        entry.persistId = m_nHandoutMasterPersistId;
        entry.isHandoutMaster = TRUE;
        if (masters.InsertAt(0, entry)) {
            m_nHandoutMasterPosition = 0;
            if (m_nNotesMasterPosition >= 0)
                ++m_nNotesMasterPosition;
        }
    }

    // Entries naming a page container read before take what it gave: no container is walked
    // twice, however many entries name it. The lists are complete: the entries stay where they
    // are.
    PptPositionMap<const PptSlideEntry*> completed;
    for (PptSlideList& list : m_SlideLists)
        for (std::size_t i = 0; i < list.GetCount(); ++i) {
            PptSlideEntry& entry = *list.GetAt(i);
            const std::uint32_t offset = entry.persistId < m_PersistTable.size()
                                             ? m_PersistTable[entry.persistId]
                                             : 0;
            const PptSlideEntry* const* done = offset != 0 ? completed.Find(offset) : nullptr;
            if (done != nullptr) {
                CopyPageFields(**done, entry);
                continue;
            }
            CompleteEntry(entry, streamSize);
            if (offset != 0)
                completed.Insert(offset, &entry);
        }
    finish();
}
