#pragma once

#include <cstddef>

// Memory for the small objects a large drawing holds by the hundred thousand (geometry rows,
// connection points): pieces cut from large blocks in the order they are asked for, with no
// allocator header before each, so that the rows of one figure lie together. A piece is given
// back with the size it was taken with; blocks are kept for the life of the program.

/// A piece of at least `size` bytes, aligned for any object.
void* TakeRowMemory(std::size_t size);
/// Gives back a piece from TakeRowMemory(size); nothing for a null pointer.
void GiveRowMemory(void* pointer, std::size_t size) noexcept;
