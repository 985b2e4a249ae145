#pragma once

#include <memory>
#include <string>

class CFigure;

/// One item of a shape library: its name, the prompt shown while the pointer rests on it, and
/// the figure it places, which the item owns.
class CLibraryItem {
public:
    /// The name of an item that has not been given one.
    static constexpr const char* kUnnamed = "Unnamed";

    CLibraryItem();
    ~CLibraryItem();
    CLibraryItem(const CLibraryItem&) = delete;
    CLibraryItem& operator=(const CLibraryItem&) = delete;

    std::string m_Name = kUnnamed;
    std::string m_Prompt;
    std::unique_ptr<CFigure> m_Figure;
};
