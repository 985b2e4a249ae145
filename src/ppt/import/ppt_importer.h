#pragma once

#include "ppt/import/ppt_records.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

class CDrawContext;
class CFigure;
class CGeometrySection;
class CGroupFigure;
class CPage;
class CSchematDoc;
class CStream;
class CTextBlock;
class SvStorage;
class SvStorageStream;
class CPptFieldReader;
struct PptRunFormat;
struct PptTextStyles;

/// An allocator whose elements made without a value are left as they are: a buffer sized for a
/// read is not zeroed first, the read fills it.
template <typename T>
struct PptUnzeroedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = PptUnzeroedAllocator<U>;
    };
    PptUnzeroedAllocator() = default;
    template <typename U>
    explicit PptUnzeroedAllocator(const PptUnzeroedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

/// One picture of the file's picture store: the FBSE record's fields.
struct PptPictureEntry {
    BYTE btWin32 = 0;
    BYTE btMacOS = 0;
    std::array<BYTE, 16> rgbUid{};
    std::uint16_t tag = 0;
    std::uint32_t size = 0;
    std::uint32_t cRef = 0;
    std::uint32_t foDelay = 0;
    BYTE usage = 0;
    BYTE cbName = 0;
};

/// A sound taken out of the file: the name it had there and the file its data went to.
struct PptSound {
    std::string name;
    std::string path;
    std::string id;
};

/// Reads a PowerPoint 97 presentation into a new document: one page per slide, the page size of
/// the slide size, the colour table rebuilt from the schemes and colours met, the file's fonts
/// mapped onto the drawing's, and the pictures of the picture store. The file and its streams
/// are opened read-only and never written. Sizes in the file bound every read, allocation and
/// walk, so that any bytes end the import cleanly.
class CPptImporter {
public:
    /// Groups nested deeper than this are passed over.
    static constexpr int kMaxGroupDepth = 64;

    /// Opens the file read-only and builds the directory.
    CPptImporter(CSchematDoc* document, const std::string& path);
    /// The same over a compound file held by the stream (which outlives the importer).
    CPptImporter(CSchematDoc* document, CStream& file);
    CPptImporter(const CPptImporter&) = delete;
    CPptImporter& operator=(const CPptImporter&) = delete;
    ~CPptImporter();

    /// Reads the presentation into the document. FALSE without a document, or when the file is
    /// no presentation (its directory could not be built).
    BOOL Import();

    // ---- Record reading.

    static CStream& ReadRecordHeader(CStream& stream, PptRecordHeader& header)
    {
        return ReadPptRecordHeader(stream, header);
    }
    /// Looks from the position up to end for the record of the type that comes after skip
    /// others; found with a header: the stream at its body, without: at its header. Nothing
    /// found: back at the start.
    static BOOL FindRecord(CStream& stream, std::uint16_t type, std::uint32_t end,
                           PptRecordHeader* header, int skip);

    // ---- What the directory found.

    BOOL IsDirectoryValid() const { return m_bDirectoryValid; }
    const std::vector<std::uint32_t>& GetPersistTable() const { return m_PersistTable; }
    std::uint32_t GetDocumentOffset() const { return m_nDocumentOffset; }
    const PptSlideList& GetSlideList(int index) const { return m_SlideLists[index]; }
    int GetNotesMasterPosition() const { return m_nNotesMasterPosition; }
    int GetHandoutMasterPosition() const { return m_nHandoutMasterPosition; }
    std::uint32_t GetPersistIdSeed() const { return m_nPersistIdSeed; }
    /// The document stream's bytes as read from the file.
    std::span<const BYTE> GetDocumentBytes() const { return m_DocBytes; }
    const std::vector<int>& GetFontMap() const { return m_FontMap; }
    const std::vector<PptPictureEntry>* GetPictureList() const { return m_pPictures.get(); }
    const std::vector<PptSound>& GetSounds() const { return m_Sounds; }
    int GetFilledColorCount() const { return m_nFilledColors; }

    // ---- The walk (each reads a record body of the length at the stream position).

    /// Index of the colour in the drawing's table: an entry filled by the import, else the next
    /// free entry, else the nearest.
    int MapColor(COLORREF color);
    /// FALSE for the slide background shape, which is not imported.
    BOOL ShouldImportShape(std::uint32_t length);
    /// TRUE when the shape container at the position holds an OEPlaceholderAtom.
    BOOL HasPlaceholder(std::uint32_t length);
    /// Puts picture n (from 1) of the picture store into the figure.
    void ImportPicture(int number, CFigure* figure);
    /// Reads a SoundCollection: each sound's data goes to a new temporary file.
    void ReadSounds(std::uint32_t length);

    // ---- Shapes and their properties (ppt_shapes.cpp, ppt_shape_properties.cpp).

    /// One entry of a property table; complex data lies at dataOffset (stream position) for
    /// dataLength bytes, within the table's record.
    struct ShapeProperty {
        std::uint16_t id = 0;
        BOOL complex = FALSE;
        std::uint32_t value = 0;
        std::uint32_t dataOffset = 0;
        std::uint32_t dataLength = 0;
    };

    /// Reads the shape container whose body of the length lies at the stream position body into
    /// a figure of the parent (none: the root of the page being read, made when a figure goes
    /// in); a group shape sets the origin of its children (0.1 mm).
    void ImportShape(std::uint32_t body, std::uint32_t length, CGroupFigure* parent, int& originX,
                     int& originY);
    /// Applies the count entries of the property table at the stream position (a body of the
    /// length) to the figure; the stream is left at the end of the body.
    void ApplyShapeProperties(std::uint32_t length, CFigure* figure, std::uint32_t count);
    /// The index in the drawing's colour table of a colour value of the file.
    int ConvertColor(std::uint32_t value);
    /// For the shape container whose body lies at the position: TRUE when its picture (pib) is
    /// an EMF or WMF.
    BOOL IsMetafilePicture(std::uint32_t body, std::uint32_t length);
    /// For the shape container whose body lies at the position: TRUE when fillType 3 comes
    /// before a fillBlip.
    BOOL HasPictureFill(std::uint32_t body, std::uint32_t length);
    /// For the shape container whose body lies at the position: a copy of the main master's
    /// placeholder that its hspMaster names; none when there is none.
    std::unique_ptr<CFigure> CloneMasterShape(std::uint32_t body, std::uint32_t length);
    /// A ClientTextbox's body at the stream position into the text block.
    void ImportText(std::uint32_t length, CTextBlock& block);
    /// The text atoms into the block: carriage returns become line feeds; the paragraph count.
    int ReadTextChars(CTextBlock& block, std::uint32_t length);
    int ReadTextBytes(CTextBlock& block, std::uint32_t length);
    /// The paragraph and character runs of a StyleTextPropAtom at the stream position over the
    /// first textLength characters of the block, with the master's styles of the text type by
    /// indent level; paragraphs at an indent level get that many tabs in front.
    void ReadStyleTextProp(CTextBlock& block, std::uint32_t length, int paragraphs, int textLength,
                           int textType);
    /// The master's style of the text type (0 to 8), level 0, over the whole text.
    void ApplyTypeStyle(CTextBlock& block, int textType);
    /// The master's style of the text type and indent level over the characters first to last.
    void ApplyLevelStyle(CTextBlock& block, int textType, int level, int first, int last);
    /// The master's text styles; none for a file without a main master.
    const PptTextStyles* GetTextStyles() const { return m_pTextStyles.get(); }
    /// The outline text stored under the key (100 x slide + text); none when absent.
    const CTextBlock* GetOutlineText(std::int64_t key) const;
    std::size_t GetOutlineTextCount() const { return m_OutlineTexts.size(); }
    /// Outline texts kept at most; further keys are passed over.
    static constexpr std::size_t kMaxOutlineTexts = 0x4000;
    /// Characters copied from outline texts into shapes at most, over the whole import.
    static constexpr std::uint64_t kMaxOutlineCopy = std::uint64_t{1} << 26;
    /// The placeholders of the main master held for the shapes that inherit from them.
    const std::map<std::uint32_t, std::unique_ptr<CFigure>>& GetMasterShapes() const
    {
        return m_MasterShapes;
    }

    /// Test hooks of the fixture tests: the master page of a slide id, the main master page.
    CPage* GetMasterPage(std::uint32_t slideId) const;
    CPage* GetMainMasterPage() const { return m_pMainMaster.get(); }

private:
    /// The storage over the file (of the size given) and its streams; builds the directory.
    void Open(std::unique_ptr<SvStorage> storage, std::uint32_t fileSize);
    void ReadDirectory();
    BOOL ReadPersistDirectories(const PptRecordHeader& userEdit, std::uint32_t streamSize);
    void CompleteEntry(PptSlideEntry& entry, std::uint32_t streamSize);
    void ReadFirstColorScheme();
    void ReadDocument(std::uint32_t length);
    void ReadFonts(std::uint32_t end);
    /// The drawing's font for the FontEntityAtom body at the stream position; -1 when the
    /// drawing has none of that name and character set.
    int ReadFontEntity(std::uint32_t length);
    void ReadMainMaster(std::uint32_t length);
    void ImportMasters();
    void ImportSlides();
    /// A new page whose root is empty or, added to a drawing, a copy of the current master's
    /// root; without add it is kept among the importer's master pages.
    CPage* CreatePage(BOOL add);
    // The readers of a page's drawing take the body's position: over the document's bytes the
    // stream is moved only for records read through it.
    void ReadDrawing(std::uint32_t body, std::uint32_t length, CPage* page);
    void ReadDgContainer(std::uint32_t body, std::uint32_t length, CPage* page);
    void ReadGroup(std::uint32_t body, std::uint32_t length, CGroupFigure* parent, int x, int y,
                   BOOL newGroup, int depth);
    /// The group that figures of a shape go into: the parent, or without one the root of the
    /// page being read, made at this call when the page was given it on demand. None when
    /// there is neither.
    CGroupFigure* ParentGroup(CGroupFigure* parent) const;
    /// Whether ParentGroup would answer a group, without making the page's root.
    bool HasParentGroup(const CGroupFigure* parent) const;
    void ReadClientData(std::uint32_t length, CFigure* figure);
    /// Calls visit(entry) for the entries of the first property table of the shape container
    /// whose body lies at the position, until it answers false; the stream position is kept.
    template <typename Visit>
    void ScanShapeProperties(std::uint32_t body, std::uint32_t length, Visit&& visit);
    std::vector<ShapeProperty> ReadPropertyTable(std::uint32_t length, std::uint32_t count);
    void ApplyProperty(CFigure* figure, const std::vector<ShapeProperty>& entries,
                       std::size_t& index, BOOL toChildren);
    void ApplyTransformProperty(CFigure* figure, const ShapeProperty& entry);
    void ApplyTextProperty(CFigure* figure, const ShapeProperty& entry);
    void ApplyBlipProperty(CFigure* figure, const ShapeProperty& entry);
    /// Builds a section from pVertices and the pSegmentInfo that follows it (index moves on to
    /// it); without one nothing is built.
    void ApplyGeometryProperty(CFigure* figure, const std::vector<ShapeProperty>& entries,
                               std::size_t& index);
    void ApplyFillProperty(CFigure* figure, const ShapeProperty& entry);
    void ApplyLineProperty(CFigure* figure, const ShapeProperty& entry);
    void ApplyShadowProperty(CFigure* figure, const ShapeProperty& entry);
    void ApplyProtectionProperty(CFigure*, const ShapeProperty&) {}
    void ApplyGeometricTextProperty(CFigure*, const ShapeProperty&) {}
    void ApplyOtherProperty(CFigure*, const ShapeProperty&) {}
    /// Maps the free form's rows from the geometry space its shape container gives (when it
    /// gives one) onto the figure's box.
    void FitFreeFormToGeometrySpace(CFigure* figure, CGeometrySection* section,
                                    std::uint32_t body, std::uint32_t length);
    /// Places a figure made for a shape among the parent's children.
    void PlaceFigure(std::unique_ptr<CFigure> figure, CGroupFigure* parent, BOOL atBackground,
                     BOOL picture);
    /// Sets the figure's transform from an anchor (left, top, right, bottom, master units).
    void ApplyAnchor(CFigure* figure, CGroupFigure* parent, std::int64_t left, std::int64_t top,
                     std::int64_t right, std::int64_t bottom, BOOL child, int originX,
                     int originY);
    void CommitTransform(CFigure* figure, CGroupFigure* parent);
    void ReadTextStyles(std::uint32_t length);
    void ReadOutlineTexts(std::uint32_t length);
    /// The outline text under the key into the shape's text block, tied to its owner's box.
    void CopyOutlineText(CTextBlock& block, std::int64_t key);
    /// The drawing font of an entry of the file's font collection; -1 for none.
    int MapFontIndex(int index) const;
    /// The character format of a master style's level, colour and font mapped.
    PptRunFormat LevelFormat(int textType, int level);
    /// The fields of a character run of StyleTextPropAtom that the mask names.
    void ReadCharacterFormat(CPptFieldReader& reader, std::uint32_t mask, PptRunFormat& format);
    void ReadBStore(std::uint32_t length);
    const PptColorScheme* ChooseScheme(const PptSlideEntry& entry, BOOL followScheme) const;
    /// The page container of the entry; FALSE when there is none. The stream is not moved to
    /// it (a cut header is read through the stream).
    BOOL FindPage(const PptSlideEntry& entry, PptRecordHeader& header);
    CDrawContext* GetViewContext() const;
    std::uint32_t GetStreamSize(CStream& stream) const;
    BOOL WithinStream(const PptRecordHeader& header, std::uint64_t end) const;

    CSchematDoc* m_pDocument = nullptr;
    std::unique_ptr<CStream> m_pFileStream;
    std::unique_ptr<SvStorage> m_pStorage;
    /// The document stream's bytes, read once: the walks read many small records and seek back
    /// and forth, which costs little in memory and much through the compound file. Only bytes
    /// the stream delivered are kept.
    std::vector<std::uint8_t, PptUnzeroedAllocator<std::uint8_t>> m_DocBytes;
    std::unique_ptr<CStream> m_pDocStream;
    std::unique_ptr<SvStorageStream> m_pPictureStream;

    // The directory.
    BOOL m_bDirectoryValid = FALSE;
    std::vector<std::uint32_t> m_PersistTable;
    std::uint32_t m_nDocumentOffset = 0;
    std::uint32_t m_nStreamSize = 0;
    PptRecordList m_TopRecords;
    PptRecordList m_DocumentRecords;
    std::array<PptSlideList, 3> m_SlideLists;
    std::uint32_t m_nNotesMasterPersistId = 0;
    std::uint32_t m_nHandoutMasterPersistId = 0;
    std::uint16_t m_nFirstSlideNumber = 0;
    std::uint32_t m_nDocPersistIdRef = 0;
    std::uint32_t m_nPersistIdSeed = 0;
    int m_nNotesMasterPosition = -1;
    int m_nHandoutMasterPosition = -1;

    // Colours.
    int m_nFilledColors = 0;
    BOOL m_bFirstSchemeRead = FALSE;
    const PptColorScheme* m_pScheme = nullptr;

    // The page being read.
    BYTE m_bFollowObjects = 1;
    BYTE m_bFollowScheme = 1;
    BYTE m_bFollowBackground = 1;
    BOOL m_bReadingMainMaster = FALSE;
    int m_nSlideCounter = 0;
    std::unique_ptr<CPage> m_pMainMaster;
    std::vector<std::unique_ptr<CPage>> m_MasterPages;
    CPage* m_pCurrentMaster = nullptr;
    CPage* m_pReadPage = nullptr;
    std::map<std::uint32_t, CPage*> m_MasterBySlideId;

    // Shapes.
    BOOL m_bHasShapeType = FALSE;
    BOOL m_bLibraryGroup = FALSE;
    int m_nMasterFigures = 0;
    // Gradient flags of the table being applied: 1 shade, 2 angle, 4 focus.
    int m_nGradient = 0;
    BOOL m_bSectionsFilled = FALSE;
    std::map<std::uint32_t, std::unique_ptr<CFigure>> m_MasterShapes;
    // Copies of the library items used so far, their adjusted rows made scaled cells, by item.
    std::map<const CFigure*, std::unique_ptr<CFigure>> m_PlainLibraryItems;

    // Texts.
    std::unique_ptr<PptTextStyles> m_pTextStyles;
    std::map<std::int64_t, std::unique_ptr<CTextBlock>> m_OutlineTexts;
    std::uint64_t m_nOutlineCopied = 0;
    // The slide whose shapes are read: 1 + its place in the slide list; 0 for masters.
    std::int64_t m_nOutlineSlide = 0;

    std::vector<int> m_FontMap;
    std::unique_ptr<std::vector<PptPictureEntry>> m_pPictures;
    std::vector<PptSound> m_Sounds;
};
