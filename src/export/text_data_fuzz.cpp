// The fuzz entry of the text-data parser and the outline reader.

#include "export/text_data_fuzz.h"

#include "export/outline_reader.h"
#include "export/text_data.h"

#include <string>

int FuzzReadTextData(std::span<const std::uint8_t> data)
{
    const std::string text(reinterpret_cast<const char*>(data.data()), data.size());
    CTextDataParser parser;
    parser.m_Text = text;
    std::string name;
    parser.FindTemplate(name);
    parser.Parse();
    // Reading back every record field keeps the reads inside the strings.
    std::size_t total = name.size();
    for (const TextDataShape& shape : parser.m_Shapes)
        for (const std::string& field : shape.fields)
            total += field.size();
    for (const TextDataLink& link : parser.m_Links)
        for (const std::string& field : link.fields)
            total += field.size();
    for (const OutlineItem& item : ReadOutlineItems(text, ">>Note: ", ">>Link: "))
        total += item.text.size() + item.note.size() + item.link.size();
    return total == static_cast<std::size_t>(-1) ? 1 : 0;
}
