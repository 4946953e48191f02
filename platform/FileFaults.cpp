#include "platform/FileFaults.h"

namespace tilewerk {

const char* FilePointName(FilePoint point) {
  switch (point) {
    case FilePoint::AfterWrite:
      return "AfterWrite";
    case FilePoint::BeforeSync:
      return "BeforeSync";
    case FilePoint::AfterSync:
      return "AfterSync";
    case FilePoint::BeforeLink:
      return "BeforeLink";
    case FilePoint::AfterLink:
      return "AfterLink";
    case FilePoint::BeforeRename:
      return "BeforeRename";
    case FilePoint::AfterRename:
      return "AfterRename";
  }
  return "?";
}

}  // namespace tilewerk
