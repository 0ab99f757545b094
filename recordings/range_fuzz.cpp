// libFuzzer target: the Range header of a recording request against a file of fuzzed size. A
// range that parses must lie inside the file, since the stream seeks to it and sends that many
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "recordings/range.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Sizes near zero and near the 64-bit limit are where the arithmetic can go wrong.
    std::int64_t fileSize = input.ConsumeBool() ? input.ConsumeIntegralInRange<std::int64_t>(0, 4096)
                                                : input.ConsumeIntegral<std::int64_t>();
    std::string header = input.ConsumeRemainingBytesAsString();

    auto range = vakor::recordings::parseRange(header, fileSize);
    if (range && !(range->start >= 0 && range->start <= range->end && range->end < fileSize)) std::abort();
    return 0;
}
