// A stored count is refused exactly when its elements could not fit in the bytes left: whether
// they fit in the bytes read ahead or only in the rest of the file, at any place in the buffer.

#include "core/archive_ex.h"
#include "core/file_records.h"
#include "platform/files/mem_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Whether ReadRecordCount takes `count` after `skip` bytes of a file that holds `after` more
/// bytes behind the count, read through a buffer of `bufferSize` bytes.
bool Takes(LONG count, ULONGLONG minBytes, int skip, int after, int bufferSize,
           ULONGLONG& bytesLeft)
{
    CMemFile file;
    {
        CArchiveEx ar(&file, CArchiveEx::store);
        for (int i = 0; i < skip; ++i)
            ar.WriteByte(7);
        ar.WriteLong(count);
        for (int i = 0; i < after; ++i)
            ar.WriteByte(9);
    }
    file.SeekToBegin();
    CArchiveEx ar(&file, CArchiveEx::load, bufferSize);
    for (int i = 0; i < skip; ++i) {
        BYTE byte = 0;
        ar.ReadByte(byte);
    }
    try {
        EXPECT_EQ(ReadRecordCount(ar, minBytes), count);
        bytesLeft = ar.GetBytesLeft();
        return true;
    } catch (const CArchiveException& error) {
        EXPECT_EQ(error.m_cause, CArchiveException::badSchema);
        bytesLeft = ar.GetBytesLeft();
        return false;
    }
}

TEST(RecordCountTest, ACountIsTakenExactlyWhenItsElementsFitInTheBytesLeft)
{
    const std::vector<ULONGLONG> sizes{1, 4, 26, 80};
    const std::vector<int> afters{0, 3, 26, 80, 100, 127, 128, 500, 4000};
    for (const int bufferSize : {CArchiveEx::kMinBufferSize, 4096}) {
        for (const int skip : {0, 100, 126, 200}) {
            for (const ULONGLONG minBytes : sizes) {
                for (const int after : afters) {
                    const LONG fit = static_cast<LONG>(static_cast<ULONGLONG>(after) / minBytes);
                    for (const LONG count : {LONG{0}, LONG{1}, fit - 1, fit, fit + 1, LONG{-1},
                                             LONG{0x7FFFFFFF}, static_cast<LONG>(0x80000000u)}) {
                        SCOPED_TRACE(::testing::Message()
                                     << "buffer " << bufferSize << ", skip " << skip << ", min "
                                     << minBytes << ", after " << after << ", count " << count);
                        ULONGLONG left = 0;
                        const bool taken = Takes(count, minBytes, skip, after, bufferSize, left);
                        ASSERT_EQ(left, static_cast<ULONGLONG>(after));
                        EXPECT_EQ(taken, count >= 0 && static_cast<ULONGLONG>(count) <=
                                                           static_cast<ULONGLONG>(after) / minBytes);
                    }
                }
            }
        }
    }
}

} // namespace
