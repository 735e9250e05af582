// The successor rule of document numbers and the sequence row look-up.
#include "datastore/logic/sequence_number.h"

#include "datastore/logic/text_util.h"
#include "tables/work_area.h"

namespace orv::datastore {

namespace {
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string sequenceSuccessor(std::string_view number, int step) {
  // A blank or empty argument gives eight zeros. This result is not padded to the argument's
  // length.
  if (trimBoth(number).empty()) return "00000000";
  const std::string t = trimBoth(number);
  std::string out;
  if (!isDigit(t.back())) {
    out = t;
    // The last character's byte is moved by `step`; with step 1, "A12B" gives "A12C".
    out.back() = static_cast<char>(static_cast<unsigned char>(out.back()) + step);
  } else {
    std::size_t p = t.size();
    while (p > 0 && isDigit(t[p - 1])) --p;
    const std::string tail = t.substr(p);
    // Decimal addition on the digits, so any width works.
    long long value = 0;
    // Tails longer than 17 digits could overflow long long in stoll. They are stepped digit by
    // digit with a carry instead.
    bool big = tail.size() > 17;
    if (!big) value = std::stoll(tail) + step;
    std::string digits;
    if (big) {
      digits = tail;
      int carry = step;
      // The carry runs from the last digit leftward and stops once it reaches 0. Each digit wraps
      // modulo 10, so "99" plus 1 gives "00" with carry 1, and the carry then adds the leading
      // "1".
      for (std::size_t i = digits.size(); i-- > 0 && carry != 0;) {
        int d = digits[i] - '0' + carry;
        carry = d >= 10 ? 1 : (d < 0 ? -1 : 0);
        digits[i] = static_cast<char>('0' + (d + 10) % 10);
      }
      if (carry > 0) digits.insert(digits.begin(), '1');
    } else {
      if (value < 0) value = 0;
      digits = std::to_string(value);
      // The result is widened back to the tail's width with zeros. For "0099" plus 1, value 100
      // becomes "100", which is padded to "0100".
      if (digits.size() < tail.size()) digits.insert(0, tail.size() - digits.size(), '0');
    }
    out = t.substr(0, p) + digits;
  }
  // The argument's trailing blanks, removed by the trim, come back here. A result that grew is not
  // cut.
  if (out.size() < number.size()) out.append(number.size() - out.size(), ' ');
  return out;
}

bool findSequenceRow(tables::WorkArea& seq, std::string_view code) {
  // Order 0 scans in physical order, so the first matching row wins. The prefix match ignores
  // case.
  seq.setOrder(0);
  for (seq.goTop(); !seq.eof(); seq.skip(1)) {
    auto v = seq.get("T_DOCUM");
    if (v && v->isText() && startsWithIgnoreCase(v->text(), code)) return true;
  }
  return false;
}

}  // namespace orv::datastore
