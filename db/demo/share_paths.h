// Where a recording's Windows path lies in the demo's share tree, the way the server maps it:
// \\HOST\SHARE\rest to <root>/HOST/SHARE/rest and D:\rest to <root>/D/rest.
#pragma once

#include <filesystem>
#include <string_view>

namespace vakor::demo {

std::filesystem::path shareLocalPath(const std::filesystem::path& shareRoot, std::string_view windowsPath);

}  // namespace vakor::demo
