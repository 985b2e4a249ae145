// The import of a presentation: the storage and streams, the colour table, the page size and
// fonts of the new document, the main master, the other masters and the slides as pages.
#include "ppt/import/ppt_importer.h"

#include "document/drawing_view_link.h"
#include "document/page.h"
#include "document/schemat_doc.h"
#include "figures/group_figure.h"
#include "platform/text/code_page.h"
#include "ppt/export/escher_properties.h"
#include "ppt/export/escher_writer.h"
#include "ppt/import/ppt_document_stream.h"
#include "ppt/import/ppt_text_styles.h"
#include "storage/api/sv_storage.h"
#include "storage/compound/little_endian.h"
#include "storage/stream/file_stream.h"
#include "storage/stream/temp_file.h"
#include "text/text_block.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

/// Read-only opens: the importer never writes the user's file.
constexpr StreamOpenMode kFileMode = kStreamRead | kStreamNoCreate | kStreamDenyWrite;
constexpr StreamOpenMode kElementMode = kStreamRead | kStreamDenyWrite;

bool ReadComplete(const CStream& stream)
{
    return stream.GetError() == kStreamNoError && !stream.IsEof();
}

/// Walks the records lying one after another from the stream's position up to end; each is
/// handed over with the stream at its body, and the stream is then set to its end. A record
/// reaching past end, or a stream error, ends the walk.
template <typename Visit>
void WalkChildren(CStream& stream, std::uint64_t end, Visit&& visit)
{
    WalkPptRecords(stream, end, std::forward<Visit>(visit));
}

/// Whether a shape container of the length may be a slide's background shape, which is not
/// imported: only such shapes are looked into before their import.
bool MayBeBackgroundShape(std::uint32_t length)
{
    return length == 72 || length == 78;
}

/// A page size in 0.1 mm by slideSizeType, landscape when the slide is wider than high.
void PageSizeFor(int sizeType, std::int32_t slideWidth, std::int32_t slideHeight, double& width,
                 double& height)
{
    static constexpr double kSizes[6][2] = {{2540, 1905}, {2794, 2159}, {2970, 2100},
                                            {2857.5, 1905}, {2540, 1905}, {2032, 254}};
    if (sizeType >= 0 && sizeType <= 5) {
        const double* size = kSizes[sizeType];
        const bool landscape = slideHeight < slideWidth;
        width = landscape ? size[0] : size[1];
        height = landscape ? size[1] : size[0];
        return;
    }
    width = static_cast<double>(std::int64_t{slideWidth} * 254 / 576);
    height = static_cast<double>(std::int64_t{slideHeight} * 254 / 576);
}

} // namespace

namespace {

/// The size of the stream holding the compound file; the position goes back to the start.
std::uint32_t FileStreamSize(CStream& file)
{
    const std::uint32_t size = file.Seek(kStreamEnd);
    file.Seek(0);
    return size;
}

} // namespace

// ---- Construction and destruction.

CPptImporter::CPptImporter(CSchematDoc* document, const std::string& path) : m_pDocument(document)
{
    auto file = std::make_unique<CFileStream>(path, kFileMode);
    CFileStream& opened = *file;
    m_pFileStream = std::move(file);
    const std::uint32_t size = FileStreamSize(opened);
    Open(std::make_unique<SvStorage>(opened), size);
}

CPptImporter::CPptImporter(CSchematDoc* document, CStream& file) : m_pDocument(document)
{
    const std::uint32_t size = FileStreamSize(file);
    Open(std::make_unique<SvStorage>(file), size);
}

void CPptImporter::Open(std::unique_ptr<SvStorage> storage, std::uint32_t fileSize)
{
    m_pStorage = std::move(storage);
    if (std::unique_ptr<SvStorageStream> stream =
            m_pStorage->OpenStream("PowerPoint Document", kElementMode, 0)) {
        // Only the bytes the file holds are kept, whatever size its directory claims: reading
        // piece by piece from the start, a short read ends it, and so does a piece's end at or
        // past the file's size. The size the stream gives, when no larger than the file, is
        // read at once into a buffer of that size; what more the stream delivers, as before.
        constexpr std::size_t kPiece = 0x10000;
        const bool clean = stream->GetError() == kStreamNoError;
        std::size_t claimed = stream->GetSize();
        if (clean && stream->GetError() != kStreamNoError) {
            stream->ClearError();
            claimed = 0;
        }
        const std::size_t whole = std::min<std::size_t>(claimed, fileSize);
        bool full = true; // every read so far delivered what it asked for
        if (whole > 0) {
            m_DocBytes.resize(whole);
            const std::size_t got =
                stream->Read(m_DocBytes.data(), static_cast<std::uint32_t>(whole));
            m_DocBytes.resize(got);
            full = got == whole;
        }
        // Bytes beyond are read into a piece of their own first: most streams hold none, and
        // the buffer then stays as it is.
        std::unique_ptr<std::uint8_t[]> piece;
        while (full) {
            const std::size_t at = m_DocBytes.size();
            if (at % kPiece == 0 && (at >= fileSize || at > 0xFFFFFFFFu - kPiece))
                break;
            const std::size_t want = kPiece - at % kPiece; // up to the piece's end
            if (!piece)
                piece.reset(new std::uint8_t[kPiece]); // filled by the reads
            const std::size_t got = stream->Read(piece.get(), static_cast<std::uint32_t>(want));
            if (got > 0) {
                m_DocBytes.resize(at + got);
                std::copy_n(piece.get(), got, m_DocBytes.data() + at);
            }
            full = got == want;
        }
        m_pDocStream = std::make_unique<CPptDocumentStream>(m_DocBytes);
    }
    m_pPictureStream = m_pStorage->OpenStream("Pictures", kElementMode, 0);
    ReadDirectory();
}

CPptImporter::~CPptImporter()
{
    m_MasterBySlideId.clear();
    m_pCurrentMaster = nullptr;
    m_pReadPage = nullptr;
    m_MasterPages.clear();
    m_pMainMaster.reset();
    // The streams go before the storage, the storage before the file under it.
    m_pPictureStream.reset();
    m_pDocStream.reset();
    m_pStorage.reset();
    m_pFileStream.reset();
}

CDrawContext* CPptImporter::GetViewContext() const
{
    CDrawingViewLink* view = m_pDocument ? m_pDocument->GetFirstDrawingView() : nullptr;
    return view ? view->GetDrawContext() : nullptr;
}

CPage* CPptImporter::CreatePage(BOOL add)
{
    auto page = std::make_unique<CPage>();
    const CGroupFigure* masterRoot = m_pCurrentMaster ? m_pCurrentMaster->GetRoot() : nullptr;
    std::unique_ptr<CGroupFigure> root;
    if (add && masterRoot && masterRoot->GetChildCount() > 0) {
        std::unique_ptr<CFigure> copy = const_cast<CGroupFigure*>(masterRoot)->Clone();
        if (auto* group = dynamic_cast<CGroupFigure*>(copy.get())) {
            copy.release();
            root.reset(group);
        }
    }
    if (root) {
        page->SetRoot(std::move(root));
        if (CDrawContext* context = GetViewContext())
            page->GetRoot()->SetContext(context);
    } else if (add) {
        // An empty root is made when the page is first shown, edited or stored, or when the
        // slide places a figure: pages are many and most of them are not opened at once.
        page->SetRootOnDemand(GetViewContext());
    } else {
        page->SetRoot(std::make_unique<CGroupFigure>());
        if (CDrawContext* context = GetViewContext())
            page->GetRoot()->SetContext(context);
    }
    page->SetIdCounter(0);
    CPage* made = page.get();
    if (add) {
        CDrawing& drawing = m_pDocument->GetDrawing();
        const int number = drawing.GetNextPageNumber();
        drawing.SetNextPageNumber(number + 1);
        page->SetNumber(number);
        page->SetId(m_nSlideCounter);
        drawing.AddPage(std::move(page));
    } else {
        m_MasterPages.push_back(std::move(page));
    }
    return made;
}

CPage* CPptImporter::GetMasterPage(std::uint32_t slideId) const
{
    const auto found = m_MasterBySlideId.find(slideId);
    return found == m_MasterBySlideId.end() ? nullptr : found->second;
}

// ---- Colours.

int CPptImporter::MapColor(COLORREF color)
{
    CDrawing& drawing = m_pDocument->GetDrawing();
    color &= 0xFFFFFF;
    for (int i = 0; i < m_nFilledColors; ++i)
        if (drawing.GetColor(i) == color)
            return i;
    if (m_nFilledColors < CDrawing::kColorCount) {
        drawing.SetColor(static_cast<BYTE>(m_nFilledColors), color);
        return m_nFilledColors++;
    }
    return drawing.FindColor(color);
}

void CPptImporter::ReadFirstColorScheme()
{
    if (m_bFirstSchemeRead)
        return;
    m_bFirstSchemeRead = TRUE;
    CStream& stream = *m_pDocStream;
    const std::uint32_t kept = stream.Tell();
    PptRecordHeader found;
    BOOL have = FALSE;
    // A MainMaster of the top level is entered; one inside it is passed over. Only headers are
    // looked at: the stream goes to a record only to enter it.
    const auto visit = [&](const PptRecordHeader& header, bool inside, const auto& self) -> bool {
        if (header.type == PptRecordType::kMainMaster && !inside) {
            header.SeekToBody(stream);
            WalkPptRecordsLazily(stream, header.GetEnd(), [&](const PptRecordHeader& child) {
                return self(child, true, self);
            });
            return !have;
        }
        if (header.type == PptRecordType::kColorSchemeAtom && header.instance == 1) {
            found = header;
            have = TRUE;
            return false;
        }
        return true;
    };
    // The top-level records are those the directory listed from the stream's start up to its
    // size, as a walk over the stream from there finds them.
    if (stream.GetError() == kStreamNoError)
        for (const PptRecordHeader* header = m_TopRecords.First(); header != nullptr;
             header = m_TopRecords.Next()) {
            const PptRecordHeader top = *header;
            if (!visit(top, false, visit))
                break;
        }
    if (have) {
        const std::uint32_t count = std::min<std::uint32_t>(found.length / 4, 256);
        found.SeekToBody(stream);
        CDrawing& drawing = m_pDocument->GetDrawing();
        for (std::uint32_t i = 0; i < count; ++i) {
            BYTE rgba[4] = {};
            if (stream.Read(rgba, 4) != 4)
                break;
            drawing.SetColor(static_cast<BYTE>(i), RGB(rgba[0], rgba[1], rgba[2]));
            m_nFilledColors = static_cast<int>(i) + 1;
        }
    }
    stream.ClearError();
    stream.Seek(kept);
}

const PptColorScheme* CPptImporter::ChooseScheme(const PptSlideEntry& entry,
                                                 BOOL followScheme) const
{
    if (followScheme) {
        const PptSlideList& masters = m_SlideLists[0];
        const std::uint16_t at = masters.FindBySlideId(entry.masterId);
        const PptSlideEntry* master = masters.GetAt(at);
        return master && master->scheme ? &*master->scheme : &DefaultColorScheme();
    }
    return entry.scheme ? &*entry.scheme : &DefaultColorScheme();
}

// ---- The walk.

BOOL CPptImporter::Import()
{
    if (m_pDocument == nullptr)
        return FALSE;
    if (!m_bDirectoryValid || !m_pDocStream)
        return FALSE;
    CStream& stream = *m_pDocStream;
    m_nSlideCounter = 0;
    stream.Seek(0);
    ReadFirstColorScheme();

    // The text styles of the first main master.
    if (const PptRecordHeader* master = m_TopRecords.Find(PptRecordType::kMainMaster, 0)) {
        const PptRecordHeader kept = *master;
        kept.SeekToBody(stream);
        ReadTextStyles(kept.length);
        stream.Seek(0);
    }

    // The last MainMaster of the stream is the one in use.
    std::optional<PptRecordHeader> mainMaster;
    for (const PptRecordHeader* at = m_TopRecords.Last(); at != nullptr;
         at = m_TopRecords.Previous())
        if (at->type == PptRecordType::kMainMaster) {
            mainMaster = *at;
            break;
        }

    BOOL masterRead = FALSE;
    BOOL documentRead = FALSE;
    BOOL slidesRead = FALSE;
    for (const PptRecordHeader* header = m_TopRecords.First(); header != nullptr;
         header = m_TopRecords.Next()) {
        if (header->type == PptRecordType::kMainMaster && !masterRead && mainMaster) {
            masterRead = TRUE;
            m_bReadingMainMaster = TRUE;
            mainMaster->SeekToBody(stream);
            ReadMainMaster(mainMaster->length);
            m_bReadingMainMaster = FALSE;
        } else if (header->type == PptRecordType::kDocument && !documentRead) {
            documentRead = TRUE;
            stream.Seek(m_nDocumentOffset);
            PptRecordHeader document;
            ReadRecordHeader(stream, document);
            if (ReadComplete(stream) && document.type == PptRecordType::kDocument) {
                const PptSlideEntry* first = m_SlideLists[0].GetAt(0);
                m_pScheme = first && first->scheme ? &*first->scheme : &DefaultColorScheme();
                ReadDocument(document.length);
                m_pScheme = nullptr;
            }
        } else if (header->type == PptRecordType::kSlide && !slidesRead) {
            slidesRead = TRUE;
            ImportSlides();
        }
        // The walk goes on over the list, whatever the readers left in the stream.
        stream.ClearError();
    }
    stream.Seek(0);
    return TRUE;
}

void CPptImporter::ReadDocument(std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    const std::uint64_t end = std::uint64_t{stream.Tell()} + length;
    CDrawing& drawing = m_pDocument->GetDrawing();
    WalkChildren(stream, end, [&](const PptRecordHeader& header) {
        switch (header.type) {
        case PptRecordType::kDocumentAtom: {
            if (header.length < 40)
                break;
            std::int32_t width = 0;
            std::int32_t height = 0;
            stream.ReadLong(width);
            stream.ReadLong(height);
            for (int i = 0; i < 6; ++i) {
                std::uint32_t skipped = 0;
                stream.ReadUInt32(skipped); // notes size, zoom, the two master ids
            }
            std::uint16_t firstSlide = 0;
            std::int16_t sizeType = 0;
            stream.ReadUInt16(firstSlide);
            stream.ReadShort(sizeType);
            if (!ReadComplete(stream))
                break;
            double pageWidth = 0;
            double pageHeight = 0;
            PageSizeFor(sizeType, width, height, pageWidth, pageHeight);
            drawing.SetPageWidth(pageWidth);
            drawing.SetPageHeight(pageHeight);
            break;
        }
        case PptRecordType::kEnvironment:
            WalkChildren(stream, header.GetEnd(), [&](const PptRecordHeader& child) {
                if (child.type == PptRecordType::kFontCollection)
                    ReadFonts(static_cast<std::uint32_t>(child.GetEnd()));
                return true;
            });
            break;
        case PptRecordType::kPPDrawingGroup:
            WalkChildren(stream, header.GetEnd(), [&](const PptRecordHeader& child) {
                if (child.type == CEscherWriter::kDggContainer)
                    WalkChildren(stream, child.GetEnd(), [&](const PptRecordHeader& inner) {
                        if (inner.type == CEscherWriter::kBStoreContainer)
                            ReadBStore(inner.length);
                        return true;
                    });
                return true;
            });
            break;
        case PptRecordType::kSlideListWithText:
            if (header.length > 28)
                ReadOutlineTexts(header.length);
            break;
        default: break;
        }
        stream.ClearError();
        return true;
    });
}

void CPptImporter::ReadFonts(std::uint32_t end)
{
    CStream& stream = *m_pDocStream;
    WalkChildren(stream, end, [&](const PptRecordHeader& header) {
        if (header.type != PptRecordType::kFontEntityAtom)
            return true;
        if (m_FontMap.size() >= 0x10000)
            return false;
        m_FontMap.push_back(ReadFontEntity(header.length));
        return true;
    });
}

int CPptImporter::ReadFontEntity(std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    BYTE entity[68] = {};
    if (length < 65 || stream.Read(entity, std::min<std::uint32_t>(length, 68)) < 65)
        return -1;
    std::u16string face;
    for (int i = 0; i < 32; ++i) {
        const char16_t unit = static_cast<char16_t>(GetLe16(&entity[i * 2]));
        if (unit == 0)
            break;
        face.push_back(unit);
    }
    std::string name = Utf16ToCodePage(face, 1252);
    if (name.size() > 32)
        name.resize(32);
    const BYTE charset = entity[64];
    const CDrawing& drawing = m_pDocument->GetDrawing();
    int index = drawing.FindFont(name, charset);
    if (index < 0 && name.size() > 5)
        index = drawing.FindFont(std::string_view(name).substr(0, name.size() - 5), charset);
    return index;
}

void CPptImporter::ReadMainMaster(std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    const std::uint64_t end = std::uint64_t{stream.Tell()} + length;
    WalkChildren(stream, end, [&](const PptRecordHeader& header) {
        if (header.type != PptRecordType::kPPDrawing || m_pMainMaster)
            return true;
        auto page = std::make_unique<CPage>();
        page->SetRoot(std::make_unique<CGroupFigure>());
        page->SetIdCounter(0);
        if (CDrawContext* context = GetViewContext())
            page->GetRoot()->SetContext(context);
        m_pMainMaster = std::move(page);
        const PptSlideEntry* first = m_SlideLists[0].GetAt(0);
        m_pScheme = first && first->scheme ? &*first->scheme : &DefaultColorScheme();
        ReadDrawing(header.GetBodyStart(), header.length, m_pMainMaster.get());
        m_pMainMaster->SetLaidOut(TRUE);
        stream.ClearError();
        return true;
    });
}

BOOL CPptImporter::FindPage(const PptSlideEntry& entry, PptRecordHeader& header)
{
    CStream& stream = *m_pDocStream;
    if (std::uint64_t{entry.persistId} > m_nPersistIdSeed ||
        entry.persistId >= m_PersistTable.size())
        return FALSE;
    const std::uint32_t offset = m_PersistTable[entry.persistId];
    if (offset >= m_nStreamSize)
        return FALSE;
    stream.ClearError();
    if (const CPptDocumentStream* document = CPptDocumentStream::From(stream)) {
        // The header from the bytes; a cut one is read through the stream below.
        if (DecodePptRecordHeader(document->GetBytes(), offset, header))
            return header.GetEnd() <= m_nStreamSize;
    }
    stream.Seek(offset);
    ReadRecordHeader(stream, header);
    return ReadComplete(stream) && header.GetEnd() <= m_nStreamSize;
}

void CPptImporter::ImportMasters()
{
    CStream& stream = *m_pDocStream;
    const std::uint32_t kept = stream.Tell();
    m_pCurrentMaster = m_pMainMaster.get();
    const PptSlideList& masters = m_SlideLists[0];
    PptPositionMap<bool> read;
    for (std::size_t i = 0; i < masters.GetCount(); ++i) {
        const PptSlideEntry& entry = *masters.GetAt(i);
        PptRecordHeader header;
        // A container named by two entries is read once.
        if (!FindPage(entry, header) || !read.Insert(header.position, true))
            continue;
        if (header.type != PptRecordType::kSlide && header.type != PptRecordType::kMainMaster)
            continue;
        CPage* page = nullptr;
        if (i == 0 && m_pMainMaster) {
            page = m_pMainMaster.get();
        } else {
            // Without a main master read before, the first master gets a page of its own.
            page = CreatePage(FALSE);
            const BOOL follow = (entry.slideFlags & 2) != 0;
            m_pScheme = ChooseScheme(entry, follow);
            ReadDrawing(header.GetBodyStart(), header.length, page);
        }
        if (page)
            m_MasterBySlideId.emplace(entry.slideId, page);
        stream.ClearError();
    }
    m_pCurrentMaster = nullptr;
    m_pScheme = nullptr;
    stream.Seek(kept);
}

void CPptImporter::ImportSlides()
{
    CStream& stream = *m_pDocStream;
    const std::uint32_t kept = stream.Tell();
    ImportMasters();
    CDrawing& drawing = m_pDocument->GetDrawing();
    const PptSlideList& slides = m_SlideLists[1];
    // At most a page a slide entry; the entries are already held, so the room is too.
    drawing.ReservePages(static_cast<std::size_t>(drawing.GetPageCount()) + slides.GetCount());
    // A slide container named by two entries makes one page.
    PptPositionMap<bool> read;
    for (std::size_t i = 0; i < slides.GetCount(); ++i) {
        const PptSlideEntry& entry = *slides.GetAt(i);
        const BOOL noFollow = m_bReadingMainMaster;
        m_bFollowObjects = noFollow ? 0 : (entry.slideFlags & 1) != 0;
        m_bFollowScheme = noFollow ? 0 : (entry.slideFlags & 2) != 0;
        m_bFollowBackground = noFollow ? 0 : (entry.slideFlags & 4) != 0;
        PptRecordHeader header;
        if (!FindPage(entry, header) || header.type != PptRecordType::kSlide ||
            !read.Insert(header.position, true))
            continue;
        m_pCurrentMaster = GetMasterPage(entry.masterId);
        const CGroupFigure* masterRoot =
            m_pCurrentMaster ? m_pCurrentMaster->GetRoot() : nullptr;
        const bool masterHasFigures = masterRoot && masterRoot->GetChildCount() > 0;
        CPage* page = nullptr;
        if (m_nSlideCounter != 0 || drawing.GetPageCount() == 0) {
            page = CreatePage(TRUE);
        } else {
            page = drawing.GetPage(0);
            CGroupFigure* root = page ? page->GetRoot() : nullptr;
            if (root && masterHasFigures &&
                (m_bFollowObjects || m_bFollowScheme || m_bFollowBackground)) {
                for (const auto& child : masterRoot->GetChildren()) {
                    std::unique_ptr<CFigure> copy = child->Clone();
                    if (!copy)
                        continue;
                    copy->SetParent(root);
                    copy->SetContext(root->GetContext());
                    root->AddChild(std::move(copy));
                }
            }
        }
        ++m_nSlideCounter;
        if (!page)
            continue;
        m_pScheme = ChooseScheme(entry, m_bFollowScheme);
        // The slide's outline texts are those after its own SlidePersistAtom in the list.
        m_nOutlineSlide = static_cast<std::int64_t>(i) + 1;
        ReadDrawing(header.GetBodyStart(), header.length, page);
        m_nOutlineSlide = 0;
        stream.ClearError();
    }
    m_pCurrentMaster = nullptr;
    stream.Seek(kept);
}

void CPptImporter::ReadDrawing(std::uint32_t body, std::uint32_t length, CPage* page)
{
    CStream& stream = *m_pDocStream;
    m_pReadPage = page;
    // The figures the page was given from its master stay in front of a background shape.
    CGroupFigure* pageRoot = page ? page->FindRoot() : nullptr;
    m_nMasterFigures = pageRoot ? static_cast<int>(pageRoot->GetChildCount()) : 0;
    const std::uint64_t end = std::uint64_t{body} + length;
    // The stream goes to a record only for a reader of its own (see WalkPptRecordsFrom).
    WalkPptRecordsFrom(stream, body, end, [&](const PptRecordHeader& header) {
        switch (header.type) {
        case PptRecordType::kPPDrawing:
            WalkPptRecordsFrom(stream, header.GetBodyStart(), header.GetEnd(),
                               [&](const PptRecordHeader& child) {
                                   if (child.type == CEscherWriter::kDgContainer)
                                       ReadDgContainer(child.GetBodyStart(), child.length, page);
                                   return true;
                               });
            break;
        case CEscherWriter::kDgContainer:
            ReadDgContainer(header.GetBodyStart(), header.length, page);
            break;
        case PptRecordType::kSlideAtom: {
            if (header.length < 22)
                break;
            // After the layout, the placeholders, the master and notes ids.
            std::uint16_t flags = 0;
            const CPptDocumentStream* document = CPptDocumentStream::From(stream);
            const std::span<const BYTE> bytes =
                document ? document->GetBytes() : std::span<const BYTE>();
            const std::uint64_t at = std::uint64_t{header.GetBodyStart()} + 20;
            if (at + 2 <= bytes.size()) {
                flags = GetLe16(&bytes[at]);
            } else {
                header.SeekToBody(stream);
                stream.SeekRelative(20);
                stream.ReadUInt16(flags);
            }
            const BOOL none = m_bReadingMainMaster;
            m_bFollowObjects = none ? 0 : (flags & 1) != 0;
            m_bFollowScheme = none ? 0 : (flags & 2) != 0;
            m_bFollowBackground = none ? 0 : (flags & 4) != 0;
            break;
        }
        default: break;
        }
        return true;
    });
    m_pReadPage = nullptr;
    m_pScheme = nullptr;
    if (page)
        page->SetLaidOut(FALSE);
}

void CPptImporter::ReadDgContainer(std::uint32_t body, std::uint32_t length, CPage* page)
{
    CStream& stream = *m_pDocStream;
    // Without a root made yet, the shapes ask for the page's own (the page being read) when
    // they place a figure.
    CGroupFigure* root = page ? page->FindRoot() : nullptr;
    const std::uint64_t end = std::uint64_t{body} + length;
    WalkPptRecordsFrom(stream, body, end, [&](const PptRecordHeader& header) {
        if (header.type == CEscherWriter::kSpgrContainer) {
            ReadGroup(header.GetBodyStart(), header.length, root, 0, 0, FALSE, 0);
        } else if (header.type == CEscherWriter::kSpContainer) {
            // Only a shape of a background's length is looked into first.
            BOOL import = TRUE;
            if (MayBeBackgroundShape(header.length)) {
                header.SeekToBody(stream);
                import = ShouldImportShape(header.length);
            }
            int x = 0;
            int y = 0;
            if (import)
                ImportShape(header.GetBodyStart(), header.length, root, x, y);
        }
        return true;
    });
}

void CPptImporter::ReadGroup(std::uint32_t body, std::uint32_t length, CGroupFigure* parent, int x,
                             int y, BOOL newGroup, int depth)
{
    if (!HasParentGroup(parent) || depth > kMaxGroupDepth)
        return;
    CStream& stream = *m_pDocStream;
    CGroupFigure* group = parent;
    if (newGroup) {
        parent = ParentGroup(parent);
        auto made = std::make_unique<CGroupFigure>();
        group = made.get();
        group->SetContext(parent->GetContext());
        group->SetParent(parent);
        group->AssignNewId();
        group->SetLayer(0);
        if (CDrawContext* context = parent->GetContext())
            group->AttachToContext(context, nullptr);
        parent->AddChild(std::move(made));
    }
    const std::uint64_t end = std::uint64_t{body} + length;
    WalkPptRecordsFrom(stream, body, end, [&](const PptRecordHeader& header) {
        if (header.type == CEscherWriter::kSpgrContainer)
            ReadGroup(header.GetBodyStart(), header.length, group, x, y, TRUE, depth + 1);
        else if (header.type == CEscherWriter::kSpContainer)
            ImportShape(header.GetBodyStart(), header.length, group, x, y);
        return true;
    });
    // A group that received no figure leaves nothing behind.
    if (newGroup && group->GetChildCount() == 0 && parent->GetChildCount() > 0 &&
        parent->GetChild(parent->GetChildCount() - 1) == group)
        (void)parent->TakeChild(parent->GetChildCount() - 1);
}

CGroupFigure* CPptImporter::ParentGroup(CGroupFigure* parent) const
{
    if (parent != nullptr)
        return parent;
    return m_pReadPage != nullptr ? m_pReadPage->GetRoot() : nullptr;
}

bool CPptImporter::HasParentGroup(const CGroupFigure* parent) const
{
    return parent != nullptr || (m_pReadPage != nullptr && m_pReadPage->HasRoot());
}

BOOL CPptImporter::ShouldImportShape(std::uint32_t length)
{
    if (!MayBeBackgroundShape(length))
        return TRUE;
    CStream& stream = *m_pDocStream;
    const std::uint32_t kept = stream.Tell();
    const std::uint64_t end = std::uint64_t{kept} + length;
    BOOL import = FALSE;
    WalkChildren(stream, end, [&](const PptRecordHeader& header) {
        if (header.type == PptRecordType::kFsp)
            return true;
        if (header.type != PptRecordType::kFopt || (header.length != 48 && header.length != 54)) {
            import = TRUE;
            return false;
        }
        const std::uint32_t count = std::min<std::uint32_t>(header.instance, header.length / 6);
        const CPptDocumentStream* document = CPptDocumentStream::From(stream);
        const std::span<const BYTE> bytes =
            document ? document->GetBytes() : std::span<const BYTE>();
        for (std::uint32_t i = 0; i < count && !import; ++i) {
            std::uint16_t id = 0;
            std::uint32_t value = 0;
            const std::uint64_t at = std::uint64_t{header.GetBodyStart()} + 6 * std::uint64_t{i};
            if (document && at + 6 <= bytes.size()) {
                // The entry from the bytes: the walk moves the stream to the next record.
                const BYTE* entry = bytes.data() + at;
                id = GetLe16(entry);
                value = GetLe32(entry + 2);
            } else {
                if (document)
                    stream.Seek(static_cast<std::uint32_t>(at));
                stream.ReadUInt16(id);
                stream.ReadUInt32(value);
                if (!ReadComplete(stream)) {
                    import = TRUE;
                    break;
                }
            }
            switch (id & 0x3FFF) {
            case 384: import = value != 0; break;
            case 385: import = value != 0x08000000 && (value & 0xFFFFFF) != 0xFFFFFF; break;
            case 387: import = value != 0x08000005 && value != 0; break;
            case 403:
            case 404: break;
            case 447: import = value != 0x00120012; break;
            case 511: import = value != 0x00080000; break;
            case 772: import = value != 9; break;
            case 831: import = value != 0x00010001; break;
            default: import = TRUE; break;
            }
        }
        return !import;
    });
    stream.ClearError();
    stream.Seek(kept);
    return import;
}

BOOL CPptImporter::HasPlaceholder(std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    const std::uint32_t kept = stream.Tell();
    BOOL found = FALSE;
    WalkChildren(stream, std::uint64_t{kept} + length, [&](const PptRecordHeader& header) {
        if (header.type == PptRecordType::kOEPlaceholderAtom) {
            found = TRUE;
        } else if (header.type == PptRecordType::kClientData) {
            WalkChildren(stream, header.GetEnd(), [&](const PptRecordHeader& child) {
                found = child.type == PptRecordType::kOEPlaceholderAtom;
                return !found;
            });
        }
        return !found;
    });
    stream.ClearError();
    stream.Seek(kept);
    return found;
}

// ---- Sounds.

void CPptImporter::ReadSounds(std::uint32_t length)
{
    CStream& stream = *m_pDocStream;
    const std::uint64_t end = std::uint64_t{stream.Tell()} + length;
    WalkChildren(stream, end, [&](const PptRecordHeader& sound) {
        if (sound.type != PptRecordType::kSound)
            return true;
        PptSound taken;
        int strings = 0;
        PptRecordHeader data;
        BOOL haveData = FALSE;
        WalkChildren(stream, sound.GetEnd(), [&](const PptRecordHeader& child) {
            if (child.type == PptRecordType::kCString) {
                ++strings;
                if (strings == 1 || strings == 3) {
                    const std::uint32_t units = std::min<std::uint32_t>(child.length / 2, 1024);
                    std::u16string text;
                    for (std::uint32_t i = 0; i < units; ++i) {
                        std::uint16_t unit = 0;
                        stream.ReadUInt16(unit);
                        text.push_back(static_cast<char16_t>(unit));
                    }
                    (strings == 1 ? taken.name : taken.id) = Utf16ToCodePage(text, 1252);
                }
            } else if (child.type == PptRecordType::kSoundData && !haveData) {
                data = child;
                haveData = TRUE;
            }
            return true;
        });
        if (!haveData)
            return true;
        // The name from the file stays text: the data goes to a new file of our own naming.
        taken.path = CreateTempName("snd");
        if (taken.path.empty())
            return true;
        if (std::FILE* file = std::fopen(taken.path.c_str(), "wb")) {
            data.SeekToBody(stream);
            std::uint32_t left = data.length;
            BYTE buffer[4096];
            while (left > 0) {
                const std::uint32_t want = std::min<std::uint32_t>(left, sizeof buffer);
                const std::uint32_t got = stream.Read(buffer, want);
                if (got == 0 || std::fwrite(buffer, 1, got, file) != got)
                    break;
                left -= got;
            }
            std::fclose(file);
        }
        if (m_Sounds.size() < 0x10000)
            m_Sounds.push_back(std::move(taken));
        stream.ClearError();
        return true;
    });
}
