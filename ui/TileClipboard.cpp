/*
 * Packs a tile into clipboard data in three forms and reads such data back. TileMimeData writes
 * the exact entries with their palette number, the given PNG and a drawn image; CopiedTileOf reads
 * back the first form, PastedPicture either of the other two. The payload layout is shared by
 * writer and reader, so both must change together.
 */
#include "ui/TileClipboard.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <cstring>

#include "imaging/TileRendering.h"
#include "platform/Errors.h"
#include "platform/Image.h"

namespace tilewerk {

namespace {

constexpr char kMagic[8] = {'T', 'W', 'T', 'I', 'L', 'E', '1', '\0'};
constexpr qsizetype kPayloadBytes = sizeof kMagic + 2 + sizeof(Tile);
const QString kPng = QStringLiteral("image/png");

}  // namespace

std::unique_ptr<QMimeData> TileMimeData(const StyleStore& store, int32_t tile, const QByteArray& indexedPng) {
  const Tile& entries = store.TileOf(tile);
  const int32_t palette = int32_t{store.PalIndexOf(tile)} + 1;
  // Drawn as the strip draws it; a tile that cannot be drawn raises the range error here.
  Image drawn(64, 64, 24);
  RenderTile(store, drawn, tile);
  // The inner QImage only borrows the pixels of drawn, which end with this function; copy() gives
  // the result its own.
  const QImage colours =
      QImage(drawn.Row(0), drawn.Width(), drawn.Height(), drawn.RowBytes(), QImage::Format_BGR888).copy();

  QByteArray payload(kMagic, sizeof kMagic);
  payload.append(static_cast<char>(palette & 0xFF));
  // Palette 300 is 0x12C: the bytes are 0x2C and 0x01, and CopiedTileOf gets 44 + 256 = 300 back.
  payload.append(static_cast<char>(palette >> 8));
  payload.append(reinterpret_cast<const char*>(entries.data()), static_cast<qsizetype>(entries.size()));

  auto data = std::make_unique<QMimeData>();
  data->setData(QString::fromLatin1(TileMimeType), payload);
  data->setData(kPng, indexedPng);
  data->setImageData(colours);
  return data;
}

std::optional<CopiedTile> CopiedTileOf(const QMimeData* data) {
  if (!data || !data->hasFormat(QString::fromLatin1(TileMimeType))) return std::nullopt;
  const QByteArray payload = data->data(QString::fromLatin1(TileMimeType));
  // The exact size is checked first, so the comparison and the reads below stay inside the
  // payload.
  if (payload.size() != kPayloadBytes || std::memcmp(payload.constData(), kMagic, sizeof kMagic) != 0)
    return std::nullopt;
  const auto* bytes = reinterpret_cast<const uint8_t*>(payload.constData()) + sizeof kMagic;
  CopiedTile tile;
  tile.palette = bytes[0] | bytes[1] << 8;
  if (tile.palette < 1 || tile.palette > MaxPalettes) return std::nullopt;
  std::memcpy(tile.entries.data(), bytes + 2, tile.entries.size());
  return tile;
}

std::optional<QByteArray> PastedPicture(const QMimeData* data) {
  if (!data) return std::nullopt;
  if (data->hasFormat(kPng)) {
    QByteArray png = data->data(kPng);
    // An empty PNG entry counts as none, and the image form is tried next.
    if (!png.isEmpty()) return png;
  }
  if (!data->hasImage()) return std::nullopt;
  const QImage image = qvariant_cast<QImage>(data->imageData());
  if (image.isNull()) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return std::nullopt;
  return bytes;
}

// True is no promise that the paste succeeds: the PNG's bytes and the image are not examined here.
bool CanPasteTile(const QMimeData* data) {
  return data && (CopiedTileOf(data) || data->hasFormat(kPng) || data->hasImage());
}

}  // namespace tilewerk
