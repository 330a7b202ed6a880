#include "host/row_stream.h"

#include <csv.h>

#include <algorithm>
#include <cstdio>

#include "common/errors.h"
#include "common/text.h"

namespace cobranca::host {

struct CsvRowStream::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Item> queue;
  std::vector<TextTable*> pool;  // blocks free for the reader
  bool stop = false;
};

namespace {

// One pass of the parser over the file. Rows go into blocks obtained from take(); a full block
// (and the last one) goes to give(). Either answers false when the pass must stop. The header
// row is checked against the first block's columns. Answers the error text ("" when none).
struct Pass {
  std::string path;
  std::vector<std::string> header;  // the header row's names
  std::size_t skip_rows = 0;         // data rows read but not kept
  std::size_t first_rows = 0, rows = 0, bytes = 0;
  std::function<TextTable*(bool first)> take;
  std::function<bool(TextTable*, bool last, std::size_t total)> give;

  // Parser state (the callbacks are C: they record an error or a stop instead of throwing).
  TextTable* block = nullptr;
  bool first_block = true;
  bool in_header = true;
  bool stopped = false;
  std::size_t col = 0;
  std::size_t line = 1;
  std::size_t data_rows = 0;
  std::string error;

  bool halted() const { return stopped || !error.empty(); }

  bool open_block() {
    block = take(first_block);
    if (!block) {
      stopped = true;
      return false;
    }
    block->clear_rows();
    block->set_input_columns(header);
    return true;
  }

  bool hand_over(bool last) {
    TextTable* b = block;
    block = nullptr;
    first_block = false;
    if (!give(b, last, data_rows)) {
      stopped = true;
      return false;
    }
    return true;
  }

  void field(std::string_view v) {
    if (in_header) {
      std::string name(trim(v));
      if (header.empty() && name.size() >= 3 && name.compare(0, 3, "\xEF\xBB\xBF") == 0) name.erase(0, 3);
      header.push_back(name);
      return;
    }
    if (col >= header.size()) {
      error = "line " + std::to_string(line) + ": more cells than header columns";
      return;
    }
    if (data_rows >= skip_rows) {
      if (col == 0) block->begin_row();
      block->cell(v);
    }
    ++col;
  }

  void row() {
    if (in_header) {
      in_header = false;
      if (!open_block()) return;
    } else {
      if (data_rows >= skip_rows) {
        if (col == 0) block->begin_row();
        block->end_row();
      }
      col = 0;
      ++data_rows;
      const std::size_t limit = first_block ? first_rows : rows;
      if (block->row_count() >= limit || (!first_block && block->text_bytes() >= bytes)) {
        if (!hand_over(false) || !open_block()) return;
      }
    }
    ++line;
  }

  static void on_field(void* s, std::size_t len, void* data) {
    auto* p = static_cast<Pass*>(data);
    if (p->halted()) return;
    try {
      p->field(std::string_view(static_cast<const char*>(s), len));
    } catch (const std::exception& e) {
      p->error = e.what();
    }
  }
  static void on_row(int, void* data) {
    auto* p = static_cast<Pass*>(data);
    if (p->halted()) return;
    try {
      p->row();
    } catch (const std::exception& e) {
      p->error = e.what();
    }
  }

  // Runs the pass; the last block is handed over unless the pass stopped or failed.
  std::string run() {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return "cannot read rows file " + path;
    csv_parser parser;
    // CSV_STRICT_FINI: a quote still open at the end of the file is an error, not a cell.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_APPEND_NULL) != 0) {
      std::fclose(f);
      return "cannot initialise the CSV parser";
    }
    // Blanks and tabs are part of a cell, quoted or not.
    csv_set_space_func(&parser, [](unsigned char) { return 0; });
    std::vector<char> buf(1 << 18);
    std::size_t n;
    while (!halted() && (n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
      if (csv_parse(&parser, buf.data(), n, on_field, on_row, this) != n && error.empty())
        error = path + ": line " + std::to_string(line) + ": " + csv_strerror(csv_error(&parser));
    }
    if (!halted() && csv_fini(&parser, on_field, on_row, this) != 0 && error.empty())
      error = path + ": line " + std::to_string(line) + ": " + csv_strerror(csv_error(&parser));
    csv_free(&parser);
    std::fclose(f);
    if (!error.empty()) return error.rfind(path, 0) == 0 ? error : path + ": " + error;
    if (stopped) return {};
    if (in_header) return path + ": no header row";
    hand_over(true);
    return {};
  }
};

}  // namespace

CsvRowStream::CsvRowStream(std::string path, std::string name, std::vector<std::string> declared,
                           RowStreamOptions options)
    : path_(std::move(path)),
      name_(std::move(name)),
      declared_(std::move(declared)),
      options_(options),
      shared_(std::make_unique<Shared>()) {
  options_.first_block_rows = std::max<std::size_t>(options_.first_block_rows, 1);
  options_.block_rows = std::max<std::size_t>(options_.block_rows, 1);
  options_.queued_blocks = std::max<std::size_t>(options_.queued_blocks, 1);
  blocks_.push_back(std::make_unique<TextTable>(name_, declared_));
  first_ = blocks_[0].get();
  // The queue, the block being filled and the block being read.
  for (std::size_t i = 0; i < options_.queued_blocks + 2; ++i) {
    blocks_.push_back(std::make_unique<TextTable>(name_, declared_));
    shared_->pool.push_back(blocks_.back().get());
  }
  start_reader(true, 0);
  const Item item = pop();
  if (!item.block) {
    stop_reader();
    throw InputError(item.error);
  }
  first_last_ = item.last;
  if (item.last) {
    total_known_ = true;
    total_ = item.total;
  }
  current_ = first_;
  current_last_ = first_last_;
  current_->first();
  at_end_ = current_->eof();
}

CsvRowStream::~CsvRowStream() { stop_reader(); }

void CsvRowStream::start_reader(bool fill_first, std::size_t skip_rows) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = false;
    shared_->queue.clear();
  }
  Shared* sh = shared_.get();
  TextTable* first = first_;
  auto pass = std::make_shared<Pass>();
  pass->path = path_;
  pass->skip_rows = skip_rows;
  pass->first_rows = fill_first ? options_.first_block_rows : options_.block_rows;
  pass->rows = options_.block_rows;
  pass->bytes = options_.block_bytes;
  pass->take = [sh, first, fill_first](bool first_block) -> TextTable* {
    if (first_block && fill_first) return first;
    std::unique_lock lock(sh->mutex);
    sh->changed.wait(lock, [sh] { return sh->stop || !sh->pool.empty(); });
    if (sh->stop) return nullptr;
    TextTable* b = sh->pool.back();
    sh->pool.pop_back();
    return b;
  };
  const std::size_t limit = options_.queued_blocks;
  pass->give = [sh, limit](TextTable* b, bool last, std::size_t total) {
    std::unique_lock lock(sh->mutex);
    sh->changed.wait(lock, [sh, limit] { return sh->stop || sh->queue.size() < limit; });
    if (sh->stop) {
      sh->pool.push_back(b);
      return false;
    }
    sh->queue.push_back(Item{b, last, total, {}});
    sh->changed.notify_all();
    return true;
  };
  reader_ = std::thread([sh, pass] {
    std::string error;
    try {
      error = pass->run();
    } catch (const std::exception& e) {
      error = pass->path + ": " + e.what();
    }
    std::lock_guard lock(sh->mutex);
    // A block filled in part stays with the reader when it fails: it goes back to the pool.
    if (pass->block) sh->pool.push_back(pass->block);
    if (!error.empty() && !sh->stop) sh->queue.push_back(Item{nullptr, true, 0, error});
    sh->changed.notify_all();
  });
}

void CsvRowStream::stop_reader() {
  if (!reader_.joinable()) return;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
    shared_->changed.notify_all();
  }
  reader_.join();
  std::lock_guard lock(shared_->mutex);
  for (const Item& item : shared_->queue)
    if (item.block && item.block != first_) shared_->pool.push_back(item.block);
  shared_->queue.clear();
  if (current_ && current_ != first_) {
    shared_->pool.push_back(current_);
    current_ = first_;
  }
  // The first block of a pass that never got it back (stopped while filling it) is not pooled.
  std::erase(shared_->pool, first_);
}

CsvRowStream::Item CsvRowStream::pop() {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, [this] { return !shared_->queue.empty(); });
  Item item = std::move(shared_->queue.front());
  shared_->queue.pop_front();
  shared_->changed.notify_all();
  return item;
}

void CsvRowStream::take_next_block() {
  if (current_last_) {
    at_end_ = true;
    return;
  }
  if (restart_) {
    restart_ = false;
    start_reader(false, first_->row_count());
  }
  Item item = pop();
  beyond_first_ = true;
  if (current_ != first_) {
    std::lock_guard lock(shared_->mutex);
    shared_->pool.push_back(current_);
    shared_->changed.notify_all();
  }
  base_ += pos_;
  pos_ = 0;
  if (item.last) {
    total_known_ = true;
    total_ = item.total;
  }
  if (!item.block) {
    // The end with nothing after the first block, or a row that cannot be read.
    current_ = first_;
    while (!first_->eof()) first_->next();
    current_last_ = true;
    at_end_ = true;
    if (!item.error.empty()) {
      failed_ = true;
      throw InputError(item.error);
    }
    return;
  }
  current_ = item.block;
  current_last_ = item.last;
  current_->first();
  at_end_ = current_->eof();
  if (progress_) progress_(furthest_);
}

void CsvRowStream::advance_raw() {
  if (at_end_) return;
  current_->next();
  ++pos_;
  furthest_ = std::max(furthest_, base_ + pos_);
  if (current_->eof()) take_next_block();
}

bool CsvRowStream::visible() const {
  for (const auto& [f, v] : filters_)
    if (current_->text(f) != v) return false;
  return true;
}

void CsvRowStream::skip_hidden() {
  while (!at_end_ && !filters_.empty() && !visible()) advance_raw();
}

void CsvRowStream::first() {
  if (beyond_first_) {
    // Walking on from the first block reads the file again after it.
    stop_reader();
    beyond_first_ = false;
    restart_ = !first_last_;
  }
  current_ = first_;
  current_last_ = first_last_;
  base_ = 0;
  pos_ = 0;
  current_->first();
  at_end_ = current_->eof();
  skip_hidden();
}

void CsvRowStream::next() {
  advance_raw();
  skip_hidden();
}

bool CsvRowStream::eof() const { return at_end_; }

bool CsvRowStream::is_empty() const {
  if (filters_.empty()) return first_->row_count() == 0;
  return row_count() == 0;
}

std::size_t CsvRowStream::row_count() const {
  if (filters_.empty() && total_known_) return total_;
  const std::size_t n = count_rows();
  if (filters_.empty()) {
    total_known_ = true;
    total_ = n;
  }
  return n;
}

std::size_t CsvRowStream::count_rows() const {
  // A pass of its own over one scratch block: the rows are counted, not kept.
  TextTable scratch(name_, declared_);
  std::size_t visible_rows = 0;
  Pass pass;
  pass.path = path_;
  pass.first_rows = pass.rows = options_.block_rows;
  pass.bytes = options_.block_bytes;
  pass.take = [&scratch](bool) { return &scratch; };
  pass.give = [&](TextTable* b, bool, std::size_t) {
    for (b->first(); !b->eof(); b->next()) {
      bool ok = true;
      for (const auto& [f, v] : filters_)
        if (b->text(f) != v) ok = false;
      visible_rows += ok;
    }
    return true;
  };
  const std::string error = pass.run();
  if (!error.empty()) throw InputError(error);
  return visible_rows;
}

std::optional<std::string> CsvRowStream::param(std::string_view name) const {
  const auto it = params_.find(ascii_upper(name));
  if (it == params_.end()) return std::nullopt;
  return it->second;
}

void CsvRowStream::set_param(std::string_view name, std::string value) {
  params_[ascii_upper(name)] = std::move(value);
}

void CsvRowStream::open() {
  filters_.clear();
  for (const auto& [n, v] : params_) {
    const Field f = find_field(n);
    if (f) filters_.emplace_back(f, v);
  }
  first();
}

void CsvRowStream::close() {
  filters_.clear();
  first();
}

}  // namespace cobranca::host
