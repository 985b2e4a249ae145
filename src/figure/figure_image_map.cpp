// The image-map areas of the HTML export: for each figure a polygon over its box that carries
// its hyperlink and its prompt, and the hyperlink queries of the view.

#include "app/hyperlink.h"
#include "core/numeric_conversion.h"
#include "document/drawing.h"
#include "document/page.h"
#include "figure/figure.h"
#include "figures/group_figure.h"
#include "platform/text/win_format.h"
#include "view/draw_context.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

// The exported page indices that the count names.
std::span<const int> CountedPages(std::span<const int> pages, int count)
{
    const std::size_t used = std::min(pages.size(), static_cast<std::size_t>(std::max(count, 0)));
    return pages.first(used);
}

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Whether a reference would run script when followed. Browsers skip leading blanks and control
// characters and ignore tabs and line breaks inside the scheme, so those are left out before
// the scheme is compared.
bool IsScriptTarget(std::string_view reference)
{
    std::string scheme;
    for (const char c : reference) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20)
            continue;
        if (c == ':')
            break;
        scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (scheme.size() > 16)
            return false;
    }
    return scheme == "javascript" || scheme == "vbscript" || scheme == "data";
}

// The text as the value of a double-quoted HTML attribute.
std::string EscapeAttribute(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': result += "&amp;"; break;
        case '"': result += "&quot;"; break;
        case '\'': result += "&#39;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                result += FormatWin("&#%d;", static_cast<int>(c));
            else
                result += c;
        }
    }
    return result;
}

// Kind 2: the program between the first two double quotes and the document between the next
// two; a text without quotes is the program alone. None when a closing quote is missing.
std::optional<std::string> ProgramReference(std::string_view reference)
{
    std::string_view program = reference;
    std::string_view document;
    const std::size_t open = reference.find('"');
    if (open != std::string_view::npos) {
        const std::size_t close = reference.find('"', open + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        program = reference.substr(open + 1, close - open - 1);
        document = reference.substr(close + 1);
        const std::size_t documentOpen = document.find('"');
        if (documentOpen != std::string_view::npos) {
            const std::size_t documentClose = document.find('"', documentOpen + 1);
            if (documentClose == std::string_view::npos)
                return std::nullopt;
            document = document.substr(documentOpen + 1, documentClose - documentOpen - 1);
        }
    }
    std::string result(program);
    if (!document.empty())
        result += " file:///" + std::string(document);
    return result;
}

// The HREF of a usable link by its kind; none when the link leads nowhere.
std::optional<std::string> BuildReference(const CHyperlink& link, const std::string& baseName,
                                          std::span<const int> pages, const CDrawing* drawing)
{
    const std::string reference(TrimSpaces(link.GetTarget()));
    switch (link.GetKind()) {
    case CHyperlink::File:
        if (reference.empty())
            return std::nullopt;
        return reference.find(':') != std::string::npos ? "file:///" + reference : reference;
    case CHyperlink::Program:
        if (reference.empty())
            return std::nullopt;
        return ProgramReference(reference);
    case CHyperlink::Address:
        if (reference.empty())
            return std::nullopt;
        if (reference.find(':') != std::string::npos)
            return reference;
        if (reference.find('@') != std::string::npos)
            return "mailto:" + reference;
        if (StartsWith(reference, "/") || StartsWith(reference, "./") ||
            StartsWith(reference, "../"))
            return reference;
        return "http://" + reference;
    case CHyperlink::Page: {
        const int target = drawing ? drawing->FindPageIndexByRoot(link.GetTargetPage()) : -1;
        const auto found = std::find(pages.begin(), pages.end(), target);
        if (target < 0 || found == pages.end())
            return std::nullopt;
        const auto position = found - pages.begin() + 1;
        if (position == 1)
            return baseName + ".html";
        return baseName + std::to_string(position) + ".html";
    }
    default: return std::nullopt; // a kind no version of the program writes
    }
}

} // namespace

BOOL CFigure::IsPageLinkNotExported(const CHyperlink& link, std::span<const int> exportedPages,
                                    int count) const
{
    if (link.GetKind() != CHyperlink::Page)
        return FALSE;
    const CDrawing* drawing = m_pContext ? m_pContext->GetDrawing() : nullptr;
    const CFigure* target = link.GetTargetPage();
    if (!drawing || !target)
        return TRUE;
    for (const int index : CountedPages(exportedPages, count)) {
        const CPage* page = drawing->GetPage(index);
        if (page && page->GetRoot() == target)
            return FALSE;
    }
    return TRUE;
}

CFigure* CFigure::FindLinkedAncestor(CFigure* figure, const CFigure* stopGroup)
{
    for (CFigure* current = figure; current && current != stopGroup;
         current = current->GetParent()) {
        const CHyperlink* link = current->GetHyperlink();
        if (link && link->GetKind() != CHyperlink::None && link->GetKind() != CHyperlink::Page)
            return current;
    }
    return nullptr;
}

BOOL CFigure::BuildAreaAttributes(std::string& attributes, const std::string& baseName,
                                  int /*pageIndex*/, std::span<const int> exportedPages, int count)
{
    attributes.clear();
    const std::span<const int> pages = CountedPages(exportedPages, count);

    // The link: this figure's, else the first usable one up the chain below the page root.
    const auto isUsable = [&](const CHyperlink* candidate) {
        return candidate && candidate->GetKind() != CHyperlink::None &&
               !IsPageLinkNotExported(*candidate, exportedPages, count);
    };
    const CFigure* holder = this;
    const CHyperlink* link = m_pHyperlink.get();
    while (!isUsable(link)) {
        const CFigure* next = holder->GetParent();
        if (!next || !next->GetParent()) { // the page root's own link is never used
            link = nullptr;
            break;
        }
        holder = next;
        link = next->GetHyperlink();
    }
    std::optional<std::string> reference;
    if (link)
        reference =
            BuildReference(*link, baseName, pages, m_pContext ? m_pContext->GetDrawing() : nullptr);
    if (reference && IsScriptTarget(*reference))
        reference.reset();
    if (reference)
        attributes = "HREF=\"" + EscapeAttribute(*reference) + "\"";

    // The prompt: this figure's, else the first one up the chain below the page root.
    const CFigure* prompter = this;
    std::string prompt = GetDblClickPrompt();
    while (prompt.empty() && prompter->GetParent() && prompter->GetParent()->GetParent()) {
        prompter = prompter->GetParent();
        prompt = prompter->GetDblClickPrompt();
    }
    if (prompt.empty())
        return reference ? TRUE : FALSE;
    if (!attributes.empty())
        attributes += " ";
    const std::string escaped = EscapeAttribute(prompt);
    attributes += "TITLE=\"" + escaped + "\" ALT=\"" + escaped + "\"";
    return TRUE;
}

BOOL CFigure::WriteImageMapArea(std::string& text, const std::string& baseName, int pageIndex,
                                std::span<const int> exportedPages, int count, CDPoint origin,
                                double scaleX, double scaleY)
{
    if (IsLayerBlocked(1) || GetNonPrinting())
        return FALSE;
    std::string attributes;
    if (!BuildAreaAttributes(attributes, baseName, pageIndex, exportedPages, count))
        return FALSE;
    const double width = Width.GetValue();
    const double height = Height.GetValue();
    const CDPoint corners[5] = {
        {0.0, 0.0}, {0.0, height}, {width, height}, {width, 0.0}, {0.0, 0.0}};
    int coordinates[10] = {};
    for (int i = 0; i < 5; ++i) {
        const CDPoint page = LocalToPage(corners[i]);
        coordinates[2 * i] = TruncateToInt((page.x - origin.x) * scaleX);
        coordinates[2 * i + 1] = TruncateToInt((page.y - origin.y) * scaleY);
    }
    text += FormatWin("<AREA SHAPE=POLY COORDS=\"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d\" %s>\r\n",
                      coordinates[0], coordinates[1], coordinates[2], coordinates[3],
                      coordinates[4], coordinates[5], coordinates[6], coordinates[7],
                      coordinates[8], coordinates[9], attributes.c_str());
    return TRUE;
}
