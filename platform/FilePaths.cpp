#include "platform/FileAccess.h"

namespace tilewerk {

namespace {

// The one notion of what separates folders: "/" everywhere, and on Windows also "\" and the
// colon after a drive letter. On Linux a backslash is an ordinary character of a file name.
#ifdef _WIN32
constexpr const char* FolderSeparators = "/\\:";
#else
constexpr const char* FolderSeparators = "/";
#endif

size_t NameStart(const std::string& path) {
  size_t cut = path.find_last_of(FolderSeparators);
  return cut == std::string::npos ? 0 : cut + 1;
}

}  // namespace

std::string FileExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < NameStart(path)) return "";
  return path.substr(dot);
}

std::string WithExtension(const std::string& path, const std::string& ext) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < NameStart(path)) return path + ext;
  return path.substr(0, dot) + ext;
}

std::string FolderPart(const std::string& path) {
  size_t start = NameStart(path);
  if (start == 0) return ".";
  size_t cut = start - 1;
  // A root keeps its separator ("/", "C:\"), a bare drive its colon ("C:").
  if (cut == 0 || path[cut] == ':' || (cut == 2 && path[1] == ':')) return path.substr(0, cut + 1);
  return path.substr(0, cut);
}

std::string FileNamePart(const std::string& path) { return path.substr(NameStart(path)); }

std::string CutName(const std::string& name, size_t bytes) {
  if (name.size() <= bytes) return name;
  size_t cut = bytes;
  // Back to the start of the sequence the cut would split: a continuation byte is 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

std::string AsciiUpper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

}  // namespace tilewerk
