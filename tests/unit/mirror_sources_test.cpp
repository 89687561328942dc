// The set's mirror list: its URL rules, the [Mirrors] section and what of it the signature covers, which
// runs follow it, the spreading of files over the mirrors, and the failover and exclusion rules.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "layout/mirror_list.h"
#include "layout/set_hashes.h"
#include "web/mirror_sources.h"

namespace {

struct UrlCase {
  const char* name;
  std::string text;
  MirrorUrlProblem problem;
  const char* normalised;  // on kNone
  bool https;
};

const UrlCase kUrlCases[] = {
    {"https directory", "https://m1.example/Download/UpDate-V9.20", MirrorUrlProblem::kNone,
     "https://m1.example/Download/UpDate-V9.20", true},
    {"http with port, trailing slashes dropped", "http://127.0.0.2:30080/UpDate-V9.20//", MirrorUrlProblem::kNone,
     "http://127.0.0.2:30080/UpDate-V9.20", false},
    {"upper-case scheme is lowered, host kept", "HTTPS://Mirror.Example/x", MirrorUrlProblem::kNone,
     "https://Mirror.Example/x", true},
    {"host alone", "http://m.example", MirrorUrlProblem::kNone, "http://m.example", false},
    {"ftp", "ftp://m.example/x", MirrorUrlProblem::kScheme, "", false},
    {"file", "file:///C:/set", MirrorUrlProblem::kScheme, "", false},
    {"no scheme", "m.example/x", MirrorUrlProblem::kScheme, "", false},
    {"scheme-relative", "//m.example/x", MirrorUrlProblem::kScheme, "", false},
    {"user and password", "https://user:secret@m.example/x", MirrorUrlProblem::kUserInfo, "", false},
    {"user only", "http://user@m.example/x", MirrorUrlProblem::kUserInfo, "", false},
    {"empty host", "https:///x", MirrorUrlProblem::kHost, "", false},
    {"host with underscore", "https://m_1.example/x", MirrorUrlProblem::kHost, "", false},
    {"percent in the host", "https://m%2e.example/x", MirrorUrlProblem::kHost, "", false},
    {"bracketed address", "http://[::1]:80/x", MirrorUrlProblem::kHost, "", false},
    {"host beginning with a dot", "http://.example/x", MirrorUrlProblem::kHost, "", false},
    {"port zero", "http://m.example:0/x", MirrorUrlProblem::kPort, "", false},
    {"port too big", "http://m.example:65536/x", MirrorUrlProblem::kPort, "", false},
    {"port empty", "http://m.example:/x", MirrorUrlProblem::kPort, "", false},
    {"port not a number", "http://m.example:8o/x", MirrorUrlProblem::kPort, "", false},
    {"query", "https://m.example/x?user=1", MirrorUrlProblem::kQuery, "", false},
    {"fragment", "https://m.example/x#a", MirrorUrlProblem::kQuery, "", false},
    {"blank", "https://m.example/a b", MirrorUrlProblem::kControl, "", false},
    {"tab", "https://m.example/a\tb", MirrorUrlProblem::kControl, "", false},
    {"line feed", "https://m.example/a\nb", MirrorUrlProblem::kControl, "", false},
    {"NUL byte", std::string("https://m.example/a\0b", 21), MirrorUrlProblem::kControl, "", false},
    {"DEL", "https://m.example/a\x7f", MirrorUrlProblem::kControl, "", false},
    {"byte beyond ASCII", "https://m.example/\xe1", MirrorUrlProblem::kControl, "", false},
    {"backslash", "https://m.example\\x", MirrorUrlProblem::kControl, "", false},
    {"dot-dot segment", "https://m.example/a/../b", MirrorUrlProblem::kDotSegment, "", false},
    {"dot segment at the end", "https://m.example/a/.", MirrorUrlProblem::kDotSegment, "", false},
    {"dots inside a name are fine", "https://m.example/a..b/v9.20", MirrorUrlProblem::kNone,
     "https://m.example/a..b/v9.20", true},
    {"empty", "", MirrorUrlProblem::kEmpty, "", false},
    {"longest", "http://m.example/" + std::string(kMaxMirrorUrl - 17, 'a'), MirrorUrlProblem::kNone, nullptr, false},
    {"one byte too long", "http://m.example/" + std::string(kMaxMirrorUrl - 16, 'a'), MirrorUrlProblem::kTooLong, "",
     false},
};

TEST(MirrorList, ChecksEveryUrl) {
  for (const UrlCase& c : kUrlCases) {
    SCOPED_TRACE(c.name);
    MirrorUrl m;
    EXPECT_EQ(CheckMirrorUrl(c.text.data(), c.text.size(), &m), c.problem);
    if (c.problem == MirrorUrlProblem::kNone) {
      EXPECT_EQ(m.url, c.normalised != nullptr ? c.normalised : c.text);
      EXPECT_EQ(m.https, c.https);
    }
  }
}

const char kA[] = "https://a.example/UpDate-V9.20";
const char kB[] = "http://127.0.0.3:30080/UpDate-V9.20";

struct SectionCase {
  const char* name;
  std::string text;
  MirrorData result;
  std::vector<std::string> urls;
};

std::string ManyMirrors(size_t n) {
  std::string s = "[Mirrors]\r\n";
  for (size_t i = 1; i <= n; ++i) s += std::to_string(i) + "=http://m" + std::to_string(i) + ".example/x\r\n";
  return s;
}

const SectionCase kSectionCases[] = {
    {"no section: an old Sign.ini", "[Hashes]\r\nInstall.ini=1 00\r\n", MirrorData::kAbsent, {}},
    {"two mirrors, a comment and a blank line",
     std::string("[Hashes]\r\n[Mirrors]\r\n; the set's copies\r\n1=") + kA + "\r\n\r\n2=" + kB + "\r\n",
     MirrorData::kPresent, {kA, kB}},
    {"the section ends at the next header", std::string("[Mirrors]\r\n1=") + kA + "\r\n[Identity]\r\nFolder=x\r\n",
     MirrorData::kPresent, {kA}},
    {"last line without CR LF", std::string("[Mirrors]\r\n1=") + kA, MirrorData::kPresent, {kA}},
    {"an empty section lists none", "[Mirrors]\r\n[Identity]\r\n", MirrorData::kPresent, {}},
    {"header in another case is another section", std::string("[mirrors]\r\n1=") + kA + "\r\n", MirrorData::kAbsent,
     {}},
    {"the limit", ManyMirrors(kMaxMirrors), MirrorData::kPresent,
     {"http://m1.example/x", "http://m2.example/x", "http://m3.example/x", "http://m4.example/x",
      "http://m5.example/x", "http://m6.example/x", "http://m7.example/x", "http://m8.example/x"}},
    {"one more than the limit", ManyMirrors(kMaxMirrors + 1), MirrorData::kMalformed, {}},
    {"numbers not in order", std::string("[Mirrors]\r\n2=") + kA + "\r\n", MirrorData::kMalformed, {}},
    {"a number repeated", std::string("[Mirrors]\r\n1=") + kA + "\r\n1=" + kB + "\r\n", MirrorData::kMalformed, {}},
    {"leading zero", std::string("[Mirrors]\r\n01=") + kA + "\r\n", MirrorData::kMalformed, {}},
    {"a key that is no number", std::string("[Mirrors]\r\nMirror1=") + kA + "\r\n", MirrorData::kMalformed, {}},
    {"a line without '='", "[Mirrors]\r\nhttps://a.example/x\r\n", MirrorData::kMalformed, {}},
    {"one bad URL spoils the list", std::string("[Mirrors]\r\n1=") + kA + "\r\n2=ftp://b.example/x\r\n",
     MirrorData::kMalformed, {}},
    {"a mirror given twice (case and slash aside)",
     std::string("[Mirrors]\r\n1=") + kA + "\r\n2=HTTPS://A.EXAMPLE/UpDate-V9.20/\r\n", MirrorData::kMalformed, {}},
    {"a lone LF does not end a line", std::string("[Mirrors]\r\n1=") + kA + "\n2=" + kB + "\r\n",
     MirrorData::kMalformed, {}},
};

TEST(MirrorList, ReadsTheSection) {
  for (const SectionCase& c : kSectionCases) {
    SCOPED_TRACE(c.name);
    std::vector<MirrorUrl> mirrors;
    mirrors.push_back(MirrorUrl{"stale", false, "stale"});
    std::string problem;
    EXPECT_EQ(ReadMirrorSection(c.text.data(), c.text.size(), &mirrors, &problem), c.result);
    std::vector<std::string> urls;
    for (const MirrorUrl& m : mirrors) urls.push_back(m.url);
    EXPECT_EQ(urls, c.urls);
    EXPECT_EQ(problem.empty(), c.result != MirrorData::kMalformed) << problem;
  }
}

TEST(MirrorList, WrittenSectionReadsBack) {
  std::vector<MirrorUrl> written(2);
  ASSERT_EQ(CheckMirrorUrl(kA, strlen(kA), &written[0]), MirrorUrlProblem::kNone);
  ASSERT_EQ(CheckMirrorUrl(kB, strlen(kB), &written[1]), MirrorUrlProblem::kNone);
  const std::string text = FormatMirrorSection(written);
  EXPECT_EQ(text, std::string("[Mirrors]\r\n1=") + kA + "\r\n2=" + kB + "\r\n");
  std::vector<MirrorUrl> read;
  ASSERT_EQ(ReadMirrorSection(text.data(), text.size(), &read), MirrorData::kPresent);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].url, kB);
  EXPECT_EQ(FormatMirrorSection({}), "");
}

// Only the signed part of Sign.ini counts: a list after "[Signature]" (where anyone on the way could add
// it without breaking the signature) is never found.
struct CoverageCase {
  const char* name;
  std::string text;
  MirrorData result;
  size_t count;
};

const std::string kSig = "[Signature]\r\nECDSA-P256-SHA256=" + std::string(128, 'a') + "\r\n";
const std::string kList = std::string("[Mirrors]\r\n1=") + kA + "\r\n";

const CoverageCase kCoverageCases[] = {
    {"before the signature", "[Hashes]\r\n" + kList + kSig, MirrorData::kPresent, 1},
    {"after the signature", "[Hashes]\r\n" + kSig + kList, MirrorData::kAbsent, 0},
    {"a signed list and one added after the signature: the signed one",
     "[Hashes]\r\n[Mirrors]\r\n" + kSig + kList, MirrorData::kPresent, 0},
    {"no signature: the whole text is the signed part", "[Hashes]\r\n" + kList, MirrorData::kPresent, 1},
};

TEST(MirrorList, OnlyTheSignedPartIsRead) {
  for (const CoverageCase& c : kCoverageCases) {
    SCOPED_TRACE(c.name);
    std::vector<MirrorUrl> mirrors;
    EXPECT_EQ(ReadSignedMirrorList(c.text.data(), c.text.size(), &mirrors), c.result);
    EXPECT_EQ(mirrors.size(), c.count);
  }
}

struct FollowCase {
  const char* name;
  SetTrust trust;
  bool signFileUsed;
  MirrorData list;
  bool follow;
};

const FollowCase kFollowCases[] = {
    {"signed set with a list", SetTrust::kSigned, true, MirrorData::kPresent, true},
    {"unkeyed build, hashed set with a list", SetTrust::kUnsigned, true, MirrorData::kPresent, true},
    {"refused set", SetTrust::kRefused, false, MirrorData::kPresent, false},
    {"Sign.ini without hashes (an old set)", SetTrust::kUnsigned, false, MirrorData::kPresent, false},
    {"malformed list", SetTrust::kSigned, true, MirrorData::kMalformed, false},
    {"no list", SetTrust::kSigned, true, MirrorData::kAbsent, false},
};

TEST(MirrorSources, FollowsOnlyAnAcceptedList) {
  for (const FollowCase& c : kFollowCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FollowMirrorList(c.trust, c.signFileUsed, c.list), c.follow);
  }
}

std::vector<MirrorUrl> Mirrors(std::initializer_list<const char*> urls) {
  std::vector<MirrorUrl> out;
  for (const char* u : urls) out.push_back(MirrorUrl{u, false, ""});
  return out;
}

const std::vector<MirrorUrl> kThree =
    Mirrors({"http://127.0.0.2:30080/U", "http://127.0.0.3:30080/U", "http://127.0.0.4:30080/U"});

std::vector<std::string> SampleNames(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("Sub\\file" + std::to_string(i) + ".dat");
  return names;
}

TEST(MirrorSources, SpreadOrderIsAPermutationAndStable) {
  for (const std::string& name : SampleNames(200)) {
    SCOPED_TRACE(name);
    std::vector<int> order = SpreadOrder(kThree, name.c_str());
    EXPECT_EQ(std::set<int>(order.begin(), order.end()), (std::set<int>{0, 1, 2}));
    EXPECT_EQ(order, SpreadOrder(kThree, name.c_str()));
    // The order depends on the URLs, not on where a mirror stands in the list.
    std::vector<MirrorUrl> reversed(kThree.rbegin(), kThree.rend());
    std::vector<int> other = SpreadOrder(reversed, name.c_str());
    ASSERT_EQ(other.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(2 - other[i], order[i]);
  }
}

// The score is part of what every installer agrees on (the same first mirror for the same file, so
// caches stay warm): pinned, so that a change to it is seen, on every platform the unit tests run on.
TEST(MirrorSources, ScoreIsTheSameEverywhere) {
  EXPECT_EQ(MirrorScore("", ""), 0x25fc6dd36ce04b20ull) << std::hex << MirrorScore("", "");
  EXPECT_EQ(MirrorScore("http://127.0.0.2:30080/U", "Setup\\a.cfg"), 0x2ce2d8b47df87204ull)
      << std::hex << MirrorScore("http://127.0.0.2:30080/U", "Setup\\a.cfg");
}

TEST(MirrorSources, SpreadsFilesEvenly) {
  std::map<int, int> first;
  const std::vector<std::string> names = SampleNames(3000);
  for (const std::string& name : names) ++first[SpreadOrder(kThree, name.c_str())[0]];
  for (int m = 0; m < 3; ++m) {
    SCOPED_TRACE(m);
    EXPECT_GT(first[m], 850);  // a third is 1,000
    EXPECT_LT(first[m], 1150);
  }
}

TEST(MirrorSources, LeavingAMirrorOutMovesOnlyItsFiles) {
  MirrorHealth health(3);
  EXPECT_FALSE(health.RecordFault(1));
  EXPECT_TRUE(health.RecordFault(1));
  int moved = 0;
  for (const std::string& name : SampleNames(600)) {
    SCOPED_TRACE(name);
    const std::vector<int> before = SourcesFor(kThree, MirrorHealth(3), name.c_str(), true);
    const std::vector<int> after = SourcesFor(kThree, health, name.c_str(), true);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.back(), kOriginSource);
    if (before[0] != 1) {
      EXPECT_EQ(after[0], before[0]);
    } else {
      EXPECT_EQ(after[0], before[1]);
      ++moved;
    }
  }
  EXPECT_GT(moved, 0);
}

struct SourcesCase {
  const char* name;
  std::vector<int> faults;  // a fault recorded for each of these mirrors, in order
  bool hashed;
  size_t mirrorsLeft;  // mirrors before the origin
};

const SourcesCase kSourcesCases[] = {
    {"healthy, hashed: every mirror, then the origin", {}, true, 3},
    {"no hash data: the origin only", {}, false, 0},
    {"no hash data, mirrors healthy or not: the origin only", {0, 0}, false, 0},
    {"one fault keeps a mirror", {2}, true, 3},
    {"two faults leave it out", {2, 2}, true, 2},
    {"two mirrors with one fault each stay", {0, 1}, true, 3},
    {"every mirror left out: the origin only", {0, 1, 2, 0, 1, 2}, true, 0},
};

TEST(MirrorSources, SourcesForAFile) {
  for (const SourcesCase& c : kSourcesCases) {
    SCOPED_TRACE(c.name);
    MirrorHealth health(3);
    for (int m : c.faults) health.RecordFault(m);
    const std::vector<int> sources = SourcesFor(kThree, health, "Datas\\big.dat", c.hashed);
    ASSERT_EQ(sources.size(), c.mirrorsLeft + 1);
    EXPECT_EQ(sources.back(), kOriginSource);
    for (size_t i = 0; i + 1 < sources.size(); ++i) EXPECT_FALSE(health.LeftOut(sources[i]));
  }
  EXPECT_EQ(SourcesFor({}, MirrorHealth(0), "a", true), std::vector<int>{kOriginSource});
}

TEST(MirrorSources, ExclusionCountsFaultsPerMirror) {
  MirrorHealth health(2);
  EXPECT_FALSE(health.RecordFault(0));
  EXPECT_FALSE(health.LeftOut(0));
  EXPECT_FALSE(health.RecordFault(1));
  EXPECT_TRUE(health.RecordFault(0));   // the second fault leaves it out, once
  EXPECT_FALSE(health.RecordFault(0));  // a third (a transfer that began earlier) reports nothing new
  EXPECT_TRUE(health.LeftOut(0));
  EXPECT_FALSE(health.LeftOut(1));
  EXPECT_FALSE(health.RecordFault(5));  // not a mirror
  EXPECT_FALSE(health.RecordFault(kOriginSource));
  EXPECT_FALSE(health.LeftOut(kOriginSource));
}

struct StepCase {
  TransferFault fault;
  MirrorFaultStep step;
};

TEST(MirrorSources, EveryFaultOfAMirrorMovesTheFile) {
  const StepCase cases[] = {
      {TransferFault::kConnectFailed, MirrorFaultStep::kNextSource},
      {TransferFault::kReadFailed, MirrorFaultStep::kNextSource},
      {TransferFault::kCutBody, MirrorFaultStep::kNextSource},
      {TransferFault::kStalled, MirrorFaultStep::kNextSource},
      {TransferFault::kHttpStatus, MirrorFaultStep::kNextSource},
      {TransferFault::kBadAnswer, MirrorFaultStep::kNextSource},
      {TransferFault::kRangeMismatch, MirrorFaultStep::kNextSource},
      {TransferFault::kHashMismatch, MirrorFaultStep::kNextSource},
      {TransferFault::kLocal, MirrorFaultStep::kEndFile},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    EXPECT_EQ(StepAfterMirrorFault(c.fault), c.step);
  }
}

}  // namespace
