#include "exchange/dxf_records.h"

#include <cmath>
#include <cstddef>
#include <limits>

double CDxfLineType::GetDashFraction(int i) const
{
    if (i < 0 || i >= m_elementCount)
        return 0.0;
    const auto index = static_cast<std::size_t>(i);
    if (index >= m_dashes.size())
        return 0.0;             // stated in the count but never given
    if (m_patternLength == 0.0) // no share can be told: no reference pattern is longer
        return std::numeric_limits<double>::infinity();
    return std::fabs(m_dashes[index]) / m_patternLength;
}
