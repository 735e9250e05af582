// SIG_DOC: the data store's counting rule and the limits of a sequence.
#include "numbering/logic/sequence_successor.h"

#include <cstdlib>

#include "datastore/logic/sequence_number.h"
#include "datastore/logic/text_util.h"

namespace orv::numbering {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

Successor refuse(std::string problem) { return {false, {}, std::move(problem)}; }

// Whether the digit text (leading zeros allowed) is smaller than `n`.
bool digitsBelow(std::string_view digits, unsigned long n) {
  std::size_t b = digits.find_first_not_of('0');
  std::string_view v = b == std::string_view::npos ? std::string_view() : digits.substr(b);
  const std::string limit = std::to_string(n);
  if (v.size() != limit.size()) return v.size() < limit.size();
  return v < limit;
}

}  // namespace

Successor nextDocumentNumber(std::string_view number, int step) {
  const std::string t = datastore::trimBoth(number);
  if (!t.empty()) {
    std::size_t tail = t.size();
    while (tail > 0 && isDigit(t[tail - 1])) --tail;
    if (tail == t.size()) {
      const unsigned char last = static_cast<unsigned char>(t.back());
      const long moved = static_cast<long>(last) + step;
      if (last >= 0x80 || moved < 0x21 || moved > 0x7E)
        return refuse("El número " + t + " no tiene " + (step < 0 ? "anterior" : "siguiente") +
                      ": su último carácter no puede avanzar.");
    } else if (step < 0 && digitsBelow(std::string_view(t).substr(tail), 0ul - static_cast<unsigned long>(step))) {
      return refuse("El número " + t + " no tiene anterior.");
    }
  }
  std::string next = datastore::sequenceSuccessor(number, step);
  if (!t.empty() && next.size() > number.size())
    return refuse("El consecutivo llegó a su último número (" + t + "): el siguiente, " + datastore::trimBoth(next) +
                  ", no cabe. Asigne un nuevo número en Consecutivos de Documentos.");
  return {true, std::move(next), {}};
}

}  // namespace orv::numbering
