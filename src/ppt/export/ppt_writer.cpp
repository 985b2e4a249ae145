// The PowerPoint writer: the order of the steps, the streams, and the records that tie the file
// together (current user, persist directory, user edit, summary information).

#include "ppt/export/ppt_writer.h"

#include "document/drawing.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "ppt/export/escher_properties.h"
#include "ppt/export/escher_writer.h"
#include "ppt/property_set.h"
#include "storage/api/sv_storage.h"
#include "storage/object/class_id.h"
#include "storage/object/ref_object.h"
#include "storage/stream/memory_stream.h"

#include <algorithm>
#include <utility>

namespace {

constexpr StreamOpenMode kPptFileMode = 0x80A;
constexpr StreamOpenMode kPptStreamMode = 0x803;
constexpr char kCurrentUserName[] = "Current User";
/// The smallest first block and growth of the memory streams (they double beyond it).
constexpr std::uint32_t kMemoryStreamStart = 0x10000;
/// About what a figure with text takes in the document stream, to size its first block: each
/// growth copies the stream into fresh memory.
constexpr std::uint64_t kBytesPerFigure = 512;
constexpr char kPidGuid[] = "{DB1AC964-E39C-11D2-A1EF-006097DA5689}";

constexpr PropertyFormatId kDocSummaryFormat = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
constexpr PropertyFormatId kUserDefinedFormat = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

/// A VT_LPWSTR value of the hyperlink blob: type, units with the zero, the units, padding.
void WriteHlinkString(CStream& stream, const std::string& text)
{
    stream.WriteUInt32(31);
    stream.WriteUInt32(static_cast<std::uint32_t>(text.size() + 1));
    for (const char c : text)
        stream.WriteUInt16(static_cast<unsigned char>(c));
    stream.WriteUInt16(0);
    // Pads to a multiple of 4 bytes: "ab" with its zero takes 3 units, so a fourth follows, while
    // "abc" fills 4 and needs none.
    if ((text.size() + 1) % 2 != 0)
        stream.WriteUInt16(0);
}

/// The first block of the document stream: room for every figure at page level. Members of
/// groups are not counted, as that would visit every figure once more: the stream grows for
/// them, doubling.
std::uint32_t DocumentStreamStart(CDrawing& drawing)
{
    std::uint64_t figures = 0;
    for (int i = 0; i < drawing.GetPageCount(); ++i)
        if (CPage* page = drawing.GetPage(i); page != nullptr && page->GetRoot() != nullptr)
            figures += page->GetRoot()->GetChildren().size();
    // 1000 figures give 65536 + 512000 = 577536 bytes. The sum is kept in 64 bits and capped at 1
    // GB, so the cast below cannot cut it.
    const std::uint64_t size = kMemoryStreamStart + figures * kBytesPerFigure;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0x40000000));
}

BOOL StorageHasError(SvStorage& storage)
{
    const StreamError error = storage.GetError();
    // A code with the top bit set does not count as a failure here.
    return error != kStreamNoError && (static_cast<std::uint32_t>(error) & 0x80000000u) == 0
               ? TRUE
               : FALSE;
}

BOOL StreamHasError(const CStream* stream)
{
    // A null stream counts as having no error, so callers that need the stream must test for it
    // themselves.
    return stream != nullptr && stream->GetError() != kStreamNoError ? TRUE : FALSE;
}

} // namespace

BOOL ExportPowerPoint(const char* fileName, CSchematDoc* document)
{
    if (fileName == nullptr || document == nullptr)
        return FALSE;
    CRefHolder<SvStorage> storage(new SvStorage(fileName, kPptFileMode, 0));
    BOOL succeeded = FALSE;
    {
        // The writer does all its work in its constructor. The inner scope ends it before the
        // Commit below, because its destructor flushes and releases the storage streams.
        CPptWriter writer(storage.Get(), document);
        succeeded = writer.IsSucceeded();
    }
    // The file is written here rather than when the storage goes, so that a failure is seen.
    if (!storage->Commit() || StorageHasError(*storage.Get()))
        succeeded = FALSE;
    return succeeded;
}

// Runs the whole export. Each failing step returns at once, and m_Succeeded is set to 1 only on
// the last line, so a new step has to come before that line and return on failure.
CPptWriter::CPptWriter(SvStorage* storage, CSchematDoc* document)
    : m_pDocument(document), m_pDrawing(document != nullptr ? &document->GetDrawing() : nullptr),
      m_pStorage(storage), m_pExHyperlinks(std::make_unique<CMemoryStream>(512, 64))
{
    m_SmallRecords.reserve(32);
    if (m_pDrawing == nullptr)
        return;
    if (!CollectDefaultFont() || !CountPages())
        return;
    m_SlideSize = SlideSizeOf(m_pDrawing->GetPageWidth(), m_pDrawing->GetPageHeight());
    if (m_pStorage == nullptr)
        return;
    // One drawing for each master, two for each slide (the slide and its notes) and one for the
    // notes master: 3 slides and 1 master give 8. CountPages must have run before.
    const int drawingCount = m_MasterCount + 2 * m_SlideCount + 1;
    const CClassId pptClass(0x64818D10, 0x4F9B, 0x11CF, 0x86, 0xEA, 0x00, 0xAA, 0x00, 0xB9, 0x29,
                            0xE8);
    m_pStorage->SetClass(pptClass, 0, "MS PowerPoint 97");
    m_pPicturesFile = m_pStorage->OpenStream("Pictures", kPptStreamMode, 0);
    if (!WriteCurrentUser())
        return;
    m_pDocFile = m_pStorage->OpenStream("PowerPoint Document", kPptStreamMode, 0);
    if (!m_pDocFile || !m_pPicturesFile)
        return;
    // The records are built in memory, where lengths and references are patched later, and reach
    // the storage only in WriteStreamsToStorage.
    m_pDocStream = std::make_unique<CMemoryStream>(DocumentStreamStart(*m_pDrawing),
                                                   kMemoryStreamStart);
    m_pPictures = std::make_unique<CMemoryStream>(kMemoryStreamStart, kMemoryStreamStart);
    // Straight into the blocks: a small buffer in front would be written back at every patch
    // of a length behind it, and copies each byte twice.
    m_pDocStream->SetBufferSize(0);
    m_pPictures->SetBufferSize(0);
    m_pWriter = std::make_unique<CPptEscherWriter>(*m_pDocStream, drawingCount);
    m_pShapeProperties = std::make_unique<CEscherPropertyList>();
    // The Document container has to start the stream, as WritePersistDirectory enters it at offset
    // 0 without looking up a mark.
    if (!BuildMasterTextStyles() || !WriteDocument() || !WriteMainMaster() || !WriteNotesMaster())
        return;
    // Master 0 is the main master written above, so this loop does nothing while CountPages sets a
    // single master.
    for (int i = 1; i < m_MasterCount; ++i)
        if (!WriteAdditionalMaster(i))
            return;
    for (int i = 0; i < m_SlideCount; ++i)
        if (!WriteSlide(i))
            return;
    for (int i = 0; i < m_SlideCount; ++i)
        if (!WriteNotes(i))
            return;
    if (!WriteEnvironment())
        return;
    // Completes the drawing group's totals in the document stream, so it must come after the last
    // shape and before the stream is copied to the storage.
    m_pWriter->Finish(nullptr);
    if (!WritePersistDirectory() || !WriteSummaryInformation() || !WriteStreamsToStorage())
        return;
    m_Succeeded = 1;
}

BOOL CPptWriter::WriteStreamsToStorage()
{
    const std::pair<CMemoryStream*, SvStorageStream*> pairs[] = {
        {m_pDocStream.get(), m_pDocFile.get()}, {m_pPictures.get(), m_pPicturesFile.get()}};
    for (const auto& [memory, file] : pairs) {
        memory->Flush();
        // Checked after the flush, since a pending write may fail only then.
        if (StreamHasError(memory))
            return FALSE;
        const std::uint32_t size = memory->GetEndOfData();
        // A stream without data, such as the pictures of a drawing that has none, is skipped; a
        // short write fails the export.
        if (size != 0 && file->Write(memory->GetData(), size) != size)
            return FALSE;
    }
    // Streams keep their first error: a file that could not be written is no success.
    for (SvStorageStream* stream : {m_pCurrentUser.get(), m_pDocFile.get(), m_pPicturesFile.get()}) {
        stream->Flush();
        if (StreamHasError(stream))
            return FALSE;
    }
    return TRUE;
}

CPptWriter::~CPptWriter()
{
    // The Escher writer refers to the document stream, and its extras may still write connector
    // rules into it when they go, so it must be released before m_pDocStream.
    m_pWriter.reset();
    m_pShapeProperties.reset();
    m_pDocStream.reset();
    m_pPictures.reset();
    for (auto* stream : {&m_pCurrentUser, &m_pDocFile, &m_pPicturesFile}) {
        // A constructor that returned early may have left any of these null.
        if (*stream)
            (*stream)->Flush();
        stream->reset();
    }
    m_pStyles.reset();
    m_SmallRecords.clear();
    m_Names.clear();
    m_NameRecords.clear();
}

BOOL CPptWriter::CollectDefaultFont()
{
    m_FontIds.clear();
    const int id = m_pDrawing->FindFont("Arial", 0);
    // A negative id is stored as 0, so the list holds one usable index even when the font is not
    // found.
    m_FontIds.push_back(std::max(id, 0));
    return TRUE;
}

BOOL CPptWriter::CountPages()
{
    m_SlideCount = m_pDrawing->GetPageCount();
    m_MasterCount = 1;
    return TRUE;
}

BOOL CPptWriter::WriteCurrentUser()
{
    m_pCurrentUser = m_pStorage->OpenStream("Current User", kPptStreamMode, 0);
    if (!m_pCurrentUser)
        return FALSE;
    CStream& stream = *m_pCurrentUser;
    const auto nameLength = static_cast<std::uint32_t>(sizeof(kCurrentUserName) - 1);
    // The fixed fields take 20 bytes; the name and the byte after it are rounded up to a multiple
    // of 4. For the 12 characters here that is 16 + 20 = 36.
    const std::uint32_t length = ((nameLength + 4) & ~3u) + 20;
    stream.WriteUInt16(0);
    stream.WriteUInt16(4086);
    stream.WriteUInt32(length);
    stream.WriteUInt32(20);
    stream.WriteUInt32(0xE391C05F);
    // The offset of the user edit is not known yet, so its place is kept and filled with 0 for
    // now.
    const std::uint32_t offsetField = stream.Tell();
    stream.WriteUInt32(0);
    stream.WriteUInt16(static_cast<std::uint16_t>(nameLength));
    stream.WriteUInt16(0x03F4);
    stream.WriteByte(3);
    stream.WriteByte(0);
    stream.WriteUInt16(0);
    stream.Write(kCurrentUserName, nameLength);
    stream.WriteByte(8);
    // Fills up to the length in the header: 20 + 12 + 1 = 33 bytes are written, so 3 zeros follow.
    for (std::uint32_t written = 20 + nameLength + 1; written < length; ++written)
        stream.WriteByte(0);
    // Leaves the stream at the offset field. WritePersistDirectory writes there without seeking,
    // so nothing may move this position in between.
    stream.Seek(offsetField);
    return TRUE;
}

BOOL CPptWriter::WritePersistDirectory()
{
    CStream& stream = *m_pDocStream;
    // The offsets in persist id order, from id 1: the Document container at offset 0 first.
    std::vector<std::uint32_t> offsets{0};
    // Gives the next persist id to a container that was marked and patches that id into the
    // reference to it. A container without a mark takes no id, so the ids stay without gaps.
    auto add = [&](std::uint32_t markKey, std::uint32_t refKey) {
        if (!m_pWriter->Contains(markKey))
            return;
        offsets.push_back(m_pWriter->Lookup(markKey));
        // The size after the push is the id, as ids start at 1. With one master and two slides,
        // all marked, the master gets 2, the notes master 3, the slides 4 and 5, and their notes 6
        // and 7.
        m_pWriter->PatchPptMark(refKey, static_cast<std::uint32_t>(offsets.size()));
    };
    for (int i = 0; i < m_MasterCount; ++i)
        add(kMarkMaster + static_cast<std::uint32_t>(i),
            kMarkMasterRef + static_cast<std::uint32_t>(i));
    add(kMarkNotesMaster, kMarkNotesMasterRef);
    for (int i = 0; i < m_SlideCount; ++i)
        add(kMarkSlide + static_cast<std::uint32_t>(i),
            kMarkSlideRef + static_cast<std::uint32_t>(i));
    for (int i = 0; i < m_SlideCount; ++i)
        add(kMarkNotes + static_cast<std::uint32_t>(i),
            kMarkNotesRef + static_cast<std::uint32_t>(i));
    // No external objects and no VBA storage are ever written, so marks 0x88000000 and
    // 0x84000000 hold no persist objects.
    const auto count = static_cast<std::uint32_t>(offsets.size());

    // Entries of at most 4095 offsets each: the count field has 12 bits.
    const std::uint32_t start = stream.Tell();
    // Rounds up, as each entry has its own 4-byte head: 5000 offsets need 2 entries, and the
    // record length is 20000 + 8.
    const std::uint32_t entries = (count + kMaxPersistRun - 1) / kMaxPersistRun;
    stream.WriteUInt16(0);
    stream.WriteUInt16(6002);
    stream.WriteUInt32(4 * count + 4 * entries);
    for (std::uint32_t first = 0; first < count; first += kMaxPersistRun) {
        const std::uint32_t run = std::min(kMaxPersistRun, count - first);
        // The count goes into the top 12 bits and the first id into the low 20: 7 offsets from id
        // 1 give 0x00700001. For 5000 offsets the second entry holds 905 and starts at id 4096.
        stream.WriteUInt32(run << 20 | (first + 1));
        for (std::uint32_t i = first; i < first + run; ++i)
            stream.WriteUInt32(offsets[i]);
    }
    // The user edit follows directly, so the end of the directory is also the offset of the user
    // edit.
    const std::uint32_t end = stream.Tell();

    // The current user points at the user edit.
    m_pCurrentUser->WriteUInt32(end);

    stream.WriteUInt16(0);
    stream.WriteUInt16(4085);
    stream.WriteUInt32(28);
    stream.WriteUInt32(256);
    stream.WriteUInt32(0x03000DBC);
    stream.WriteUInt32(0);
    // Leads from the user edit back to the directory, so a reader can go from the current user to
    // every container.
    stream.WriteUInt32(start);
    stream.WriteUInt32(1);
    // Ids run from 1 without gaps, so the count is also the highest id in use.
    stream.WriteUInt32(count);
    stream.WriteUInt16(1);
    stream.WriteUInt16(18);
    return TRUE;
}

BOOL CPptWriter::WriteSummaryInformation()
{
    CPropertySet set(*m_pStorage, "\005DocumentSummaryInformation");
    // The summary is optional: when its property set cannot be used, the export goes on and can
    // still succeed.
    if (!set.IsUsable())
        return TRUE;
    set.AddSection(CPropertySection(kDocSummaryFormat));
    CPropertySection user(kUserDefinedFormat);
    const BYTE codePage[8] = {0x02, 0x00, 0x00, 0x00, 0xE4, 0x04, 0x00, 0x00};
    user.SetProperty(1, codePage, sizeof(codePage));
    CMemoryStream guid(128, 64);
    guid.WriteUInt32(65);
    // The byte length of the string below: 38 characters and the zero make 39 units of 2 bytes. It
    // is fixed, so it must change with kPidGuid.
    guid.WriteUInt32(78);
    for (const char c : std::string_view(kPidGuid))
        guid.WriteUInt16(static_cast<unsigned char>(c));
    guid.WriteUInt16(0);
    user.SetPropertyFromStream(2, guid);
    CPropertyNameList names;
    names.Set(2, "_PID_GUID");
    // Property 3 and its name are added together or not at all, as the dictionary must name the
    // ids that the section holds.
    if (!m_Hyperlinks.empty()) {
        CMemoryStream links(512, 64);
        WriteHyperlinkList(links);
        user.SetPropertyFromStream(3, links);
        names.Set(3, "_PID_HLINKS");
    }
    user.SetDictionary(names);
    set.AddSection(user);
    set.Write();
    return TRUE;
}

void CPptWriter::WriteHyperlinkList(CStream& stream) const
{
    const std::uint32_t start = stream.Tell();
    stream.WriteUInt32(65);
    // Two fields to fill in at the end: the byte length and the number of values.
    stream.WriteUInt32(0);
    stream.WriteUInt32(0);
    for (const PptHyperlinkEntry& link : m_Hyperlinks) {
        for (const std::uint32_t value : {7u, 6u, 0u, 7u}) {
            stream.WriteUInt32(3);
            stream.WriteUInt32(value);
        }
        // Both strings are written for each link, the unused one empty, so that a link always
        // makes six values: four numbers and two strings.
        WriteHlinkString(stream, link.kind == 2 ? link.text : std::string());
        WriteHlinkString(stream, link.kind == 1 ? link.text : std::string());
    }
    const std::uint32_t end = stream.Tell();
    stream.Seek(start + 4);
    // The length counts what follows its own field, including the value count, which the next
    // write fills in place. Two links give a count of 12.
    stream.WriteUInt32(end - start - 8);
    stream.WriteUInt32(static_cast<std::uint32_t>(6 * m_Hyperlinks.size()));
    stream.Seek(end);
}

// Answers the index of the name, appending it when it is new: "A", "B", "A" into an empty list
// give 0, 1, 0. An empty name answers 0 and is not stored. Indexes given out hold only while the
// list is neither reordered nor shortened.
int CPptWriter::FindOrAddName(std::string_view name)
{
    if (name.empty())
        return 0;
    const auto found = std::find(m_Names.begin(), m_Names.end(), name);
    if (found != m_Names.end())
        return static_cast<int>(found - m_Names.begin());
    m_Names.emplace_back(name);
    return static_cast<int>(m_Names.size() - 1);
}

// Works as FindOrAddName does but on a list of its own, so an index from one must not be used in
// the other.
int CPptWriter::FindOrAddNameRecord(std::string_view name)
{
    if (name.empty())
        return 0;
    const auto found = std::find(m_NameRecords.begin(), m_NameRecords.end(), name);
    if (found != m_NameRecords.end())
        return static_cast<int>(found - m_NameRecords.begin());
    m_NameRecords.emplace_back(name);
    return static_cast<int>(m_NameRecords.size() - 1);
}
