/*
 * Run picks one of four round trips by the first byte and hands it the remaining bytes. Each reads
 * them through ReadOwn or ReadCompound and returns quietly if they are refused; otherwise it
 * writes the content, reads that into a second object and compares the two. A broken expectation
 * ends in the abort of Require, which a fuzzer records as a crash. The flat library goes further:
 * it compares a second writing byte by byte and shows a third copy in the library bar. The
 * functions keep nothing between calls, so inputs can run in any order.
 */
#pragma once

// The body of the library and workspace fuzz target, shared by the libFuzzer program under
// fuzz/ and the test that replays its seeds. The first byte chooses the reader: 0 the flat
// library file, 1 the library's compound form, 2 the workspace file, 3 the template tail; the
// rest are the file's bytes. Whatever they hold, a read either succeeds or throws the archive's
// exception; what was read writes bytes that read back to the same content.

#include "core/archive_ex.h"
#include "document/template_file.h"
#include "document/workspace_records.h"
#include "library/library.h"
#include "library/library_bar.h"
#include "platform/gdi/bitmap.h"
#include "platform/gdi/dc.h"
#include "platform/files/archive.h"
#include "platform/files/file_exception.h"
#include "platform/files/mem_file.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <span>
#include <vector>

namespace library_workspace_fuzz {

// The values are also the first bytes of the stored seeds, so renumbering them would send existing
// seeds to other readers.
enum Reader : std::uint8_t {
    FlatLibrary = 0,
    CompoundLibrary = 1,
    Workspace = 2,
    TemplateTail = 3
};

// Aborts instead of using assert, which vanishes under NDEBUG, or an exception, which a catch
// could take for refused input.
inline void Require(bool condition)
{
    if (!condition)
        std::abort();
}

inline void Fill(CMemFile& file, std::span<const std::uint8_t> bytes)
{
    // An empty span may have a null data pointer, so nothing is written for it.
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end, where a reader would find nothing.
    file.Seek(0, CFile::begin);
}

/// Runs the serializer of an own-format record over the bytes; FALSE when they were refused.
template <class Serialize>
BOOL ReadOwn(std::span<const std::uint8_t> bytes, Serialize serialize)
{
    CMemFile file;
    Fill(file, bytes);
    CArchiveEx ar(&file, CArchiveEx::load, 4096);
    try {
        serialize(ar);
        // Close stands inside the try, so an exception from it counts as a refusal too.
        ar.Close();
        return TRUE;
    } catch (const CException&) {
        ar.Abort();
        return FALSE;
    }
}

// There is no catch here: content that was read must also be writable, so an exception leaves the
// harness as a failure. Close comes before Detach, because the archive may still hold buffered
// bytes.
template <class Serialize>
std::vector<BYTE> WriteOwn(Serialize serialize)
{
    CMemFile file;
    CArchiveEx ar(&file, CArchiveEx::store, 4096);
    serialize(ar);
    ar.Close();
    return file.Detach();
}

inline BOOL ReadCompound(CShapeLibrary& library, std::span<const std::uint8_t> bytes)
{
    CMemFile file;
    Fill(file, bytes);
    CArchive ar(&file, CArchive::load);
    try {
        library.Serialize(ar);
        ar.Close();
        return TRUE;
    } catch (const CException&) {
        ar.Abort();
        return FALSE;
    }
}

inline std::vector<BYTE> WriteCompound(CShapeLibrary& library)
{
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    library.Serialize(ar);
    ar.Close();
    return file.Detach();
}

/// The library bar shows the library read: laid out in both views, every cell hit and drawn,
/// scrolled to its end and back.
inline void ShowInBar(std::unique_ptr<CShapeLibrary> library)
{
    // Taken now, because library is empty once it has been moved into the bar.
    const int count = library->GetItemCount();
    library->SetModified(FALSE);
    CLibraryBar bar;
    bar.AddLibrary(std::move(library));
    CDC dc;
    CBitmap bitmap;
    dc.CreateCompatibleDC(nullptr);
    bitmap.CreateBitmap(120, 160, 1, 32, nullptr);
    // The old bitmap is kept and selected back at the end, since bitmap is destroyed before dc and
    // must not be selected at that moment.
    CBitmap* old = dc.SelectObject(&bitmap);
    for (const BYTE text : {0, 1}) {
        bar.SetShowAsText(text);
        bar.ComputeLayout(CRect(0, 0, 120, 160));
        Require(bar.GetMaxRow() >= 0);
        // At most 64 items are drawn, which bounds the time a large library costs.
        for (int i = 0; i < count && i < 64; ++i) {
            std::string tip;
            Require(bar.GetItemToolTipText(i, tip) == TRUE);
            const CRect cell = bar.GetItemRect(i);
            // An empty cell has no point that could hit it, so it is excused.
            Require(bar.ItemFromPoint(cell.CenterPoint()) == i || cell.IsRectEmpty());
            bar.GetLibrary(0)->DrawItem(&dc, i, cell, i == 0, bar.GetViewMode());
        }
        bar.GetLibrary(0)->DrawTab(&dc, CRect(0, 0, 120, 18), TRUE);
        // Each step is one wheel notch down. The loop ends only when OnWheelScroll returns FALSE,
        // so a bar that never reported its end would hang here.
        while (bar.OnWheelScroll(0, -120, CPoint()))
            ;
        bar.ScrollByDelta(0, -1);
    }
    dc.SelectObject(old);
}

inline void RunFlatLibrary(std::span<const std::uint8_t> bytes)
{
    CShapeLibrary library;
    library.SetPath("Fuzz.sgl");
    if (!ReadOwn(bytes, [&](CArchiveEx& ar) { library.SerializeFile(ar); }))
        return;
    const std::vector<BYTE> written = WriteOwn([&](CArchiveEx& ar) { library.SerializeFile(ar); });
    CShapeLibrary reread;
    reread.SetPath("Fuzz.sgl");
    Require(ReadOwn(written, [&](CArchiveEx& ar) { reread.SerializeFile(ar); }) == TRUE);
    Require(reread.GetItemCount() == library.GetItemCount());
    // Compared with the first writing and not with the input, which may be in an older format.
    Require(WriteOwn([&](CArchiveEx& ar) { reread.SerializeFile(ar); }) == written);
    auto shown = std::make_unique<CShapeLibrary>();
    shown->SetPath("Fuzz.sgl");
    Require(ReadOwn(written, [&](CArchiveEx& ar) { shown->SerializeFile(ar); }) == TRUE);
    ShowInBar(std::move(shown));
}

inline void RunCompoundLibrary(std::span<const std::uint8_t> bytes)
{
    CShapeLibrary library;
    if (!ReadCompound(library, bytes))
        return;
    const std::vector<BYTE> written = WriteCompound(library);
    CShapeLibrary reread;
    Require(ReadCompound(reread, written) == TRUE);
    Require(reread.GetItemCount() == library.GetItemCount());
}

inline void RunWorkspace(std::span<const std::uint8_t> bytes)
{
    WorkspaceContent content;
    if (!ReadOwn(bytes, [&](CArchiveEx& ar) { SerializeWorkspace(ar, content); }))
        return;
    const std::vector<BYTE> written =
        WriteOwn([&](CArchiveEx& ar) { SerializeWorkspace(ar, content); });
    WorkspaceContent reread;
    Require(ReadOwn(written, [&](CArchiveEx& ar) { SerializeWorkspace(ar, reread); }) == TRUE);
    // Only the folder, the documents and the libraries are compared; a loss in another field, such
    // as variant or libraryBar, would not show here.
    Require(reread.folder == content.folder && reread.documents == content.documents &&
            reread.libraries == content.libraries);
}

// The type is written with a leading :: because the enumerator TemplateTail hides it inside this
// namespace.
inline void RunTemplateTail(std::span<const std::uint8_t> bytes)
{
    ::TemplateTail tail;
    if (!ReadOwn(bytes, [&](CArchiveEx& ar) { SerializeTemplateTail(ar, tail); }))
        return;
    const std::vector<BYTE> written =
        WriteOwn([&](CArchiveEx& ar) { SerializeTemplateTail(ar, tail); });
    ::TemplateTail reread;
    Require(ReadOwn(written, [&](CArchiveEx& ar) { SerializeTemplateTail(ar, reread); }) == TRUE);
    Require(reread.folder == tail.folder && reread.libraries == tail.libraries);
}

inline int Run(std::span<const std::uint8_t> data)
{
    if (data.empty())
        return 0;
    const std::span<const std::uint8_t> bytes = data.subspan(1);
    // The remainder gives every byte a reader: 7 leaves 3, the template tail, and 4 leaves 0, the
    // flat library.
    switch (data[0] % 4) {
    case FlatLibrary: RunFlatLibrary(bytes); break;
    case CompoundLibrary: RunCompoundLibrary(bytes); break;
    case Workspace: RunWorkspace(bytes); break;
    default: RunTemplateTail(bytes); break;
    }
    return 0;
}

} // namespace library_workspace_fuzz
