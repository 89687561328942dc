// The installation log's lines, as text: "2026-12-10 13:05:03.123 text" + CR LF, in code page 1250 (the
// program's own texts and the set's names are that already; bytes are written as they are).
//
// - The time is Coordinated Universal Time, like the installation record's "Installed Time".
// - A line is one line: CR, LF and other control bytes inside the text become blanks.
// - A line is bounded (kMaxLogText bytes of text; a longer text is cut and ends in "...").
// - No credential reaches the log: user information in a URL ("scheme://user:password@host") and the
//   values of query parameters that carry secrets (password, pwd, pass, token, secret, key, auth, sig,
//   credential, in any case) are replaced by "***", wherever they appear in the text.
// - The file is bounded (LogBound): past its limit the lines are left out, one notice says so, and the
//   run's last line (its end) is still written from a reserve.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kMaxLogText = 1024;
constexpr uint64_t kLogLimitBytes = 4u * 1024 * 1024;  // a 20,000-file set logs about 3 MB
constexpr uint64_t kLogReserveBytes = 16 * 1024;       // kept for the notice and the end line

struct LogTime {
  int year, month, day, hour, minute, second, millisecond;
};

// The text with every credential replaced by "***" (see above). Never longer than the text plus a few
// bytes per hidden value.
std::string RedactCredentials(const std::string& text);

// The whole line, terminated by CR LF.
std::string FormatLogLine(const LogTime& time, const std::string& text);

// The size bound of one log file. Admit() is asked before each line is written.
class LogBound {
 public:
  enum Decision {
    kWrite,         // write the line
    kNoticeFirst,   // write the "left out" notice (NoticeText), then drop this line
    kDrop,          // drop the line
  };
  explicit LogBound(uint64_t limit = kLogLimitBytes, uint64_t reserve = kLogReserveBytes)
      : limit_(limit), reserve_(reserve) {}
  // `last`: the run's end line, written from the reserve whatever came before.
  Decision Admit(size_t lineBytes, bool last);
  // Tells the bound how many bytes were really written (the notice, or a line).
  void Count(size_t bytes) { used_ += bytes; }
  uint64_t used() const { return used_; }
  // The notice written once when the limit is reached.
  static const char* NoticeText() { return "log limit reached: further lines are left out until the end"; }

 private:
  uint64_t limit_, reserve_, used_ = 0;
  bool noticed_ = false;
};
