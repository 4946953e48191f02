#pragma once
// What a drag of files carries, for every window that takes dropped files.

#include <string>
#include <vector>

class QMimeData;

namespace tilewerk {

// The files of a drag, in its order; empty when anything in it is no local file or is a folder.
std::vector<std::string> LocalFiles(const QMimeData* data);

bool IsStyleFile(const std::string& path);

// The files of a drag that holds pictures only: empty when it holds anything else, a style file too.
std::vector<std::string> DroppedPictures(const QMimeData* data);

}  // namespace tilewerk
