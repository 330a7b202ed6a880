/*
 * Builds each record from the dataset's current row and writes it; moving to the next row is left
 * to the caller.
 */
#include "remessa/layout/generation.h"

namespace cobranca::layout {

Generation::Generation(RemittanceRequest& req, std::string_view dataset)
    : request(req), file(req.output_file_name()), rows(req.dataset(dataset)), ctx(rows) {
  rows.first();
  buffer_.reserve(512);
}

void Generation::refuse(std::string_view message) {
  ShowMessageBox(request.ui(), message, static_cast<int>(BoxKind::error));
}

void Generation::write(const Record& record) {
  ++ctx.record_number;
  write_unnumbered(record);
}

void Generation::write_unnumbered(const Record& record) {
  record.build(ctx, buffer_);
  file.write_record(buffer_);
  // previous_slice reads this text while the next record is built; swapping avoids copying it.
  ctx.previous_record.swap(buffer_);
}

}  // namespace cobranca::layout
