#pragma once
// The built programs the distribution's tests run.

#include <string>

namespace tilewerk {

inline std::string EditorPath() { return TILEWERK_EDITOR_PATH; }
inline std::string CliProgramPath() { return TILEWERK_CLI_PATH; }

}  // namespace tilewerk
