#pragma once
// The picture beside the file list of the texture open dialog: the chosen BMP as our own codec
// reads it, with its size and bits per pixel.

#include <QWidget>

class QLabel;

namespace tilewerk {

class PicturePreview : public QWidget {
  Q_OBJECT
 public:
  explicit PicturePreview(QWidget* parent);

  // Shows the file, or "(keine Bitmap)" when the codec refuses it; a folder or nothing clears.
  void ShowFile(const QString& path);

  QLabel* Picture;
  QLabel* Info;

  // The room for the picture: larger ones are scaled down to fit, smaller ones stay as they are.
  static constexpr int Room = 160;
};

}  // namespace tilewerk
