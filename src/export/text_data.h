#pragma once

#include <array>
#include <string>
#include <vector>

class CFigure;
class CFontTable;
class CLibraryBar;

/// A Shape record of a text-data file: name, master, text, X, Y, Width, Height and three
/// reserved fields (read and kept, never used). An empty string is a value not given.
struct TextDataShape {
    enum Field { Name, Master, Text, X, Y, Width, Height, Reserved1, Reserved2, Reserved3 };
    static constexpr int kFieldCount = 10;
    std::array<std::string, kFieldCount> fields;
};

/// A Link record: name, master, text, begin figure and end figure.
struct TextDataLink {
    enum Field { Name, Master, Text, Begin, End };
    static constexpr int kFieldCount = 5;
    std::array<std::string, kFieldCount> fields;
};

/// A Property record: name, value and seven optional fields; parsed and kept only.
struct CTextDataProperty {
    static constexpr int kFieldCount = 9;
    std::array<std::string, kFieldCount> fields;
};

/// A master resolved through the library bar: the item's figure and its library's fonts, both
/// owned by the library.
struct TextDataMaster {
    std::string name;
    CFigure* figure = nullptr;
    CFontTable* fonts = nullptr;
};

/// Whether a name from a file is a plain file name: no folder separator, drive colon or
/// wildcard, so that it names a file inside the searched folders only.
bool IsPlainFileName(const std::string& name);

/// Reads the text of a text-data file into masters, shapes, properties and links. Bad lines
/// are skipped (or kept with the fields read so far) and set m_HasErrors; parsing never stops
/// early. Line ends CR LF, LF and CR are all taken.
class CTextDataParser {
public:
    CTextDataParser() = default;
    CTextDataParser(const CTextDataParser&) = delete;
    CTextDataParser& operator=(const CTextDataParser&) = delete;

    /// The template file name of the Template record; TRUE for a non-empty one. The text then
    /// starts after the record's line, so that nothing before it is parsed.
    bool FindTemplate(std::string& name);
    /// Parses every line; always TRUE (bad lines set m_HasErrors).
    bool Parse();
    /// The figure (the font table) of the first master record with exactly that name, or none.
    CFigure* FindMasterFigure(const std::string& name) const;
    CFontTable* FindMasterFontTable(const std::string& name) const;
    /// Reads one tail field starting at pos (right after its separator) up to the line end; a
    /// quoted value may run past the line end, which then moves to the line of the closing
    /// quote. pos ends on the character that ended the field. FALSE for an unquoted non-empty
    /// last field or a quote never closed.
    bool ReadField(std::string& out, std::size_t& pos, std::size_t& lineEnd);

    std::string m_Text;
    CLibraryBar* m_LibraryBar = nullptr;
    std::string m_LibraryFolder;
    std::vector<TextDataMaster> m_Masters;
    std::vector<TextDataShape> m_Shapes;
    std::vector<CTextDataProperty> m_Properties;
    std::vector<TextDataLink> m_Links;
    char m_CommentChar = ';';
    char m_QuoteChar = '"';
    char m_SeparatorChar = ',';
    bool m_HasErrors = false;

private:
    /// The next head field of the line from pos: the next separator, the quoted value after
    /// it; pos moves past the closing quote. FALSE when a character is missing in the line.
    bool ReadHeadField(std::string& out, std::size_t& pos, std::size_t lineEnd) const;
    /// Reads count tail fields into fields[first...]; FALSE at the first bad one.
    template <std::size_t N>
    bool ReadTailFields(std::array<std::string, N>& fields, std::size_t first, std::size_t& pos,
                        std::size_t& lineEnd);
    void ParseMaster(std::size_t pos, std::size_t lineEnd);
    /// A Property, Shape or Link line: two named fields that must not be empty, then the rest.
    template <class Record>
    void ParseRecord(std::vector<Record>& records, std::size_t at, std::size_t lineEnd);
};

/// The options of the outline writer: indent lines by their depth with the indent character,
/// write link and note lines, number the lines; the two further fields are set to 0 by the
/// text-data writer.
struct OutlineTextOptions {
    int m_Indent = 1;
    char m_IndentChar = '\t';
    int m_WriteLinks = 1;
    int m_WriteNotes = 1;
    int m_Numbering = 0;
    int m_Reserved1 = 1;
    int m_Reserved2 = 0;
};

/// Writes the text to the path through a temporary file in the same folder that replaces the
/// path only once written whole; FALSE when it cannot be written (the path is left as it was).
bool WriteTextFileSafely(const std::string& path, const std::string& text);

/// The text as a text-mode file holds it: every LF becomes CR LF.
std::string ToTextModeLineEnds(const std::string& text);
