// libFuzzer target: any bytes as a request to the running program's socket.
#include "platform/shell/single_instance.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view request(reinterpret_cast<const char*>(data), size);
    const auto paths = CSingleInstance::ParseRequest(request);
    std::size_t total = 0;
    if (paths) {
        for (const std::string& path : *paths)
            total += path.size() + (path.front() == '/' ? 0 : 1);
    }
    return total > size ? 1 : 0;
}
