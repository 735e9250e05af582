// STRNUMEROS: the amount is written with two decimals in 14 positions; the
// eleven integer positions are read left to right as the groups (1-2)
// thousands of millions, (3-5) millions, (6-8) thousands, (9-11) units.
// Positions 1, 4, 7, 10 are tens, 2, 5, 8, 11 units, 3, 6, 9 hundreds; at a
// hundreds position the scale word of the group before it comes first.
#include "numbering/logic/amount_words.h"

#include "expr/args.h"
#include "expr/error.h"
#include "expr/number_text.h"
#include "expr/runtime.h"

namespace orv::numbering {

namespace {

const char* const kUnits[] = {"", "UN ", "DOS ", "TRES ", "CUATRO ", "CINCO ", "SEIS ", "SIETE ", "OCHO ", "NUEVE "};
const char* const kTeens[] = {"DIEZ ", "ONCE ", "DOCE ", "TRECE ", "CATORCE ", "QUINCE "};
const char* const kTens[] = {"", "", "", "TREINTA ", "CUARENTA ", "CINCUENTA ", "SESENTA ", "SETENTA ", "OCHENTA ", "NOVENTA "};
const char* const kHundreds[] = {"", "", "DOSCIENTOS ", "TRESCIENTOS ", "CUATROCIENTOS ", "QUINIENTOS ",
                                 "SEISCIENTOS ", "SETECIENTOS ", "OCHOCIENTOS ", "NOVECIENTOS "};
constexpr std::size_t kWidth = 160;

class Reader {
 public:
  explicit Reader(std::string integerPart) : digits_(std::move(integerPart)) {}

  std::string words() {
    std::string out;
    for (int p = 1; p <= 11; ++p) {
      if (p == skip_) continue;
      if (p == 3 || p == 6 || p == 9) {
        hundreds(p, out);
      } else if (p == 1 || p == 4 || p == 7 || p == 10) {
        tens(p, out);
      } else {
        units(p, out);
      }
    }
    return out;
  }

 private:
  // The digit at 1-based position p; blanks count as 0.
  int digit(int p) const {
    char c = p >= 1 && p <= 11 ? digits_[static_cast<std::size_t>(p - 1)] : ' ';
    return c >= '0' && c <= '9' ? c - '0' : 0;
  }

  int group(int from, int to) const {
    int v = 0;
    for (int p = from; p <= to; ++p) v = v * 10 + digit(p);
    return v;
  }

  void hundreds(int p, std::string& out) {
    int g = p == 3 ? group(1, 2) : group(p - 3, p - 1);
    if (g != 0) {
      if (p == 3) out += g == 1 ? "BILLON " : "BILLONES ";
      if (p == 6) out += g == 1 ? "MILLON " : "MILLONES ";
      if (p == 9) out += "MIL ";
    }
    int d = digit(p);
    if (d == 1) {
      out += digit(p + 1) == 0 && digit(p + 2) == 0 ? "CIEN " : "CIENTO ";
    } else {
      out += kHundreds[d];
    }
  }

  void tens(int p, std::string& out) {
    int d = digit(p), next = digit(p + 1);
    if (d == 1) {
      if (next <= 5) {
        out += kTeens[next];
        skip_ = p + 1;  // the teen word consumed the units digit
      } else {
        out += "DIECI";
      }
    } else if (d == 2) {
      out += next == 0 ? "VEINTE " : "VEINTI";
    } else if (d >= 3) {
      out += kTens[d];
      if (next >= 1) out += "Y ";
    }
  }

  void units(int p, std::string& out) {
    int d = digit(p);
    out += (d == 1 && p == 11) ? "UNO " : kUnits[d];
  }

  std::string digits_;
  int skip_ = 0;
};

}  // namespace

std::string amountInWords(const expr::Number& amount) {
  expr::Number cents = amount.round(2);
  if (cents.abs().compare(expr::Number::fromInt(100000000000LL)) >= 0)
    expr::raise("STRNUMEROS: el monto debe ser menor que 100,000,000,000");
  std::string text = expr::strNumber(cents.abs(), 14, 2);  // "   1234567.89"
  std::string out = cents.sign() < 0 ? "MENOS " : "";
  std::string words = Reader(text.substr(0, 11)).words();
  out += words;
  if (!words.empty()) out += "CON ";
  out += text.substr(12, 2) + "/100";
  if (out.size() < kWidth) out.append(kWidth - out.size(), ' ');
  return out;
}

void registerAmountInWordsFunctions(expr::Runtime& rt) {
  rt.functions().add("STRNUMEROS", [](expr::Runtime&, std::vector<expr::Value>& v) {
    expr::Args a("STRNUMEROS", v);
    return expr::Value(amountInWords(a.number(0)));
  });
}

}  // namespace orv::numbering
