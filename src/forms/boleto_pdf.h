// The printed boleto: a PDF of A4 pages drawn with the toolkit's PDF writer. One boleto per page
// (recibo do pagador on top, dotted cut line, ficha de compensação at the bottom) or, as a carnê,
// three slips per page, each a ficha with its stub. The barcode and the PIX QR code are vector
// shapes on a 1/1200-inch grid. This header carries no toolkit types.
#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "boleto/boleto.h"

namespace cobranca::forms {

// What the PDF is drawn from: the titles of a request and their computed boletos, one per title
// in the same order, all checked before a page is drawn.
struct BoletoPdfJob {
  const std::vector<boleto::Title>* titles = nullptr;
  const std::vector<boleto::Boleto>* boletos = nullptr;
  std::string output;  // the PDF file
  bool carne = false;  // three slips per page
  std::string title;   // the document's title (PDF information); "Boletos" when empty
  // Called after each boleto drawn with the count drawn so far (progress of long runs).
  std::function<void(std::size_t)> progress;
};

// Writes the PDF, page after page, keeping no page in memory. The file is written under a
// temporary name beside the output and renamed over it once complete: a failure leaves nothing.
// Answers the number of pages. IoError when the file cannot be written; std::invalid_argument for
// a job whose lists disagree.
std::size_t write_boletos_pdf(const BoletoPdfJob& job);

// The same for the command line and the plug-in: a QGuiApplication on the off-screen platform
// when the process has none. Answers the exit status (0 written, 1 failure with its one-line
// message on `err`).
int run_boletos_pdf(const BoletoPdfJob& job, std::ostream& err);

// The drawing's geometry, in millimetres from the top left corner of the page, for the tests
// that measure the rendered page.
struct BoletoGeometry {
  // A4 as the PDF writer makes it: 595 x 842 points (210 x 297.04 mm).
  static constexpr double kPageWidth = 595 * 25.4 / 72, kPageHeight = 842 * 25.4 / 72;
  // One boleto per page: the ficha's left edge and its bottom edge (the page's bottom edge).
  static constexpr double kPageFichaLeft = 8.0, kPageFichaBottom = kPageHeight;
  // Carnê: three slips of 99 mm; each ficha's left edge, its bottom edge is its slip's.
  static constexpr double kCarneFichaLeft = 34.0, kCarneSlipHeight = 99.0;
  static constexpr int kCarneSlips = 3;
  // The barcode: its start this far right of the ficha's left edge, its centre line this far
  // above the ficha's bottom edge.
  static constexpr double kBarcodeQuietZone = 5.0, kBarcodeCentre = 12.0, kBarcodeHeight = 13.0;
  // Dots per inch of the drawing grid; a narrow bar is 12 dots, a wide one 36.
  static constexpr int kDpi = 1200, kNarrowDots = 12;
};

}  // namespace cobranca::forms
