/*
 * Loads a picture file, fits it into a fixed square and writes its size and depth below. ShowFile
 * empties both labels first, so an early return leaves nothing or the refusal text, not the
 * previous picture.
 */
#include "ui/PicturePreview.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "files/PictureFiles.h"
#include "platform/Image.h"

namespace tilewerk {

PicturePreview::PicturePreview(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PicturePreview"));
  auto* layout = new QVBoxLayout(this);
  Picture = new QLabel(this);
  Picture->setFixedSize(Room, Room);
  Picture->setAlignment(Qt::AlignCenter);
  Picture->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  Info = new QLabel(this);
  Info->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  layout->addWidget(Picture);
  layout->addWidget(Info);
  layout->addStretch(1);
}

void PicturePreview::ShowFile(const QString& path) {
  Picture->clear();
  Info->clear();
  if (path.isEmpty() || !QFileInfo(path).isFile()) return;

  Image image;
  int bitsPerPixel = 0;
  try {
    image = LoadPicture(path.toStdString());
    // Read before the conversion, after which the file's own depth would be lost.
    bitsPerPixel = image.BitsPerPixel();
    image.ConvertTo24();
  } catch (const std::exception&) {
    // Whatever the codec refuses is no picture the imports could take.
    Info->setText(QStringLiteral("(keine Bitmap)"));
    return;
  }
  // Without pixels there is no first row to hand to QImage below.
  if (image.Width() == 0 || image.Height() == 0) {
    Info->setText(QStringLiteral("(keine Bitmap)"));
    return;
  }

  // This QImage only borrows the pixels of image; copy() gives view its own.
  QImage view = QImage(image.Row(0), image.Width(), image.Height(), image.RowBytes(), QImage::Format_BGR888).copy();
  // 640 × 480 becomes 160 × 120, while the text still gives the file's size, taken from image.
  if (view.width() > Room || view.height() > Room)
    view = view.scaled(Room, Room, Qt::KeepAspectRatio, Qt::FastTransformation);
  Picture->setPixmap(QPixmap::fromImage(view));
  Info->setText(QStringLiteral("%1 × %2 Pixel, %3 Bit").arg(image.Width()).arg(image.Height()).arg(bitsPerPixel));
}

}  // namespace tilewerk
