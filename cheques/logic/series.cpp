// GENERASERIE and the checks of REGISTRSERIE.
#include "cheques/logic/series.h"

#include <cstdio>
#include <set>

#include "accounts/logic/account_kind.h"
#include "accounts/logic/movement.h"
#include "cheques/logic/month_arithmetic.h"
#include "datastore/logic/text_util.h"
#include "ui/ui.h"

namespace orv::cheques {

using datastore::trimBoth;
using expr::Number;

std::string seriesLabel(int position, int count) {
  char b[24];
  std::snprintf(b, sizeof b, "%03d/%03d", position, count);
  return b;
}

namespace {

// Cents of a money amount (the amount rounded to the cent first).
std::int64_t centsOf(const Number& n) { return (accounts::money(n) * Number::fromInt(100)).toInt(); }

Number fromCents(std::int64_t cents) { return Number::fromScaled(cents, 2); }

}  // namespace

std::vector<Number> splitTotal(const Number& total, int count) {
  std::vector<Number> out;
  if (count < 1) return out;
  const std::int64_t cents = centsOf(total);
  // total / count rounded half away from zero to the cent.
  const std::int64_t magnitude = cents < 0 ? -cents : cents;
  std::int64_t each = (2 * magnitude + count) / (2 * static_cast<std::int64_t>(count));
  if (cents < 0) each = -each;
  std::int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    out.push_back(fromCents(each));
    sum += each;
  }
  out.back() = fromCents(each + (cents - sum));
  return out;
}

expr::Date depositDate(const SeriesRequest& r, int position) {
  if (r.spacing == Spacing::Monthly) return FT_MADD(r.base, position, true);
  return r.base.plusDays(static_cast<std::int64_t>(position) * r.days);
}

Number seriesTotal(const std::vector<SeriesRow>& rows) {
  Number sum;
  for (const SeriesRow& r : rows) sum = sum + r.value;
  return accounts::money(sum);
}

std::optional<std::vector<SeriesRow>> GENERASERIE(ui::Ui& ui, const SeriesRequest& r) {
  const bool missing = accounts::money(r.total).sign() <= 0 || r.count <= 0 || trimBoth(r.bank).empty() ||
                       r.base.isEmpty() || trimBoth(r.code).empty() || trimBoth(r.appliesTo).empty() ||
                       (r.spacing == Spacing::EveryDays && r.days <= 0) || r.count > kMaxCheques;
  if (missing) {
    ui::KBBELL(ui);
    ui.ask(kIncompleteGenerate, kIncompleteTitle, {"     &OK     "}, ui::Icon::Stop);
    return std::nullopt;
  }
  const std::vector<Number> values = splitTotal(r.total, r.count);
  if (values.back().sign() <= 0) {
    ui::KBBELL(ui);
    ui.ask(kSplitTooSmall, kIncorrectTitle, {"     &OK     "}, ui::Icon::Stop);
    return std::nullopt;
  }
  std::vector<SeriesRow> rows;
  const std::string bank = datastore::upperAscii(r.bank);
  for (int i = 1; i <= r.count; ++i)
    rows.push_back({seriesLabel(i, r.count), std::string(8, ' '), bank, depositDate(r, i),
                    values[static_cast<std::size_t>(i - 1)]});
  return rows;
}

bool isInitialSeries(const std::vector<SeriesRow>& rows) {
  if (rows.empty()) return true;
  if (rows.size() > 1) return false;
  const SeriesRow& r = rows.front();
  return trimBoth(r.label).empty() && trimBoth(r.number).empty() && trimBoth(r.bank).empty() &&
         r.deposit.isEmpty() && r.value.isZero();
}

std::string chequeNumber(const std::string& typed) { return accounts::numberKey(typed); }

bool validateSeries(ui::Ui& ui, const SeriesEntry& e) {
  if (isInitialSeries(e.rows)) return false;
  auto refuse = [&](const char* text, const char* title) {
    ui::KBBELL(ui);
    ui.ask(text, title, {"     &OK     "}, ui::Icon::Stop);
    return false;
  };
  bool complete = !trimBoth(e.code).empty() && !trimBoth(e.appliesTo).empty() && !e.date.isEmpty();
  for (const SeriesRow& r : e.rows)
    complete = complete && !trimBoth(r.label).empty() && !trimBoth(r.number).empty() && !trimBoth(r.bank).empty() &&
               !r.deposit.isEmpty() && !accounts::money(r.value).isZero();
  if (!complete) return refuse(kIncompleteRegister, kIncompleteTitle);
  for (const SeriesRow& r : e.rows)
    if (accounts::money(r.value).sign() < 0) return refuse(kValueNotPositive, kIncorrectTitle);
  std::set<std::string> numbers;
  for (const SeriesRow& r : e.rows) {
    if (numbers.insert(chequeNumber(r.number)).second) continue;
    ui::KBBELL(ui);
    ui.ask("El cheque número " + trimBoth(r.number) + " está repetido en la serie.;;"
               "Por favor verifique los datos y vuelva a intentar.",
           kIncorrectTitle, {"     &OK     "}, ui::Icon::Stop);
    return false;
  }
  if (!(seriesTotal(e.rows) == accounts::money(e.total))) return refuse(kTotalMismatch, kIncorrectTitle);
  return true;
}

}  // namespace orv::cheques
