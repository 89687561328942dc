// Installation log lines: UTC stamp, one line ending in CR LF, code page 1250 bytes kept, control bytes
// flattened, a bounded length, no credential in any URL or secret parameter, and the file's size bound
// with its one notice and the end line always written.
#include <gtest/gtest.h>

#include <string>

#include "base/log_line.h"

namespace {

const LogTime kTime = {2026, 12, 7, 9, 5, 3, 42};

TEST(LogLine, StampTextAndCrLf) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"start", "2026-12-07 09:05:03.042 start\r\n"},
      {"", "2026-12-07 09:05:03.042 \r\n"},
      // Code page 1250 bytes pass unchanged ("Telepítés kész").
      {"Telep\xedt\xe9s k\xe9sz", "2026-12-07 09:05:03.042 Telep\xedt\xe9s k\xe9sz\r\n"},
      // A line stays one line whatever a server name holds.
      {"a\r\nb\tc\x01" "d\x7f", "2026-12-07 09:05:03.042 a  b c d \r\n"},
      {"100% %s %n", "2026-12-07 09:05:03.042 100% %s %n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLogLine(kTime, c.text), c.expected) << c.text;
}

TEST(LogLine, ALongTextIsCutAndMarked) {
  const std::string line = FormatLogLine(kTime, std::string(5000, 'x'));
  EXPECT_EQ(line.size(), 24 + kMaxLogText + 2);
  EXPECT_EQ(line.substr(line.size() - 5), "...\r\n");
  EXPECT_EQ(FormatLogLine(kTime, std::string(kMaxLogText, 'y')).size(), 24 + kMaxLogText + 2);
}

TEST(LogLine, NeverShowsACredential) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"GET https://user:Secret1@example.hu/Disc_01/a.z 200",
       "GET https://***@example.hu/Disc_01/a.z 200"},
      {"http://anna@host:80/x", "http://***@host:80/x"},
      {"proxy http://u:p%40ss@proxy:8080 then ftp://x:y@z", "proxy http://***@proxy:8080 then ftp://***@z"},
      {"https://host/a?password=hunter2&file=b", "https://host/a?password=***&file=b"},
      {"https://host/a?file=b&Token=abc#frag", "https://host/a?file=b&Token=***#frag"},
      {"https://host/a?sig=1;PWD=2 end", "https://host/a?sig=***;PWD=*** end"},
      {"https://host/a?apikey=1", "https://host/a?apikey=***"},
      // Not credentials: an '@' past the host, plain text, a scheme-less "://".
      {"https://host/mail@box/x", "https://host/mail@box/x"},
      {"user@example.hu wrote", "user@example.hu wrote"},
      {"://a:b@c", "://a:b@c"},
      {"https://host/a?file=key.txt", "https://host/a?file=key.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RedactCredentials(c.text), c.expected) << c.text;
    const std::string line = FormatLogLine(kTime, c.text);
    EXPECT_EQ(line.find("Secret1"), std::string::npos);
    EXPECT_EQ(line.find("hunter2"), std::string::npos);
  }
}

TEST(LogBound, KeepsTheFileBoundedWithOneNoticeAndTheEndLine) {
  LogBound bound(1000, 100);  // 900 bytes for ordinary lines
  int written = 0;
  for (int i = 0; i < 9; ++i) {
    ASSERT_EQ(bound.Admit(100, false), LogBound::kWrite) << i;
    bound.Count(100);
    ++written;
  }
  EXPECT_EQ(bound.Admit(1, false), LogBound::kNoticeFirst);
  bound.Count(60);
  EXPECT_EQ(bound.Admit(1, false), LogBound::kDrop);
  EXPECT_EQ(bound.Admit(100, false), LogBound::kDrop);
  EXPECT_EQ(bound.Admit(30, true), LogBound::kWrite);  // the end line, from the reserve
  bound.Count(30);
  EXPECT_EQ(bound.used(), 990u);
  EXPECT_LE(bound.used(), 1000u);
  EXPECT_STRNE(LogBound::NoticeText(), "");
}

TEST(LogBound, ALineThatWouldCrossTheLimitIsNotWrittenHalf) {
  LogBound bound(1000, 100);
  ASSERT_EQ(bound.Admit(899, false), LogBound::kWrite);
  bound.Count(899);
  EXPECT_EQ(bound.Admit(2, false), LogBound::kNoticeFirst);
}

}  // namespace
