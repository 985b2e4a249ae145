// The text-data writer: a page's figures as Template, Master, Shape and Link lines, or the glue
// tree of the selected figure as an indented outline.

#include "app/app_settings.h"
#include "app/hyperlink.h"
#include "core/length_text.h"
#include "document/schemat_doc.h"
#include "export/id_tree.h"
#include "export/text_data.h"
#include "figure/figure.h"
#include "figure/figure_types.h"
#include "figures/group_figure.h"
#include "platform/framework/message_box.h"
#include "platform/framework/string_table.h"
#include "view/schemat_view.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

// Saves the shown group as text in one of two forms. The record form passes once over the
// children, gathering masters by library and Shape and Link lines in separate strings, then joins
// them behind the Template line. The outline form builds a glue tree from the first selected
// figure that is not a guide and prints it depth first. Both collect the whole text in memory with
// LF line ends, which are widened to CR LF just before the file is written.
constexpr UINT kCannotOpenString = 33115;
constexpr UINT kNoSelectionString = 33364;
constexpr UINT kWriterNoteMarker = 33300;
constexpr UINT kWriterLinkMarker = 33301;

/// The figure's name, or "Shape" and its id when it has none.
std::string TextDataName(CFigure& figure)
{
    // Link ends are written through this function too, so a link to an unnamed figure with id 12
    // says Shape12, just as that figure's own record does.
    return figure.GetName().empty() ? "Shape" + std::to_string(figure.GetId())
                                    : figure.GetName();
}

/// A library group of the writer: a library file and its masters, each once, in the order met.
struct TextDataLibraryGroup {
    std::string library;
    std::vector<std::string> masters;
};

/// The value between quotes; a quote inside is doubled, so that the reader takes it as one.
std::string QuotedValue(const std::string& value, char quote)
{
    // With " as the quote, A "b" becomes "A ""b""", and an empty value becomes a bare pair of
    // quotes.
    std::string out(1, quote);
    for (const char c : value) {
        out += c;
        if (c == quote)
            out += quote;
    }
    out += quote;
    return out;
}

/// An optional field: quoted when given, nothing when empty.
std::string OptionalValue(const std::string& value, char quote)
{
    return value.empty() ? std::string() : QuotedValue(value, quote);
}

} // namespace

std::string ToTextModeLineEnds(const std::string& text)
{
    // Every LF gains a CR before it, and a CR already present is copied as it is. The extra
    // sixteenth is only a first guess at the room needed: 1600 characters reserve 1700.
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

// The text goes to a temporary file beside the target, which is replaced only once the write has
// succeeded, so a failed write leaves the old file as it was. Binary mode keeps the stream from
// widening the line ends again.
bool WriteTextFileSafely(const std::string& path, const std::string& text)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path temporary = target;
    temporary += ".~sgtmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file)
            return false;
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing first brings out errors still hidden in the buffer, so that the test below sees
        // them.
        file.flush();
        if (!file) {
            file.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    // The stream was closed at the end of its block; Windows may refuse to rename a file that is
    // still open.
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

BOOL CSchematView::ExportTextData(const std::string& path, const CTextDataSeparators& options)
{
    if (!m_pShownFigure || !m_pDoc)
        return FALSE;
    std::string out;
    if (options.m_OutlineMode) {
        int first = -1;
        if (CountSelectedNonGuides(&first) < 1 || first < 0) {
            AfxMessageBox(kNoSelectionString, MB_OK | MB_ICONWARNING);
            return FALSE;
        }
        CFigure* figure = m_Selection[static_cast<std::size_t>(first)]->pFigure;
        CIdTree tree(figure);
        std::vector<CFigure*> visited{figure};
        CollectGlueTree(tree.GetRoot(), visited);
        OutlineTextOptions outline;
        outline.m_Indent = options.m_Indent;
        outline.m_IndentChar = options.m_IndentChar;
        outline.m_WriteLinks = options.m_WriteLinks;
        outline.m_WriteNotes = options.m_WriteNotes;
        outline.m_Numbering = options.m_Numbering;
        outline.m_Reserved1 = 0;
        outline.m_Reserved2 = 0;
        // The root has depth 0 and number 1, so its children are numbered 1.1, 1.2 and so on.
        WriteOutlineText(tree.GetRoot(), out, 0, "1", outline);
    } else {
        const char s = options.m_Separator;
        const char q = options.m_Quote;
        const int unit = DecimalUnitOf(m_pDoc->GetUnits());
        std::vector<TextDataLibraryGroup> libraries;
        std::string shapes;
        std::string links;
        for (const auto& child : m_pShownFigure->GetChildren()) {
            CFigure& figure = *child;
            if (figure.GetType() == FigureType::Guide)
                continue;
            const std::string name = TextDataName(figure);
            std::string master;
            std::string library;
            // The info text may name the figure's origin: "Pump [PUMPS.SGL]" gives master Pump and
            // library PUMPS.SGL. Without a closing bracket the library stays empty.
            const std::string& note = figure.GetInfoText();
            const std::size_t open = note.find('[');
            if (open != std::string::npos) {
                master = note.substr(0, open);
                while (!master.empty() && master.back() == ' ')
                    master.pop_back();
                const std::size_t close = note.find(']', open + 1);
                if (close != std::string::npos)
                    library = note.substr(open + 1, close - open - 1);
            }
            // With either part missing, the figure's own name fills the master field and no Master
            // line is added. The field cannot be left empty, because the parser rejects a record
            // without it.
            if (master.empty() || library.empty()) {
                master = name;
            } else {
                auto group = std::find_if(libraries.begin(), libraries.end(),
                                          [&](const auto& g) { return g.library == library; });
                if (group == libraries.end()) {
                    libraries.push_back({library, {}});
                    // The iterator is taken again because push_back may have moved the groups.
                    group = libraries.end() - 1;
                }
                if (std::find(group->masters.begin(), group->masters.end(), master) ==
                    group->masters.end())
                    group->masters.push_back(master);
            }
            const std::string text = figure.GetText();
            std::string line;
            if (figure.Is2D()) {
                // The separator is wrapped in a string because adding a char to a literal would
                // move the pointer instead of joining text. Each record brings its own leading
                // line break.
                line = "\nShape" + std::string(1, s) + QuotedValue(name, q) + s +
                       QuotedValue(master, q) + s + OptionalValue(text, q);
                for (const CDoubleCell* cell : {&figure.OriginX, &figure.OriginY, &figure.Width,
                                                &figure.Height})
                    line += s + QuotedValue(FormatLength(cell->GetValue(), unit, TRUE), q);
                // The last separator ends the line, and the parser reads a field starting there as
                // empty.
                line += std::string(3, s); // the three reserved fields, empty
                shapes += line;
            } else {
                // An end that is not connected is written as an empty field, which the builder
                // leaves free.
                CFigure* begin = figure.GetBeginConnect();
                CFigure* end = figure.GetEndConnect();
                line = "\nLink" + std::string(1, s) + QuotedValue(name, q) + s +
                       QuotedValue(master, q) + s + OptionalValue(text, q) + s +
                       OptionalValue(begin ? TextDataName(*begin) : std::string(), q) + s +
                       OptionalValue(end ? TextDataName(*end) : std::string(), q);
                links += line;
            }
        }
        const std::string templateFile =
            std::filesystem::path(GetAppSettings().m_strTemplateFile).filename().string();
        // Template has to come first, since FindTemplate discards everything ahead of it.
        out = "Template" + std::string(1, s) + QuotedValue(templateFile, q);
        for (const TextDataLibraryGroup& group : libraries)
            for (const std::string& master : group.masters)
                out += "\nMaster" + std::string(1, s) + QuotedValue(master, q) + s +
                       QuotedValue(group.library, q);
        out += shapes;
        out += links;
    }
    if (!WriteTextFileSafely(path, ToTextModeLineEnds(out))) {
        AfxMessageBox(kCannotOpenString, MB_OK);
        return FALSE;
    }
    return TRUE;
}

// Walks the tree with its own stack instead of recursion, so a long chain of figures cannot
// exhaust the call stack. Each figure's line is followed by its note and link, then by its
// children one level deeper.
void CSchematView::WriteOutlineText(const CIdTree::Node& node, std::string& out, int depth,
                                    const std::string& number, const OutlineTextOptions& options)
{
    const std::string noteMarker = LoadString(kWriterNoteMarker);
    const std::string linkMarker = LoadString(kWriterLinkMarker);
    struct Pending {
        const CIdTree::Node* node;
        int depth;
        std::string number;
    };
    std::vector<Pending> pending{{&node, depth, number}};
    while (!pending.empty()) {
        Pending current = std::move(pending.back());
        pending.pop_back();
        CFigure& figure = *current.node->GetFigure();
        if (options.m_Indent)
            out.append(static_cast<std::size_t>(current.depth), options.m_IndentChar);
        if (options.m_Numbering)
            out += current.number + " ";
        // Leading blanks are dropped so that only the depth sets the indent. A figure with blank
        // text still gets its line.
        const std::string text = figure.GetText();
        const std::size_t start = text.find_first_not_of(" \t");
        if (start != std::string::npos)
            out += text.substr(start);
        out += '\n';
        if (options.m_WriteNotes && !figure.GetInfoText().empty())
            out += noteMarker + " " + figure.GetInfoText() + "\n";
        if (options.m_WriteLinks && figure.GetHyperlink() &&
            !figure.GetHyperlink()->GetTarget().empty())
            out += linkMarker + " " + figure.GetHyperlink()->GetTarget() + "\n";
        const auto& children = current.node->GetChildren();
        // Children are pushed last to first so that the first is popped next: with two children,
        // 1.2 goes in before 1.1, and 1.1 is written with its whole subtree before 1.2.
        for (std::size_t i = children.size(); i > 0; --i)
            pending.push_back({children[i - 1].get(), current.depth + 1,
                               current.number + "." + std::to_string(i)});
    }
}
