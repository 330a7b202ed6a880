// A small ERP database (the demo data set plus the rows a test adds), a return screen on it,
// and a builder of Bradesco CNAB 400 return lines.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/text.h"
#include "host/console_ui.h"
#include "host/erp_database.h"
#include "host/return_screen.h"
#include "retorno/bradesco.h"
#include "retorno/frame.h"
#include "session/session.h"
#include "session/sqlite_database.h"
#include "test_database.h"

namespace cobranca::testing {

inline std::filesystem::path temp_dir(const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("cobranca-" + name + "-" + std::to_string(::getpid()) + "-" +
                               info->test_suite_name() + "-" + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// A Bradesco return line of 400 characters: blanks, with fields put at their positions.
struct Line {
  std::string text;
  explicit Line(char type = '1') : text(400, ' ') { text[0] = type; }
  Line& at(int from, std::string_view value) {
    text.replace(static_cast<std::size_t>(from - 1), value.size(), value);
    return *this;
  }
  // Right-aligned, zero-filled number at from..to.
  Line& num(int from, int to, std::string_view digits) {
    const std::size_t width = static_cast<std::size_t>(to - from + 1);
    std::string v(width > digits.size() ? width - digits.size() : 0, '0');
    v += digits;
    return at(from, v);
  }
};

// Header "02" with a credit date at 380-385.
inline Line header_line(std::string_view credit_date = "      ") {
  Line l('0');
  l.at(1, "02RETORNO01COBRANCA").at(380, credit_date);
  return l;
}

// A detail line of the demo account (identification 00090123400123456), occurrence, nosso
// número, title key candidate, movement date, paid amount (cents) and line number.
inline Line detail_line(std::string_view occurrence, std::string_view nosso, std::string_view title_key,
                        std::string_view movement, std::string_view paid_cents, int number) {
  Line l('1');
  l.at(2, "02").at(4, "12345678000195").at(21, "00090123400123456");
  l.num(48, 62, title_key).at(71, nosso).at(109, occurrence).at(111, movement);
  l.num(254, 266, paid_cents).at(296, movement).num(395, 400, std::to_string(number));
  return l;
}

class ReturnFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_dir("retorno");
    Settings settings;
    settings.role_password = "test-role-password";
    database_ = std::make_unique<TestDatabase>(dir_, /*demo=*/true, settings);
    db_path_ = database_->connection();
    session_ = std::make_unique<Session>(settings);
    session_->log_folder = (dir_ / "log").string();
    session_->connect(ConnectionBlock{db_path_, "", "", "1"});
    screen_ = std::make_unique<host::ReturnScreen>(session_->db(), ui_);
    screen_->set_header(237, 0);
  }
  void TearDown() override {
    screen_.reset();
    session_.reset();
    database_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  void sql(const std::string& text) { session_->db().exec_script(text); }

  // Writes a return file (LF line ends unless given otherwise) and imports it.
  std::string write_file(const std::vector<Line>& lines, const std::string& name = "CB010124.RET",
                         const std::string& eol = "\r\n") {
    const std::string path = (dir_ / name).string();
    std::ofstream out(path, std::ios::binary);
    for (const auto& l : lines) out << l.text << eol;
    return path;
  }
  void import(const std::string& path) {
    screen_->input_file = path;
    retorno::bradesco::import(*screen_, *session_);
  }
  void import(const std::vector<Line>& lines) { import(write_file(lines)); }

  // Column of a posted row.
  Value cell(std::size_t row, std::string_view column) {
    const auto& t = screen_->cdsRetorno;
    const Field f = t.field(column);
    return t.row(row).at(static_cast<std::size_t>(f.index));
  }
  std::string text(std::size_t row, std::string_view column) { return value_text(cell(row, column)); }
  std::size_t posted() const { return screen_->cdsRetorno.row_count(); }

  std::filesystem::path dir_;
  std::unique_ptr<TestDatabase> database_;
  std::string db_path_;  // the connection's server name: a file or a server URI
  std::unique_ptr<Session> session_;
  host::RecordingUi ui_;
  std::unique_ptr<host::ReturnScreen> screen_;
};

}  // namespace cobranca::testing
