#pragma once

#include "core/geometric_types.h"
#include "platform/win_types.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CConnectorRuleList;
class CDrawing;
class CEscherPropertyList;
class CFigure;
class CHyperlink;
class CMemoryStream;
class CPage;
class CPptEscherWriter;
class CSchematDoc;
class CStream;
class CTextBlock;
class SvStorage;
class SvStorageStream;

/// Writes the document as a PowerPoint 97 presentation into the file (created or emptied).
/// TRUE when every step of the writer succeeded and the storage and its streams kept no error.
BOOL ExportPowerPoint(const char* fileName, CSchematDoc* document);

/// The width and height of the figure's outline as its rotated bounds measure them, taken from
/// the rows' end points alone, for a figure at no angle whose visible sections are moves and
/// straight lines only: placing the figure then keeps which points are outermost. False for
/// any other figure, whose bounds are measured in full.
bool StraightOutlineExtents(CFigure* figure, CDPoint& extent);

/// One level of a master paragraph style.
struct PptTextParaLevel {
    BYTE hasBullet = 0;
    std::uint16_t bulletChar = 0;
    std::uint16_t bulletFont = 0;
    std::uint16_t bulletSize = 100;
    std::uint32_t bulletColor = 0xFE000000;
    std::uint16_t alignment = 0;
    std::uint16_t lineSpacing = 100;
    std::uint16_t spaceBefore = 0;
    std::uint16_t spaceAfter = 0;
    std::uint16_t leftMargin = 0;
    std::uint16_t indent = 0;
    std::uint16_t defaultTabSize = 125;
    /// PowerPoint 2000 bullet data: never set.
    BYTE hasBullet9 = 0;
};

/// One level of a master character style.
struct PptTextCharLevel {
    std::uint16_t style = 0;
    std::uint16_t font = 0;
    std::uint16_t secondFont = 0xFFFF;
    std::uint16_t position = 0;
    std::uint16_t size = 0;
    std::uint32_t color = 0xFE000000;
};

struct PptTextParaStyle {
    std::array<PptTextParaLevel, 5> levels{};
};

struct PptTextCharStyle {
    std::array<PptTextCharLevel, 5> levels{};
};

/// The master text styles of the text types 0 to 8 (type 3 has none).
class PptTextStyleTables {
public:
    static constexpr int kTypeCount = 9;
    static constexpr int kLevelCount = 5;
    static constexpr int kPropertyKinds = 27;

    PptTextStyleTables();

    BOOL HasType(int textType) const
    {
        return textType >= 0 && textType < kTypeCount && textType != 3;
    }
    const PptTextParaStyle& GetPara(int textType) const
    {
        return m_Para[static_cast<std::size_t>(textType)];
    }
    const PptTextCharStyle& GetChar(int textType) const
    {
        return m_Char[static_cast<std::size_t>(textType)];
    }
    /// Whether the value differs from the master style of the type and level for the property
    /// kind (0-14 paragraph fields, 15-20 style bits, 21 font, 22 second font, 23 always
    /// different, 24 size, 25 colour, 26 position). A type without tables or a bad level or
    /// kind counts as different.
    BOOL IsDifferentFromMaster(int textType, int level, int kind, std::uint32_t value) const;

private:
    std::array<PptTextParaStyle, kTypeCount> m_Para{};
    std::array<PptTextCharStyle, kTypeCount> m_Char{};
};

/// A hyperlink met while writing: its text and its kind byte (1 a slide, 2 an address).
struct PptHyperlinkEntry {
    std::string text;
    BYTE kind = 0;
};

/// Writes one presentation into a storage in its constructor, step by step; IsSucceeded tells
/// whether every step went through. Records are written forward and patched afterwards
/// through the Escher writer's marks.
class CPptWriter {
public:
    static constexpr std::uint32_t kFirstTextId = 0x007A2F64;
    static constexpr std::uint32_t kTextIdStep = 0x60;

    // Marks of the document stream.
    static constexpr std::uint32_t kMarkNotesMasterRef = 0x80020000;
    static constexpr std::uint32_t kMarkSlideRef = 0x80030000;
    static constexpr std::uint32_t kMarkNotesRef = 0x80040000;
    static constexpr std::uint32_t kMarkMasterRef = 0x80010000;
    static constexpr std::uint32_t kMarkEnvironment = 0x80080000;
    static constexpr std::uint32_t kMarkMaster = 0x80100000;
    static constexpr std::uint32_t kMarkNotesMaster = 0x80200000;
    static constexpr std::uint32_t kMarkSlide = 0x80400000;
    static constexpr std::uint32_t kMarkNotes = 0x80800000;
    static constexpr std::uint32_t kMarkStreamEnd = 0x81000000;
    static constexpr std::uint32_t kMarkVbaInfo = 0x84000000;
    static constexpr std::uint32_t kMarkExObjList = 0x88000000;

    /// Persist directory entries hold at most this many offsets (a 12-bit count).
    static constexpr std::uint32_t kMaxPersistRun = 0xFFF;

    CPptWriter(SvStorage* storage, CSchematDoc* document);
    CPptWriter(const CPptWriter&) = delete;
    CPptWriter& operator=(const CPptWriter&) = delete;
    ~CPptWriter();

    BOOL IsSucceeded() const { return m_Succeeded != 0 ? TRUE : FALSE; }

    // ---- The steps of the export.
    BOOL CollectDefaultFont();
    BOOL CountPages();
    BOOL WriteCurrentUser();
    BOOL BuildMasterTextStyles();
    BOOL WriteDocument();
    BOOL WriteMainMaster();
    BOOL WriteNotesMaster();
    BOOL WriteAdditionalMaster(int index);
    BOOL WriteSlide(int index);
    BOOL WriteNotes(int index);
    BOOL WriteEnvironment();
    BOOL WritePersistDirectory();
    BOOL WriteSummaryInformation();
    void WriteHyperlinkList(CStream& stream) const;

    // ---- Records of the document, environment and masters.
    void WriteMasterTextStyles(CStream& stream, CPptEscherWriter& writer);
    void WriteBackgroundShape();
    /// A white background shape of a fixed size in English Metric Units (notes pages).
    void WriteFixedBackgroundShape(std::uint32_t width, std::uint32_t height,
                                   std::uint32_t lineFlags);
    /// The size-or-write pairs: without a stream only the size (header included).
    std::uint32_t WriteMasterList(CStream* stream);
    std::uint32_t WriteDocInfoList(CStream* stream);
    std::uint32_t WriteVbaInfo(CStream* stream);
    std::uint32_t WriteSlideViewInfo(CStream* stream, int instance);
    std::uint32_t WriteNotesViewInfo(CStream* stream);
    std::uint32_t WriteProgTags(CStream* stream, CMemoryStream* data);
    std::uint32_t WriteProgBinaryTag(CStream* stream, CMemoryStream* data);
    std::uint32_t WriteBinaryTagData(CStream* stream, CMemoryStream* data);
    void WriteOutlineTextPropsHeader(CStream& stream, std::uint16_t instance, std::uint32_t a,
                                     std::uint32_t b);
    void WriteUnicodeString(CStream& stream, std::string_view text, std::uint16_t instance);
    void WriteExOleObjStg(CStream& stream);

    // ---- Pages and shapes.
    void WritePageShapes(CConnectorRuleList& rules, int pageKind, LONG xOffset, LONG yOffset,
                         CPage* page);
    void WriteGeometryShape(CConnectorRuleList& rules, CFigure* figure, LONG xOffset, LONG yOffset,
                            const CHyperlink* inherited);
    void WriteGroupShape(CConnectorRuleList& rules, CFigure* figure, LONG xOffset, LONG yOffset,
                         const CHyperlink* inherited);
    void WritePictureShape(CConnectorRuleList& rules, CFigure* figure, LONG xOffset, LONG yOffset);

    // ---- Text and hyperlinks.
    void WriteTextAtoms(CTextBlock& block);
    void WriteHyperlinks(const CHyperlink* link);
    void WriteTextRecords(CStream& stream, std::uint16_t textType, std::uint32_t id);
    void WriteAnimationInfo(CStream& stream);

    // ---- The find-or-add lists no step fills: 0 for an empty name, else the entry's index.
    int FindOrAddName(std::string_view name);
    int FindOrAddNameRecord(std::string_view name);

    // ---- Queries for the tests.
    const std::vector<int>& GetFontIds() const { return m_FontIds; }
    const std::vector<PptHyperlinkEntry>& GetHyperlinks() const { return m_Hyperlinks; }
    int GetSlideCount() const { return m_SlideCount; }
    CLongSize GetSlideSize() const { return m_SlideSize; }
    CPptEscherWriter* GetEscherWriter() const { return m_pWriter.get(); }

    /// The slide size in master units and the size type of a page size in 0.1 mm.
    static CLongSize SlideSizeOf(double width, double height);
    static std::uint16_t SlideSizeTypeOf(double width, double height);
    /// The address of a web link: "http://" in front unless it names a scheme of its own.
    static std::string WebAddressOf(const std::string& target);

private:
    /// The position of the font id in the font list, appending ids above 0; 0 for others.
    std::uint16_t FontReference(int fontId);
    /// The figure's box in master units: flat (before the upright turn) and as anchored.
    void ComputeBox(CFigure* figure, LONG xOffset, LONG yOffset, CLongRect& flat, CLongRect& anchor,
                    double& angle);
    /// The page at the index, none for an empty slot or an index outside the pages.
    CPage* GetPageSlot(int index) const;
    void WriteColorScheme(std::uint16_t instance);
    void WriteEmptyDrawingStart();
    /// Writes the memory streams into their storage streams; FALSE when any failed.
    BOOL WriteStreamsToStorage();

    CSchematDoc* m_pDocument = nullptr;
    CDrawing* m_pDrawing = nullptr;
    SvStorage* m_pStorage = nullptr;
    std::unique_ptr<SvStorageStream> m_pCurrentUser;
    /// The document and picture streams are put together in memory, where the many patches
    /// and insertions cost little, and go to their storage streams in one write each.
    std::unique_ptr<CMemoryStream> m_pDocStream;
    std::unique_ptr<CMemoryStream> m_pPictures;
    std::unique_ptr<SvStorageStream> m_pDocFile;
    std::unique_ptr<SvStorageStream> m_pPicturesFile;
    std::unique_ptr<CPptEscherWriter> m_pWriter;
    /// The property table of the shape being written, emptied for each shape: its memory
    /// stays from one shape to the next.
    std::unique_ptr<CEscherPropertyList> m_pShapeProperties;
    std::unique_ptr<PptTextStyleTables> m_pStyles;
    std::unique_ptr<CMemoryStream> m_pExHyperlinks;
    /// The PowerPoint 2000 memory streams: nothing writes into them.
    std::array<std::unique_ptr<CMemoryStream>, 3> m_Ppt9Streams;

    std::vector<int> m_FontIds;
    /// The records of one text box, assembled before their one write.
    std::vector<BYTE> m_TextRecords;
    std::vector<PptHyperlinkEntry> m_Hyperlinks;
    int m_HyperlinkCount = 0;
    std::uint32_t m_TextId = kFirstTextId;
    int m_SlideCount = 0;
    int m_MasterCount = 0;
    CLongSize m_SlideSize;
    BOOL m_WriteTextChars = FALSE;

    std::vector<std::uint32_t> m_SmallRecords;
    std::vector<std::string> m_Names;
    std::vector<std::string> m_NameRecords;
    BYTE m_Succeeded = 0;
};
