// Writes the compiled-in templates/ folder to a new directory "vakor-templates-*" in the
// system's temporary directory; on any error the partial directory is removed.
#pragma once

#include <string>

#include "server/core/result.h"

namespace vakor {

Result<std::string> extractTemplates();

}  // namespace vakor
