#pragma once

#include <cstddef>

class CTextBlock;

// The layouts text blocks keep between paints (CTextBlock::RecalcLayout), in the order they
// were last used. When together they take more than the limit, the least recently used are
// dropped (CTextBlock::DropKeptLayout): those blocks are laid out again at their next paint, as
// a block whose layout changed is.

/// The bytes the kept layouts may take unless set otherwise.
inline constexpr std::size_t kDefaultKeptLayoutLimit = std::size_t{64} << 20;

/// Sets the limit and drops the least recently used layouts above it (all but the most recent
/// one, whatever the limit).
void SetKeptLayoutLimit(std::size_t bytes);
std::size_t GetKeptLayoutLimit();
/// The bytes the kept layouts take, and how many blocks keep one.
std::size_t GetKeptLayoutBytes();
std::size_t GetKeptLayoutCount();
/// Notes that the block keeps a layout of `bytes` (new or used again): the most recently used.
void NoteKeptLayout(CTextBlock& block, std::size_t bytes);
/// The block keeps no layout any more (or goes): it leaves the list.
void ForgetKeptLayout(const CTextBlock& block);
