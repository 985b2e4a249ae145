#pragma once

#include "platform/win_types.h"

#include <string>
#include <utility>
#include <vector>

class CFigure;

/// A figure's hyperlink: what it opens and where.
class CHyperlink {
public:
    enum Kind : int {
        None = -1,
        File = 1,
        Program = 2, // a program with a document, given as two quoted parts
        Address = 3, // an internet or mail address
        Page = 4,    // a page of the document
    };

    /// Copies the kind, target, page and flag; the linked-file alias stays as it is.
    void CopyFrom(const CHyperlink& other);

    int GetKind() const { return m_Kind; }
    void SetKind(int kind) { m_Kind = kind; }
    const std::string& GetTarget() const { return m_Target; }
    void SetTarget(std::string target) { m_Target = std::move(target); }
    /// The root group of the target page; nullptr for none or for a page that is gone.
    CFigure* GetTargetPage() const;
    void SetTargetPage(CFigure* pageRoot);
    DWORD GetTargetPageHandle() const { return m_hTargetPage; }
    /// The target page as files store it, an index into the drawing's page list (-1 none);
    /// the readers keep it here until the pages exist.
    int GetPageIndex() const { return m_nPageIndex; }
    void SetPageIndex(int index) { m_nPageIndex = index; }
    int GetFlag() const { return m_Flag; }
    void SetFlag(int flag) { m_Flag = flag; }
    /// The alias of a linked file: opaque bytes of the file dialog, stored as they came.
    const std::vector<BYTE>& GetAlias() const { return m_Alias; }
    void SetAlias(std::vector<BYTE> alias) { m_Alias = std::move(alias); }

private:
    int m_Kind = File;
    std::string m_Target;
    DWORD m_hTargetPage = 0; // handle of the target page's root group; 0 none
    int m_nPageIndex = -1;
    int m_Flag = 1;
    std::vector<BYTE> m_Alias;
};
