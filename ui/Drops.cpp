/*
 * Turns a drag's URLs into native paths, all or nothing: a refused drag and one without files both
 * give an empty list.
 */
#include "ui/Drops.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <algorithm>

#include "platform/FileAccess.h"

namespace tilewerk {

std::vector<std::string> LocalFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return {};
  std::vector<std::string> paths;
  for (const QUrl& url : data->urls()) {
    // Paths gathered so far are discarded too: one web link after two good files refuses all
    // three.
    if (!url.isLocalFile()) return {};
    const QString file = url.toLocalFile();
    if (QFileInfo(file).isDir()) return {};
    // Qt names files with "/"; the user reads them in the system's own way (C:\Spiele\wil.sty).
    paths.push_back(QDir::toNativeSeparators(file).toStdString());
  }
  return paths;
}

// Upper-casing first lets "wil.sty" and "WIL.STY" both match.
bool IsStyleFile(const std::string& path) { return AsciiUpper(FileExtension(path)) == ".STY"; }

std::vector<std::string> DroppedPictures(const QMimeData* data) {
  std::vector<std::string> paths = LocalFiles(data);
  // An empty list passes through unchanged.
  if (std::any_of(paths.begin(), paths.end(), IsStyleFile)) return {};
  return paths;
}

}  // namespace tilewerk
