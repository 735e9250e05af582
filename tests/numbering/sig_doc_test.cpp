// SIG_DOC: the successor of number texts, and where a sequence must stop
// rather than wrap onto an earlier number.
#include <gtest/gtest.h>

#include "numbering/logic/sequence_successor.h"

namespace orv::numbering {
namespace {

struct Case {
  const char* number;
  int step;
  const char* next;  // nullptr: refused
};

TEST(SigDoc, Successors) {
  const Case cases[] = {
      {"00000009", 1, "00000010"},  {"00000099", 1, "00000100"},  {"", 1, "00000000"},
      {"        ", 1, "00000000"},  {"00000010", -1, "00000009"}, {"00000001", -1, "00000000"},
      {"FV-0099", 1, "FV-0100"},    {"A12B", 1, "A12C"},          {"A12C", -1, "A12B"},
      {"123     ", 1, "124     "},  // keeps the field's length
      {"999     ", 1, "1000    "},  // widens into the padding
      {"FV-9999 ", 1, "FV-10000"},  {"00000999", 1, "00001000"},  {"12 34", 1, "12 35"},
      {"00000005", 10, "00000015"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.number + "\" step " + std::to_string(c.step));
    Successor s = nextDocumentNumber(c.number, c.step);
    ASSERT_TRUE(s.ok) << s.problem;
    EXPECT_EQ(s.number, c.next);
  }
}

TEST(SigDoc, NeverWrapsOntoAnEarlierNumber) {
  const Case refused[] = {
      {"99999999", 1, nullptr},  // no room left in an 8-character field
      {"FV-9999", 1, nullptr},   {"9", 1, nullptr},    {"00000000", -1, nullptr},  // nothing before zero
      {"00000003", -5, nullptr}, {"A12~", 1, nullptr},                             // past the printable characters
      {"A12!", -1, nullptr},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(std::string("\"") + c.number + "\" step " + std::to_string(c.step));
    Successor s = nextDocumentNumber(c.number, c.step);
    EXPECT_FALSE(s.ok) << s.number;
    EXPECT_FALSE(s.problem.empty());
  }
}

}  // namespace
}  // namespace orv::numbering
