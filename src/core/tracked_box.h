#pragma once

#include "core/geometric_types.h"

#include <memory>

/// The box a drag or a resize tracks: its size and its local origin in parent units. Most
/// figures and text blocks are never dragged, so the box is made the first time it is set.
class CTrackedBoxPart {
public:
    struct Box {
        CDPoint size;
        CDPoint origin;
    };

    /// The box, made on first use.
    Box& Make()
    {
        if (!m_pBox)
            m_pBox = std::make_unique<Box>();
        return *m_pBox;
    }
    /// The box as Make() would give it, without making it: (0, 0) and (0, 0) before.
    const Box& Read() const
    {
        static const Box kNone;
        return m_pBox ? *m_pBox : kNone;
    }
    bool IsMade() const { return m_pBox != nullptr; }

private:
    std::unique_ptr<Box> m_pBox;
};
