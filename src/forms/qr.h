// QR symbols for the PIX copy-and-paste text of a boleto, made by libqrencode. No toolkit; the
// drawing is the caller's.
#pragma once

#include <string>
#include <vector>

namespace cobranca::forms {

// A QR symbol as its square of modules, without the quiet zone.
struct QrSymbol {
  int size = 0;                 // modules per side
  std::vector<char> dark;       // size * size, row by row; 1 for a dark module
  bool at(int x, int y) const { return dark[static_cast<std::size_t>(y) * size + x] != 0; }
};

// The smallest symbol holding `text` at error-correction level M (the level of the PIX QR codes
// the banks print). std::runtime_error when the text does not fit a QR symbol.
QrSymbol qr_encode(const std::string& text);

}  // namespace cobranca::forms
