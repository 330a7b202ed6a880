// The frame every remittance generator shares: the output file created first, the dataset at
// its first row, the layout index checked with the layout's messages, then records written one
// whole record at a time.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "library/request.h"
#include "remessa/layout/record.h"
#include "remessa/text_file.h"

namespace cobranca::layout {

class Generation {
 public:
  // Creates (empties) the output file and moves the dataset to its first row.
  explicit Generation(RemittanceRequest& request, std::string_view dataset = "qryRemessaCNAB400");

  RemittanceRequest& request;
  RemittanceFile file;
  Dataset& rows;
  Context ctx;

  int layout_index() const { return request.layout_index(); }
  // Shows the error box with the text; the routine then closes the file and returns normally.
  void refuse(std::string_view message);

  // Builds the record for the current row and writes it; the running record number is
  // advanced first, so it holds the number of the record being written.
  void write(const Record& record);
  // Writes a record without advancing the running number.
  void write_unnumbered(const Record& record);

  void close() { file.close(); }

 private:
  std::string buffer_;
};

}  // namespace cobranca::layout
