#include "host/row_stream.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "common/errors.h"
#include "common/text.h"
#include "host/json_chunks.h"
#include "host/csv_reader.h"

namespace cobranca::host {

// The hand-over between the reader thread and the generator's thread. Each side is woken only
// when what it waits for has come: the reader, once the queue it filled has drained to half (it
// then reads several blocks in one go instead of one per block taken), or a block came back to
// an empty pool; the generator, when a block or the end arrives. A wake-up costs a switch of
// threads on each side, more than a block of rows takes to read.
struct RowStream::Shared {
  std::mutex mutex;
  std::condition_variable to_reader, to_generator;
  std::deque<Item> queue;
  std::vector<TextTable*> pool;  // blocks free for the reader
  std::size_t low = 0;           // the reader waiting for room goes on once the queue is this short
  bool stop = false;
  bool reader_waits_room = false, reader_waits_pool = false, generator_waits = false;

  // The generator's side gave a block back (lock held).
  void give_back(TextTable* b) {
    pool.push_back(b);
    if (reader_waits_pool) to_reader.notify_one();
  }
  void stop_all() {
    stop = true;
    to_reader.notify_one();
    to_generator.notify_one();
  }
};

namespace {

// One pass of the parser over the file. Rows go into blocks obtained from take(); a full block
// (and the last one) goes to give(). Either answers false when the pass must stop. The header
// row is checked against the first block's columns. Answers the error text ("" when none).
// Room past a block's byte limit for the row that crosses it (a longer row grows the block).
constexpr std::size_t kRowRoom = 16 << 10;

struct Pass {
  std::string path;
  bool json = false;
  std::string dataset;              // json: the dataset whose rows are read
  std::size_t occurrence = 1;       // json: its occurrence in the request that holds them
  std::uint64_t rows_offset = RowSource::kNoOffset;  // json: where its rows start, when known
  std::size_t read_bytes = JsonFileReader::kDefaultReadBytes;  // json: bytes read at a time
  std::vector<std::string> header;  // the header row's names (json: the rows' columns)
  std::size_t skip_rows = 0;         // data rows read but not kept
  std::size_t first_rows = 0, rows = 0, bytes = 0;
  CsvReadOptions csv;               // csv: how the file is read
  std::function<TextTable*(bool first)> take;
  std::function<bool(TextTable*, bool last, std::size_t total)> give;

  // Parser state (the callbacks are C: they record an error or a stop instead of throwing).
  TextTable* block = nullptr;
  bool first_block = true;
  bool in_header = true;
  bool stopped = false;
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
    // A block takes its room once: refilled, it touches the same memory again instead of growing
    // into fresh pages (each new page costs more than the rows written into it). The first
    // block closes on its row count alone and grows as its rows need.
    if (!first_block) block->reserve(bytes + kRowRoom, rows);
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

  // A whole row of cells in header order (json).
  void add_row(const std::vector<std::optional<std::string_view>>& cells) {
    if (data_rows >= skip_rows) block->add_row(cells);
    end_data_row();
  }

  void end_data_row() {
    ++data_rows;
    const std::size_t limit = first_block ? first_rows : rows;
    if (block->row_count() >= limit || (!first_block && block->text_bytes() >= bytes)) {
      if (!hand_over(false)) return;
      open_block();
    }
  }

  // Runs the pass; the last block is handed over unless the pass stopped or failed.
  std::string run() { return json ? run_json() : run_csv(); }
  std::string run_json();
  bool run_json_chunked();

  std::string run_csv() {
    // The blocks take the rows; a full one goes to the generator's side and the next is opened.
    struct Blocks : CsvRowSink {
      explicit Blocks(Pass& p) : pass(p) {}
      Pass& pass;
      TextTable* header(const std::vector<std::string>& names) override {
        pass.header = names;
        pass.in_header = false;
        return pass.open_block() ? pass.block : nullptr;
      }
      TextTable* row_read(std::size_t rows_read) override {
        pass.data_rows = rows_read - 1;
        pass.end_data_row();
        return pass.stopped ? nullptr : pass.block;
      }
    } blocks(*this);
    CsvReadOptions options = csv;
    options.skip_rows = skip_rows;
    const CsvReadResult result = read_rows_csv(path, blocks, options);
    if (!result.error.empty()) return result.error;
    if (result.stopped || stopped) return {};
    data_rows = result.rows;
    hand_over(true);
    return {};
  }
};

// The rows of one dataset of a JSON request, in header order; everything else in the request is
// passed over (the request was checked whole before). A number keeps the text it was written
// with, as the loaded table keeps it.
class RowsSax : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit RowsSax(Pass& pass) : pass_(pass) {
    for (const auto& c : pass.header) index_.add(c);
    values_.resize(index_.size());
    present_.resize(index_.size());
    cells_.resize(index_.size());
  }

  bool null() override { return scalar(std::nullopt); }
  bool boolean(bool v) override { return scalar(std::string_view(v ? "1" : "0")); }
  bool number_integer(number_integer_t v) override { return scalar(std::string_view(number_ = std::to_string(v))); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(std::string_view(number_ = std::to_string(v))); }
  bool number_float(number_float_t, const string_t& s) override { return scalar(std::string_view(s)); }
  bool string(string_t& v) override { return scalar(std::string_view(v)); }
  bool binary(binary_t&) override { return true; }

  // Depths: 1 the request, 2 "datasets", 3 a dataset (its rows, or {"params", "rows"}), 4 a row
  // or the rows of the object form, 5 a row of the object form.
  bool start_object(std::size_t) override {
    ++depth_;
    if (rows_depth_ && depth_ == rows_depth_ + 1) begin_row();
    return true;
  }
  bool end_object() override {
    if (rows_depth_ && depth_ == rows_depth_ + 1) {
      end_row();
      if (pass_.halted()) return false;
    }
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    ++depth_;
    // The dataset's rows are those of its last occurrence (earlier ones hold none).
    if (target_ && (depth_ == 3 || (depth_ == 4 && in_rows_key_)) && ++occurrence_ == pass_.occurrence)
      rows_depth_ = depth_;
    return true;
  }
  bool end_array() override {
    if (rows_depth_ && depth_ == rows_depth_) {
      done_ = true;
      return false;  // the dataset's rows are all read
    }
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) in_datasets_ = k == "datasets";
    if (depth_ == 2 && in_datasets_) target_ = iequals(k, pass_.dataset);
    if (depth_ == 3 && target_) in_rows_key_ = k == "rows";
    if (rows_depth_ && depth_ == rows_depth_ + 1) {
      // Rows mostly repeat the keys of the row before in the same order: found by place.
      const std::size_t place = key_place_++;
      if (place < key_order_.size() && key_order_[place].first == k) {
        slot_ = key_order_[place].second;
      } else {
        slot_ = index_.find(k);
        if (place < key_order_.size()) {
          key_order_[place] = {k, slot_};
        } else {
          key_order_.emplace_back(k, slot_);
        }
      }
    }
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    if (pass_.error.empty()) pass_.error = ex.what();
    return false;
  }

  bool done() const { return done_; }

 private:
  bool scalar(std::optional<std::string_view> v) {
    if (rows_depth_ && depth_ == rows_depth_ + 1 && slot_ >= 0 && v) {
      values_[static_cast<std::size_t>(slot_)].assign(*v);
      present_[static_cast<std::size_t>(slot_)] = 1;
    }
    return true;
  }
  void begin_row() {
    std::fill(present_.begin(), present_.end(), 0);
    key_place_ = 0;
  }
  void end_row() {
    for (std::size_t i = 0; i < cells_.size(); ++i)
      cells_[i] = present_[i] ? std::optional<std::string_view>(values_[i]) : std::nullopt;
    pass_.add_row(cells_);
  }

  Pass& pass_;
  ColumnIndex index_;
  int depth_ = 0;
  bool in_datasets_ = false, target_ = false, in_rows_key_ = false, done_ = false;
  int rows_depth_ = 0;
  std::size_t occurrence_ = 0;
  int slot_ = -1;
  std::vector<std::pair<std::string, int>> key_order_;  // the keys of the last rows by place
  std::size_t key_place_ = 0;
  std::string number_;
  std::vector<std::string> values_;
  std::vector<char> present_;
  std::vector<std::optional<std::string_view>> cells_;
};

void configure(Pass& pass, const RowSource& source, const std::string& dataset) {
  pass.path = source.path;
  pass.json = source.format == RowSource::Format::json;
  if (pass.json) {
    pass.dataset = dataset;
    pass.occurrence = source.occurrence;
    pass.header = source.columns;
    pass.rows_offset = source.rows_offset;
  }
}

// The rows from their '[' on with the chunked reader (simdjson on runs of rows), each row's cells
// as RowsSax takes them: by key, a null leaving the cell as it was. Answers false, with the rows
// handed over counted in data_rows, when the reader does not take the text.
bool Pass::run_json_chunked() {
  try {
    JsonFileReader in(path, read_bytes);
    in.seek(rows_offset);
    in.expect('[');
    ColumnIndex index;
    for (const auto& c : header) index.add(c);
    std::vector<std::optional<std::string_view>> cells(index.size());
    // Rows mostly repeat the keys of the row before in the same order: found by place.
    std::vector<std::pair<std::string, int>> key_order;
    in.rows([&](const std::vector<JsonCell>& row) {
      std::fill(cells.begin(), cells.end(), std::nullopt);
      for (std::size_t place = 0; place < row.size(); ++place) {
        const JsonCell& c = row[place];
        int slot;
        if (place < key_order.size() && key_order[place].first == c.key) {
          slot = key_order[place].second;
        } else {
          slot = index.find(c.key);
          if (place < key_order.size()) {
            key_order[place] = {std::string(c.key), slot};
          } else {
            key_order.emplace_back(std::string(c.key), slot);
          }
        }
        if (slot >= 0 && c.value) cells[static_cast<std::size_t>(slot)] = c.value;
      }
      add_row(cells);
      return !halted();
    });
    return true;
  } catch (const JsonRefused&) {
    return false;
  }
}

std::string Pass::run_json() {
  in_header = false;
  if (!open_block()) return {};
  if (rows_offset != RowSource::kNoOffset) {
    if (run_json_chunked()) {
      if (!error.empty()) return path + ": " + error;
      if (stopped) return {};
      hand_over(true);
      return {};
    }
    if (!error.empty()) return path + ": " + error;
    if (stopped) return {};
    // Read again with nlohmann's reader, past the rows already handed over.
    JsonFileReader::count_fallback();
    skip_rows = std::max(skip_rows, data_rows);
    data_rows = 0;
  }
  std::ifstream in;
  std::vector<char> buffer(1 << 18);
  in.rdbuf()->pubsetbuf(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  in.open(path, std::ios::binary);
  if (!in) return "cannot read request file " + path;
  RowsSax sax(*this);
  try {
    nlohmann::json::sax_parse(in, &sax);
  } catch (const std::exception& e) {
    if (error.empty()) error = e.what();
  }
  if (!error.empty()) return path + ": " + error;
  if (stopped) return {};
  if (!sax.done()) return path + ": the rows of " + dataset + " are no longer in the file";
  hand_over(true);
  return {};
}

}  // namespace

namespace {
// Room for the blocks of a stream and the read buffer, with cell ends for up to 64 columns (the
// region is only address space until touched; what does not fit comes from the heap).
std::size_t region_for(const RowStreamOptions& o) {
  const std::size_t block = o.block_bytes + kRowRoom + 16 + o.block_rows * (2 * sizeof(std::uint64_t) + 64 * 4);
  return (std::max<std::size_t>(o.queued_blocks, 1) + 3) * block + o.csv.buffer_bytes + 4096;
}

// Huge pages pay for themselves on an input of a few blocks or more; a small one is read in a
// few ordinary pages. An input whose size is not known (a pipe) counts as large.
bool large_input(const std::string& path, std::uint64_t from) {
  if (from == 0) return true;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  return static_cast<std::uint64_t>(st.st_size) >= from;
}
}  // namespace

RowStream::RowStream(RowSource source, std::string name, std::vector<std::string> declared, RowStreamOptions options)
    : source_(std::move(source)),
      name_(std::move(name)),
      declared_(std::move(declared)),
      options_(options),
      memory_(region_for(options_), large_input(source_.path, options_.huge_pages_from)),
      shared_(std::make_unique<Shared>()) {
  if (!options_.csv.memory) options_.csv.memory = &memory_;
  options_.first_block_rows = std::max<std::size_t>(options_.first_block_rows, 1);
  options_.block_rows = std::max<std::size_t>(options_.block_rows, 1);
  options_.queued_blocks = std::max<std::size_t>(options_.queued_blocks, 1);
  blocks_.push_back(std::make_unique<TextTable>(name_, declared_, false, &memory_));
  first_ = blocks_[0].get();
  shared_->low = (options_.queued_blocks - 1) / 2;
  // The queue, the block being filled and the block being read.
  for (std::size_t i = 0; i < options_.queued_blocks + 2; ++i) {
    blocks_.push_back(std::make_unique<TextTable>(*first_, &memory_));
    shared_->pool.push_back(blocks_.back().get());
  }
  if (source_.format == RowSource::Format::json) {
    total_known_ = true;
    total_ = source_.rows;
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

RowStream::~RowStream() { stop_reader(); }

void RowStream::start_reader(bool fill_first, std::size_t skip_rows) {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = false;
    shared_->queue.clear();
  }
  Shared* sh = shared_.get();
  TextTable* first = first_;
  auto pass = std::make_shared<Pass>();
  configure(*pass, source_, name_);
  pass->csv = options_.csv;
  pass->skip_rows = skip_rows;
  pass->read_bytes = options_.json_read_bytes;
  pass->first_rows = fill_first ? options_.first_block_rows : options_.block_rows;
  pass->rows = options_.block_rows;
  pass->bytes = options_.block_bytes;
  pass->take = [sh, first, fill_first](bool first_block) -> TextTable* {
    if (first_block && fill_first) return first;
    std::unique_lock lock(sh->mutex);
    sh->reader_waits_pool = true;
    sh->to_reader.wait(lock, [sh] { return sh->stop || !sh->pool.empty(); });
    sh->reader_waits_pool = false;
    if (sh->stop) return nullptr;
    TextTable* b = sh->pool.back();
    sh->pool.pop_back();
    return b;
  };
  const std::size_t limit = options_.queued_blocks;
  pass->give = [sh, limit](TextTable* b, bool last, std::size_t total) {
    std::unique_lock lock(sh->mutex);
    if (sh->queue.size() >= limit) {
      sh->reader_waits_room = true;
      sh->to_reader.wait(lock, [sh] { return sh->stop || sh->queue.size() <= sh->low; });
      sh->reader_waits_room = false;
    }
    if (sh->stop) {
      sh->pool.push_back(b);
      return false;
    }
    sh->queue.push_back(Item{b, last, total, {}});
    if (sh->generator_waits) sh->to_generator.notify_one();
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
    sh->to_generator.notify_one();
  });
}

void RowStream::stop_reader() {
  if (!reader_.joinable()) return;
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop_all();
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

RowStream::Item RowStream::pop() {
  std::unique_lock lock(shared_->mutex);
  Shared& sh = *shared_;
  if (sh.queue.empty()) {
    sh.generator_waits = true;
    sh.to_generator.wait(lock, [&sh] { return !sh.queue.empty(); });
    sh.generator_waits = false;
  }
  Item item = std::move(sh.queue.front());
  sh.queue.pop_front();
  if (sh.reader_waits_room && sh.queue.size() <= sh.low) sh.to_reader.notify_one();
  return item;
}

void RowStream::take_next_block() {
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
    shared_->give_back(current_);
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

void RowStream::advance_raw() {
  if (at_end_) return;
  current_->next();
  ++pos_;
  furthest_ = std::max(furthest_, base_ + pos_);
  if (current_->eof()) take_next_block();
}

bool RowStream::visible() const {
  for (const auto& [f, v] : filters_)
    if (current_->text(f) != v) return false;
  return true;
}

void RowStream::skip_hidden() {
  while (!at_end_ && !filters_.empty() && !visible()) advance_raw();
}

void RowStream::first() {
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

void RowStream::next() {
  advance_raw();
  skip_hidden();
}

bool RowStream::eof() const { return at_end_; }

bool RowStream::is_empty() const {
  if (filters_.empty()) return first_->row_count() == 0;
  return row_count() == 0;
}

std::size_t RowStream::row_count() const {
  if (filters_.empty() && total_known_) return total_;
  const std::size_t n = count_rows();
  if (filters_.empty()) {
    total_known_ = true;
    total_ = n;
  }
  return n;
}

std::size_t RowStream::count_rows() const {
  // A pass of its own over one scratch block: the rows are counted, not kept.
  TextTable scratch(name_, declared_);
  std::size_t visible_rows = 0;
  Pass pass;
  configure(pass, source_, name_);
  pass.csv = options_.csv;
  pass.first_rows = pass.rows = options_.block_rows;
  pass.read_bytes = options_.json_read_bytes;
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

std::optional<std::string> RowStream::param(std::string_view name) const {
  const auto it = params_.find(ascii_upper(name));
  if (it == params_.end()) return std::nullopt;
  return it->second;
}

void RowStream::set_param(std::string_view name, std::string value) {
  params_[ascii_upper(name)] = std::move(value);
}

void RowStream::open() {
  filters_.clear();
  for (const auto& [n, v] : params_) {
    const Field f = find_field(n);
    if (f) filters_.emplace_back(f, v);
  }
  first();
}

void RowStream::close() {
  filters_.clear();
  first();
}

}  // namespace cobranca::host
