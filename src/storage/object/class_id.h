#pragma once

#include "platform/win_types.h"

#include <array>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CStream;

/// The value of a class id in the published GUID layout.
struct ClassIdData {
    DWORD Data1 = 0;
    WORD Data2 = 0;
    WORD Data3 = 0;
    std::array<BYTE, 8> Data4{};

    friend bool operator==(const ClassIdData&, const ClassIdData&) = default;
};

/// A 128-bit class identifier. Class ids are passed and stored by value everywhere, so copies
/// share one record and a change first gives the value a record of its own (copy on write).
/// Every default-constructed class id shares the one empty record.
class CClassId {
public:
    static constexpr std::size_t kByteCount = 16;

    CClassId();
    /// The 16 bytes in memory order: Data1, Data2 and Data3 little-endian, then Data4.
    explicit CClassId(std::span<const BYTE, kByteCount> bytes);
    CClassId(DWORD data1, WORD data2, WORD data3, BYTE b0, BYTE b1, BYTE b2, BYTE b3, BYTE b4,
             BYTE b5, BYTE b6, BYTE b7);

    /// Replaces the value with 16 bytes in memory order.
    CClassId& operator=(std::span<const BYTE, kByteCount> bytes);
    /// Adds n to Data1; a carry out of Data1 increases Data2 (both wrap).
    CClassId& operator+=(DWORD n);

    /// Gives the value a record of its own when the record is shared.
    void MakeUnique();

    /// Parses "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX" (36 characters, no braces, hexadecimal
    /// digits in either case). Only a wholly valid text changes the value.
    bool SetFromText(std::string_view text);
    /// "0x64818D10,0x4F9B,0x11CF,0x86,0xea,...": numbers upper-case, bytes lower-case.
    std::string GetInitializerText() const;
    /// "64818D10-4F9B-11CF-86ea-00aa00b929e8": numbers upper-case, bytes lower-case.
    std::string GetHexText() const;

    /// Writes Data1 (4 bytes), Data2 and Data3 (2 bytes each) in the stream's number order,
    /// then the 8 bytes of Data4 as they are.
    CStream& Write(CStream& stream) const;
    /// Reads the four fields in the order Write writes them; no field is validated.
    CStream& Read(CStream& stream);

    const ClassIdData& GetData() const { return *m_Data; }
    std::array<BYTE, kByteCount> GetBytes() const;
    bool IsEmpty() const;

    friend bool operator==(const CClassId& a, const CClassId& b)
    {
        return a.GetData() == b.GetData();
    }
    /// Orders by the ten bytes from Data3 on (Data3 low byte first, then Data4), then by Data2,
    /// then by Data1.
    friend bool operator<(const CClassId& a, const CClassId& b);

private:
    std::shared_ptr<ClassIdData> m_Data; // never null; shared between copies
};

/// A list of class ids; searching goes from the last element to the first.
class CClassIdList {
public:
    void Append(const CClassId& classId) { m_ClassIds.push_back(classId); }
    CClassId GetAt(std::size_t index) const { return m_ClassIds.at(index); }
    bool Contains(const CClassId& classId) const;
    std::size_t GetCount() const { return m_ClassIds.size(); }

private:
    std::vector<CClassId> m_ClassIds;
};
