#include "forms/qr.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace cobranca::forms {

QrSymbol qr_encode(const std::string& text) {
  // Case-sensitive, with the mode of each run of characters chosen by the encoder (digits and
  // upper-case runs take fewer bits than bytes).
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
  if (!code) throw std::runtime_error("the PIX text does not fit a QR code (" + std::to_string(text.size()) + " characters)");
  QrSymbol symbol;
  symbol.size = code->width;
  const std::size_t cells = static_cast<std::size_t>(code->width) * code->width;
  symbol.dark.resize(cells);
  for (std::size_t i = 0; i < cells; ++i) symbol.dark[i] = static_cast<char>(code->data[i] & 1);
  return symbol;
}

}  // namespace cobranca::forms
